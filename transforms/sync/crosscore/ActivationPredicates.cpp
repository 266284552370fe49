//===- ActivationPredicates.cpp - conditions under which code runs --------===//
//
// The activation predicate of an operation inside nested `scf.if`,
// `scf.for` and `scf.while` operations, the entry condition of an
// `scf.while`, the projection of an in-loop condition onto its loop (in
// values available before the loop), the single-iteration test and the
// predicate of an ownership access site.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/ControlPredicates.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCorePlan.h"
#include "transforms/sync/crosscore/ValueAvailability.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

// Derives predicates that hold whenever an operation runs, by walking outward through its
// enclosing scf operations. The facts that already enclose the operation start the derivation. A
// loop then adds its entry condition and, where possible, the in-loop condition rewritten in
// values available before that loop. Where an entry condition or a rewrite cannot be found, that
// part is left out, so a result may be weaker than the full condition. The same equality and range
// reasoning also tells whether a predicate confines a loop to one iteration.
bool ControlPredicateAlgebra::isLoopEntered(scf::ForOp forOp) {
  auto [it, inserted] = loopEnteredMemo.try_emplace(forOp, false);
  if (inserted)
    it->second = isLoopProvablyEntered(forOp);
  return it->second;
}

// Gives the true predicate when the loop is proved to run, otherwise an atom for lower bound <
// upper bound, so callers can conjoin the result without asking which case applied.
PredicateId ControlPredicateAlgebra::loopEntryPredicate(scf::ForOp forOp) {
  return isLoopEntered(forOp)
             ? kTruePredicate
             : lessThanAtom(forOp.getLowerBound(), forOp.getUpperBound());
}

// Reads the condition as it stands at the first check, by replacing values with what they hold on
// entry. The whole condition is tried first, then the two sides of an integer comparison. An empty
// result means the entry condition is unknown, not that it is false.
std::optional<PredicateId>
ControlPredicateAlgebra::whileEntryPredicate(scf::WhileOp whileOp) {
  Region &before = whileOp.getBefore();
  if (before.empty())
    return std::nullopt;
  auto condition = dyn_cast<scf::ConditionOp>(before.front().getTerminator());
  if (!condition)
    return std::nullopt;
  Value c = condition.getCondition();
  if (Value entry = getLoopEntryValue(whileOp, c))
    return conditionOf(entry);
  auto cmp = c.getDefiningOp<arith::CmpIOp>();
  if (!cmp)
    return std::nullopt;
  Value l = getLoopEntryValue(whileOp, cmp.getLhs());
  Value r = getLoopEntryValue(whileOp, cmp.getRhs());
  if (!l || !r)
    return std::nullopt;
  return signedOrdering(cmp.getPredicate(), l, r);
}

PredicateId ControlPredicateAlgebra::activationPredicateOf(Operation *op) {
  auto found = activationMemo.find(op);
  if (found != activationMemo.end())
    return found->second;
  PredicateId p = enclosingFactsOf(op);
  // `running` is the condition as seen from the loop reached so far: a successful projection
  // replaces it, so the next outer loop projects the already projected form, while `p` keeps
  // accumulating. After a failed projection it stays as it was and is tried again further out.
  PredicateId running = p;
  for (Operation *child = op, *parent = op->getParentOp(); parent;
       child = parent, parent = parent->getParentOp()) {
    if (auto forOp = dyn_cast<scf::ForOp>(parent)) {
      p = conjoin(p, loopEntryPredicate(forOp));
      if (std::optional<PredicateId> projected =
              projectOntoLoop(running, forOp)) {
        running = *projected;
        p = conjoin(p, running);
      }
    } else if (auto whileOp = dyn_cast<scf::WhileOp>(parent)) {
      // The before region runs at least once, if only to evaluate the condition. Only code in the
      // after region can conclude that the first check passed.
      if (child->getParentRegion() == &whileOp.getAfter())
        if (std::optional<PredicateId> entry = whileEntryPredicate(whileOp))
          p = conjoin(p, *entry);
    }
  }
  activationMemo[op] = p;
  return p;
}

PredicateId ControlPredicateAlgebra::enclosingFactsOf(Operation *op) {
  Block *block = op ? op->getBlock() : nullptr;
  if (block)
    if (auto found = enclosingFactsMemo.find(block);
        found != enclosingFactsMemo.end())
      return found->second;
  // Asked again, the conjunction finds every step it takes remembered and
  // makes no node; inside a stretch its steps may be dropped, and asking
  // again would make them anew.
  PredicateId p = conjoinFacts(collectEnclosingControlFacts(op));
  // Keyed by block, so all operations of a block share one answer. It is stored only outside a
  // scratch stretch and while the algebra is not exhausted, since a remembered id must not outlive
  // its node or stem from a cut-short computation.
  if (block && scratchFrom == UINT32_MAX && !exhaustedFlag)
    enclosingFactsMemo[block] = p;
  return p;
}

