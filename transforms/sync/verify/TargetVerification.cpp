//===- TargetVerification.cpp - final kernels against the snapshot --------===//
//
// Each reference program is compared with the functions of its kernel group
// one function at a time, on a normalized working copy of the function so
// that both sides see the same scalar rewrites. Events are paired by their
// event markers; everything else is compared structurally by one value
// matcher per function, which keeps its loop pairings for all events of the
// function. The first violation ends the verification.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/TargetVerification.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/crosscore/CounterBalance.h"
#include "transforms/sync/proofs/ControlPredicates.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/verify/PathConditionDiagram.h"
#include "transforms/sync/verify/ScalarNormalization.h"
#include "transforms/sync/verify/TargetComparisonBudget.h"
#include "transforms/sync/verify/TargetSync.h"
#include "transforms/sync/verify/TargetValueMatcher.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SetVector.h"

#include <functional>
#include <set>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

/// The first operand of each of `groups` of `op`, in that order.
template <typename OpTy>
static SmallVector<Value, 5> getGroupStarts(OpTy op,
                                            llvm::ArrayRef<unsigned> groups) {
  SmallVector<Value, 5> operands;
  for (unsigned group : groups) {
    auto range = op.getODSOperands(group);
    if (!range.empty())
      operands.push_back(range.front());
  }
  return operands;
}

SmallVector<Value, 5> mlir::velkir::getCompletionOperands(Operation *op) {
  if (auto mmad = dyn_cast<orvcube::MmadOp>(op))
    return getGroupStarts(mmad, {11, 1, 8, 9, 10});
  if (auto copy = dyn_cast<orvcube::CopyL0C2GMOp>(op))
    return getGroupStarts(copy, {9});
  if (auto copy = dyn_cast<orvcube::CopyL0C2UBOp>(op))
    return getGroupStarts(copy, {8, 9});
  if (auto copy = dyn_cast<orvcube::CopyL0C2L1Op>(op))
    return getGroupStarts(copy, {8});
  return {};
}

bool mlir::velkir::hasCrossUnitLocalCopy(func::FuncOp function) {
  return function
      ->walk([](Operation *op) {
        return isa<orvcube::CopyL0C2UBOp, orvcube::CopyL12UBOp,
                   orvvec::CopyUB2L1Op, orvvec::CopyUB2L1StridedOp>(op)
                   ? WalkResult::interrupt()
                   : WalkResult::advance();
      })
      .wasInterrupted();
}

bool mlir::velkir::findDuplicateStorageIdentity(func::FuncOp function) {
  llvm::DenseSet<Attribute> seen;
  return function
      ->walk<WalkOrder::PostOrder>([&](Operation *op) {
        Attribute storage = op->getAttr(attr::kBufferTargetStorage);
        if (storage && !seen.insert(storage).second)
          return WalkResult::interrupt();
        return WalkResult::advance();
      })
      .wasInterrupted();
}

void mlir::velkir::attachControlPathNotes(InFlightDiagnostic &diag,
                                          llvm::ArrayRef<TargetPathStep> path,
                                          llvm::StringRef label) {
  for (const TargetPathStep &step : path) {
    auto ifOp = dyn_cast<scf::IfOp>(step.op);
    if (!ifOp)
      continue;
    Value condition = ifOp.getCondition();
    diag.attachNote(ifOp.getLoc())
        << label << " branch " << step.regionIndex << ": " << condition;
    Operation *definition = condition.getDefiningOp();
    if (!definition)
      continue;
    for (Value operand : definition->getOperands())
      diag.attachNote(ifOp.getLoc())
          << label << " condition operand: " << operand;
  }
}

//===----------------------------------------------------------------------===//
// The function check
//===----------------------------------------------------------------------===//

