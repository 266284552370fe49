//===- PathConditionDiagram.cpp - conditions of two kernel copies ---------===//
//
// The node table, the if-then-else operator with its memo, and the
// translation of i1 values into nodes with the atom numbering of both
// sides.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/PathConditionDiagram.h"

#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

// Pushes false first and true second, so that their positions in `nodes` equal
// `kFalseConditionNode` (0) and `kTrueConditionNode` (1). Each terminal is its own low and high
// child, so taking a cofactor of a terminal gives the terminal back. Neither is charged to the
// budget.
PathConditionDiagram::PathConditionDiagram(ConditionAtomComparator compareAtoms,
                                           TargetComparisonBudget &budget)
    : compareAtoms(compareAtoms), budget(budget) {
  nodes.push_back(
      {kTerminalConditionVariable, kFalseConditionNode, kFalseConditionNode});
  nodes.push_back(
      {kTerminalConditionVariable, kTrueConditionNode, kTrueConditionNode});
}

// Dropping redundant nodes and looking up the unique table together keep one node per boolean
// function, which is what lets callers compare functions by comparing node numbers. This holds
// only while `variable` is smaller than the variables of `low` and `high`.
PathConditionNode PathConditionDiagram::makeNode(uint32_t variable,
                                                 PathConditionNode low,
                                                 PathConditionNode high) {
  if (low == high)
    return low;
  auto key = std::make_tuple(variable, low, high);
  auto found = uniqueTable.find(key);
  if (found != uniqueTable.end())
    return found->second;
  // Only a new node costs budget. A refused node is not entered into the table, so the false
  // placeholder never stands for a real triple.
  if (!budget.charge())
    return kFalseConditionNode;
  PathConditionNode node = nodes.size();
  nodes.push_back({variable, low, high});
  uniqueTable.emplace(key, node);
  return node;
}

// Settles the cases that need no recursion and no memo entry. For example, `conjoin(x, true)`
// arrives as (x, 1, 0) and returns x, and `negate(true)` arrives as (1, 0, 1) and returns 0.
PathConditionNode PathConditionDiagram::iteShortcut(PathConditionNode f,
                                                    PathConditionNode g,
                                                    PathConditionNode h) {
  if (f == kFalseConditionNode)
    return h;
  if (g == h || f == kTrueConditionNode)
    return g;
  if (h == kFalseConditionNode && g == kTrueConditionNode)
    return f;
  return ite(f, g, h);
}

// Splits on the smallest variable of the three operands, solves both halves and joins them under
// that variable. With a = (0, 0, 1) and b = (1, 0, 1) as (variable, low, high), `ite(a, b, false)`
// splits on variable 0: the low half is false, the high half is b, and the result is the node (0,
// false, b).
PathConditionNode PathConditionDiagram::ite(PathConditionNode f,
                                            PathConditionNode g,
                                            PathConditionNode h) {
  // The recursion descends one variable per level and every variable owns
  // at least one charged node, so the budget bounds its depth.
  if (budget.isExhausted())
    return kFalseConditionNode;
  auto key = std::make_tuple(f, g, h);
  auto found = iteMemo.find(key);
  if (found != iteMemo.end())
    return found->second;

  // Terminals carry the largest variable number, so the minimum picks a real variable whenever an
  // operand has one. An operand that does not test `top` passes unchanged into both halves.
  uint32_t top = std::min({getVariable(f), getVariable(g), getVariable(h)});
  auto lowOf = [&](PathConditionNode x) {
    return getVariable(x) == top ? nodes[x].low : x;
  };
  auto highOf = [&](PathConditionNode x) {
    return getVariable(x) == top ? nodes[x].high : x;
  };
  // Copy the cofactors out: the recursion may grow the node table.
  PathConditionNode fLow = lowOf(f), gLow = lowOf(g), hLow = lowOf(h);
  PathConditionNode fHigh = highOf(f), gHigh = highOf(g), hHigh = highOf(h);
  PathConditionNode low =
      fLow == kFalseConditionNode ? hLow : iteShortcut(fLow, gLow, hLow);
  PathConditionNode high =
      fHigh == kFalseConditionNode ? hHigh : iteShortcut(fHigh, gHigh, hHigh);
  PathConditionNode result = low == high ? low : makeNode(top, low, high);
  // Once the budget has run out, the halves may be placeholders, so the result must not reach the
  // memo.
  if (budget.isExhausted())
    return kFalseConditionNode;
  iteMemo.emplace(key, result);
  return result;
}

