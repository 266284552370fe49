//===- CrossCorePlanner.h - plans of the cross-core handoffs ----*- C++ -*-===//
//
// A Buffer that the cube and the vector core both touch, one of them
// writing, is handed from one core to the other at explicit ownership
// boundaries. `planCrossCoreHandoffs` is the entry the automatic Buffer
// synchronization calls once per function: it groups the Buffer accesses by
// resource, keeps the groups both cores touch with at least one writer, and
// builds one `CrossCoreHandoffPlan` for each, in the walk order of the
// groups' `velkir.buffer_resource` declarations. Each plan is split into
// ownership versions; for every version the planner finds where ownership
// is acquired and released (per access site where that can be guarded
// there, else once for the whole version), checks that the guards, the
// selected slots and the slot declarations are available at those places,
// and only when every plan passed has each one materialized as IR, last
// plan first (HandoffMaterialization.h). The plans borrow the group list,
// the accesses, the caller's maps and the proof context.
//
// The handoff records the materialization appends to the caller's list
// (`HandoffRecord`, `HandoffEndpointRecord`) are the plan records of
// CrossCorePlan.h.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLANNER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLANNER_H

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCorePlan.h"
#include "transforms/sync/crosscore/HandoffDrains.h"

#include <memory>

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// Plans and materializes the handoffs of every Buffer of `function` that
/// both cores touch, one of them writing: `accesses` (`count` records, kept
/// by the caller) are the function's Buffer accesses, `slotDeclarations`
/// maps every resource key to its slot declaration value, and one
/// `HandoffRecord` per ownership version is appended to `handoffRecords`.
/// True also when there is nothing to hand over (then the IR is untouched).
/// False after an error diagnostic; IR materialized for plans before the
/// failing one stays in place, and a failure before materialization leaves
/// the IR untouched. The caller must have `velkir`, `orvvec`, `orvcube`,
/// `arith` and `scf` loaded.
bool planCrossCoreHandoffs(Operation *function, const BufferAccess *accesses,
                           size_t count,
                           const llvm::DenseMap<Value, Value> &slotDeclarations,
                           llvm::SmallVectorImpl<HandoffRecord> &handoffRecords,
                           const LaunchBoundsTable *launchBounds = nullptr);

/// Completes an analysed plan: the AIV mask of every version, then its
/// acquire and release boundaries with their endpoints, each checked to be
/// buildable (its guard and selected slot available at the anchor, every
/// slot declaration visible there). False after an error diagnostic, also
/// when the plan's predicate algebra ran out of nodes. Changes no IR.
bool planOwnershipBoundaries(CrossCoreHandoffPlan &plan);

/// The plans of one function with the groups they borrow.
struct CrossCorePlans {
  llvm::SmallVector<ResourceGroup, 1> groups;
  llvm::SmallVector<std::unique_ptr<CrossCoreHandoffPlan>, 6> plans;
};

/// Fills the plan's `accessesByOperation` from its accesses to its
/// resources; an operation lists a Tensor once.
void groupCrossCoreAccesses(CrossCoreHandoffPlan &plan);

/// Partitions `accesses` into resource groups, sorts them by the walk
/// order of their declarations and creates a plan for every group that
/// both cores touch and one of them writes. False after the grouping's
/// error diagnostic.
bool createCrossCorePlans(Operation *function,
                          llvm::ArrayRef<BufferAccess> accesses,
                          const llvm::DenseMap<Value, Value> *slotDeclarations,
                          llvm::SmallVectorImpl<HandoffRecord> *handoffRecords,
                          SyncProofContext &context, CrossCorePlans &result);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLANNER_H
