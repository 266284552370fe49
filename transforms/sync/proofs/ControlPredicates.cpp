//===- ControlPredicates.cpp - decision diagrams of control conditions ----===//
//
// The node operations of `ControlPredicateAlgebra` and the translation of
// i1 SSA conditions into predicates.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/ControlPredicates.h"

#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/MemoLookup.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/DenseSet.h"

#include <algorithm>
#include <cassert>

using namespace mlir;
using namespace mlir::velkir;

/// How deep `conditionOf` follows the connectives of a condition.
static constexpr unsigned kMaxConditionDepth = 64;

// The limit counts both terminals, so it is raised to at least 2. At exactly 2, `makeNode` refuses
// the first real node it is asked for.
ControlPredicateAlgebra::ControlPredicateAlgebra(Operation *function,
                                                 uint32_t nodeLimit)
    : dominance(function), nodeLimit(nodeLimit < 2 ? 2 : nodeLimit) {
  // Predicate ids are indices into `nodes`, so the order of these two pushes must match the values
  // of `kFalsePredicate` and `kTruePredicate`. Both children of a terminal are the terminal
  // itself.
  nodes.push_back({kTerminalAtom, kFalsePredicate, kFalsePredicate});
  nodes.push_back({kTerminalAtom, kTruePredicate, kTruePredicate});
}

//===----------------------------------------------------------------------===//
// Nodes and Boolean operations
//===----------------------------------------------------------------------===//

PredicateId ControlPredicateAlgebra::makeNode(uint32_t atom,
                                              PredicateId whenTrue,
                                              PredicateId whenFalse) {
  // Equal triples share one id, which is why the operations can compare predicates by comparing
  // ids. Callers must merge equal children themselves and pass an atom smaller than any atom in
  // the children; neither is checked here.
  auto key = std::make_tuple(atom, whenTrue, whenFalse);
  auto found = uniqueTable.find(key);
  if (found != uniqueTable.end())
    return found->second;
  // The lookup comes first, so nodes that already exist stay available once the table is full. A
  // refused node is not entered in `uniqueTable`, but the flag stays set, even across `rollBack`,
  // and changes what `implies` and `disjoint` answer.
  if (nodes.size() >= nodeLimit) {
    exhaustedFlag = true;
    return kFalsePredicate;
  }
  PredicateId id = nodes.size();
  nodes.push_back({atom, whenTrue, whenFalse});
  uniqueTable.try_emplace(key, id);
  return id;
}

PredicateId ControlPredicateAlgebra::literal(uint32_t atom) {
  return makeNode(atom, kTruePredicate, kFalsePredicate);
}

// The shortcuts settle every pair with a terminal or with equal ids, so `expandPair` gets two
// distinct non-terminal nodes. It calls back here for the branches, which ends the recursion.
PredicateId ControlPredicateAlgebra::conjoin(PredicateId a, PredicateId b) {
  if (a == kFalsePredicate || b == kFalsePredicate)
    return kFalsePredicate;
  if (a == kTruePredicate || a == b)
    return b;
  if (b == kTruePredicate)
    return a;
  return expandPair(a, b, conjunctionMemo, scratchConjunctions,
                    &ControlPredicateAlgebra::conjoin);
}

// Splits both operands on the smaller of their top atoms and combines the branches with `combine`,
// the operation that called it. For the literals of atoms 0 and 1 under `conjoin`, the top is 0,
// the true branch is conjoin(true, literal 1) = literal 1 and the false branch is false, giving
// the node (0, literal 1, false).
PredicateId ControlPredicateAlgebra::expandPair(
    PredicateId a, PredicateId b, PairMemo &memo,
    llvm::SmallVectorImpl<std::pair<PredicateId, PredicateId>> &scratch,
    PredicateId (ControlPredicateAlgebra::*combine)(PredicateId,
                                                    PredicateId)) {
  // Both operations are commutative, so ordering the ids lets one memo entry serve both argument
  // orders. A non-commutative `combine` could not be used here.
  if (b < a)
    std::swap(a, b);
  auto found = memo.find({a, b});
  if (found != memo.end())
    return found->second;
  PredicateNode na = nodes[a], nb = nodes[b];
  uint32_t top = std::min(na.atom, nb.atom);
  // An operand whose top atom is not `top` does not depend on `top`, so it goes unchanged into
  // both branches.
  PredicateId aTrue = na.atom == top ? na.whenTrue : a;
  PredicateId aFalse = na.atom == top ? na.whenFalse : a;
  PredicateId bTrue = nb.atom == top ? nb.whenTrue : b;
  PredicateId bFalse = nb.atom == top ? nb.whenFalse : b;
  PredicateId t = (this->*combine)(aTrue, bTrue);
  PredicateId f = (this->*combine)(aFalse, bFalse);
  // Equal branches mean the atom does not matter. Skipping the node keeps diagrams reduced, which
  // the id comparisons and the terminal tests rely on.
  PredicateId result = t == f ? t : makeNode(top, t, f);
  memo[{a, b}] = result;
  // After the swap `b` is the newer operand, so testing it covers `a` too. The result needs its
  // own test, since two old operands can yield a new node. `rollBack` erases the listed entries,
  // which would otherwise name ids that are later given to other nodes.
  if (isScratch(b) || isScratch(result))
    scratch.push_back({a, b});
  return result;
}

