//===- ControlPredicates.h - decision diagrams of control conditions -*- C++ -*-===//
//
// The cross-core planner says under which control conditions an access, a
// loop iteration or a publication happens, compares such conditions and
// later rebuilds them as SSA values. `ControlPredicateAlgebra` is the
// Boolean algebra it does this in: a reduced, ordered decision diagram whose
// variables are condition atoms of one function (an i1 value, or a signed
// comparison lhs < rhs of two integers). Equal predicates have equal
// `PredicateId`s, so equivalence and implication are identity tests.
//
// The activation predicates of operations, the entry condition of an
// `scf.while`, the projection of a condition onto an `scf.for` and the
// single-iteration test are members too (ActivationPredicates.cpp); whether
// a predicate can be rebuilt at an operation is answered with the value
// availability of ValueAvailability.h.
//
// The node table is bounded: once `nodeLimit` entries exist a new node is
// refused, `exhausted()` turns true and the refused node reads as false.
// Every answer of an exhausted algebra is meaningless, so its users check
// `exhausted()` after their queries and refuse loudly. The table only
// grows, except that a query whose intermediate predicates are compared and
// then forgotten (one per pair of accesses, say) runs as a stretch of
// scratch predicates (`ScratchPredicates`), whose nodes are dropped at its
// end: the table then grows with what is kept, not with the questions.
//
// An algebra belongs to one analysis of one function and dies with it;
// predicates of different algebras are never compared. Its atoms are found
// again through the structural fingerprints of their operands: while it
// lives, operations may be added to the function, but the operands of the
// existing ones must not change.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CONTROLPREDICATES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CONTROLPREDICATES_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Dominance.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace mlir {
namespace velkir {

/// A node of the decision diagram: 0 is false, 1 is true, any other value
/// indexes the node table.
using PredicateId = uint32_t;
inline constexpr PredicateId kFalsePredicate = 0;
inline constexpr PredicateId kTruePredicate = 1;

/// The atom index the two terminal nodes carry (above every real atom).
inline constexpr uint32_t kTerminalAtom = 0xFFFFFFFFu;

/// The default bound of the node table (terminals included).
inline constexpr uint32_t kDefaultPredicateNodeLimit = 1u << 20;

/// One node: if `atom` holds then `whenTrue` else `whenFalse`.
struct PredicateNode {
  uint32_t atom = kTerminalAtom;
  PredicateId whenTrue = kFalsePredicate;
  PredicateId whenFalse = kFalsePredicate;
};

/// A variable of the diagram: the i1 `condition` being true when it is
/// non-null, else the signed comparison `lhs` < `rhs`.
struct ConditionAtom {
  Value condition;
  Value lhs;
  Value rhs;

  bool isComparison() const { return !condition; }
};

/// An i1 value known to compute a predicate (`negated` false) or its
/// negation (`negated` true).
struct RealizedValue {
  Value value;
  bool negated = false;
};

class ControlPredicateAlgebra {
public:
  /// An algebra over the conditions of `function` (its dominance is
  /// computed lazily); at most `nodeLimit` nodes, terminals included.
  explicit ControlPredicateAlgebra(Operation *function,
                                   uint32_t nodeLimit =
                                       kDefaultPredicateNodeLimit);
  ControlPredicateAlgebra(const ControlPredicateAlgebra &) = delete;
  ControlPredicateAlgebra &operator=(const ControlPredicateAlgebra &) = delete;

  //===--------------------------------------------------------------------===//
  // Nodes and Boolean operations
  //===--------------------------------------------------------------------===//

  /// The node (atom, whenTrue, whenFalse), shared with every equal triple.
  /// Callers collapse equal children themselves. Past the node limit: sets
  /// `exhausted()` and returns false.
  PredicateId makeNode(uint32_t atom, PredicateId whenTrue,
                       PredicateId whenFalse);
  /// The predicate "atom holds".
  PredicateId literal(uint32_t atom);
  PredicateId conjoin(PredicateId a, PredicateId b);
  PredicateId negate(PredicateId a);
  PredicateId disjoin(PredicateId a, PredicateId b);
  /// The disjunction of `ps`, joined pairwise: a fold from the left would
  /// rebuild the whole diagram so far whenever the next predicate's atoms
  /// lie below it (newer atoms lie lower), quadratic in nodes for a list of
  /// independent branches.
  PredicateId disjoinAll(llvm::ArrayRef<PredicateId> ps);
  /// Whether `a` implies `b`. Builds no node: a walk over the two diagrams
  /// side by side.
  bool implies(PredicateId a, PredicateId b);
  /// Whether `a` and `b` hold on no common point. Builds no node either.
  bool disjoint(PredicateId a, PredicateId b);
  /// `f` simplified where only the points satisfying `care` matter.
  PredicateId restrict(PredicateId f, PredicateId care);
  /// `p` with every atom that `valueOf` decides replaced by its value (the
  /// others stay). `memo` keeps the answers per node and belongs to one
  /// `valueOf`.
  PredicateId
  assign(PredicateId p,
         llvm::function_ref<std::optional<bool>(uint32_t atom)> valueOf,
         llvm::DenseMap<PredicateId, PredicateId> &memo);
  /// The atoms `p` depends on, without repeats, in no particular order.
  llvm::SmallVector<uint32_t, 4> atomsOf(PredicateId p) const;