// Negation has no marker of its own: it builds a mirrored diagram with the terminals swapped,
// which can cost nodes. Negating twice gives back the original node number.
PathConditionNode PathConditionDiagram::negate(PathConditionNode x) {
  return iteShortcut(x, kFalseConditionNode, kTrueConditionNode);
}

PathConditionNode PathConditionDiagram::conjoin(PathConditionNode x,
                                                PathConditionNode y) {
  return iteShortcut(x, y, kFalseConditionNode);
}

PathConditionNode PathConditionDiagram::disjoin(PathConditionNode x,
                                                PathConditionNode y) {
  return iteShortcut(x, kTrueConditionNode, y);
}

PathConditionNode PathConditionDiagram::exclusiveOr(PathConditionNode x,
                                                    PathConditionNode y) {
  return iteShortcut(x, negate(y), y);
}

PathConditionNode PathConditionDiagram::conditionNode(Value value,
                                                      PathConditionSide side) {
  return translate(value, side, 0);
}

// Works bottom-up: operands become nodes first, then the operator combines them. The memo is
// consulted before the depth limit, so a value already translated is answered at any depth. A null
// value yields the false node without a charge.
PathConditionNode PathConditionDiagram::translate(Value value,
                                                  PathConditionSide side,
                                                  unsigned depth) {
  if (!value || budget.isExhausted())
    return kFalseConditionNode;
  auto key = std::make_pair(value, static_cast<unsigned>(side));
  auto found = conditionMemo.find(key);
  if (found != conditionMemo.end())
    return found->second;
  // Nesting that is too deep voids the whole comparison through the budget instead of turning the
  // value into an atom, which could make equal conditions look different.
  if (depth >= kMaxNestedComparisons) {
    budget.markExhausted();
    return kFalseConditionNode;
  }
  if (!budget.charge())
    return kFalseConditionNode;

  auto sub = [&](Value operand) { return translate(operand, side, depth + 1); };
  PathConditionNode node;
  Operation *def = value.getDefiningOp();
  // Testing against zero takes an i1 true as true whether it is read as 1 or as -1.
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(value)) {
    node = *constant != 0 ? kTrueConditionNode : kFalseConditionNode;
  } else if (!value.getType().isInteger(1) || !def) {
    node = atomNode(value, side);
  } else if (isa<arith::AndIOp, arith::OrIOp, arith::XOrIOp>(def)) {
    // Operands in order: the reference atoms are numbered as they appear.
    PathConditionNode x = sub(def->getOperand(0));
    // A separate statement, because C++ leaves the evaluation order of call arguments open, and
    // that order would decide the variable numbers.
    PathConditionNode y = sub(def->getOperand(1));
    if (isa<arith::AndIOp>(def))
      node = conjoin(x, y);
    else if (isa<arith::OrIOp>(def))
      node = disjoin(x, y);
    else
      node = exclusiveOr(x, y);
  } else if (auto cmpOp = dyn_cast<arith::CmpIOp>(def);
             cmpOp && cmpOp.getLhs().getType().isInteger(1) &&
             (cmpOp.getPredicate() == arith::CmpIPredicate::eq ||
              cmpOp.getPredicate() == arith::CmpIPredicate::ne)) {
    PathConditionNode x = sub(cmpOp.getLhs());
    PathConditionNode y = sub(cmpOp.getRhs());
    // Equality of two i1 values is "y if x, else not y": x = 0, y = 0 gives 1, and x = 1, y = 0
    // gives 0. Inequality is the exclusive or.
    node = cmpOp.getPredicate() == arith::CmpIPredicate::eq
               ? iteShortcut(x, y, negate(y))
               : iteShortcut(x, negate(y), y);
  } else if (auto selectOp = dyn_cast<arith::SelectOp>(def);
             selectOp && selectOp.getCondition().getType().isInteger(1)) {
    PathConditionNode c = sub(selectOp.getCondition());
    PathConditionNode t = sub(selectOp.getTrueValue());
    PathConditionNode f = sub(selectOp.getFalseValue());
    node = iteShortcut(c, t, f);
  } else if (auto ifOp = dyn_cast<scf::IfOp>(def);
             ifOp && !ifOp.getElseRegion().empty()) {
    // The same result position is read from both yields, so the `scf.if` acts as a select on its
    // condition.
    unsigned index = cast<OpResult>(value).getResultNumber();
    PathConditionNode c = sub(ifOp.getCondition());
    PathConditionNode t = sub(ifOp.thenYield().getOperand(index));
    PathConditionNode f = sub(ifOp.elseYield().getOperand(index));
    node = iteShortcut(c, t, f);
  } else {
    node = atomNode(value, side);
  }
  if (budget.isExhausted())
    return kFalseConditionNode;
  // Inserts by key again, since the recursion may have grown the map and invalidated `found`.
  conditionMemo.try_emplace(key, node);
  return node;
}

