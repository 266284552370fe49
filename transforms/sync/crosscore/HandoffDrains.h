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
// The walk runs once per vector sub-block, with the conditions on the
// sub-block id decided: a drain both need serves both, one that only one
// sub-block needs serves it alone (the vector core runs it under a test of
// the sub-block id, the cube on that sub-block's counter).
//
// A plan over several slots (a Tensor chosen at run time among declared
// Buffers) keeps a state per slot, each endpoint on the slot its Tensor
// selects. A loop whose selections follow its induction variable modulo a
// constant (a double buffer) is followed one cycle of iterations at a time,
// one iteration per residue (LoopPhases.h); the cycle must come back to its
// slots, or reach a state the next cycle keeps (drained once before the
// loop), and where iterations end in different states the last one (an
// iteration after which `iv + step < ub` fails, over a value `iv + step`
// built in the body when it has none) drains what it published and nobody
// reads. A drain every phase needs at its anchor is built once, on its
// slot's counter, or on the counter of the slot a Tensor of an endpoint
// there selects when the slot changes with the phase. A plan whose
// selections the walk cannot decide gets no drains.
//
// A plan is refused, at the wait, when a drain's condition cannot be
// rebuilt where it must stand, when the state a wait needs is not one a
// drain can reach, or when a double-buffered loop needs a drain in some of
// its phases only, a drain no Tensor there can select, or ends in a state
// that depends on its last iteration. The walk changes no IR but for that
// value `iv + step`; the materialization builds the drains.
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

/// Whether neighbouring versions `a` and `b` of the two cores, whose AIV
/// masks `maskA` and `maskB` overlap but differ, are planned per vector
/// sub-block: each sub-block runs the protocol on its own counter, the
/// cube's endpoints (on both counters) pair with that sub-block's versions
/// and the drain walk completes the handoffs a sub-block does not read.
/// That needs the cube version outside every test of the sub-block id (the
/// cube reads one sub-block id) and serving both sub-blocks, and every test
/// of the sub-block id around the vector version's accesses decided;
/// otherwise false, with the test in the way (one around a cube access, or
/// one not decided per sub-block) in `test` when there is one.
bool servedPerSubblock(const OwnershipVersion &a, uint32_t maskA,
                       const OwnershipVersion &b, uint32_t maskB,
                       Value *test = nullptr);

/// Refuses a plan with a vector-core write of a Buffer other than UB (each
/// sub-block has a UB of its own) that both vector sub-blocks may run,
/// whichever core writes the Buffer first: nothing orders one sub-block's
/// write against the other's. False after an error diagnostic at the write.
bool checkSingleSubblockWriters(CrossCoreHandoffPlan &plan);

/// The error of a cube-side Buffer both vector sub-blocks write.
inline constexpr llvm::StringLiteral kTwoSubblockWritersMessage =
    "both vector sub-blocks write this cube-side Buffer with nothing "
    "ordering their writes";

/// The note of that error: what a kernel writes instead.
inline constexpr llvm::StringLiteral kOneSubblockWriterNote =
    "write it from one vector sub-block: under a test of "
    "velkir.get_subblock_id that holds on one sub-block only (a test joined "
    "with another condition by `arith.ori` holds on both)";

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFDRAINS_H
