//===- IterationFactRelevance.h - loops whose iteration facts matter -*- C++ -*-===//
//
// A walk that follows a loop nest fixes iterations of the loops it is in
// (`IterationFacts`, IntegerEquality.h: the first iteration, the last one)
// and asks its proofs under those facts. A fact about a loop is read only
// where a proof reaches one of the loop's block arguments (its induction
// variable or a loop-carried value) going backward from the values it asks
// about: the Tensors and identities of Buffer accesses, lock scopes and
// selections, branch conditions and loop bounds. When no such value
// depends on the loop's block arguments, no answer can change with the
// loop's facts, and a walk may leave them out: walks of the same block that
// differ only in them are then one walk, which its memo answers. The
// same-PIPE plan check (SyncPlanCheck.h) and the uninitialized-read check
// (InitializationCheck.h, whose reasoning reads only branch conditions and
// loop bounds) ask it.
//
// `IterationFactRelevance::mayMatter` decides that per loop, conservatively,
// from the values that depend on the loop's block arguments (forward over
// operands, region arguments, the entry arguments of a VF body that receive
// them, and the values region terminators hand to their parent): the facts may matter unless every such value is an integer, an
// index, an integer-tuple, tile or layout value, or a Tensor in GM, and none
// is a branch condition or a loop bound. The condition of an `scf.while`
// does not count for the loop's own facts: a walk asks it under the first
// iteration's fact in any case, to know whether the loop is entered, so a
// `while (iv < %n)` counter fixes nothing else. GM is no Buffer, so the tile
// offsets and GM views a loop counter usually feeds leave its facts out.
// The answers assume the IR does not change while the object lives.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_ITERATIONFACTRELEVANCE_H
#define TOLVERNDSL_TRANSFORMS_SYNC_ITERATIONFACTRELEVANCE_H

#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"

namespace mlir {
namespace velkir {

class IterationFactRelevance {
public:
  /// Whether a fact fixing an iteration of `loop` may change the answer of
  /// a proof about the values of its function; remembered per loop.
  bool mayMatter(Operation *loop);

private:
  llvm::DenseMap<Operation *, bool> answers;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_ITERATIONFACTRELEVANCE_H
