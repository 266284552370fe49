//===- TargetValueMatcher.cpp - values of two kernel copies ---------------===//
//
// The entry point with its memo of co-inductive answers, the look-through
// steps, the structural comparison of operation results and block
// arguments, and the loop pairing.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/TargetValueMatcher.h"

#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/verify/PathConditionDiagram.h"
#include "transforms/sync/verify/TargetEvents.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Free helpers
//===----------------------------------------------------------------------===//

std::optional<SelectDecomposition> mlir::velkir::decomposeSelect(Value value) {
  if (auto select = value.getDefiningOp<arith::SelectOp>())
    return SelectDecomposition{select.getCondition(), select.getTrueValue(),
                               select.getFalseValue()};
  // An `scf.if` result is the select of its two yields at the same position. With `%r:2 = scf.if
  // %c` yielding (%a, %b) and (%x, %y), result 1 becomes {%c, %b, %y}.
  if (auto ifOp = value.getDefiningOp<scf::IfOp>()) {
    // `elseYield` needs an else block, so this test has to come before it is called.
    if (ifOp.getElseRegion().empty())
      return std::nullopt;
    unsigned index = cast<OpResult>(value).getResultNumber();
    return SelectDecomposition{ifOp.getCondition(),
                               ifOp.thenYield().getOperand(index),
                               ifOp.elseYield().getOperand(index)};
  }
  return std::nullopt;
}

/// The attributes of `op` that `filterTargetAttributes` keeps, sorted by
/// name like a dictionary, without uniquing one: the comparisons of the
/// verification run on every event and operand, and a dictionary built for
/// each would stay in the context for good.
static void collectTargetAttributes(Operation *op,
                                    SmallVectorImpl<NamedAttribute> &kept) {
  auto keep = [&](NamedAttribute attribute) {
    if (!attribute.getName().getValue().starts_with(attr::kBufferPrefix))
      kept.push_back(attribute);
  };
  // Without properties the inherent attributes are in the dictionary.
  if (!op->getPropertiesStorageSize()) {
    // The stored dictionary is already sorted by name, so the filtered list is too.
    llvm::for_each(op->getAttrs(), keep);
    return;
  }
  // Discardable and inherent attributes come from two places and are merely appended here. The
  // sort below is what allows the element by element comparison in `haveSameTargetAttributes`.
  NamedAttrList all(op->getDiscardableAttrDictionary());
  op->getName().populateInherentAttrs(op, all);
  llvm::for_each(all.getAttrs(), keep);
  llvm::sort(kept);
}

DictionaryAttr mlir::velkir::filterTargetAttributes(Operation *op) {
  SmallVector<NamedAttribute> kept;
  collectTargetAttributes(op, kept);
  return DictionaryAttr::get(op->getContext(), kept);
}

bool mlir::velkir::haveSameTargetAttributes(Operation *first,
                                            Operation *second) {
  SmallVector<NamedAttribute, 8> firstKept, secondKept;
  collectTargetAttributes(first, firstKept);
  collectTargetAttributes(second, secondKept);
  // Attributes are uniqued in the context, so each pair compares by identity. An attribute present
  // on one side alone makes the lists differ.
  return llvm::equal(firstKept, secondKept);
}

//===----------------------------------------------------------------------===//
// Memo bookkeeping
//===----------------------------------------------------------------------===//

void TargetValueMatcher::writeEntry(const Key &key, MemoEntry entry) {
  auto [it, inserted] = memo.try_emplace(key, entry);
  if (tryDepth)
    memoJournal.emplace_back(
        key, inserted ? std::nullopt : std::optional<MemoEntry>(it->second));
  // The overwrite comes last: until here `it->second` is the old entry, which the journal has to
  // record.
  if (!inserted)
    it->second = entry;
}

void TargetValueMatcher::eraseEntry(const Key &key) {
  auto it = memo.find(key);
  if (it == memo.end())
    return;
  if (tryDepth)
    memoJournal.emplace_back(key, it->second);
  memo.erase(it);
}

