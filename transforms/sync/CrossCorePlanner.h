//===- CrossCorePlanner.h - plans of the cross-core handoffs ----*- C++ -*-===//
//
// The cross-core planner groups the Buffer accesses of a function by
// resource, keeps the groups both cores touch with at least one writer, and
// builds one `CrossCoreHandoffPlan` for each, in the walk order of the
// groups' `velkir.buffer_resource` declarations. The plans borrow the group
// list, the accesses, the caller's maps and the proof context.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLANNER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLANNER_H

#include "transforms/sync/CrossCoreContext.h"
#include "transforms/sync/CrossCorePlan.h"

#include <memory>

namespace mlir {
namespace velkir {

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