namespace {

/// The diagnostics of the verification, word for word.
constexpr llvm::StringLiteral kLostKernel =
    "target Buffer verification lost a checked kernel";
constexpr llvm::StringLiteral kNormalizeFailed =
    "target Buffer verification could not normalize actual scalar "
    "expressions";
constexpr llvm::StringLiteral kInvalidParticipant =
    "target Buffer verification found an invalid execution-core participant";
constexpr llvm::StringLiteral kDuplicateParticipants =
    "target Buffer verification found duplicate execution-core participants";
constexpr llvm::StringLiteral kNeedsSplitCores =
    "target Buffer verification requires explicit split execution cores";
constexpr llvm::StringLiteral kDuplicateStorage =
    "target Buffer verification found a duplicated storage identity";
constexpr llvm::StringLiteral kAddedEvent =
    "target Buffer verification found an added or duplicated "
    "access/synchronization event";
constexpr llvm::StringLiteral kReordered =
    "target Buffer verification reordered co-executing "
    "access/synchronization events";
constexpr llvm::StringLiteral kChangedPath =
    "target Buffer verification changed an event's execution core or control "
    "path";
constexpr llvm::StringLiteral kChangedPipe =
    "target Buffer verification changed a memory PIPE or effect count";
constexpr llvm::StringLiteral kChangedResource =
    "target Buffer verification changed a resource selection or read/write "
    "effect";
constexpr llvm::StringLiteral kChangedCompletion =
    "target Buffer verification changed hardware completion or participant "
    "operands";
constexpr llvm::StringLiteral kChangedSyncMode =
    "target Buffer verification changed synchronization mode, PIPE or "
    "participants";
constexpr llvm::StringLiteral kChangedSyncOperand =
    "target Buffer verification changed a synchronization resource or "
    "counter selection";
constexpr llvm::StringLiteral kLostEvent =
    "target Buffer verification lost an access or synchronization event";
constexpr llvm::StringLiteral kLostParticipant =
    "target Buffer verification lost an execution-core participant";
constexpr llvm::StringLiteral kUncheckedKernel =
    "target Buffer verification found a kernel with no checked source "
    "program";

/// The conditions under which the operations of a reference program run,
/// as predicates of the program's control predicate algebra. A region's
/// predicate is that of the region holding its operation conjoined with
/// what the operation decides for it: the condition of an `scf.if` arm
/// (negated for the else arm), the entry condition of an `scf.for` or
/// `scf.while` body. Each region is computed once and its nested regions
/// build on it, so the cost is one conjunction per region of the program,
/// not one walk to the function per event.
///
/// The conditions are those of one run of the regions' enclosing loop
/// bodies: two operations whose predicates conjoin to false never run in
/// the same iteration of the loops around both, so their order within an
/// iteration cannot be observed; an operation whose predicate is false
/// never runs.
class ReferenceConditions {
public:
  explicit ReferenceConditions(func::FuncOp program) : algebra(program) {}

  /// The predicate under which `op` runs.
  PredicateId of(Operation *op) { return ofRegion(op->getParentRegion()); }
  bool areExclusive(PredicateId a, PredicateId b) {
    return algebra.conjoin(a, b) == kFalsePredicate;
  }
  bool neverRuns(Operation *op) { return of(op) == kFalsePredicate; }

  /// Whether the algebra ran out of nodes; its answers then mean nothing.
  bool exhausted() const { return algebra.exhausted(); }
  ControlPredicateAlgebra &getAlgebra() { return algebra; }

private:
  PredicateId ofRegion(Region *region);
  /// What the operation holding `region` decides for it.
  PredicateId entryOf(Region &region);