void TargetValueMatcher::rollback(const Savepoint &savepoint) {
  // Undone newest first, so a key written several times ends with its oldest state. A key that was
  // new, then in progress, then unequal has the records (none), (in progress); popping them
  // restores in progress and then erases the key. The `dependsOn` of the running frames is not
  // restored; a reliance left over merely keeps an answer provisional for longer.
  while (memoJournal.size() > savepoint.memoJournal) {
    auto [key, previous] = memoJournal.pop_back_val();
    if (previous)
      memo[key] = *previous;
    else
      memo.erase(key);
  }
  while (loopJournal.size() > savepoint.loopJournal) {
    Operation *reference = loopJournal.pop_back_val();
    // The partner is read from `actualLoopOf`, so the reverse entry has to go before the forward
    // one.
    referenceLoopOf.erase(actualLoopOf.lookup(reference));
    actualLoopOf.erase(reference);
  }
  // Frames that started inside the attempt have ended; their entries are
  // gone with the memo records above.
  provisionalLog.truncate(
      std::min(provisionalLog.size(), savepoint.provisionalLog));
}

// Frames are numbered from the outermost, 0, inwards. The minimum therefore keeps the outermost
// pair whose assumed equality the innermost running comparison has used.
void TargetValueMatcher::relyOn(unsigned frame) {
  if (!frames.empty())
    frames.back().dependsOn = std::min(frames.back().dependsOn, frame);
}

unsigned TargetValueMatcher::resolveProvisional(const MemoEntry &entry) const {
  // The frame recorded with the entry may have ended since (provisionally
  // equal itself, handing what it relied on to its parent) and its index
  // may now belong to a later frame, which starts after the entry. The
  // nearest running frame that started before the entry inherited the
  // reliance.
  if (frames.empty())
    return 0;
  // Example: frames 0, 1 and 2 start at log positions 0, 1 and 2. Frame 2 ends relying on frame 1,
  // which ends relying on frame 0, and a new frame 1 starts at position 3. The entry of the old
  // frame 2 says frame 1, position 2. Since 3 > 2 the walk steps back to frame 0, which is the
  // right answer.
  unsigned index = std::min<unsigned>(entry.frame, frames.size() - 1);
  while (index > 0 && frames[index].logStart > entry.logPosition)
    --index;
  if (index == entry.frame)
    return index;
  return std::min(index, frames[index].dependsOn);
}

// Ends the innermost comparison and decides how long its answer holds. Unequal is final at once;
// equal is final when nothing outside the pair was assumed, and otherwise stays provisional until
// an outer frame settles it or takes it back.
void TargetValueMatcher::finishFrame(bool equal) {
  Frame frame = frames.pop_back_val();
  // After the pop the size is the index the ended frame had, which is also the value its
  // `dependsOn` started with.
  unsigned index = frames.size();
  if (!equal) {
    // Every "equal" recorded since this pair started may rest on it: take
    // them back. Unequal answers stay: they hold whatever was assumed.
    for (unsigned i = frame.logStart, e = provisionalLog.size(); i < e; ++i) {
      auto it = memo.find(provisionalLog[i]);
      if (it != memo.end() && it->second.state != MatchState::Unequal)
        eraseEntry(provisionalLog[i]);
    }
    provisionalLog.truncate(frame.logStart);
    // The loop above also erased the pair's own in-progress entry, so the answer is written after
    // it. No reliance is handed to the parent, as an unequal answer needs no assumption.
    writeEntry(frame.key, {MatchState::Unequal, false, 0, 0});
    return;
  }
  // `dependsOn` starts at the frame's own index and can only fall, so this holds exactly when no
  // reliance on an outer frame was recorded. Reliance on the pair itself is the closed cycle that
  // the co-inductive reading accepts.
  if (frame.dependsOn >= index) {
    // Nothing outside this pair was assumed: its answer and every answer
    // recorded since it started are settled.
    for (unsigned i = frame.logStart + 1, e = provisionalLog.size(); i < e;
         ++i) {
      auto it = memo.find(provisionalLog[i]);
      if (it != memo.end() && it->second.provisional) {
        MemoEntry settled = it->second;
        settled.provisional = false;
        writeEntry(provisionalLog[i], settled);
      }
    }
    provisionalLog.truncate(frame.logStart);
    writeEntry(frame.key, {MatchState::Equal, false, 0, 0});
    return;
  }
  // The log is not truncated here: the outer frame this answer relies on must still find the key,
  // to settle it or to erase it.
  writeEntry(frame.key,
             {MatchState::Equal, true, frame.dependsOn, frame.logStart});
  relyOn(frame.dependsOn);
}