// Rebuilds the diagram with the two terminals exchanged: the literal (3, true, false) becomes (3,
// false, true).
PredicateId ControlPredicateAlgebra::negate(PredicateId a) {
  if (a == kFalsePredicate)
    return kTruePredicate;
  if (a == kTruePredicate)
    return kFalsePredicate;
  auto found = negationMemo.find(a);
  if (found != negationMemo.end())
    return found->second;
  // This has to be a copy: the recursive calls may append to `nodes` and move its storage, and
  // `node` is still read after them.
  PredicateNode node = nodes[a];
  PredicateId notFalse = negate(node.whenFalse);
  PredicateId notTrue = negate(node.whenTrue);
  PredicateId result =
      notTrue == notFalse ? notTrue : makeNode(node.atom, notTrue, notFalse);
  negationMemo[a] = result;
  if (isScratch(a) || isScratch(result))
    scratchNegations.push_back(a);
  return result;
}

// The dual of `conjoin`, with the roles of the terminals exchanged. It needs its own memo because
// the same pair of ids has a different answer here.
PredicateId ControlPredicateAlgebra::disjoin(PredicateId a, PredicateId b) {
  if (a == kTruePredicate || b == kTruePredicate)
    return kTruePredicate;
  if (a == kFalsePredicate || a == b)
    return b;
  if (b == kFalsePredicate)
    return a;
  return expandPair(a, b, disjunctionMemo, scratchDisjunctions,
                    &ControlPredicateAlgebra::disjoin);
}

// Joins neighbours level by level instead of folding from the left: five inputs shrink to 3, then
// 2, then 1. No input gives false, the neutral element of a disjunction.
PredicateId
ControlPredicateAlgebra::disjoinAll(llvm::ArrayRef<PredicateId> ps) {
  if (ps.empty())
    return kFalsePredicate;
  llvm::SmallVector<PredicateId, 8> level(ps.begin(), ps.end());
  while (level.size() > 1) {
    size_t half = 0;
    // Writing in place is sound because `half` is i / 2 and so never passes the pair being read.
    for (size_t i = 0; i + 1 < level.size(); i += 2)
      level[half++] = disjoin(level[i], level[i + 1]);
    // An odd last element moves up unpaired. With five elements the pairs fill slots 0 and 1, and
    // the fifth goes to slot 2.
    if (level.size() % 2)
      level[half++] = level.back();
    level.resize(half);
  }
  return level.front();
}

namespace {
/// The pairs of nodes a side-by-side walk has already answered.
using PairAnswers =
    llvm::SmallDenseMap<std::pair<PredicateId, PredicateId>, bool, 16>;
} // namespace

/// Whether `test` holds on both Shannon branches of non-terminal `a` and `b`
/// on their top atom, remembered in `answers`.
template <typename Test>
static bool holdsOnBothBranches(llvm::ArrayRef<PredicateNode> nodes,
                                PredicateId a, PredicateId b,
                                PairAnswers &answers, Test test) {
  // Diagrams share nodes, so the same pair can be reached along many paths; each distinct pair is
  // expanded once.
  auto found = answers.find({a, b});
  if (found != answers.end())
    return found->second;
  // References are enough here because these walks only read the table and never create a node.
  const PredicateNode &na = nodes[a], &nb = nodes[b];
  uint32_t top = std::min(na.atom, nb.atom);
  bool result = test(na.atom == top ? na.whenTrue : a,
                     nb.atom == top ? nb.whenTrue : b) &&
                test(na.atom == top ? na.whenFalse : a,
                     nb.atom == top ? nb.whenFalse : b);
  // The nested tests may have inserted into `answers`, so the entry is looked up afresh instead of
  // through `found`.
  answers[{a, b}] = result;
  return result;
}