  ControlPredicateAlgebra algebra;
  llvm::DenseMap<Region *, PredicateId> regionPredicates;
};

PredicateId ReferenceConditions::entryOf(Region &region) {
  Operation *parent = region.getParentOp();
  if (auto ifOp = dyn_cast<scf::IfOp>(parent)) {
    PredicateId condition = algebra.conditionOf(ifOp.getCondition());
    return region.getRegionNumber() == 0 ? condition
                                         : algebra.negate(condition);
  }
  if (auto forOp = dyn_cast<scf::ForOp>(parent))
    return algebra.loopEntryPredicate(forOp);
  if (auto whileOp = dyn_cast<scf::WhileOp>(parent))
    if (&region == &whileOp.getAfter())
      if (std::optional<PredicateId> entry =
              algebra.whileEntryPredicate(whileOp))
        return *entry;
  return kTruePredicate;
}

PredicateId ReferenceConditions::ofRegion(Region *region) {
  // The regions from `region` outward up to the first one already known
  // (or the function's body), then their predicates from the outside in.
  SmallVector<Region *, 8> pending;
  PredicateId outer = kTruePredicate;
  for (Region *current = region; current;) {
    auto known = regionPredicates.find(current);
    if (known != regionPredicates.end()) {
      outer = known->second;
      break;
    }
    Operation *parent = current->getParentOp();
    if (!parent || isa<func::FuncOp>(parent)) {
      regionPredicates[current] = kTruePredicate;
      break;
    }
    pending.push_back(current);
    current = parent->getParentRegion();
  }
  for (Region *current : llvm::reverse(pending)) {
    outer = algebra.conjoin(outer, entryOf(*current));
    regionPredicates[current] = outer;
  }
  return outer;
}

/// A reference program with the events collected from it.
struct ReferenceKernel {
  explicit ReferenceKernel(func::FuncOp program)
      : program(program), conditions(program) {}

  func::FuncOp program;
  /// Whether the program is itself one core's function of a split kernel
  /// (captured after the split): it is then checked against the function of
  /// its own name alone.
  bool split = false;
  TargetSyncEventList events;
  /// The cores that must take part when the kernel is split.
  llvm::SmallSetVector<uint32_t, 2> requiredCores;
  /// When its operations run; shared by the checks of all its functions.
  ReferenceConditions conditions;
};

/// The functions of one kernel in the module, in module order, and the
/// execution cores they have claimed so far.
struct KernelGroup {
  SmallVector<func::FuncOp, 2> functions;
  llvm::SmallSetVector<uint32_t, 2> participants;
  /// Whether a reference program was checked against the group (marked,
  /// not erased: erasing from the middle of the groups' vector costs a pass
  /// over all later groups, quadratic in the kernels of a module).
  bool checked = false;
};

/// Destroys a detached working copy when the check ends, however it ends.
struct WorkingCopy {
  explicit WorkingCopy(func::FuncOp copy) : copy(copy) {}
  ~WorkingCopy() { copy->erase(); }
  WorkingCopy(const WorkingCopy &) = delete;
  WorkingCopy &operator=(const WorkingCopy &) = delete;
  func::FuncOp copy;
};

/// Whether `op` is a barrier a late pass may add without a marker.
bool isPlainBarrier(Operation *op) {
  return isa<orvcube::SyncPipeOp, orvcube::SyncAllOp, orvvec::SyncPipeOp,
             orvvec::SyncAllOp, orvvec::MemBarOp>(op);
}

/// Whether `op` is a cross-block wait or arrival of mode 2, which a kernel
/// that runs on one core only does not need.
bool isModeTwoBlockSync(Operation *op) {
  if (auto wait = dyn_cast<orvcube::SyncBlockWaitOp>(op))
    return wait.getMode() == 2;
  if (auto arrive = dyn_cast<orvcube::SyncBlockArriveOp>(op))
    return arrive.getMode() == 2;
  if (auto wait = dyn_cast<orvvec::SyncBlockWaitOp>(op))
    return wait.getMode() == 2;
  if (auto arrive = dyn_cast<orvvec::SyncBlockArriveOp>(op))
    return arrive.getMode() == 2;
  return false;
}

/// The conditions of the `scf.if` steps of `path`, innermost first, each
/// with whether the path runs through the then-region.
SmallVector<PathConditionStep, 3>
getBranchSteps(llvm::ArrayRef<TargetPathStep> path) {
  SmallVector<PathConditionStep, 3> steps;
  for (const TargetPathStep &step : path)
    if (auto ifOp = dyn_cast<scf::IfOp>(step.op))
      steps.push_back({ifOp.getCondition(), step.regionIndex == 0});
  return steps;
}

/// Compares one function of a kernel group with its reference program.
class FunctionCheck {
public:
  FunctionCheck(func::FuncOp function, ReferenceKernel &reference,
                KernelGroup &group, const FrozenRewritePatternSet &patterns)
      : function(function), reference(reference), group(group),
        patterns(patterns) {}