// Reads the entry of exactly this pair and mode, with no look-through. A pair that `areEquivalent`
// decided earlier, by identity or as constants, has no entry of its own, and an entry found may
// still be in progress or provisional.
std::optional<TargetValueMatcher::MatchState>
TargetValueMatcher::lookupAnswer(Value reference, Value actual,
                                 TargetMatchMode mode) const {
  auto it = memo.find(Key(reference, actual, static_cast<unsigned>(mode)));
  if (it == memo.end())
    return std::nullopt;
  return it->second.state;
}

// Accepts a loop of either side: first as a reference loop, then as an actual one. Null when the
// loop is unpaired.
Operation *TargetValueMatcher::getPairedLoop(Operation *loop) const {
  if (Operation *actual = actualLoopOf.lookup(loop))
    return actual;
  return referenceLoopOf.lookup(loop);
}

//===----------------------------------------------------------------------===//
// Entry point
//===----------------------------------------------------------------------===//

namespace {
/// Counts one active comparison for the duration of a scope.
struct NestingScope {
  // The destructor restores the depth on each of the many early returns of `areEquivalent`.
  explicit NestingScope(unsigned &depth) : depth(depth) { ++depth; }
  ~NestingScope() { --depth; }
  unsigned &depth;
};
} // namespace

// Decides whether two values are the same, assuming that pairs still being compared are equal, so
// that values defined through loop cycles can be matched. Cheap answers come first; a pair that
// needs its definitions compared gets a frame and a memo entry, and `finishFrame` settles it.
bool TargetValueMatcher::areEquivalent(Value reference, Value actual,
                                       TargetMatchMode mode) {
  if (budget.isExhausted())
    return false;
  if (depth >= kMaxNestedComparisons) {
    // Marking the budget, rather than just answering false, makes the enclosing comparisons fail
    // too: they test it before they report equal.
    budget.markExhausted();
    return false;
  }
  NestingScope nesting(depth);

  // Look-through steps, each charged: a chain of views costs its length.
  while (true) {
    if (!budget.charge())
      return false;
    // Tested again after each step, because the two sides may meet at a common value. Two null
    // values count as equal, a null and a non-null value do not.
    if (reference == actual)
      return true;
    if (!reference || !actual)
      return false;
    if (Value next = lookThrough(reference, mode)) {
      reference = next;
      continue;
    }
    if (Value next = lookThrough(actual, mode)) {
      actual = next;
      continue;
    }
    break;
  }

  std::optional<int64_t> referenceConstant =
      getConstantIntThroughCasts(reference);
  std::optional<int64_t> actualConstant = getConstantIntThroughCasts(actual);
  // Compared before the types on purpose: an `index` 4 and an `i64` 4 are equal here. If just one
  // side is a constant, the structural comparison decides.
  if (referenceConstant && actualConstant)
    return *referenceConstant == *actualConstant;
  if (reference.getType() != actual.getType())
    return false;

  // The mode is part of the key because the answers can differ: two subviews of one allocation
  // match as resources but not as values when their offsets differ.
  Key key(reference, actual, static_cast<unsigned>(mode));
  auto found = memo.find(key);
  if (found != memo.end()) {
    const MemoEntry &entry = found->second;
    switch (entry.state) {
    case MatchState::Unequal:
      return false;
    // The comparison has come back to a pair it started from. Take iteration arguments a and b,
    // both starting at 0 and yielding a + 1 and b + 1. Comparing (a, b) opens frame 0, the yields
    // open frame 1, and their operands lead back to (a, b), which is assumed equal. Frame 1 ends
    // provisionally equal relying on 0; frame 0 then ends relying on nothing further out, and both
    // answers are settled.
    case MatchState::InProgress:
      relyOn(entry.frame);
      return true;
    case MatchState::Equal:
      if (entry.provisional)
        relyOn(resolveProvisional(entry));
      return true;
    }
  }

  // The frame and its in-progress entry must exist before the definitions are compared, or a cycle
  // would recurse until the depth limit.
  unsigned frameIndex = frames.size();
  unsigned logStart = provisionalLog.size();
  frames.push_back({key, logStart, frameIndex});
  provisionalLog.push_back(key);
  writeEntry(key, {MatchState::InProgress, false, frameIndex, logStart});

  bool equal;
  // Booleans go through the condition diagram, where the two sides need not be built from the same
  // operations.
  if (mode == TargetMatchMode::Value && reference.getType().isInteger(1))
    equal = compareConditions(reference, actual);
  else
    equal = compareDefinitions(reference, actual, mode);
  // A comparison cut short by the budget must not be recorded as equal.
  equal = equal && !budget.isExhausted();
  finishFrame(equal);
  return equal;
}