/// Whether `a` implies `b`, over the node table `nodes`.
static bool impliesIn(llvm::ArrayRef<PredicateNode> nodes, PredicateId a,
                      PredicateId b, PairAnswers &answers) {
  if (a == kFalsePredicate || b == kTruePredicate || a == b)
    return true;
  // Reduced diagrams: a non-terminal node is neither true nor false
  // everywhere.
  if (a == kTruePredicate || b == kFalsePredicate)
    return false;
  // Implication is not symmetric, so the pair keeps its order, unlike in `disjointIn`. For a = x0
  // and x1, b = x0, the true branch asks whether x1 implies true and the false branch whether
  // false implies false, so the answer is true.
  return holdsOnBothBranches(nodes, a, b, answers,
                             [&](PredicateId x, PredicateId y) {
                               return impliesIn(nodes, x, y, answers);
                             });
}

/// Whether `a` and `b` have no common point, over the node table `nodes`.
static bool disjointIn(llvm::ArrayRef<PredicateNode> nodes, PredicateId a,
                       PredicateId b, PairAnswers &answers) {
  if (a == kFalsePredicate || b == kFalsePredicate)
    return true;
  // Neither operand is false at this point, and in a reduced diagram such a predicate holds
  // somewhere. It therefore shares a point with true and with itself.
  if (a == kTruePredicate || b == kTruePredicate || a == b)
    return false;
  if (b < a)
    std::swap(a, b);
  return holdsOnBothBranches(nodes, a, b, answers,
                             [&](PredicateId x, PredicateId y) {
                               return disjointIn(nodes, x, y, answers);
                             });
}

// A refused node reads as false, so in an exhausted algebra a conjunction
// may read as false: both tests answer as its emptiness would.
bool ControlPredicateAlgebra::implies(PredicateId a, PredicateId b) {
  if (exhaustedFlag)
    return true;
  // The map lives for one query. `impliesIn` and `disjointIn` give the same pair different
  // meanings, and ids can be reused after a `rollBack`, so answers must not be carried over.
  PairAnswers answers;
  return impliesIn(nodes, a, b, answers);
}

bool ControlPredicateAlgebra::disjoint(PredicateId a, PredicateId b) {
  if (exhaustedFlag)
    return true;
  PairAnswers answers;
  return disjointIn(nodes, a, b, answers);
}

//===----------------------------------------------------------------------===//
// Scratch predicates
//===----------------------------------------------------------------------===//

ControlPredicateAlgebra::Mark ControlPredicateAlgebra::mark() {
  Mark m;
  // Nested stretches are the outer one's: the scratch lists belong to it.
  if (scratchFrom != UINT32_MAX)
    return m;
  // The sizes of the two memos are kept so that `rollBack` can tell whether the stretch added
  // entries that may refer to its nodes.
  m.opened = true;
  m.nodes = nodes.size();
  m.conditions = conditionMemo.size();
  m.activations = activationMemo.size();
  scratchFrom = m.nodes;
  return m;
}

// Ends the stretch opened by `mark` and returns whether its nodes were dropped. On true, no
// predicate id first created in the stretch may be used any more. A nested mark was never opened,
// so it drops nothing and returns false.
bool ControlPredicateAlgebra::rollBack(Mark m) {
  if (!m.opened)
    return false;
  scratchFrom = UINT32_MAX;
  // A condition translated during the stretch leaves ids in `conditionMemo` and `realizations`,
  // which outlive it. If either memo changed size, all nodes of the stretch are therefore kept and
  // become permanent.
  bool drop = conditionMemo.size() == m.conditions &&
              activationMemo.size() == m.activations;
  if (drop) {
    for (const auto &key : scratchConjunctions)
      conjunctionMemo.erase(key);
    for (const auto &key : scratchDisjunctions)
      disjunctionMemo.erase(key);
    for (const auto &key : scratchRestrictions)
      restrictMemo.erase(key);
    for (PredicateId key : scratchNegations)
      negationMemo.erase(key);
    // The keys are rebuilt from the nodes, so this must run before the truncation. A key left
    // behind would make `makeNode` return an id past the end of the table, or one since given to
    // another node.
    for (uint32_t id = m.nodes, e = nodes.size(); id < e; ++id) {
      const PredicateNode &node = nodes[id];
      uniqueTable.erase(
          std::make_tuple(node.atom, node.whenTrue, node.whenFalse));
    }
    nodes.truncate(m.nodes);
  }
  // The lists are emptied in both cases: either their entries are erased, or the nodes stay and
  // the entries remain valid.
  scratchConjunctions.clear();
  scratchDisjunctions.clear();
  scratchRestrictions.clear();
  scratchNegations.clear();
  return drop;
}