  LogicalResult run();

private:
  LogicalResult checkParticipant(func::FuncOp copy);
  void buildExpectedList();
  LogicalResult checkEvent(const TargetSyncEvent &actual);
  LogicalResult checkOrder(const TargetSyncEvent &actual, unsigned position);
  bool controlPathsMatch(const TargetSyncEvent &expected,
                         const TargetSyncEvent &actual);
  /// The conjunction of the `scf.if` branches on `path` in the shared
  /// path-condition diagram, built once per branch region: the path through
  /// a region is the same for every event inside it.
  PathConditionNode pathNode(ArrayRef<TargetPathStep> path,
                             PathConditionSide side);
  /// The refusal of a check whose budget ran out, with a note on the shape
  /// of the function that made it run out.
  InFlightDiagnostic budgetExceeded();
  LogicalResult checkAccess(const TargetSyncEvent &expected,
                            const TargetSyncEvent &actual);
  LogicalResult checkSynchronization(const TargetSyncEvent &expected,
                                     const TargetSyncEvent &actual);
  /// Reports `message` at `op`, or the exhausted budget at the working copy
  /// when the comparisons that led here ran out of steps (their "unequal"
  /// then means nothing).
  InFlightDiagnostic mismatch(Operation *op, StringRef message);
  /// Whether the comparison budget or the reference's predicate algebra ran
  /// out: every answer since means nothing, a "yes" no more than a "no".
  bool outOfBudget() const;

  func::FuncOp function;
  ReferenceKernel &reference;
  KernelGroup &group;
  const FrozenRewritePatternSet &patterns;