bool TargetValueMatcher::compareConditions(Value reference, Value actual) {
  auto compareAtoms = [this](Value referenceAtom, Value actualAtom) {
    // Atoms skip the entry point: `areEquivalent` would send an `i1` atom to a new diagram, and
    // for the pair being compared it would find the in-progress entry and answer true without
    // looking at the definitions.
    return tryCompareDefinitions(referenceAtom, actualAtom);
  };
  PathConditionDiagram diagram(compareAtoms, budget);
  // Both conditions are built in one diagram, so that their nodes can be compared directly.
  PathConditionNode referenceNode =
      diagram.conditionNode(reference, PathConditionSide::Reference);
  PathConditionNode actualNode =
      diagram.conditionNode(actual, PathConditionSide::Actual);
  return !budget.isExhausted() && referenceNode == actualNode;
}

// Runs a comparison whose failure must leave no trace. Its unequal answers are undone as well,
// since they may rest on a loop pairing that was made inside the attempt and is now withdrawn.
bool TargetValueMatcher::attempt(llvm::function_ref<bool()> compare) {
  Savepoint savepoint{memoJournal.size(), loopJournal.size(),
                      provisionalLog.size()};
  ++tryDepth;
  bool equal = compare() && !budget.isExhausted();
  --tryDepth;
  if (!equal)
    rollback(savepoint);
  // A nested attempt that succeeded can still be undone by the one around it, so the journals are
  // emptied only when the outermost attempt ends.
  if (!tryDepth) {
    memoJournal.clear();
    loopJournal.clear();
  }
  return equal;
}

bool TargetValueMatcher::tryCompareConditionAtoms(Value reference,
                                                  Value actual) {
  return attempt([&] {
    return areEquivalent(reference, actual, TargetMatchMode::Value);
  });
}

bool TargetValueMatcher::tryCompareDefinitions(Value reference, Value actual) {
  // `compareDefinitions` does not charge for itself, unlike `areEquivalent`, so the step is paid
  // for here.
  if (!budget.charge())
    return false;
  return attempt([&] {
    return compareDefinitions(reference, actual, TargetMatchMode::Value);
  });
}

//===----------------------------------------------------------------------===//
// Look-through
//===----------------------------------------------------------------------===//