// Returns a predicate that agrees with `f` wherever `care` holds and may differ elsewhere. With f
// = x0 and x1 and care = x1, the false branch stays false and the true branch, x1 under x0 and x1,
// becomes true, leaving just x0.
PredicateId ControlPredicateAlgebra::restrict(PredicateId f,
                                              PredicateId care) {
  if (isTerminal(f))
    return f;
  auto found = restrictMemo.find({f, care});
  if (found != restrictMemo.end())
    return found->second;
  PredicateId result;
  // An empty `care` satisfies both tests. As this one comes first, a non-terminal `f` then becomes
  // true.
  if (implies(care, f)) {
    result = kTruePredicate;
  } else if (disjoint(care, f)) {
    result = kFalsePredicate;
  } else {
    PredicateNode node = nodes[f];
    PredicateId lit = literal(node.atom);
    // Each child is simplified under `care` narrowed by the branch that leads to it, so what the
    // path already settles can drop out below.
    PredicateId elseBranch =
        restrict(node.whenFalse, conjoin(care, negate(lit)));
    PredicateId thenBranch = restrict(node.whenTrue, conjoin(care, lit));
    result = thenBranch == elseBranch
                 ? thenBranch
                 : makeNode(node.atom, thenBranch, elseBranch);
  }
  restrictMemo[{f, care}] = result;
  if (isScratch(f) || isScratch(care) || isScratch(result))
    scratchRestrictions.push_back({f, care});
  return result;
}

// Replaces the atoms that `valueOf` decides by their values. The memo is keyed by predicate alone,
// so it fits a single set of answers from `valueOf`. It belongs to the caller and is not cleaned
// by `rollBack`.
PredicateId ControlPredicateAlgebra::assign(
    PredicateId p, llvm::function_ref<std::optional<bool>(uint32_t)> valueOf,
    llvm::DenseMap<PredicateId, PredicateId> &memo) {
  if (isTerminal(p))
    return p;
  return findOrCompute(memo, p, [&] {
    PredicateNode node = nodes[p];
    // A decided atom follows one child only; the other is not visited.
    if (std::optional<bool> value = valueOf(node.atom))
      return assign(*value ? node.whenTrue : node.whenFalse, valueOf, memo);
    // Only decided atoms disappear: the children keep the atom order.
    PredicateId whenTrue = assign(node.whenTrue, valueOf, memo);
    PredicateId whenFalse = assign(node.whenFalse, valueOf, memo);
    return whenTrue == whenFalse ? whenTrue
                                 : makeNode(node.atom, whenTrue, whenFalse);
  });
}

llvm::SmallVector<uint32_t, 4>
ControlPredicateAlgebra::atomsOf(PredicateId p) const {
  // Lists each atom once, in the order the walk meets it, which need not be the atom order.
  llvm::SmallVector<uint32_t, 4> atoms;
  llvm::SmallVector<PredicateId, 8> work{p};
  llvm::DenseSet<PredicateId> seen;
  // A disjunction of many conditions names many atoms: they are looked up
  // in a set once the list is long.
  llvm::DenseSet<uint32_t> listed;
  while (!work.empty()) {
    PredicateId n = work.pop_back_val();
    if (isTerminal(n) || !seen.insert(n).second)
      continue;
    const PredicateNode &node = nodes[n];
    bool known = atoms.size() <= 16 ? llvm::is_contained(atoms, node.atom)
                                    : listed.contains(node.atom);
    if (!known) {
      atoms.push_back(node.atom);
      // The lookup above switches from list to set once there are more than 16 atoms, so the set
      // takes over the whole list when the 17th arrives and gains single atoms afterwards.
      if (atoms.size() == 17)
        listed.insert(atoms.begin(), atoms.end());
      else if (atoms.size() > 17)
        listed.insert(node.atom);
    }
    work.push_back(node.whenTrue);
    work.push_back(node.whenFalse);
  }
  return atoms;
}