// Constants are sorted, so `x < 5` and `5 > x` share the signature (`arith.cmpi`, {5}). Block
// arguments have no defining operation and all share the empty signature.
PathConditionDiagram::AtomSignature
PathConditionDiagram::getAtomSignature(Value value) {
  AtomSignature signature;
  Operation *def = value.getDefiningOp();
  if (!def)
    return signature;
  signature.first = def->getName().getAsOpaquePointer();
  for (Value operand : def->getOperands())
    if (std::optional<int64_t> constant = getConstantIntThroughCasts(operand))
      signature.second.push_back(*constant);
  llvm::sort(signature.second);
  return signature;
}

// Positions come out ascending in both modes, so callers meet the earliest matching atom first. A
// signature not seen before gives an empty list.
SmallVector<unsigned>
PathConditionDiagram::getAtomCandidates(Value value,
                                        const AtomsBySignature &atoms,
                                        unsigned count) const {
  SmallVector<unsigned> candidates;
  if (!bySignature) {
    for (unsigned position = 0; position < count; ++position)
      candidates.push_back(position);
  } else if (auto found = atoms.find(getAtomSignature(value));
             found != atoms.end()) {
    candidates.assign(found->second.begin(), found->second.end());
  }
  return candidates;
}

void PathConditionDiagram::recordAtom(Value value, AtomsBySignature &atoms,
                                      unsigned position) {
  if (bySignature)
    atoms[getAtomSignature(value)].push_back(position);
}

// Finds or assigns the variable of an atom. Both sides draw from `nextVariable`: if the reference
// side has atoms a and b (variables 0 and 1), an actual atom matching b gets 1 and an unmatched
// one gets 2. A reference atom added after that could no longer be matched with the earlier actual
// atom, hence the reference side comes first.
PathConditionNode PathConditionDiagram::atomNode(Value value,
                                                 PathConditionSide side) {
  if (side == PathConditionSide::Reference) {
    for (unsigned position : getAtomCandidates(value, referenceBySignature,
                                               referenceAtoms.size())) {
      if (!budget.charge())
        return kFalseConditionNode;
      if (engine.proveResourceIdentity(referenceAtoms[position], value).proved)
        return makeNode(referenceVariables[position], kFalseConditionNode,
                        kTrueConditionNode);
    }
    // Must run before the `push_back`, while the size is still the position the new atom will
    // take.
    recordAtom(value, referenceBySignature, referenceAtoms.size());
    referenceAtoms.push_back(value);
    referenceVariables.push_back(nextVariable);
    return makeNode(nextVariable++, kFalseConditionNode, kTrueConditionNode);
  }

  // Atoms the engine proves equal on the actual side share one node.
  for (unsigned position :
       getAtomCandidates(value, actualBySignature, actualAtoms.size())) {
    if (!budget.charge())
      return kFalseConditionNode;
    if (engine.proveResourceIdentity(actualAtoms[position].first, value)
            .proved)
      return actualAtoms[position].second;
  }
  std::optional<uint32_t> variable;
  for (unsigned position : getAtomCandidates(value, referenceBySignature,
                                             referenceAtoms.size())) {
    if (compareAtoms(referenceAtoms[position], value)) {
      variable = referenceVariables[position];
      break;
    }
    // The comparator may run the budget out itself, and its refusal then does not show that the
    // atoms differ.
    if (budget.isExhausted())
      return kFalseConditionNode;
  }
  if (!variable)
    variable = nextVariable++;
  PathConditionNode node =
      makeNode(*variable, kFalseConditionNode, kTrueConditionNode);
  recordAtom(value, actualBySignature, actualAtoms.size());
  actualAtoms.emplace_back(value, node);
  return node;
}

// Since equal functions share a node, a path through nested ifs on a and b gives the same node as
// one `scf.if` on `a and b`, and the order of the steps does not matter once the variables are
// assigned.
PathConditionNode
mlir::velkir::pathConjunction(PathConditionDiagram &diagram,
                              ArrayRef<PathConditionStep> steps,
                              PathConditionSide side) {
  PathConditionNode result = kTrueConditionNode;
  for (const PathConditionStep &step : steps) {
    PathConditionNode condition = diagram.conditionNode(step.condition, side);
    if (!step.taken)
      condition = diagram.negate(condition);
    result = diagram.conjoin(result, condition);
  }
  return result;
}