Value TargetValueMatcher::lookThrough(Value value, TargetMatchMode mode) const {
  // Takes one step towards the value's source and returns null when there is none; the caller
  // repeats it.
  if (auto argument = dyn_cast<BlockArgument>(value)) {
    Operation *owner = argument.getOwner()->getParentOp();
    if (!owner)
      return {};
    unsigned number = argument.getArgNumber();
    // Argument n of a vector function region stands for operand n of the operation.
    if (isa<orvvec::VfOp, orvsimt::VfOp>(owner)) {
      if (number < owner->getNumOperands())
        return owner->getOperand(number);
      return {};
    }
    if (auto loop = dyn_cast<scf::ForOp>(owner)) {
      // An iteration argument every iteration passes on unchanged is its
      // initial value (the late clean-up drops such arguments).
      if (number != 0 && number - 1 < loop.getInitArgs().size() &&
          loop.getYieldedValues()[number - 1] == argument)
        return loop.getInitArgs()[number - 1];
      // With one iteration the arguments have a single value each. For a loop from 4 to 6 by 2 the
      // count is (2 + 2 - 1) / 2 = 1, so the induction variable is 4 and each iteration argument
      // is its initial value.
      std::optional<int64_t> trips = getConstantTripCount(loop);
      if (!trips || *trips != 1)
        return {};
      // Argument 0 is the induction variable; iteration argument k is block argument k + 1.
      if (number == 0)
        return loop.getLowerBound();
      if (number - 1 < loop.getInitArgs().size())
        return loop.getInitArgs()[number - 1];
    }
    return {};
  }
  Operation *def = value.getDefiningOp();
  // A result both arms of a branch give the same value, and a loop result
  // no iteration changes, are that value: the late clean-up forwards them.
  if (auto branch = dyn_cast_or_null<scf::IfOp>(def)) {
    unsigned index = cast<OpResult>(value).getResultNumber();
    if (!branch.getElseRegion().empty() &&
        branch.thenYield().getOperand(index) ==
            branch.elseYield().getOperand(index))
      return branch.thenYield().getOperand(index);
  }
  if (auto loop = dyn_cast_or_null<scf::ForOp>(def)) {
    unsigned index = cast<OpResult>(value).getResultNumber();
    // This holds for any trip count, as a loop that runs no iteration also returns its initial
    // values.
    if (loop.getYieldedValues()[index] == loop.getRegionIterArgs()[index])
      return loop.getInitArgs()[index];
  }
  // Views are followed for resources alone: there the underlying memref counts, while a value
  // comparison must still see offsets, sizes and types.
  if (mode != TargetMatchMode::Resource)
    return {};
  if (isa_and_nonnull<orvscalar::BitcastMemRefOp, memref::CastOp,
                      memref::SubViewOp, memref::ReinterpretCastOp,
                      memref::ViewOp>(def))
    return def->getOperand(0);
  return {};
}

//===----------------------------------------------------------------------===//
// Structural comparison
//===----------------------------------------------------------------------===//

bool TargetValueMatcher::compareDefinitions(Value reference, Value actual,
                                            TargetMatchMode mode) {
  if (!reference || !actual)
    return false;
  auto referenceResult = dyn_cast<OpResult>(reference);
  auto actualResult = dyn_cast<OpResult>(actual);
  if (referenceResult && actualResult)
    return compareResults(referenceResult, actualResult, mode);
  auto referenceArgument = dyn_cast<BlockArgument>(reference);
  auto actualArgument = dyn_cast<BlockArgument>(actual);
  if (referenceArgument && actualArgument)
    return compareArguments(referenceArgument, actualArgument, mode);
  // A result and a block argument that no look-through step brought together are different values.
  return false;
}

/// Whether the two operations carry the same marker IDs. A storage marker
/// of the actual operation is looked at only when the reference one has
/// one: storage the lowering did not mark may have been marked later.
static bool haveSameMarkers(Operation *reference, Operation *actual) {
  // A missing marker reads as null, so two unmarked operations agree and a marked one differs from
  // an unmarked one.
  for (StringRef name :
       {attr::kBufferTargetEvent, attr::kBufferTargetObservation})
    if (reference->getAttr(name) != actual->getAttr(name))
      return false;
  if (Attribute storage = reference->getAttr(attr::kBufferTargetStorage))
    return storage == actual->getAttr(attr::kBufferTargetStorage);
  return true;
}