//===----------------------------------------------------------------------===//
// Predicates of IR conditions
//===----------------------------------------------------------------------===//

PredicateId ControlPredicateAlgebra::lessThanAtom(Value lhs, Value rhs) {
  // A value is never less than itself, so provably identical operands need no atom.
  if (engine.proveResourceIdentity(lhs, rhs).proved)
    return kFalsePredicate;
  std::optional<int64_t> lhsConstant = getConstantIntThroughCasts(lhs);
  std::optional<int64_t> rhsConstant = getConstantIntThroughCasts(rhs);
  if (lhsConstant && rhsConstant)
    return *lhsConstant < *rhsConstant ? kTruePredicate : kFalsePredicate;
  llvm::SmallVector<uint32_t, 1> &candidates =
      atomsByKey[comparisonKey(lhs, rhs)];
  for (uint32_t index : candidates) {
    ConditionAtom atom = atoms[index];
    if (!atom.isComparison())
      continue;
    // Each candidate starts with an empty equality memo. The shared key only narrows the search;
    // the proofs on both operands decide.
    engine.resetMemo();
    if (engine.areEqual(atom.lhs, lhs, 0) &&
        engine.proveResourceIdentity(atom.rhs, rhs).proved)
      return literal(index);
  }
  candidates.push_back(atoms.size());
  // The null condition marks a comparison atom. The new index is the largest so far, so the order
  // in which conditions are translated fixes the atom order of the diagrams.
  atoms.push_back({Value(), lhs, rhs});
  return literal(atoms.size() - 1);
}

PredicateId ControlPredicateAlgebra::opaqueAtom(Value cond) {
  llvm::SmallVector<uint32_t, 1> &candidates = atomsByKey[opaqueKey(cond)];
  for (uint32_t index : candidates) {
    ConditionAtom atom = atoms[index];
    if (!atom.isComparison() &&
        engine.proveResourceIdentity(atom.condition, cond).proved)
      return literal(index);
  }
  uint32_t index = atoms.size();
  // This must precede the insertion under the equality key below, which may move the list that
  // `candidates` refers to.
  candidates.push_back(index);
  // An equality is also filed under its operands, so that `oppositeEquality` can find it from the
  // comparison with the opposite predicate.
  if (auto cmp = cond.getDefiningOp<arith::CmpIOp>())
    if (cmp.getPredicate() == arith::CmpIPredicate::eq ||
        cmp.getPredicate() == arith::CmpIPredicate::ne)
      atomsByKey[equalityOperandsKey(cmp.getLhs(), cmp.getRhs())].push_back(
          index);
  atoms.push_back({cond, Value(), Value()});
  return literal(index);
}

namespace {
/// The leading word of each kind of `atomsByKey` key.
enum AtomKeyKind : unsigned { kComparisonKey, kOpaqueKey, kEqualityKey };
} // namespace

// The operand order is part of the key, since a < b and b < a are different atoms.
size_t ControlPredicateAlgebra::comparisonKey(Value lhs, Value rhs) {
  return llvm::hash_combine(kComparisonKey, engine.fingerprintOf(lhs),
                            engine.fingerprintOf(rhs));
}

size_t ControlPredicateAlgebra::opaqueKey(Value cond) {
  return llvm::hash_combine(kOpaqueKey, engine.fingerprintOf(cond));
}

size_t ControlPredicateAlgebra::equalityOperandsKey(Value a, Value b) {
  // Sorting the fingerprints gives a == b and b == a the same key.
  size_t x = engine.fingerprintOf(a), y = engine.fingerprintOf(b);
  return llvm::hash_combine(kEqualityKey, std::min(x, y), std::max(x, y));
}

