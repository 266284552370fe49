//===- CounterBalance.h - balance proof of cross-core counters --*- C++ -*-===//
//
// An independent proof that the cross-core counters of one function, read
// in its program order with the endpoints of both cores, never leave a wait
// without its arrival and end where they started. The function is the
// kernel before the mixed-kernel split: the marked kernel (logical counters
// whose prime and drain credits the sync-ID allocation adds later) or the
// lowered one (allocated counters with explicit primes and drains).
//
// Every counter is a queue per direction (cube to vector, vector to cube)
// and vector sub-block: a cube endpoint on c serves sub-block 0, on c + 16
// sub-block 1; a vector endpoint serves the sub-block running it. The proof
// is run for both sub-blocks, with conditions on the sub-block id decided,
// whichever sub-blocks the cube endpoints address: the vector function runs
// on both, so a vector wait not guarded by the sub-block id on a counter the
// cube serves for sub-block 0 alone is a wait of sub-block 1 without an
// arrival. The cube's endpoints are read with the cube's own sub-block id
// (`kCubeSubBlock`), not that of the sub-block proved: a cube drain for
// sub-block 1 under a test the cube never passes never runs.
// Its state is, per queue, the number of pending arrivals as a function of
// the control conditions (a partition of the path conditions of the control
// predicate algebra). Then:
//   - a wait must find an arrival on every path on which it runs;
//   - one iteration of a loop must leave every queue as it found it, on the
//     paths on which another iteration follows (the next iteration of an
//     `scf.for` is recognised by a condition `iv + step < ub`; of an
//     `scf.while` by its `scf.condition`); the loop leaves the state of its
//     last iteration, or the state it found when it runs no iteration;
//   - an `scf.for` whose counters follow its induction variable modulo a
//     constant (a double buffer's slots, LoopPhases.h) is walked one cycle
//     at a time, one iteration per residue with the counters it selects
//     decided: each iteration starts where the one before left on the paths
//     on which the loop goes on, the cycle must end where it began, and the
//     loop must end alike whichever iteration is its last; a loop whose
//     cycle is longer than 16 iterations is walked as any other, and an
//     error inside it has a note saying so;
//   - at the end of the function every queue is empty.
// What the proof cannot decide (a counter it cannot resolve, a condition on
// the sub-block id it cannot evaluate, an endpoint in a region it does not
// model, an exhausted algebra) is refused with its own error.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COUNTERBALANCE_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COUNTERBALANCE_H

#include "transforms/sync/proofs/ControlPredicates.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

/// The sub-block id the cube reads (`get_subblock_id` on the cube): one
/// value, whichever vector sub-block it serves. A test of the sub-block id
/// in cube code is decided with it.
inline constexpr int64_t kCubeSubBlock = 0;

/// The errors of the balance proof.
inline constexpr llvm::StringLiteral kUnmatchedCounterWaitMessage =
    "cross-core counter wait has no preceding arrival on some path";
inline constexpr llvm::StringLiteral kUnbalancedLoopCounterMessage =
    "cross-core counter is not balanced over a loop iteration";
inline constexpr llvm::StringLiteral kUnmatchedCounterDrainMessage =
    "cross-core counter final drain has no preceding arrival on some path";
inline constexpr llvm::StringLiteral kUnmatchedCounterArrivalMessage =
    "cross-core counter arrival has no wait before the kernel ends";
inline constexpr llvm::StringLiteral kUndecidedCounterBalanceMessage =
    "cross-core counter balance cannot be decided";

/// How many nested selections (`arith.select`) the proof follows to the
/// counter an endpoint uses: a chain choosing one of S double-buffer slots
/// nests S - 1, and a double buffer of more than 16 slots has no counter
/// of its own per slot.
inline constexpr unsigned kMaxCounterSelections = 16;
inline constexpr llvm::StringLiteral kCounterSelectionLimitNote =
    "the counter is chosen through more than 16 nested selections, which "
    "the proof does not follow: a loop's double buffer may choose among at "
    "most 16 slots, one cross-core counter each";

/// The note on an error inside a loop whose counters repeat after more
/// iterations than the proof follows one at a time (LoopPhases.h).
inline constexpr llvm::StringLiteral kCounterCycleLimitNote =
    "the loop's counters repeat only after more than 16 iterations, which "
    "the proof does not follow one by one: a loop's double buffer may "
    "choose among at most 16 slots, one cross-core counter each";

/// How the counters of the function start and end.
enum class CounterCredits {
  /// Counters start and end empty; the primes and drains are operations.
  Explicit,
  /// Every logical counter (`velkir.sync_resource`) starts with one credit
  /// per sub-block on the queue its `wait_free` endpoints wait on, and the
  /// producer takes it back at the end (the sync-ID allocation adds both).
  Logical,
};

/// Proves the counters of `function` balanced; otherwise emits the errors
/// and returns false. `conditions` is an algebra over `function`.
bool verifyCounterBalance(Operation *function,
                          ControlPredicateAlgebra &conditions,
                          CounterCredits credits);

/// Whether the balance proof of `function` stops at a counter chosen
/// through more than `kMaxCounterSelections` nested selections. Only a
/// function with such a counter operand is proved (in an algebra of its
/// own, without reporting), so that a caller can refuse it before the
/// costlier proofs; the refusal itself is `verifyCounterBalance`'s.
bool exceedsCounterSelectionLimit(Operation *function, CounterCredits credits);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COUNTERBALANCE_H
