//===- LoopCarriedIdentity.h - identity of loop-carried Tensors -*- C++ -*-===//
//
// A Tensor an `scf.for` carries shows up as several SSA values: the initial
// operand, the iteration argument, the loop result and merges of these
// through `scf.if` and `arith.select`. The plan's `tensorIdentity` is a
// union-find over such values: seeding links every loop result to its
// iteration argument, linking joins every iteration argument to the
// identity of its initial value, and `findTensorIdentity` answers the root
// (an iteration argument) of any value, looking through address views and
// two-way merges.
//
// Callers seed the whole function, then link it, then ask. Merge answers
// are memoized in the plan and forgotten whenever a link is added; a merge
// nested deeper than `kTensorIdentityDepthLimit` has no identity.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_LOOPCARRIEDIDENTITY_H
#define TOLVERNDSL_TRANSFORMS_SYNC_LOOPCARRIEDIDENTITY_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

namespace mlir {
namespace velkir {

inline constexpr unsigned kTensorIdentityDepthLimit = 64;

/// Seeds the Tensor iteration arguments of every `scf.for` below `root`.
void seedLoopCarriedTensors(Operation *root, CrossCoreHandoffPlan &plan);
/// Links the Tensor iteration arguments of every `scf.for` below `root`
/// (inner loops first) to the identity of their initial values.
void linkLoopInits(Operation *root, CrossCoreHandoffPlan &plan);
/// The per-operation steps of the two walks.
void seedLoopCarriedTensorsOf(Operation *op, CrossCoreHandoffPlan &plan);
void linkLoopInitsOf(Operation *op, CrossCoreHandoffPlan &plan);

/// The identity of `v`: an `scf.for` iteration argument, or null.
Value findTensorIdentity(CrossCoreHandoffPlan &plan, Value v);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_LOOPCARRIEDIDENTITY_H