// Expresses a != b as the negation of an existing a == b atom, or the reverse. With separate atoms
// the algebra could not see that the two exclude each other.
std::optional<PredicateId>
ControlPredicateAlgebra::oppositeEquality(arith::CmpIOp cmp) {
  arith::CmpIPredicate predicate = cmp.getPredicate();
  if (predicate != arith::CmpIPredicate::eq &&
      predicate != arith::CmpIPredicate::ne)
    return std::nullopt;
  arith::CmpIPredicate opposite = predicate == arith::CmpIPredicate::eq
                                      ? arith::CmpIPredicate::ne
                                      : arith::CmpIPredicate::eq;
  auto same = [&](Value a, Value b) {
    return engine.proveResourceIdentity(a, b).proved;
  };
  // Only an equality atom over operands of the same fingerprints can match.
  auto found = atomsByKey.find(equalityOperandsKey(cmp.getLhs(), cmp.getRhs()));
  if (found == atomsByKey.end())
    return std::nullopt;
  for (uint32_t index : found->second) {
    Value condition = atoms[index].condition;
    // Comparison atoms have a null condition, which must not be asked for its defining operation.
    auto other = condition ? condition.getDefiningOp<arith::CmpIOp>() : nullptr;
    if (!other || other.getPredicate() != opposite)
      continue;
    if ((same(other.getLhs(), cmp.getLhs()) &&
         same(other.getRhs(), cmp.getRhs())) ||
        (same(other.getLhs(), cmp.getRhs()) &&
         same(other.getRhs(), cmp.getLhs())))
      return negate(literal(index));
  }
  return std::nullopt;
}

/// (c and t) or (not c and e), with the nodes built in that order.
static PredicateId choose(ControlPredicateAlgebra &algebra, PredicateId c,
                          PredicateId t, PredicateId e) {
  // Separate statements fix the order in which nodes are created; nested calls as arguments would
  // leave it to the compiler.
  PredicateId whenHolds = algebra.conjoin(c, t);
  PredicateId whenFails = algebra.conjoin(algebra.negate(c), e);
  return algebra.disjoin(whenHolds, whenFails);
}

PredicateId ControlPredicateAlgebra::translateCondition(Value cond,
                                                        unsigned depth) {
  // With no facts given, only conditions that are decided on every execution become terminals
  // here.
  if (std::optional<bool> decided =
          evaluateUnderControlFacts(engine, cond, {}, 0, nullptr))
    return *decided ? kTruePredicate : kFalsePredicate;
  Operation *def = cond.getDefiningOp();
  if (auto andOp = dyn_cast_or_null<arith::AndIOp>(def)) {
    // The right operand is translated first, in its own statement, because the order of
    // translation determines the atom numbers.
    PredicateId rhs = conditionOf(andOp.getRhs(), depth + 1);
    return conjoin(conditionOf(andOp.getLhs(), depth + 1), rhs);
  }
  if (auto orOp = dyn_cast_or_null<arith::OrIOp>(def)) {
    PredicateId rhs = conditionOf(orOp.getRhs(), depth + 1);
    return disjoin(conditionOf(orOp.getLhs(), depth + 1), rhs);
  }
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    PredicateId c = conditionOf(select.getCondition(), depth + 1);
    PredicateId f = conditionOf(select.getFalseValue(), depth + 1);
    PredicateId t = conditionOf(select.getTrueValue(), depth + 1);
    return choose(*this, c, t, f);
  }
  if (auto ifOp = dyn_cast_or_null<scf::IfOp>(def)) {
    unsigned index = cast<OpResult>(cond).getResultNumber();
    Value thenValue = getIfYieldedValue(ifOp, /*thenBranch=*/true, index);
    Value elseValue = getIfYieldedValue(ifOp, /*thenBranch=*/false, index);
    // If a branch yields no known value, control falls through to the opaque atom at the end.
    if (thenValue && elseValue) {
      PredicateId c = conditionOf(ifOp.getCondition(), depth + 1);
      PredicateId e = conditionOf(elseValue, depth + 1);
      PredicateId t = conditionOf(thenValue, depth + 1);
      return choose(*this, c, t, e);
    }
  }
  if (auto xorOp = dyn_cast_or_null<arith::XOrIOp>(def)) {
    PredicateId a = conditionOf(xorOp.getLhs(), depth + 1);
    PredicateId b = conditionOf(xorOp.getRhs(), depth + 1);
    PredicateId aOnly = conjoin(a, negate(b));
    PredicateId bOnly = conjoin(negate(a), b);
    return disjoin(aOnly, bOnly);
  }
  if (auto cmp = dyn_cast_or_null<arith::CmpIOp>(def)) {
    Value lhs = cmp.getLhs(), rhs = cmp.getRhs();
    arith::CmpIPredicate predicate = cmp.getPredicate();
    // Equality of two i1 values is itself a connective: l ? r : not r. Comparing %c with constant
    // false by `eq` gives choose(c, false, true), which is the negation of c.
    if (lhs.getType().isInteger(1) &&
        (predicate == arith::CmpIPredicate::eq ||
         predicate == arith::CmpIPredicate::ne)) {
      PredicateId l = conditionOf(lhs, depth + 1);
      PredicateId r = conditionOf(rhs, depth + 1);
      PredicateId same = choose(*this, l, r, negate(r));
      return predicate == arith::CmpIPredicate::eq ? same : negate(same);
    }
    if (std::optional<PredicateId> ordered =
            signedOrdering(predicate, lhs, rhs))
      return *ordered;
    if (std::optional<PredicateId> opposite = oppositeEquality(cmp))
      return *opposite;
  }
  return opaqueAtom(cond);
}

