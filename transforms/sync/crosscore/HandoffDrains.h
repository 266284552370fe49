//===- HandoffDrains.h - handoffs completed by the other core ---*- C++ -*-===//
//
// The counter endpoints of a plan must alternate on every path: the
// producer waits for a free slot and signals ready data, the consumer waits
// for ready data and signals a free slot, in that order, starting from the
// free slot the consumer's prime hands over and ending where the
// producer's drain takes the last free slot back. The boundary search gives
// every version its own wait and arrival; two versions of one core can
// still follow each other with no version of the other core between them
// (a write the other core never reads, a read repeated without a new
// write, a loop whose iterations end in different states).
//
// `planHandoffDrains` walks the function in program order with the state
// of the handoff on every path (a predicate per state), and where a wait
// would find the handoff in the other core's published state it lets the
// other core complete that handoff without touching the Buffer: it waits,
// then hands the Buffer back (a drain), under the condition of exactly the
// paths that need it, rebuilt where the drain stands. A loop whose body
// ends in another state than it began is brought back to its head state at
// the end of the body, or, when the state the body keeps is fixed, once
// before the loop. The function's end needs the free slot the producer's
// drain takes: a write that nobody read is drained by the consumer there.
//
// A plan is refused, at the wait, when a drain's condition cannot be
// rebuilt where it must stand, when the state a wait needs is not one a
// drain can reach, or when a drain would have to serve only one vector
// sub-block. Changes no IR: the materialization builds the drains.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFDRAINS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFDRAINS_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

namespace mlir {
namespace velkir {

/// The error of a wait that may run when the arrival it takes does not,
/// and whose guard cannot be rebuilt where the wait stands (or where the
/// version it opens hands the Buffer back); a note names each arrival.
inline constexpr llvm::StringLiteral kUnguardableWaitMessage =
    "cross-core wait may block forever: the condition of its arrival is "
    "unavailable at the wait";

/// Fills the plan's `drains` from its `versionBoundaries`; false after an
/// error diagnostic, or without one when the plan's algebra ran out of
/// nodes (the caller reports that).
bool planHandoffDrains(CrossCoreHandoffPlan &plan);

/// Refuses a plan with a vector-core write of a Buffer other than UB (each
/// sub-block has a UB of its own) that both vector sub-blocks may run,
/// whichever core writes the Buffer first: nothing orders one sub-block's
/// write against the other's. False after an error diagnostic at the write.
bool checkSingleSubblockWriters(CrossCoreHandoffPlan &plan);

/// The error of a cube-side Buffer both vector sub-blocks write.
inline constexpr llvm::StringLiteral kTwoSubblockWritersMessage =
    "both vector sub-blocks write this cube-side Buffer with nothing "
    "ordering their writes";

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFDRAINS_H
