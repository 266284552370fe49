//===- CrossCoreContext.h - resource groups and context queries -*- C++ -*-===//
//
// Before the cross-core planner decides who owns a Buffer at each access,
// it groups the Buffers that belong together: every declaration one access
// may touch is planned as one unit. `partitionCrossCoreResources` computes
// these resource groups for the accesses of a function and rejects an
// access whose resource cannot be resolved.
//
// The small context queries the ownership analyses share live here too:
// the facts of the `scf.if` branches around an operation, whether a region
// can run at all, the value an integer has when an `scf.while` is entered
// and the end of an address-provenance chain. The widening of an operation
// to the Buffer lock scopes around it is a member of the proof context
// (`SyncProofContext::widenToLockScope`) and is defined with them.
//
// Only the grouping reports; every query answers conservatively (may run,
// no facts, the value itself) instead of failing.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CROSSCORECONTEXT_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CROSSCORECONTEXT_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/ControlFacts.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Region.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <optional>

namespace mlir {
namespace velkir {

/// The error of an access whose Buffer declarations cannot be collected.
inline constexpr llvm::StringLiteral kUnresolvedCrossCoreResourceMessage =
    "cross-core ownership cannot resolve the accessed resource";

/// The Buffer declarations planned as one unit, pairwise distinct, in the
/// order they were first added.
using ResourceGroup = llvm::SmallVector<Value, 6>;

/// Partitions the declarations the accesses' Tensors may denote into
/// groups: every declaration of one access lies in one group, and no
/// declaration in two. An access whose Tensor does not resolve is reported
/// (a plain error on its operation) and the answer is none. Groups untouched
/// by later accesses keep their order; a group that absorbs others moves to
/// the end.
std::optional<llvm::SmallVector<ResourceGroup, 1>>
partitionCrossCoreResources(llvm::ArrayRef<BufferAccess> accesses);

/// Decides which core unit publishes a resource group: fed the group's
/// accesses in list order, it names the only core unit that writes, else
/// the only one whose first access writes without reading; none when both
/// or neither qualify (or an access names no core unit).
class PublishingCoreVote {
public:
  void add(const BufferAccess &access);
  std::optional<uint32_t> result() const;

private:
  bool writes[2] = {false, false};
  bool seen[2] = {false, false};
  bool writeFirst[2] = {false, false};
};

/// The facts of the `scf.if` branches enclosing `op`, innermost first
/// (polarity true in a then region).
ControlFacts collectEnclosingControlFacts(Operation *op);

/// False only when `region` is statically dead: a branch of an `scf.if` on
/// a constant that selects the other branch, or the after region of an
/// `scf.while` whose `scf.condition` operand is the constant false.
bool isRegionPossiblyExecuted(Region &region);

/// The value `v` has when `whileOp` is entered: the init operand of a
/// before-region argument, `v` itself when it is defined outside the loop
/// (or is an integer constant inside it), else null.
Value getLoopEntryValue(scf::WhileOp whileOp, Value v);

/// The last value of the address-provenance chain that starts at `v` (on a
/// cycle, the first value met again).
Value followAddressRoot(Value v);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CROSSCORECONTEXT_H