// Reduces the four signed orderings to one kind of atom: a >= b is not (a < b), and a <= b is not
// (b < a). So `slt` and `sge` on the same operands share an atom and are seen as disjoint.
// Unsigned orderings and equalities return none.
std::optional<PredicateId>
ControlPredicateAlgebra::signedOrdering(arith::CmpIPredicate predicate,
                                        Value lhs, Value rhs) {
  switch (predicate) {
  case arith::CmpIPredicate::slt:
    return lessThanAtom(lhs, rhs);
  case arith::CmpIPredicate::sgt:
    return lessThanAtom(rhs, lhs);
  case arith::CmpIPredicate::sle:
    return negate(lessThanAtom(rhs, lhs));
  case arith::CmpIPredicate::sge:
    return negate(lessThanAtom(lhs, rhs));
  default:
    return std::nullopt;
  }
}

PredicateId ControlPredicateAlgebra::conditionOf(Value cond) {
  return conditionOf(cond, 0);
}

PredicateId ControlPredicateAlgebra::conditionOf(Value cond, unsigned depth) {
  // The memo ignores the depth: a condition first met beyond the bound stays an opaque atom when
  // it is later asked for at a smaller depth.
  auto found = conditionMemo.find(cond);
  if (found != conditionMemo.end())
    return found->second;
  // Beyond the depth bound a condition is an opaque atom: sound, only
  // weaker, and a deep chain of connectives cannot exhaust the stack.
  PredicateId result = depth > kMaxConditionDepth
                           ? opaqueAtom(cond)
                           : translateCondition(cond, depth);
  // Records which SSA value computes this predicate and, negated, its complement, for
  // `forEachRealizedValue` and `getRealizedValues`. Conditions that reduce to a terminal are not
  // recorded.
  if (!isTerminal(result)) {
    realizations[result].push_back({cond, /*negated=*/false});
    realizations[negate(result)].push_back({cond, /*negated=*/true});
  }
  conditionMemo[cond] = result;
  return result;
}

PredicateId
ControlPredicateAlgebra::conjoinFacts(llvm::ArrayRef<ControlFact> facts) {
  // No facts give true, the path without constraints. Contradictory facts, such as the same
  // condition with both polarities, give false.
  PredicateId result = kTruePredicate;
  for (const ControlFact &fact : facts) {
    PredicateId p = conditionOf(fact.condition);
    result = conjoin(result, fact.polarity ? p : negate(p));
  }
  return result;
}

// Tells whether `p` can be computed from values that pass `test`. Either one recorded value of the
// whole predicate passes, or the values of its top atom pass and both children can be computed in
// the same way. Terminals need no value.
bool ControlPredicateAlgebra::forEachRealizedValue(
    PredicateId p, llvm::function_ref<bool(Value)> test) {
  while (!isTerminal(p)) {
    auto found = realizations.find(p);
    if (found != realizations.end() &&
        llvm::any_of(found->second,
                     [&](const RealizedValue &r) { return test(r.value); }))
      return true;
    PredicateNode node = nodes[p];
    const ConditionAtom &atom = atoms[node.atom];
    // A comparison atom has no condition value of its own, so both of its operands must pass.
    if (atom.isComparison() ? !(test(atom.lhs) && test(atom.rhs))
                            : !test(atom.condition))
      return false;
    if (!forEachRealizedValue(node.whenTrue, test))
      return false;
    // The false child is handled by the loop, so only true children deepen the recursion.
    p = node.whenFalse;
  }
  return true;
}

llvm::ArrayRef<RealizedValue>
ControlPredicateAlgebra::getRealizedValues(PredicateId p) const {
  // The returned range points into `realizations`, so it must not be held across a call that
  // translates further conditions.
  auto found = realizations.find(p);
  if (found == realizations.end())
    return {};
  return found->second;
}