bool TargetValueMatcher::compareResults(OpResult reference, OpResult actual,
                                        TargetMatchMode mode) {
  std::optional<SelectDecomposition> referenceSelect =
      decomposeSelect(reference);
  std::optional<SelectDecomposition> actualSelect = decomposeSelect(actual);
  // With both sides in this form an `arith.select` can match an `scf.if` result. The answer is
  // final; the operation names and markers below are not consulted.
  if (referenceSelect && actualSelect)
    return areEquivalent(referenceSelect->condition, actualSelect->condition,
                         TargetMatchMode::Value) &&
           areEquivalent(referenceSelect->trueValue, actualSelect->trueValue,
                         mode) &&
           areEquivalent(referenceSelect->falseValue, actualSelect->falseValue,
                         mode);
  if (mode == TargetMatchMode::Value) {
    if (referenceSelect &&
        matchZeroExtendedCondition(*referenceSelect, actual, true))
      return true;
    if (actualSelect &&
        matchZeroExtendedCondition(*actualSelect, reference, false))
      return true;
  }

  Operation *referenceOp = reference.getOwner();
  Operation *actualOp = actual.getOwner();
  if (referenceOp->getName() != actualOp->getName())
    return false;
  // Markers keep apart what structure cannot: two allocations of the same type and size have equal
  // attributes and operands and differ by their storage IDs alone.
  if (!haveSameMarkers(referenceOp, actualOp))
    return false;

  unsigned referenceNumber = reference.getResultNumber();
  unsigned actualNumber = actual.getResultNumber();
  // A loop result is the last value of its iteration argument, so the arguments are compared
  // instead. The two positions may differ, because an unchanged argument may have been dropped
  // from one loop.
  if (auto referenceLoop = dyn_cast<scf::ForOp>(referenceOp)) {
    auto actualLoop = cast<scf::ForOp>(actualOp);
    return matchForLoops(referenceLoop, actualLoop) &&
           areEquivalent(referenceLoop.getRegionIterArgs()[referenceNumber],
                         actualLoop.getRegionIterArgs()[actualNumber], mode);
  }
  // The results of an `scf.while` are the operands of its `scf.condition`, not those of its yield.
  if (auto referenceLoop = dyn_cast<scf::WhileOp>(referenceOp)) {
    auto actualLoop = cast<scf::WhileOp>(actualOp);
    return matchWhileLoops(referenceLoop, actualLoop) &&
           areEquivalent(
               referenceLoop.getConditionOp().getArgs()[referenceNumber],
               actualLoop.getConditionOp().getArgs()[actualNumber], mode);
  }
  // Any other result that depends on a region is refused, as the region's contents are not
  // compared here.
  if (referenceOp->getNumRegions() != 0)
    return false;
  if (referenceNumber != actualNumber)
    return false;
  if (!haveSameTargetAttributes(referenceOp, actualOp))
    return false;
  // `zip_equal` requires equal lengths, so the counts are checked first.
  if (referenceOp->getNumOperands() != actualOp->getNumOperands())
    return false;
  // Operands are compared as values even in resource mode, since from here on indices and offsets
  // matter.
  for (auto [referenceOperand, actualOperand] :
       llvm::zip_equal(referenceOp->getOperands(), actualOp->getOperands()))
    if (!areEquivalent(referenceOperand, actualOperand, TargetMatchMode::Value))
      return false;
  return true;
}

bool TargetValueMatcher::compareArguments(BlockArgument reference,
                                          BlockArgument actual,
                                          TargetMatchMode mode) {
  Operation *referenceOwner = reference.getOwner()->getParentOp();
  Operation *actualOwner = actual.getOwner()->getParentOp();
  if (!referenceOwner || !actualOwner)
    return false;
  unsigned referenceNumber = reference.getArgNumber();
  unsigned actualNumber = actual.getArgNumber();

  if (isa<func::FuncOp>(referenceOwner) && isa<func::FuncOp>(actualOwner)) {
    // Only the function arguments themselves: arguments of later blocks
    // are not tied to one another by their position.
    return reference.getOwner()->isEntryBlock() &&
           actual.getOwner()->isEntryBlock() && referenceNumber == actualNumber;
  }

  if (auto referenceLoop = dyn_cast<scf::ForOp>(referenceOwner)) {
    auto actualLoop = dyn_cast<scf::ForOp>(actualOwner);
    if (!actualLoop || !matchForLoops(referenceLoop, actualLoop))
      return false;
    // Paired loops have equal bounds and steps, so their induction variables agree; an induction
    // variable does not match an iteration argument. Excluding 0 here also keeps the subtraction
    // below from wrapping.
    if (referenceNumber == 0 || actualNumber == 0)
      return referenceNumber == 0 && actualNumber == 0;
    unsigned r = referenceNumber - 1, a = actualNumber - 1;
    return areEquivalent(referenceLoop.getInitArgs()[r],
                         actualLoop.getInitArgs()[a], mode) &&
           areEquivalent(referenceLoop.getYieldedValues()[r],
                         actualLoop.getYieldedValues()[a], mode);
  }

  if (auto referenceLoop = dyn_cast<scf::WhileOp>(referenceOwner)) {
    auto actualLoop = dyn_cast<scf::WhileOp>(actualOwner);
    unsigned region = reference.getParentRegion()->getRegionNumber();
    if (!actualLoop || actual.getParentRegion()->getRegionNumber() != region ||
        !matchWhileLoops(referenceLoop, actualLoop))
      return false;
    // The arguments of the second region are what `scf.condition` passes on. Those of the first
    // come from the initial values at first and from the yield afterwards, so both sources are
    // compared below.
    if (region == 1)
      return areEquivalent(
          referenceLoop.getConditionOp().getArgs()[referenceNumber],
          actualLoop.getConditionOp().getArgs()[actualNumber], mode);
    return areEquivalent(referenceLoop.getInits()[referenceNumber],
                         actualLoop.getInits()[actualNumber], mode) &&
           areEquivalent(referenceLoop.getYieldOp().getOperand(referenceNumber),
                         actualLoop.getYieldOp().getOperand(actualNumber),
                         mode);
  }
  return false;
}