// Counts the `scf.if` regions around `op`, over all levels of nesting. Every block passed on the
// way gets its own count remembered, so a later query from a sibling stops at the first shared
// block.
unsigned ControlPredicateAlgebra::countEnclosingArms(Operation *op) {
  // The blocks from `op`'s up to the first one counted (or the outermost),
  // then counted from the outside in.
  llvm::SmallVector<Block *, 8> chain;
  unsigned count = 0;
  for (Block *block = op ? op->getBlock() : nullptr; block;) {
    if (auto found = enclosingArmsMemo.find(block);
        found != enclosingArmsMemo.end()) {
      count = found->second;
      break;
    }
    chain.push_back(block);
    Operation *parent = block->getParentOp();
    block = parent ? parent->getBlock() : nullptr;
  }
  for (Block *block : llvm::reverse(chain)) {
    if (isa_and_nonnull<scf::IfOp>(block->getParentOp()))
      ++count;
    enclosingArmsMemo[block] = count;
  }
  return count;
}

// Returns the literal that means "equal": for an atom built from `iv != x` that is the negated
// one. The atom must come from an integer comparison, as those from collectInductionEqualities do.
PredicateId ControlPredicateAlgebra::equalityLiteral(uint32_t atom) {
  PredicateId lit = literal(atom);
  auto cmp = atoms[atom].condition.getDefiningOp<arith::CmpIOp>();
  return cmp.getPredicate() == arith::CmpIPredicate::ne ? negate(lit) : lit;
}

SmallVector<std::pair<uint32_t, Value>, 4>
ControlPredicateAlgebra::collectInductionEqualities(scf::ForOp forOp,
                                                    PredicateId p) {
  SmallVector<std::pair<uint32_t, Value>, 4> result;
  Value iv = forOp.getInductionVar();
  // A predicate other than false implies a literal only of an atom it
  // depends on; in atom order, as the callers take the first that fits.
  SmallVector<uint32_t, 4> support = atomsOf(p);
  llvm::sort(support);
  for (uint32_t index : support) {
    Value condition = atoms[index].condition;
    if (!condition)
      continue;
    auto cmp = condition.getDefiningOp<arith::CmpIOp>();
    if (!cmp || (cmp.getPredicate() != arith::CmpIPredicate::eq &&
                 cmp.getPredicate() != arith::CmpIPredicate::ne))
      continue;
    Value other;
    if (cmp.getLhs() == iv)
      other = cmp.getRhs();
    else if (cmp.getRhs() == iv)
      other = cmp.getLhs();
    if (other)
      result.push_back({index, other});
  }
  return result;
}

// Turns a condition inside the loop into one on values available before it, saying that the loop
// runs and some iteration meets `p`. The cheap cases come first: `p` already available, then `p`
// simplified by the range check. Equalities and the first iteration follow. An empty result means
// no form was found.
std::optional<PredicateId>
ControlPredicateAlgebra::projectOntoLoop(PredicateId p, scf::ForOp forOp) {
  Value lb = forOp.getLowerBound(), ub = forOp.getUpperBound();
  PredicateId guard = loopEntryPredicate(forOp);
  if (p == kFalsePredicate || guard == kFalsePredicate)
    return kFalsePredicate;
  auto available = [&](PredicateId q) {
    return isPredicateAvailableAt(*this, q, forOp);
  };
  if (available(p))
    return conjoin(guard, p);
  Value iv = forOp.getInductionVar();
  // `iv < ub` holds in every iteration, so it can be assumed away: `iv < ub && c` becomes `c`,
  // which may already be available.
  PredicateId inRange = restrict(p, lessThanAtom(iv, ub));
  if (available(inRange))
    return conjoin(guard, inRange);
  std::optional<int64_t> step = getConstantIntThroughCasts(forOp.getStep());
  if (!step || *step <= 0)
    return std::nullopt;
  // With step 1 every integer from lb up to ub is visited, so `iv == x` is met exactly when x lies
  // in that range. For bounds 0 and 8, `iv == 5 && c` becomes `!(5 < 0) && 5 < 8 && c`. With step
  // 2 the value 5 would be skipped, so a range check would not be enough.
  if (*step == 1) {
    for (auto [atom, x] : collectInductionEqualities(forOp, p)) {
      PredicateId lit = equalityLiteral(atom);
      if (!implies(p, lit))
        continue;
      PredicateId rest = restrict(p, lit);
      PredicateId atLeastLower = negate(lessThanAtom(x, lb));
      PredicateId belowUpper = lessThanAtom(x, ub);
      PredicateId within = conjoin(atLeastLower, belowUpper);
      if (available(rest) && available(within))
        return conjoin(within, rest);
    }
  } else {
    IntegerRangeContext rangeContext(&engine);
    if (!computeIntegerRange(iv, 0, &rangeContext).valid)
      return std::nullopt;
  }
  llvm::DenseMap<PredicateId, std::optional<PredicateId>> memo;
  std::optional<PredicateId> substituted = substitute(p, forOp, memo);
  if (!substituted)
    return std::nullopt;
  return conjoin(guard, *substituted);
}

