//===- PathConditionDiagram.h - conditions of two kernel copies -*- C++ -*-===//
//
// The target synchronization verification asks whether an i1 condition, or
// the conjunction of the `scf.if` branches on an event's control path, is
// the same boolean function in a kernel's stored reference copy and in its
// lowered (possibly split) copy. Late passes may merge, split or rewrite
// `scf.if` nests and their conditions, so the comparison is semantic:
// `PathConditionDiagram` builds reduced ordered binary decision diagrams
// over i1 atoms, and two conditions are the same function exactly when
// their nodes are the same node.
//
// Conditions are translated through `arith.andi`/`ori`/`xori`, `arith.cmpi`
// eq/ne of i1 values, `arith.select`, `scf.if` results and integer
// constants; every other i1 value is an atom. Reference atoms take
// variables in order of first appearance (atoms the integer equality engine
// proves equal share one). An actual atom takes the variable of the first
// reference atom the caller's atom comparator accepts, or a variable of its
// own, so that a condition depending on it differs from every reference
// condition that does not.
//
// This manager is separate from the one of the cross-core verification
// (ControlPredicates.h): it lives for one comparison (two conditions, or two
// control paths, reference side built first) and is dropped afterwards, so
// variable numbers mean something only within one diagram.
//
// Node creation and the condition translation are charged to the caller's
// `TargetComparisonBudget`; once it is exhausted every answer is the false
// node and means nothing (see TargetComparisonBudget.h).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_PATHCONDITIONDIAGRAM_H
#define TOLVERNDSL_TRANSFORMS_SYNC_PATHCONDITIONDIAGRAM_H

#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/verify/TargetComparisonBudget.h"

#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

namespace mlir {
namespace velkir {

/// A node of a path-condition diagram: 0 is false, 1 is true, any other
/// value indexes the node table.
using PathConditionNode = uint32_t;
inline constexpr PathConditionNode kFalseConditionNode = 0;
inline constexpr PathConditionNode kTrueConditionNode = 1;

/// The variable the two terminal nodes carry (after every real variable).
inline constexpr uint32_t kTerminalConditionVariable = 0xFFFFFFFFu;

/// Which copy of the kernel a condition value belongs to.
enum class PathConditionSide : unsigned { Reference = 0, Actual = 1 };

/// One `scf.if` step of a control path: its condition and whether the path
/// runs through the then-region.
struct PathConditionStep {
  Value condition;
  bool taken = true;
};

/// Answers whether a reference-side atom and an actual-side value are the
/// same condition. Called only while building actual-side nodes.
using ConditionAtomComparator =
    llvm::function_ref<bool(Value reference, Value actual)>;

class PathConditionDiagram {
public:
  /// One decision node: if `variable` then `high` else `low`.
  struct Node {
    uint32_t variable;
    PathConditionNode low;
    PathConditionNode high;
  };

  /// A diagram holding only the two terminals. `compareAtoms` (whose
  /// callable must outlive the diagram) identifies actual atoms with
  /// reference atoms; `budget` pays for nodes and translation steps.
  PathConditionDiagram(ConditionAtomComparator compareAtoms,
                       TargetComparisonBudget &budget);
  PathConditionDiagram(const PathConditionDiagram &) = delete;
  PathConditionDiagram &operator=(const PathConditionDiagram &) = delete;

  /// The node (variable, low, high), created when the unique table has
  /// none. Equal children give that child (the node would be redundant).
  PathConditionNode makeNode(uint32_t variable, PathConditionNode low,
                             PathConditionNode high);

  /// If `f` then `g` else `h`, memoized.
  PathConditionNode ite(PathConditionNode f, PathConditionNode g,
                        PathConditionNode h);

  /// `ite` with the terminal short cuts taken first.
  PathConditionNode iteShortcut(PathConditionNode f, PathConditionNode g,
                                PathConditionNode h);

  PathConditionNode negate(PathConditionNode x);
  PathConditionNode conjoin(PathConditionNode x, PathConditionNode y);
  PathConditionNode disjoin(PathConditionNode x, PathConditionNode y);
  PathConditionNode exclusiveOr(PathConditionNode x, PathConditionNode y);

  /// The node of the i1 value `value` of copy `side`, memoized per
  /// (value, side). Build every reference-side node a comparison needs
  /// before the first actual-side node.
  PathConditionNode conditionNode(Value value, PathConditionSide side);

  /// Compares a new atom only with the atoms of its own signature (the
  /// operation that defines it and its constant operands, in any order and
  /// under any predicate): linear work for many atoms of different
  /// signatures, where the default compares every atom with all before it.
  /// Atoms the comparisons would have identified across signatures then
  /// stay apart, so a diagram that serves many comparisons answers "the
  /// same" only when the plain one would, and "different" more often. Set
  /// before the first node is built.
  void compareAtomsBySignature() { bySignature = true; }

  /// The node `node` (terminals included).
  const Node &getNode(PathConditionNode node) const { return nodes[node]; }
  size_t getNumNodes() const { return nodes.size(); }
  /// The reference atoms in order of first appearance.
  ArrayRef<Value> getReferenceAtoms() const { return referenceAtoms; }

private:
  PathConditionNode translate(Value value, PathConditionSide side,
                              unsigned depth);
  PathConditionNode atomNode(Value value, PathConditionSide side);
  uint32_t getVariable(PathConditionNode node) const {
    return nodes[node].variable;
  }

  ConditionAtomComparator compareAtoms;
  TargetComparisonBudget &budget;
  SmallVector<Node> nodes;
  std::map<std::tuple<uint32_t, PathConditionNode, PathConditionNode>,
           PathConditionNode>
      uniqueTable;
  std::map<std::tuple<PathConditionNode, PathConditionNode, PathConditionNode>,
           PathConditionNode>
      iteMemo;
  llvm::DenseMap<std::pair<Value, unsigned>, PathConditionNode> conditionMemo;
  /// Reference atoms and the variable of each (its position, when the
  /// reference side is built first).
  SmallVector<Value> referenceAtoms;
  SmallVector<uint32_t> referenceVariables;
  uint32_t nextVariable = 0;
  /// Actual atoms in order of first appearance, with their nodes.
  SmallVector<std::pair<Value, PathConditionNode>> actualAtoms;
  IntegerEqualityEngine engine;
  /// With `compareAtomsBySignature`: the positions in `referenceAtoms` and
  /// in `actualAtoms` of the atoms of each signature.
  using AtomSignature = std::pair<const void *, SmallVector<int64_t, 2>>;
  using AtomsBySignature = std::map<AtomSignature, SmallVector<unsigned, 1>>;
  static AtomSignature getAtomSignature(Value value);
  /// The positions of the atoms a new atom `value` is compared with: all
  /// `count` atoms before it, or those of its signature in `atoms`.
  SmallVector<unsigned> getAtomCandidates(Value value,
                                          const AtomsBySignature &atoms,
                                          unsigned count) const;
  void recordAtom(Value value, AtomsBySignature &atoms, unsigned position);
  bool bySignature = false;
  AtomsBySignature referenceBySignature;
  AtomsBySignature actualBySignature;
};

/// The conjunction of `steps` on copy `side`: true for an empty path; each
/// taken step conjoins its condition, each other step the negation.
PathConditionNode pathConjunction(PathConditionDiagram &diagram,
                                  ArrayRef<PathConditionStep> steps,
                                  PathConditionSide side);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_PATHCONDITIONDIAGRAM_H