  /// The core of a split function; none for an unsplit one.
  std::optional<uint32_t> core;
  SmallVector<const TargetSyncEvent *> expected;
  llvm::DenseMap<Attribute, unsigned> positionOfMarker;
  llvm::DenseSet<Attribute> matchedMarkers;
  std::set<unsigned> matchedPositions;
  /// Per condition of the matched events, the latest expected position
  /// matched under it.
  llvm::MapVector<PredicateId, unsigned> latestPositionOfCondition;
  func::FuncOp workingCopy;
  std::optional<TargetComparisonBudget> budget;
  std::optional<TargetValueMatcher> matcher;
  /// One diagram for all the control paths of the check, so that every
  /// condition is translated and every atom numbered once, not once per
  /// event: its reference side holds the paths of all expected events
  /// before the first actual path is built.
  std::optional<PathConditionDiagram> paths;
  /// The atom comparators of the diagram of one event's paths and of
  /// `paths`, which compares an actual atom with every reference atom in
  /// turn and so leaves nothing behind from a comparison that fails.
  std::function<bool(Value, Value)> compareAtoms = [this](Value ref,
                                                          Value act) {
    return matcher->compareConditionAtoms(ref, act);
  };
  std::function<bool(Value, Value)> tryCompareAtoms = [this](Value ref,
                                                             Value act) {
    return matcher->tryCompareConditionAtoms(ref, act);
  };
  /// Per branch region (the `scf.if` and the region's number), the node of
  /// the path into it.
  llvm::DenseMap<std::pair<Operation *, unsigned>, PathConditionNode>
      regionPathNodes;
  /// The actual events of the check and how deeply they nest in branches.
  unsigned numActualEvents = 0;
  unsigned maxBranchDepth = 0;
};

bool FunctionCheck::outOfBudget() const {
  return (budget && budget->isExhausted()) || reference.conditions.exhausted();
}

InFlightDiagnostic FunctionCheck::mismatch(Operation *op, StringRef message) {
  if (outOfBudget())
    return budgetExceeded();
  return op->emitError(message);
}

InFlightDiagnostic FunctionCheck::budgetExceeded() {
  InFlightDiagnostic diag =
      workingCopy.emitError(kComparisonBudgetExceededMessage);
  diag.attachNote() << "the function has " << numActualEvents
                    << " synchronization events, nested up to "
                    << maxBranchDepth << " scf.if branches deep; "
                    << (budget ? budget->getStepLimit() : 0)
                    << " comparison steps were allowed";
  return diag;
}

LogicalResult FunctionCheck::checkParticipant(func::FuncOp copy) {
  auto coreName = copy->getAttrOfType<StringAttr>(attr::kCore);
  if (!coreName) {
    if (group.functions.size() > 1)
      return copy.emitError(kNeedsSplitCores);
    return success();
  }
  if (coreName.getValue() == "aic")
    core = kCubeCore;
  else if (coreName.getValue() == "aiv")
    core = kVectorCore;
  else
    return copy.emitError(kInvalidParticipant);
  if (!group.participants.insert(*core))
    return copy.emitError(kDuplicateParticipants);
  return success();
}

void FunctionCheck::buildExpectedList() {
  bool dropModeTwo = core && !reference.split && group.functions.size() == 1 &&
                     reference.requiredCores.size() == 1;
  for (const TargetSyncEvent &event : reference.events) {
    if (core && event.core != *core)
      continue;
    if (dropModeTwo && isModeTwoBlockSync(event.op))
      continue;
    if (Attribute marker = event.op->getAttr(attr::kBufferTargetEvent))
      positionOfMarker.try_emplace(marker, expected.size());
    expected.push_back(&event);
  }
}

LogicalResult FunctionCheck::checkOrder(const TargetSyncEvent &actual,
                                        unsigned position) {
  // Events met out of reference order must never run together: their
  // branch conditions (not their nesting, which the late passes change when
  // they merge or fold branches) exclude each other. Both are reference
  // events; the control-path check ties each actual event to its own. The
  // later events matched so far are compared by condition, once per
  // condition, not once per event.
  ReferenceConditions &conditions = reference.conditions;
  PredicateId condition = conditions.of(expected[position]->op);
  if (matchedPositions.upper_bound(position) != matchedPositions.end())
    for (auto [other, latest] : latestPositionOfCondition) {
      if (latest < position)
        continue;
      if (!budget->charge() || !conditions.areExclusive(other, condition))
        return mismatch(actual.op, kReordered);
    }
  matchedPositions.insert(position);
  auto [entry, inserted] =
      latestPositionOfCondition.try_emplace(condition, position);
  if (!inserted)
    entry->second = std::max(entry->second, position);
  return success();
}

bool FunctionCheck::controlPathsMatch(const TargetSyncEvent &expectedEvent,
                                      const TargetSyncEvent &actual) {
  SmallVector<TargetPathStep, 3> loopsOfExpected, loopsOfActual;
  for (const TargetPathStep &step : expectedEvent.controlPath)
    if (!isa<scf::IfOp>(step.op))
      loopsOfExpected.push_back(step);
  for (const TargetPathStep &step : actual.controlPath)
    if (!isa<scf::IfOp>(step.op))
      loopsOfActual.push_back(step);
  if (loopsOfExpected.size() != loopsOfActual.size())
    return false;
  for (auto [ref, act] : llvm::zip_equal(loopsOfExpected, loopsOfActual)) {
    if (ref.regionIndex != act.regionIndex ||
        ref.op->getName() != act.op->getName())
      return false;
    if (auto loop = dyn_cast<scf::ForOp>(ref.op)) {
      if (!matcher->matchForLoops(loop, cast<scf::ForOp>(act.op)))
        return false;
    } else if (auto loop = dyn_cast<scf::WhileOp>(ref.op)) {
      if (!matcher->matchWhileLoops(loop, cast<scf::WhileOp>(act.op)))
        return false;
    } else {
      return false;
    }
  }
  PathConditionNode expectedNode =
      pathNode(expectedEvent.controlPath, PathConditionSide::Reference);
  PathConditionNode actualNode =
      pathNode(actual.controlPath, PathConditionSide::Actual);
  if (budget->isExhausted())
    return false;
  if (expectedNode == actualNode)
    return true;
  // The shared diagram gives an actual atom the variable of the first
  // reference atom of its signature it equals, so a condition the
  // reference computes twice (a guard computed again for a later event)
  // and the lowering once, or one the lowering rewrote into another
  // signature, differs there. The two paths of the event alone decide
  // then, in a diagram of their own.
  PathConditionDiagram diagram(compareAtoms, *budget);
  PathConditionNode expectedAlone =
      pathConjunction(diagram, getBranchSteps(expectedEvent.controlPath),
                      PathConditionSide::Reference);
  PathConditionNode actualAlone = pathConjunction(
      diagram, getBranchSteps(actual.controlPath), PathConditionSide::Actual);
  return !budget->isExhausted() && expectedAlone == actualAlone;
}

PathConditionNode FunctionCheck::pathNode(ArrayRef<TargetPathStep> path,
                                          PathConditionSide side) {
  // The path lists its steps innermost first; from the outermost one, the
  // conjunction so far is that of the path into the step's region.
  PathConditionNode node = kTrueConditionNode;
  for (const TargetPathStep &step : llvm::reverse(path)) {
    auto ifOp = dyn_cast<scf::IfOp>(step.op);
    if (!ifOp)
      continue;
    std::pair<Operation *, unsigned> region(ifOp, step.regionIndex);
    if (auto known = regionPathNodes.find(region);
        known != regionPathNodes.end()) {
      node = known->second;
      continue;
    }
    PathConditionNode condition =
        paths->conditionNode(ifOp.getCondition(), side);
    if (step.regionIndex != 0)
      condition = paths->negate(condition);
    node = paths->conjoin(node, condition);
    if (budget->isExhausted())
      return kFalseConditionNode;
    regionPathNodes.try_emplace(region, node);
  }
  return node;
}

LogicalResult FunctionCheck::checkAccess(const TargetSyncEvent &expectedEvent,
                                         const TargetSyncEvent &actual) {
  const TargetInstructionEffects &ref = *expectedEvent.effects;
  const TargetInstructionEffects &act = *actual.effects;
  if (expectedEvent.op->getName() != actual.op->getName() ||
      !haveSameTargetAttributes(expectedEvent.op, actual.op) ||
      ref.pipe != act.pipe || ref.accesses.size() != act.accesses.size())
    return mismatch(actual.op, kChangedPipe);
  for (auto [refAccess, actAccess] :
       llvm::zip_equal(ref.accesses, act.accesses)) {
    if (refAccess.reads != actAccess.reads ||
        refAccess.writes != actAccess.writes ||
        !matcher->areEquivalent(refAccess.resource, actAccess.resource,
                                TargetMatchMode::Resource))
      return mismatch(actual.op, kChangedResource);
  }
  SmallVector<Value, 5> refOperands = getCompletionOperands(expectedEvent.op);
  SmallVector<Value, 5> actOperands = getCompletionOperands(actual.op);
  for (auto [refOperand, actOperand] : llvm::zip(refOperands, actOperands))
    if (!matcher->areEquivalent(refOperand, actOperand,
                                TargetMatchMode::Value))
      return mismatch(actual.op, kChangedCompletion);
  return success();
}

LogicalResult
FunctionCheck::checkSynchronization(const TargetSyncEvent &expectedEvent,
                                    const TargetSyncEvent &actual) {
  if (expectedEvent.op->getName() != actual.op->getName() ||
      !haveSameTargetAttributes(expectedEvent.op, actual.op) ||
      expectedEvent.op->getNumOperands() != actual.op->getNumOperands())
    return mismatch(actual.op, kChangedSyncMode);
  for (auto [refOperand, actOperand] :
       llvm::zip_equal(expectedEvent.op->getOperands(),
                       actual.op->getOperands()))
    if (!matcher->areEquivalent(refOperand, actOperand,
                                TargetMatchMode::Value))
      return mismatch(actual.op, kChangedSyncOperand);
  return success();
}

LogicalResult FunctionCheck::checkEvent(const TargetSyncEvent &actual) {
  Attribute marker = actual.op->getAttr(attr::kBufferTargetEvent);
  if (!marker) {
    if (!actual.effects && isPlainBarrier(actual.op) &&
        (!core || actual.core == *core))
      return success();
    return actual.op->emitError(kAddedEvent);
  }
  auto found = positionOfMarker.find(marker);
  if (found == positionOfMarker.end() ||
      !matchedMarkers.insert(marker).second)
    return actual.op->emitError(kAddedEvent);
  unsigned position = found->second;
  const TargetSyncEvent &expectedEvent = *expected[position];

  if (failed(checkOrder(actual, position)))
    return failure();

  if (actual.core != expectedEvent.core ||
      actual.effects.has_value() != expectedEvent.effects.has_value() ||
      !controlPathsMatch(expectedEvent, actual)) {
    InFlightDiagnostic diag = mismatch(actual.op, kChangedPath);
    if (outOfBudget())
      return diag;
    attachControlPathNotes(diag, expectedEvent.controlPath, "expected");
    attachControlPathNotes(diag, actual.controlPath, "actual");
    return diag;
  }

  if (actual.effects)
    return checkAccess(expectedEvent, actual);
  return checkSynchronization(expectedEvent, actual);
}

LogicalResult FunctionCheck::run() {
  WorkingCopy working(cast<func::FuncOp>(function->clone()));
  func::FuncOp copy = working.copy;
  workingCopy = copy;
  if (failed(normalizeScalarExpressions(copy, patterns)))
    return function.emitError(kNormalizeFailed);

  if (failed(checkParticipant(copy)))
    return failure();

  FailureOr<TargetSyncEventList> actualEvents = collectTargetSyncEvents(copy);
  if (failed(actualEvents))
    return failure();

  if (findDuplicateStorageIdentity(copy))
    return copy.emitError(kDuplicateStorage);

  buildExpectedList();

  numActualEvents = actualEvents->size();
  for (const TargetSyncEvent &actual : *actualEvents)
    maxBranchDepth = std::max<unsigned>(
        maxBranchDepth, llvm::count_if(actual.controlPath,
                                       [](const TargetPathStep &step) {
                                         return isa<scf::IfOp>(step.op);
                                       }));
  budget.emplace(TargetComparisonBudget::forPrograms(reference.program, copy));
  matcher.emplace(*budget);
  paths.emplace(tryCompareAtoms, *budget);
  paths->compareAtomsBySignature();
  // The reference side of the diagram is built completely before the
  // actual side, so that an actual atom finds every reference atom it may
  // stand for.
  for (const TargetSyncEvent *event : expected)
    pathNode(event->controlPath, PathConditionSide::Reference);
  if (outOfBudget())
    return budgetExceeded();
  for (const TargetSyncEvent &actual : *actualEvents) {
    if (failed(checkEvent(actual)))
      return failure();
    if (outOfBudget())
      return budgetExceeded();
  }

  // An expected event that is not met is lost, unless it never runs: a late
  // pass may fold away a branch arm whose condition contradicts the
  // branches around it.
  if (matchedPositions.size() < expected.size()) {
    ReferenceConditions &conditions = reference.conditions;
    for (auto [position, event] : llvm::enumerate(expected))
      if (!matchedPositions.count(position) &&
          !conditions.neverRuns(event->op))
        return mismatch(copy, kLostEvent);
    if (outOfBudget())
      return budgetExceeded();
  }
  return success();
}

} // namespace

