//===- OwnershipVersions.h - ownership versions of a plan -------*- C++ -*-===//
//
// `CrossCoreHandoffPlan::analyzeOwnershipBoundaries` splits the accesses of
// one cross-core resource group into ownership versions: stretches of
// program during which one core owns the Buffer, in program order; an
// operation under branch arms that contradict each other never runs and
// belongs to none. Loops and branches whose nested versions continue alike
// are folded into one version where that is sound; the consumer
// continuations then link the versions a rotating slot carries into each
// other. The analysis also records the loops a handoff must treat as
// re-entered and the last version of every accessing operation, and reports
// an operation or loop whose ownership cannot be proved.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPVERSIONS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPVERSIONS_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

#include "mlir/Dialect/SCF/IR/SCF.h"

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kNoOwnershipBoundaryMessage =
    "cross-core access has no provable ownership boundary for its selected "
    "version and loop entry";
inline constexpr llvm::StringLiteral kOwnershipNodeLimitMessage =
    "cross-core ownership predicates exceed the decision-diagram node limit";

/// Whether `forOp` has constant bounds and a positive step and never runs.
bool isZeroTripLoop(scf::ForOp forOp);

/// The ownership versions of the accesses in `block` and below, in program
/// order.
llvm::SmallVector<OwnershipVersion>
collectOwnershipVersions(CrossCoreHandoffPlan &plan, Block &block);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPVERSIONS_H