  //===--------------------------------------------------------------------===//
  // Scratch predicates
  //===--------------------------------------------------------------------===//

  /// The point `rollBack` returns the node table to.
  struct Mark {
    uint32_t nodes = 0;
    size_t conditions = 0;
    size_t activations = 0;
    /// False for a mark made while another is open: the inner stretch is
    /// part of the outer one, and only the outer mark drops anything.
    bool opened = false;
  };
  /// Starts a stretch of scratch predicates: the nodes made from here on,
  /// and the remembered operations that involve them, are dropped again by
  /// `rollBack`. A mark made inside an open stretch drops nothing.
  Mark mark();
  /// Drops what was made since `m`, so that a query whose intermediate
  /// predicates are not kept does not fill the node table. Every predicate
  /// made since `m` is invalid afterwards. When the stretch also added an
  /// entry to a remembered translation (a condition or an activation
  /// predicate), which may name a new node, nothing is dropped; answers
  /// false then. The exhaustion flag stays as it is.
  bool rollBack(Mark m);

  //===--------------------------------------------------------------------===//
  // Predicates of IR conditions
  //===--------------------------------------------------------------------===//

  /// The signed comparison `lhs` < `rhs`.
  PredicateId lessThanAtom(Value lhs, Value rhs);
  /// The predicate of the i1 value `cond` (memoized per value). Connectives
  /// nested deeper than 64 levels are taken as opaque atoms.
  PredicateId conditionOf(Value cond);
  /// The conjunction of control facts (a fact with polarity false gives the
  /// negation of its condition); true for no facts.
  PredicateId conjoinFacts(llvm::ArrayRef<ControlFact> facts);
  /// Whether `p` can be rebuilt from values that all pass `test`.
  bool forEachRealizedValue(PredicateId p,
                            llvm::function_ref<bool(Value)> test);
  /// The i1 values known to compute `p` or its negation.
  llvm::ArrayRef<RealizedValue> getRealizedValues(PredicateId p) const;

  //===--------------------------------------------------------------------===//
  // Activation predicates (ActivationPredicates.cpp)
  //===--------------------------------------------------------------------===//

  /// The condition under which `whileOp` runs its after region for the
  /// first time; none when it cannot be expressed.
  std::optional<PredicateId> whileEntryPredicate(scf::WhileOp whileOp);
  /// The condition under which `op` runs (memoized per operation).
  PredicateId activationPredicateOf(Operation *op);
  /// `conjoinFacts` of the `scf.if` arms around `op`
  /// (`collectEnclosingControlFacts`). The arms are those of `op`'s block,
  /// so the answer is kept per block; only when no scratch stretch is open,
  /// so that a stretch makes and drops exactly what it did without it.
  PredicateId enclosingFactsOf(Operation *op);
  /// The number of `scf.if` arms around `op`, kept per block.
  unsigned countEnclosingArms(Operation *op);
  /// The condition, in values available at `forOp`, under which some
  /// iteration of `forOp` satisfies `p`; none when there is no such form.
  std::optional<PredicateId> projectOntoLoop(PredicateId p, scf::ForOp forOp);
  /// Whether `p` can hold in at most one iteration of `forOp`.
  bool selectsSingleIteration(PredicateId p, scf::ForOp forOp);
  /// `isLoopProvablyEntered` of `forOp`, remembered.
  bool isLoopEntered(scf::ForOp forOp);
  /// The condition under which `forOp` runs its body at least once: true
  /// when that is proved, else lower bound < upper bound.
  PredicateId loopEntryPredicate(scf::ForOp forOp);

  //===--------------------------------------------------------------------===//
  // Inspection
  //===--------------------------------------------------------------------===//