//===----------------------------------------------------------------------===//
// Verification of a module
//===----------------------------------------------------------------------===//

LogicalResult
mlir::velkir::verifyTargetBufferSync(const TargetBufferSyncVerification &snapshot,
                                     ModuleOp module, bool strip) {
  const TargetBufferSyncVerification::State *state = snapshot.getState();
  if (!state)
    return module.emitError(kMissingTargetSnapshotMessage);

  // Kernel groups: the split functions of one kernel share the string
  // `velkir.kernel_group`; an unsplit kernel is its own group.
  llvm::MapVector<StringRef, KernelGroup> groups;
  for (auto function : module.getBody()->getOps<func::FuncOp>()) {
    if (!isTargetCheckedKernel(function))
      continue;
    StringRef key = function.getSymName();
    if (auto name = function->getAttrOfType<StringAttr>(attr::kKernelGroup))
      key = name.getValue();
    groups[key].functions.push_back(function);
  }
  // The split functions by their own names: a snapshot captured after the
  // split holds one reference per function, named as the function.
  llvm::DenseMap<StringRef, func::FuncOp> splitFunctions;
  for (auto &[key, group] : groups)
    for (func::FuncOp function : group.functions)
      if (function.getSymName() != key)
        splitFunctions[function.getSymName()] = function;
  llvm::DenseSet<Operation *> checkedFunctions;

  // A capture always builds the patterns; a snapshot filled otherwise gets
  // the same set here, so both sides still see the same rewrites.
  std::optional<FrozenRewritePatternSet> ownPatterns;
  const FrozenRewritePatternSet *patterns = state->normalizationPatterns.get();
  if (!patterns && !state->referencePrograms.empty())
    patterns = &ownPatterns.emplace(
        buildNormalizationPatterns(module.getContext()));

  for (const auto &[name, program] : state->referencePrograms) {
    ReferenceKernel reference(cast<func::FuncOp>(program));
    auto found = groups.find(name.getValue());
    if (found == groups.end() && splitFunctions.count(name.getValue())) {
      // One core's function, captured after the split, checked against the
      // function of its name alone. Its counter endpoints pair with those of
      // the other core's function, so the balance proof, which reads both
      // cores in one program order, has nothing to run on here.
      reference.split = true;
      func::FuncOp function = splitFunctions.lookup(name.getValue());
      if (!checkedFunctions.insert(function).second)
        return module.emitError(kLostKernel);
      FailureOr<TargetSyncEventList> events =
          collectTargetSyncEvents(reference.program);
      if (failed(events))
        return failure();
      reference.events = std::move(*events);
      KernelGroup member;
      member.functions.push_back(function);
      if (failed(FunctionCheck(function, reference, member, *patterns).run()))
        return failure();
      continue;
    }

    if (found == groups.end() || found->second.checked)
      return module.emitError(kLostKernel);
    KernelGroup &group = found->second;

    FailureOr<TargetSyncEventList> events =
        collectTargetSyncEvents(reference.program);
    if (failed(events))
      return failure();
    reference.events = std::move(*events);

    // The counters of the lowered kernel, read in its own program order with
    // both cores' endpoints, are proven balanced; the comparison below then
    // ties every split function's endpoints to these.
    if (!verifyCounterBalance(reference.program,
                              reference.conditions.getAlgebra(),
                              CounterCredits::Explicit))
      return failure();
    for (const TargetSyncEvent &event : reference.events)
      if (event.effects)
        reference.requiredCores.insert(event.core);
    if (hasCrossUnitLocalCopy(reference.program)) {
      reference.requiredCores.insert(kVectorCore);
      reference.requiredCores.insert(kCubeCore);
    }

    for (func::FuncOp function : group.functions)
      if (failed(FunctionCheck(function, reference, group, *patterns).run()))
        return failure();

    bool split = group.functions.size() > 1 ||
                 group.functions.front()->hasAttr(attr::kCore);
    if (split)
      for (uint32_t core : reference.requiredCores)
        if (!group.participants.contains(core))
          return module.emitError(kLostParticipant);
    group.checked = true;
  }

  if (llvm::any_of(groups, [&](const auto &entry) {
        const KernelGroup &group = entry.second;
        return !group.checked &&
               !llvm::all_of(group.functions, [&](func::FuncOp function) {
                 return checkedFunctions.contains(function.getOperation());
               });
      }))
    return module.emitError(kUncheckedKernel);

  if (strip)
    stripTargetMarkers(module);
  return success();
}