// Matches `select c, 1, 0` with the `extui` of an `i1` c to the same type, which have the same
// value for both settings of c.
bool TargetValueMatcher::matchZeroExtendedCondition(
    const SelectDecomposition &select, Value other, bool selectIsReference) {
  auto extension = other.getDefiningOp<arith::ExtUIOp>();
  if (!extension || !extension.getIn().getType().isInteger(1))
    return false;
  if (other.getType() != select.trueValue.getType())
    return false;
  std::optional<int64_t> one = getConstantIntThroughCasts(select.trueValue);
  std::optional<int64_t> zero = getConstantIntThroughCasts(select.falseValue);
  if (!one || *one != 1 || !zero || *zero != 0)
    return false;
  Value condition = extension.getIn();
  // The reference value must stay first, because memo keys and loop pairs distinguish the two
  // sides.
  return selectIsReference ? areEquivalent(select.condition, condition,
                                           TargetMatchMode::Value)
                           : areEquivalent(condition, select.condition,
                                           TargetMatchMode::Value);
}

//===----------------------------------------------------------------------===//
// Loops
//===----------------------------------------------------------------------===//

bool TargetValueMatcher::pairLoops(Operation *reference, Operation *actual) {
  // Keeps the pairing one to one: a loop already paired matches its partner and no other. A
  // pairing made outside an attempt is not journalled and stays, even if the loops' bounds then
  // turn out to differ.
  Operation *partner = actualLoopOf.lookup(reference);
  if (partner)
    return partner == actual;
  if (referenceLoopOf.lookup(actual))
    return false;
  actualLoopOf[reference] = actual;
  referenceLoopOf[actual] = reference;
  if (tryDepth)
    loopJournal.push_back(reference);
  return true;
}

bool TargetValueMatcher::matchForLoops(scf::ForOp reference,
                                       scf::ForOp actual) {
  // Pairs the loops and compares how they iterate. Their bodies are not compared here; carried
  // values are followed from `compareArguments`.
  return pairLoops(reference, actual) &&
         areEquivalent(reference.getLowerBound(), actual.getLowerBound(),
                       TargetMatchMode::Value) &&
         areEquivalent(reference.getUpperBound(), actual.getUpperBound(),
                       TargetMatchMode::Value) &&
         areEquivalent(reference.getStep(), actual.getStep(),
                       TargetMatchMode::Value);
}

bool TargetValueMatcher::matchWhileLoops(scf::WhileOp reference,
                                         scf::WhileOp actual) {
  // The pairing comes first because the condition usually depends on the loop's own arguments.
  // Comparing those calls this method again, which then finds the loops paired and their
  // conditions in progress.
  return pairLoops(reference, actual) &&
         areEquivalent(reference.getConditionOp().getCondition(),
                       actual.getConditionOp().getCondition(),
                       TargetMatchMode::Value);
}