  bool exhausted() const { return exhaustedFlag; }
  bool isTerminal(PredicateId p) const { return p <= kTruePredicate; }
  const PredicateNode &getNode(PredicateId p) const { return nodes[p]; }
  const ConditionAtom &getAtom(uint32_t index) const { return atoms[index]; }
  size_t getNumAtoms() const { return atoms.size(); }
  size_t getNumNodes() const { return nodes.size(); }
  uint32_t getNodeLimit() const { return nodeLimit; }
  DominanceInfo &getDominance() { return dominance; }
  IntegerEqualityEngine &getEngine() { return engine; }

private:
  using PairMemo =
      llvm::DenseMap<std::pair<PredicateId, PredicateId>, PredicateId>;
  /// The Shannon expansion of `combine` (conjoin or disjoin) over two
  /// non-terminal predicates on their top atom, remembered in `memo`
  /// (pairs involving a scratch node are listed in `scratch`).
  PredicateId expandPair(
      PredicateId a, PredicateId b, PairMemo &memo,
      llvm::SmallVectorImpl<std::pair<PredicateId, PredicateId>> &scratch,
      PredicateId (ControlPredicateAlgebra::*combine)(PredicateId,
                                                      PredicateId));
  PredicateId opaqueAtom(Value cond);
  /// The keys of `atomsByKey`: of a comparison `lhs` < `rhs`, of an opaque
  /// atom `cond`, and of an `arith.cmpi eq` / `ne` opaque atom by its
  /// operands in either order. Atoms that can be proved equal (or opposite
  /// equalities over equal operands) have equal keys.
  size_t comparisonKey(Value lhs, Value rhs);
  size_t opaqueKey(Value cond);
  size_t equalityOperandsKey(Value a, Value b);
  /// The negation of the atom of an `arith.cmpi` of the opposite equality
  /// predicate (`ne` for `eq` and back) over the same operands, in either
  /// order; none when there is no such atom yet.
  std::optional<PredicateId> oppositeEquality(arith::CmpIOp cmp);
  PredicateId conditionOf(Value cond, unsigned depth);
  PredicateId translateCondition(Value cond, unsigned depth);
  /// The predicate of `lhs` `predicate` `rhs` for the signed orderings
  /// (slt, sgt, sle, sge) in terms of `lessThanAtom`; none for the others.
  std::optional<PredicateId> signedOrdering(arith::CmpIPredicate predicate,
                                            Value lhs, Value rhs);
  /// The substitution step of `projectOntoLoop`.
  std::optional<PredicateId>
  substitute(PredicateId n, scf::ForOp forOp,
             llvm::DenseMap<PredicateId, std::optional<PredicateId>> &memo);
  /// The atom indices of the `arith.cmpi eq` / `ne` condition atoms of `p`
  /// that compare the induction variable of `forOp`, with the other
  /// operand, in atom order.
  llvm::SmallVector<std::pair<uint32_t, Value>, 4>
  collectInductionEqualities(scf::ForOp forOp, PredicateId p);
  /// `literal(atom)`, negated for an `arith.cmpi ne` condition atom.
  PredicateId equalityLiteral(uint32_t atom);

  // The members in the order the planner's design lists them.
  llvm::SmallVector<PredicateNode, 4> nodes;
  llvm::SmallVector<ConditionAtom> atoms;
  /// The atom indices per key, in creation order: only the atoms of a key
  /// are compared with a new condition of that key. A standard map, since
  /// any hash value may occur as a key.
  std::unordered_map<size_t, llvm::SmallVector<uint32_t, 1>> atomsByKey;
  IntegerEqualityEngine engine;
  DominanceInfo dominance;
  llvm::DenseMap<std::tuple<uint32_t, PredicateId, PredicateId>, PredicateId>
      uniqueTable;
  PairMemo conjunctionMemo;
  PairMemo disjunctionMemo;
  llvm::DenseMap<PredicateId, PredicateId> negationMemo;
  llvm::DenseMap<Value, PredicateId> conditionMemo;
  llvm::DenseMap<PredicateId, llvm::SmallVector<RealizedValue, 3>>
      realizations;
  llvm::DenseMap<Operation *, bool> loopEnteredMemo;
  llvm::DenseMap<Operation *, PredicateId> activationMemo;
  /// `enclosingFactsOf` and `countEnclosingArms` per block.
  llvm::DenseMap<Block *, PredicateId> enclosingFactsMemo;
  llvm::DenseMap<Block *, unsigned> enclosingArmsMemo;

  /// `restrict` answers per (f, care).
  llvm::DenseMap<std::pair<PredicateId, PredicateId>, PredicateId>
      restrictMemo;
  uint32_t nodeLimit;
  bool exhaustedFlag = false;

  /// While a mark is open: its node count, and the remembered operations
  /// that involve a node at or past it (dropped by `rollBack`).
  uint32_t scratchFrom = UINT32_MAX;
  llvm::SmallVector<std::pair<PredicateId, PredicateId>> scratchConjunctions;
  llvm::SmallVector<std::pair<PredicateId, PredicateId>> scratchDisjunctions;
  llvm::SmallVector<std::pair<PredicateId, PredicateId>> scratchRestrictions;
  llvm::SmallVector<PredicateId> scratchNegations;
  bool isScratch(PredicateId p) const { return p >= scratchFrom; }
};

/// A stretch of scratch predicates, rolled back when it ends.
class ScratchPredicates {
public:
  explicit ScratchPredicates(ControlPredicateAlgebra &algebra)
      : algebra(algebra), start(algebra.mark()) {}
  ~ScratchPredicates() { algebra.rollBack(start); }
  ScratchPredicates(const ScratchPredicates &) = delete;
  ScratchPredicates &operator=(const ScratchPredicates &) = delete;

private:
  ControlPredicateAlgebra &algebra;
  ControlPredicateAlgebra::Mark start;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CONTROLPREDICATES_H