// Rebuilds the predicate for the first iteration, where iv equals the lower bound. An atom on iv
// may be replaced only if the first iteration is the easiest one to satisfy; a single atom that
// cannot be kept or replaced makes the whole rewrite fail.
std::optional<PredicateId> ControlPredicateAlgebra::substitute(
    PredicateId n, scf::ForOp forOp,
    llvm::DenseMap<PredicateId, std::optional<PredicateId>> &memo) {
  if (isTerminal(n))
    return n;
  auto found = memo.find(n);
  if (found != memo.end())
    return found->second;
  // Copied, not referenced, because the calls below can add nodes.
  PredicateNode node = nodes[n];
  PredicateId replacement = literal(node.atom);
  std::optional<PredicateId> result;
  bool allowed = isPredicateAvailableAt(*this, replacement, forOp);
  if (!allowed) {
    ConditionAtom atom = atoms[node.atom];
    Value iv = forOp.getInductionVar(), lb = forOp.getLowerBound();
    if (atom.isComparison() && atom.lhs == iv) {
      PredicateId bound = lessThanAtom(lb, atom.rhs);
      // A later iv can only turn `iv < rhs` from true to false. If whenFalse implies whenTrue,
      // that never helps, so an iteration that meets the predicate implies the first one does too.
      // With lower bound 0, `iv < n` becomes `0 < n`.
      if (isPredicateAvailableAt(*this, bound, forOp) &&
          implies(node.whenFalse, node.whenTrue)) {
        replacement = bound;
        allowed = true;
      }
    } else if (atom.isComparison() && atom.rhs == iv) {
      PredicateId bound = lessThanAtom(atom.lhs, lb);
      // The mirrored case: `lhs < iv` can only turn true as iv grows, so the true branch must be
      // the harder one. `!(3 < iv)` becomes `!(3 < lb)`.
      if (isPredicateAvailableAt(*this, bound, forOp) &&
          implies(node.whenTrue, node.whenFalse)) {
        replacement = bound;
        allowed = true;
      }
    }
  }
  if (allowed) {
    std::optional<PredicateId> t = substitute(node.whenTrue, forOp, memo);
    std::optional<PredicateId> e = substitute(node.whenFalse, forOp, memo);
    if (t && e) {
      PredicateId whenHolds = conjoin(replacement, *t);
      PredicateId whenFails = conjoin(negate(replacement), *e);
      result = disjoin(whenHolds, whenFails);
    }
  }
  memo[n] = result;
  return result;
}

// True if at most one iteration can meet `p`; a false predicate qualifies because no iteration
// does. False means not proved.
bool ControlPredicateAlgebra::selectsSingleIteration(PredicateId p,
                                                     scf::ForOp forOp) {
  if (p == kFalsePredicate)
    return true;
  std::optional<int64_t> step = getConstantIntThroughCasts(forOp.getStep());
  if (!step || *step <= 0)
    return false;
  std::optional<int64_t> lower =
      getConstantIntThroughCasts(forOp.getLowerBound());
  std::optional<int64_t> upper =
      getConstantIntThroughCasts(forOp.getUpperBound());
  // Bounds 0 and 4 with step 4 leave only iv = 0. The subtraction is done in 128 bits because the
  // distance between two 64-bit bounds can overflow 64 bits.
  if (lower && upper && __int128(*step) >= __int128(*upper) - __int128(*lower))
    return true;
  if (*step != 1) {
    IntegerRangeContext rangeContext(&engine);
    if (!computeIntegerRange(forOp.getInductionVar(), 0, &rangeContext).valid)
      return false;
  }
  for (auto [atom, x] : collectInductionEqualities(forOp, p)) {
    // The equality pins one iteration only if x keeps its value throughout the loop; an x that
    // changed along with iv could match in several.
    bool fixed = x.getDefiningOp() == forOp.getOperation() ||
                 dominance.properlyDominates(x, forOp) ||
                 getConstantIntThroughCasts(x).has_value();
    if (fixed && implies(p, equalityLiteral(atom)))
      return true;
  }
  return false;
}

// Combines the facts around the acquire with the site's own guard and, if the site has a loop, the
// condition for entering it. An unknown `scf.while` entry condition adds nothing.
PredicateId
CrossCoreHandoffPlan::accessPredicateOf(const OwnershipAccessSite &site) {
  PredicateId p = predicates.conjoin(
      predicates.enclosingFactsOf(site.acquireOperation), site.guard);
  if (auto forOp = dyn_cast_or_null<scf::ForOp>(site.loop)) {
    p = predicates.conjoin(p, predicates.loopEntryPredicate(forOp));
  } else if (auto whileOp = dyn_cast_or_null<scf::WhileOp>(site.loop)) {
    if (std::optional<PredicateId> entry =
            predicates.whileEntryPredicate(whileOp))
      p = predicates.conjoin(p, *entry);
  }
  return p;
}
