//===- LoopPhases.h - loops followed phase by phase -------------*- C++ -*-===//
//
// A double-buffered loop chooses its slot by its induction variable modulo
// the slot count (`velkir.tensor_select` of `i % 2`, `arith.select` of
// `i % 2 == 0`, branches on the parity): the handoff state of each slot
// repeats after a cycle of iterations, not after every one. The drain walk
// (HandoffDrains.h) and the counter balance proof (CounterBalance.h) follow
// such a loop one cycle at a time, one iteration per phase, with the
// residue of the induction variable fixed in each; the vector sub-block id
// is known the same way while they follow one sub-block.
//
// - `LoopPeriods` finds, once per function, the loops whose induction
//   variable reaches the given values (the values that choose counters,
//   slots and branches) through `arith.remui` / `arith.remsi` by a constant,
//   and their cycle.
// - `ScalarFacts` evaluates integers and conditions under the known
//   sub-block and residues: constants, the sub-block id, integer casts,
//   arithmetic (modulo the residues' modulus where a value is known only
//   modulo it), `arith.remui` / `arith.remsi` by a constant, comparisons,
//   `arith.select` and `velkir.int_select`. A selection whose selector is
//   decided denotes the candidate it picks; two `velkir.buffer_resource`
//   identities compare equal exactly when they name the same Tensor (each
//   declaration of a plan names a Buffer of its own).
// - `KnownConditions` reads a predicate of a plan's algebra as one
//   sub-block sees it: every condition atom the sub-block decides
//   (AivParticipation.h) is replaced by its value. The planner uses it for
//   the guard of a cube endpoint that serves one sub-block's arrivals.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_LOOPPHASES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_LOOPPHASES_H

#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/proofs/ControlPredicates.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// The induction variable of a loop is `residue` modulo `modulus`.
struct InductionResidue {
  Value inductionVar;
  int64_t residue = 0;
  int64_t modulus = 1;
};

/// A loop-carried value each iteration of `loop` advances by `offset`
/// modulo `modulus` from `initial` (ResidueForms.h: a remainder of the value
/// plus a constant, an integer toggle), in a loop of constant lower bound
/// and positive step.
struct CarriedResidue {
  scf::ForOp loop;
  int64_t initial = 0;
  int64_t offset = 0;
  int64_t modulus = 1;
  int64_t lower = 0;
  int64_t step = 1;
};

/// `value` as a carried residue, when it is an iteration argument of an
/// `scf.for` that is one.
std::optional<CarriedResidue> matchCarriedResidue(Value value);

/// The longest cycle of a loop followed phase by phase, in iterations: a
/// double buffer over 16 slots, one cross-core counter each.
inline constexpr int64_t kMaxLoopCycleIterations = 16;

/// The phases of a loop: iteration k of every cycle has the induction
/// variable `residues[k]` modulo `modulus`.
struct LoopCycle {
  int64_t modulus = 1;
  llvm::SmallVector<int64_t, 4> residues;

  InductionResidue phase(scf::ForOp loop, unsigned k) const {
    return {loop.getInductionVar(), residues[k], modulus};
  }
};

/// The loops of a function followed phase by phase.
class LoopPeriods {
public:
  /// Records the loops whose induction variable reaches `value` (through
  /// pure operations) modulo a constant.
  void trace(Value value);

  /// The cycle of `loop`: none when nothing traced depends on it modulo a
  /// constant, when its lower bound and step are not constants (the lower
  /// bound at least 0, the step positive), or when its cycle would be
  /// longer than `kMaxLoopCycleIterations`.
  std::optional<LoopCycle> cycleOf(scf::ForOp loop) const;
  /// Whether `loop` has no cycle only because its cycle would be longer
  /// than `kMaxLoopCycleIterations`.
  bool hasOverlongCycle(scf::ForOp loop) const;

private:
  /// The inductions variables `value` depends on, through pure operations.
  llvm::ArrayRef<Value> inductionsOf(Value value, unsigned depth);
  /// Adds `period` (of the induction variable) to the moduli of `loop`.
  void addPeriod(Operation *loop, int64_t period);

  /// The moduli per loop, their least common multiple (0: too long).
  llvm::DenseMap<Operation *, int64_t> moduli;
  llvm::DenseMap<Value, llvm::SmallVector<Value, 1>> inductions;
  llvm::DenseSet<Value> traced;
};

/// Integers and conditions under a known sub-block and known residues of
/// induction variables. The IR must not change while it is in use.
class ScalarFacts {
public:
  /// The sub-block id the vector code runs with (none: unknown).
  void setSubBlock(std::optional<int64_t> subBlock);
  void pushResidue(const InductionResidue &residue);
  void popResidue();
  /// The known residues, outermost first.
  llvm::ArrayRef<InductionResidue> getResidues() const { return residues; }

  /// The value of `value`, when the facts decide it.
  std::optional<int64_t> evaluate(Value value);

  /// The value `value` denotes through `velkir.int_select`,
  /// `velkir.tensor_select` and `arith.select` operations whose selectors
  /// the facts decide: the candidate they pick, or `value` itself.
  Value chosen(Value value);

private:
  /// A value known exactly (`modulus` 0) or modulo `modulus`.
  struct Known {
    int64_t value = 0;
    int64_t modulus = 0;
    bool nonNegative = false;
  };

  std::optional<Known> known(Value value, unsigned depth);
  std::optional<Known> knownDefinition(Value value, unsigned depth);
  /// A carried residue, where the residue of its loop's induction variable
  /// decides the iteration number modulo its modulus.
  std::optional<Known> knownCarried(const CarriedResidue &carried);
  std::optional<Known> compare(Operation *cmp, unsigned depth);

  std::optional<int64_t> subBlock;
  llvm::SmallVector<InductionResidue, 2> residues;
  llvm::DenseMap<Value, std::optional<Known>> memo;
};

/// Whether the predicate `p` names a value defined inside `op` (a result of
/// an operation nested in it, or an argument of one of its blocks): what
/// one iteration of a loop `op` knows that the next one does not.
bool namesValueDefinedIn(ControlPredicateAlgebra &algebra, PredicateId p,
                         Operation *op);

/// The predicates of one algebra as each vector sub-block sees them, with
/// the answers remembered per sub-block. The IR must not change while it is
/// in use.
class KnownConditions {
public:
  explicit KnownConditions(ControlPredicateAlgebra &algebra)
      : algebra(algebra) {}

  /// `p` on sub-block `subblock` (0 or 1): every atom decided there
  /// replaced by its value; `p` itself when it has no such atom.
  PredicateId on(PredicateId p, unsigned subblock);

private:
  std::optional<bool> atomOn(uint32_t index, unsigned subblock);

  ControlPredicateAlgebra &algebra;
  SubblockQueryMemo memo;
  llvm::DenseMap<PredicateId, PredicateId> assigned[2];
  llvm::DenseMap<uint32_t, std::optional<bool>> atomValues[2];
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_LOOPPHASES_H
