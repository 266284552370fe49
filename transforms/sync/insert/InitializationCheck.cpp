//===- InitializationCheck.cpp - uninitialized local Tensor reads ---------===//
//
// Cost. `evaluateCondition`, `buildLinearForm` and the constant of an
// integer value recurse into both operands of a value; within one top-level
// question their answers are remembered per (value, depth), so a chain of
// values that each combine the previous one with itself costs its length,
// not 2^length.
//
// A block walk returns its input set plus a set that depends only on the
// block and the first-iteration loops (the branch facts of a block are
// those of the `scf.if` operations around it, fixed by the block). Walks
// that report nothing, the rounds of a loop, therefore read that may-write
// set from a memo, and the rounds close after one union. A reporting walk
// walks a loop body twice (first iteration, then any iteration) only when
// the loop's first-iteration fact may change an answer; otherwise once,
// the later iteration's walk being a remembered one. A nest of loops whose
// facts nothing reads costs one reporting walk per level; a body nested d
// loops deep whose every loop decides a branch in it is still walked 2^d
// times. The walks are counted against a budget proportional to the
// function, past which the check fails loudly instead of running on.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/insert/InitializationCheck.h"

#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/MemoLookup.h"
#include "transforms/sync/proofs/ResourceRoots.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/TypeSwitch.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The deepest nesting of condition evaluation and linear forms.
constexpr unsigned kReasoningDepthLimit = 64;

/// Block walks allowed per block of the function, and in addition.
constexpr uint64_t kWalksPerBlock = 64;
constexpr uint64_t kWalksBase = 4096;

/// The width of the linear form of a value of `type`.
unsigned getLinearWidth(Type type) {
  if (auto integer = dyn_cast<IntegerType>(type))
    return integer.getWidth();
  return 64;
}

ConditionValue makeKnown(bool value) {
  ConditionValue result;
  result.known = true;
  result.value = value;
  return result;
}

ConditionValue makeRoot(Value root, bool negated) {
  ConditionValue result;
  result.root = root;
  result.negated = negated;
  return result;
}

/// The truth of `predicate` applied to two equal operands.
bool comparesEqualOperandsTrue(arith::CmpIPredicate predicate) {
  switch (predicate) {
  case arith::CmpIPredicate::eq:
  case arith::CmpIPredicate::sle:
  case arith::CmpIPredicate::sge:
  case arith::CmpIPredicate::ule:
  case arith::CmpIPredicate::uge:
    return true;
  case arith::CmpIPredicate::ne:
  case arith::CmpIPredicate::slt:
  case arith::CmpIPredicate::sgt:
  case arith::CmpIPredicate::ult:
  case arith::CmpIPredicate::ugt:
    return false;
  }
  return false;
}

/// One top-level question of the reasoning, with its memos.
class BranchReasoner {
public:
  BranchReasoner(InitializationEngines engines,
                 const FirstIterationLoops &loops)
      : engines(engines), loops(loops) {}

  std::optional<bool> evaluateBranch(Value condition,
                                     llvm::ArrayRef<ControlFact> facts,
                                     ConditionValues *reduced);
  ConditionValue evaluate(Value value, unsigned depth);
  LinearForm linearForm(Value value, unsigned depth);
  bool linearEqual(Value a, Value b);
  /// The number the integer `value` holds on the walked path, when it is
  /// known: its linear form is a constant, or it is an integer operation of
  /// known operands (a parity `%i mod 2` in a loop's first iteration).
  std::optional<llvm::APInt> constantOf(Value value, unsigned depth);

private:
  bool provedEqual(Value a, Value b) {
    return engines.equalityEngine.proveResourceIdentity(a, b).proved;
  }
  ConditionValue evaluateUncached(Value value, unsigned depth);
  LinearForm linearFormUncached(Value value, unsigned depth);
  std::optional<llvm::APInt> constantOfUncached(Value value, unsigned depth);
  /// `a` and `b` combined as by the `arith` operation `op`; none when the
  /// result is undefined (division by zero, an over-wide shift).
  static std::optional<llvm::APInt> foldBinary(Operation *op,
                                               const llvm::APInt &a,
                                               const llvm::APInt &b);
  /// The truth of an `arith.andi`, `ori` or `xori` of the i1 `v` from its
  /// operands, when that is known or one operand decides it.
  std::optional<ConditionValue> evaluateConnective(Value v, unsigned depth);
  /// The condition and the two values a selection of `v` chooses between,
  /// when `v` is an `arith.select` or a result of an `scf.if`.
  std::optional<std::tuple<Value, Value, Value>> matchChoice(Value v);

  InitializationEngines engines;
  const FirstIterationLoops &loops;
  llvm::DenseMap<std::pair<Value, unsigned>, ConditionValue> conditionMemo;
  llvm::DenseMap<std::pair<Value, unsigned>, LinearForm> formMemo;
  llvm::DenseMap<std::pair<Value, unsigned>, std::optional<llvm::APInt>>
      constantMemo;
};

std::optional<bool>
BranchReasoner::evaluateBranch(Value condition,
                               llvm::ArrayRef<ControlFact> facts,
                               ConditionValues *reduced) {
  auto reduce = [&](Value value) {
    if (!reduced)
      return evaluate(value, 0);
    auto found = reduced->find(value);
    if (found != reduced->end())
      return found->second;
    ConditionValue result = evaluate(value, 0);
    reduced->try_emplace(value, result);
    return result;
  };
  ConditionValue result = reduce(condition);
  if (result.known)
    return result.value;
  for (const ControlFact &fact : facts) {
    ConditionValue factValue = reduce(fact.condition);
    if (!factValue.root || !result.root ||
        !provedEqual(result.root, factValue.root))
      continue;
    return result.negated ^ factValue.negated ^ fact.polarity;
  }
  return evaluateUnderControlFacts(engines.equalityEngine, condition, facts,
                                   0, nullptr);
}

ConditionValue BranchReasoner::evaluate(Value value, unsigned depth) {
  if (!value || depth > kReasoningDepthLimit)
    return makeRoot(value, false);
  return findOrCompute(conditionMemo, std::make_pair(value, depth),
                       [&] { return evaluateUncached(value, depth); });
}

std::optional<std::tuple<Value, Value, Value>>
BranchReasoner::matchChoice(Value v) {
  if (auto select = v.getDefiningOp<arith::SelectOp>())
    return std::make_tuple(select.getCondition(), select.getTrueValue(),
                           select.getFalseValue());
  auto ifOp = v.getDefiningOp<scf::IfOp>();
  if (!ifOp || ifOp.getThenRegion().empty() || ifOp.getElseRegion().empty())
    return std::nullopt;
  unsigned index = cast<OpResult>(v).getResultNumber();
  Block &thenBlock = ifOp.getThenRegion().front();
  Block &elseBlock = ifOp.getElseRegion().front();
  if (thenBlock.empty() || elseBlock.empty())
    return std::nullopt;
  Operation *thenYield = &thenBlock.back();
  Operation *elseYield = &elseBlock.back();
  if (index >= thenYield->getNumOperands() ||
      index >= elseYield->getNumOperands())
    return std::nullopt;
  return std::make_tuple(ifOp.getCondition(), thenYield->getOperand(index),
                         elseYield->getOperand(index));
}

ConditionValue BranchReasoner::evaluateUncached(Value value, unsigned depth) {
  Value v = substituteFirstIteration(value, loops);
  if (std::optional<int64_t> constant =
          engines.loopEngine.resolveUnderFacts(v, loops, 0))
    return makeKnown(*constant != 0);
  if (std::optional<bool> truth = evaluateUnderControlFacts(
          engines.equalityEngine, v, {}, 0, nullptr))
    return makeKnown(*truth);
  if (auto compare = v.getDefiningOp<arith::CmpIOp>()) {
    if (linearEqual(compare.getLhs(), compare.getRhs()))
      return makeKnown(comparesEqualOperandsTrue(compare.getPredicate()));
    std::optional<llvm::APInt> lhs = constantOf(compare.getLhs(), depth + 1);
    std::optional<llvm::APInt> rhs =
        lhs ? constantOf(compare.getRhs(), depth + 1) : std::nullopt;
    if (lhs && rhs && lhs->getBitWidth() == rhs->getBitWidth())
      return makeKnown(
          arith::applyCmpPredicate(compare.getPredicate(), *lhs, *rhs));
  }
  if (std::optional<ConditionValue> connective = evaluateConnective(v, depth))
    return *connective;
  if (auto choice = matchChoice(v)) {
    auto [conditionValue, trueValue, falseValue] = *choice;
    ConditionValue condition = evaluate(conditionValue, depth + 1);
    if (condition.known)
      return evaluate(condition.value ? trueValue : falseValue, depth + 1);
    ConditionValue onTrue = evaluate(trueValue, depth + 1);
    ConditionValue onFalse = evaluate(falseValue, depth + 1);
    if (onTrue.known && onFalse.known) {
      if (onTrue.value == onFalse.value)
        return onTrue;
      // select(c, true, false) is c, select(c, false, true) is not c.
      return makeRoot(condition.root, onTrue.value == condition.negated);
    }
    if (!onTrue.known && !onFalse.known && onTrue.root && onFalse.root &&
        onTrue.negated == onFalse.negated &&
        provedEqual(onTrue.root, onFalse.root))
      return onTrue;
  }
  return makeRoot(v, false);
}

LinearForm BranchReasoner::linearForm(Value value, unsigned depth) {
  return findOrCompute(formMemo, std::make_pair(value, depth),
                       [&] { return linearFormUncached(value, depth); });
}

LinearForm BranchReasoner::linearFormUncached(Value value, unsigned depth) {
  Value v = substituteFirstIteration(value, loops);
  unsigned width = getLinearWidth(v.getType());
  LinearForm form;
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(v)) {
    form.constant =
        llvm::APInt(64, uint64_t(*constant), /*isSigned=*/true)
            .sextOrTrunc(width);
    return form;
  }
  form.constant = llvm::APInt(width, 0);
  Operation *def = v.getDefiningOp();
  bool subtract = isa_and_nonnull<arith::SubIOp>(def);
  if (depth > kReasoningDepthLimit ||
      !isa_and_nonnull<arith::AddIOp, arith::SubIOp>(def)) {
    form.terms.push_back(LinearTerm{v, llvm::APInt(width, 1)});
    return form;
  }
  LinearForm lhs = linearForm(def->getOperand(0), depth + 1);
  LinearForm rhs = linearForm(def->getOperand(1), depth + 1);
  // Operands have the result's type; a substituted value of another width
  // is brought to it.
  auto fit = [&](const llvm::APInt &x) { return x.sextOrTrunc(width); };
  form.constant = subtract ? fit(lhs.constant) - fit(rhs.constant)
                           : fit(lhs.constant) + fit(rhs.constant);
  for (const LinearTerm &term : lhs.terms)
    form.terms.push_back(LinearTerm{term.atom, fit(term.coefficient)});
  for (const LinearTerm &term : rhs.terms) {
    llvm::APInt coefficient = fit(term.coefficient);
    if (subtract)
      coefficient = -coefficient;
    auto *same = llvm::find_if(form.terms, [&](const LinearTerm &existing) {
      return provedEqual(existing.atom, term.atom);
    });
    if (same != form.terms.end())
      same->coefficient += coefficient;
    else
      form.terms.push_back(LinearTerm{term.atom, coefficient});
  }
  llvm::erase_if(form.terms,
                 [](const LinearTerm &term) { return term.coefficient.isZero(); });
  return form;
}

std::optional<ConditionValue> BranchReasoner::evaluateConnective(Value v,
                                                                 unsigned depth) {
  Operation *def = v.getDefiningOp();
  if (!isa_and_nonnull<arith::AndIOp, arith::OrIOp, arith::XOrIOp>(def) ||
      !v.getType().isInteger(1))
    return std::nullopt;
  ConditionValue lhs = evaluate(def->getOperand(0), depth + 1);
  ConditionValue rhs = evaluate(def->getOperand(1), depth + 1);
  if (!lhs.known && !rhs.known)
    return std::nullopt;
  const ConditionValue &known = lhs.known ? lhs : rhs;
  ConditionValue other = lhs.known ? rhs : lhs;
  // A known operand decides an `andi` when false and an `ori` when true;
  // otherwise the result is the other operand, negated by a true operand of
  // an `xori`.
  if (isa<arith::AndIOp>(def) && !known.value)
    return makeKnown(false);
  if (isa<arith::OrIOp>(def) && known.value)
    return makeKnown(true);
  if (isa<arith::XOrIOp>(def) && known.value) {
    if (other.known)
      other.value = !other.value;
    else
      other.negated = !other.negated;
  }
  if (!other.known && !other.root)
    return std::nullopt;
  return other;
}

std::optional<llvm::APInt> BranchReasoner::constantOf(Value value,
                                                      unsigned depth) {
  if (!value || depth > kReasoningDepthLimit ||
      !(isa<IntegerType>(value.getType()) || value.getType().isIndex()))
    return std::nullopt;
  return findOrCompute(constantMemo, std::make_pair(value, depth),
                       [&] { return constantOfUncached(value, depth); });
}

std::optional<llvm::APInt>
BranchReasoner::constantOfUncached(Value value, unsigned depth) {
  Value v = substituteFirstIteration(value, loops);
  unsigned width = getLinearWidth(v.getType());
  LinearForm form = linearForm(v, depth);
  if (form.terms.empty() && form.constant.getBitWidth() == width)
    return form.constant;
  if (std::optional<int64_t> resolved =
          engines.loopEngine.resolveUnderFacts(v, loops, 0))
    return llvm::APInt(64, uint64_t(*resolved), /*isSigned=*/true)
        .sextOrTrunc(width);
  Operation *def = v.getDefiningOp();
  if (!def)
    return std::nullopt;
  if (auto select = dyn_cast<arith::SelectOp>(def)) {
    ConditionValue condition = evaluate(select.getCondition(), depth + 1);
    if (!condition.known)
      return std::nullopt;
    return constantOf(condition.value ? select.getTrueValue()
                                      : select.getFalseValue(),
                      depth + 1);
  }
  if (isa<arith::IndexCastOp, arith::IndexCastUIOp, arith::ExtSIOp,
          arith::ExtUIOp, arith::TruncIOp>(def)) {
    std::optional<llvm::APInt> source = constantOf(def->getOperand(0), depth + 1);
    if (!source)
      return std::nullopt;
    bool zeroExtends = isa<arith::IndexCastUIOp, arith::ExtUIOp>(def);
    return zeroExtends ? source->zextOrTrunc(width) : source->sextOrTrunc(width);
  }
  if (def->getNumOperands() != 2 || def->getNumResults() != 1 ||
      def->getOperand(0).getType() != v.getType() ||
      def->getOperand(1).getType() != v.getType())
    return std::nullopt;
  std::optional<llvm::APInt> lhs = constantOf(def->getOperand(0), depth + 1);
  if (!lhs)
    return std::nullopt;
  std::optional<llvm::APInt> rhs = constantOf(def->getOperand(1), depth + 1);
  if (!rhs || lhs->getBitWidth() != width || rhs->getBitWidth() != width)
    return std::nullopt;
  return foldBinary(def, *lhs, *rhs);
}

std::optional<llvm::APInt> BranchReasoner::foldBinary(Operation *op,
                                                      const llvm::APInt &a,
                                                      const llvm::APInt &b) {
  unsigned width = a.getBitWidth();
  bool divides = isa<arith::RemUIOp, arith::RemSIOp, arith::DivUIOp,
                     arith::DivSIOp>(op);
  if (divides && b.isZero())
    return std::nullopt;
  if (isa<arith::RemSIOp, arith::DivSIOp>(op) && a.isMinSignedValue() &&
      b.isAllOnes())
    return std::nullopt;
  if (isa<arith::ShLIOp, arith::ShRUIOp, arith::ShRSIOp>(op) &&
      b.uge(width))
    return std::nullopt;
  return llvm::TypeSwitch<Operation *, std::optional<llvm::APInt>>(op)
      .Case([&](arith::AddIOp) { return a + b; })
      .Case([&](arith::SubIOp) { return a - b; })
      .Case([&](arith::MulIOp) { return a * b; })
      .Case([&](arith::RemUIOp) { return a.urem(b); })
      .Case([&](arith::RemSIOp) { return a.srem(b); })
      .Case([&](arith::DivUIOp) { return a.udiv(b); })
      .Case([&](arith::DivSIOp) { return a.sdiv(b); })
      .Case([&](arith::AndIOp) { return a & b; })
      .Case([&](arith::OrIOp) { return a | b; })
      .Case([&](arith::XOrIOp) { return a ^ b; })
      .Case([&](arith::ShLIOp) { return a.shl(b); })
      .Case([&](arith::ShRUIOp) { return a.lshr(b); })
      .Case([&](arith::ShRSIOp) { return a.ashr(b); })
      .Case([&](arith::MaxSIOp) { return a.sgt(b) ? a : b; })
      .Case([&](arith::MinSIOp) { return a.slt(b) ? a : b; })
      .Case([&](arith::MaxUIOp) { return a.ugt(b) ? a : b; })
      .Case([&](arith::MinUIOp) { return a.ult(b) ? a : b; })
      .Default([](Operation *) { return std::nullopt; });
}

bool BranchReasoner::linearEqual(Value a, Value b) {
  if (!a || !b || a.getType() != b.getType())
    return false;
  LinearForm formA = linearForm(a, 0);
  LinearForm formB = linearForm(b, 0);
  if (formA.constant.getBitWidth() != formB.constant.getBitWidth() ||
      formA.constant != formB.constant ||
      formA.terms.size() != formB.terms.size())
    return false;
  return llvm::all_of(formA.terms, [&](const LinearTerm &term) {
    return llvm::any_of(formB.terms, [&](const LinearTerm &other) {
      return term.coefficient == other.coefficient &&
             provedEqual(term.atom, other.atom);
    });
  });
}

} // namespace

std::optional<bool>
mlir::velkir::evaluateBranchCondition(InitializationEngines engines,
                                      Value condition,
                                      llvm::ArrayRef<ControlFact> facts,
                                      const FirstIterationLoops &loops,
                                      ConditionValues *reduced) {
  BranchReasoner reasoner(engines, loops);
  return reasoner.evaluateBranch(condition, facts, reduced);
}

ConditionValue mlir::velkir::evaluateCondition(InitializationEngines engines,
                                               Value value,
                                               const FirstIterationLoops &loops,
                                               unsigned depth) {
  BranchReasoner reasoner(engines, loops);
  return reasoner.evaluate(value, depth);
}

Value mlir::velkir::substituteFirstIteration(Value value,
                                             const FirstIterationLoops &loops) {
  llvm::SmallPtrSet<void *, 8> seen;
  while (auto argument = dyn_cast_or_null<BlockArgument>(value)) {
    if (!seen.insert(value.getAsOpaquePointer()).second)
      break;
    Block *block = argument.getOwner();
    Operation *parent = block->getParentOp();
    unsigned index = argument.getArgNumber();
    if (isa_and_nonnull<VfOp>(parent)) {
      if (index >= parent->getNumOperands())
        break;
      value = parent->getOperand(index);
      continue;
    }
    auto loop = dyn_cast_or_null<scf::ForOp>(parent);
    if (!loop || block != loop.getBody())
      break;
    auto entry = loops.find(loop);
    if (entry == loops.end() || entry->second != 0)
      break;
    if (index == 0) {
      value = loop.getLowerBound();
      continue;
    }
    if (index - 1 >= loop.getInitArgs().size())
      break;
    value = loop.getInitArgs()[index - 1];
  }
  return value;
}

LinearForm mlir::velkir::buildLinearForm(InitializationEngines engines,
                                         Value value,
                                         const FirstIterationLoops &loops,
                                         unsigned depth) {
  BranchReasoner reasoner(engines, loops);
  return reasoner.linearForm(value, depth);
}

bool mlir::velkir::proveLinearEqual(InitializationEngines engines, Value a,
                                    Value b,
                                    const FirstIterationLoops &loops) {
  BranchReasoner reasoner(engines, loops);
  return reasoner.linearEqual(a, b);
}

//===----------------------------------------------------------------------===//
// The check
//===----------------------------------------------------------------------===//

namespace {

/// `loops` in a fixed order, for keys.
std::vector<std::pair<uintptr_t, int64_t>>
makeLoopsKey(const FirstIterationLoops &loops) {
  std::vector<std::pair<uintptr_t, int64_t>> entries;
  entries.reserve(loops.size());
  for (const auto &[loop, iteration] : loops)
    entries.emplace_back(reinterpret_cast<uintptr_t>(loop), iteration);
  std::sort(entries.begin(), entries.end());
  return entries;
}

/// The memo key of the may-write set of `block` under `loops`.
std::pair<Block *, std::vector<std::pair<uintptr_t, int64_t>>>
makeWalkKey(Block &block, const FirstIterationLoops &loops) {
  return {&block, makeLoopsKey(loops)};
}

/// The truth of `condition` under `facts` and `loops` in the walk of
/// `context`, with the reductions of earlier branches under `loops`.
std::optional<bool> evaluateWalkedBranch(InitializationCheckContext &context,
                                         Value condition,
                                         const ControlFacts &facts,
                                         const FirstIterationLoops &loops) {
  return evaluateBranchCondition(
      context.engines(), condition, facts, loops,
      &context.reducedConditions[makeLoopsKey(loops)]);
}

void unite(WrittenResources &into, const WrittenResources &from) {
  into.insert(from.begin(), from.end());
}

/// Adds `resource`, and the resources sharing bytes with it, to `written`.
void addWritten(const InitializationCheckContext &context,
                WrittenResources &written, Value resource) {
  written.insert(resource);
  auto found = context.sharingBytes.find(resource);
  if (found != context.sharingBytes.end())
    written.insert(found->second.begin(), found->second.end());
}

/// Checks the reads of `op` against `written` (when reporting), then adds
/// its writes.
void visitAccesses(InitializationCheckContext &context, Operation &op,
                   WrittenResources &written, bool report) {
  auto found = context.accessesOfOp.find(&op);
  if (found == context.accessesOfOp.end())
    return;
  llvm::ArrayRef<const BufferAccess *> accesses = found->second;
  if (report) {
    for (const BufferAccess *access : accesses) {
      if (!access->reads || written.contains(access->resource) ||
          context.isExemptRead(*access) ||
          hasInitializedSelection(accesses, *access, written) ||
          !context.reportedOps.insert(&op).second)
        continue;
      // Only a read that may select among several resources selects.
      bool selects = llvm::any_of(accesses, [&](const BufferAccess *other) {
        return other->tensor == access->tensor &&
               other->resource != access->resource;
      });
      InFlightDiagnostic diagnostic =
          op.emitError(selects ? kUninitializedReadMessage
                               : kUninitializedBufferReadMessage);
      diagnostic.attachNote(access->resource.getLoc())
          << kUninitializedResourceNote << access->resource;
      if (context.annotateReport)
        context.annotateReport(diagnostic, *access);
      context.ok = false;
    }
  }
  for (const BufferAccess *access : accesses)
    if (access->writes)
      addWritten(context, written, access->resource);
}

/// Adds the writes of every access nested in `op`, a region operation the
/// walk does not enter: whatever its regions do may have happened.
void addNestedWrites(InitializationCheckContext &context, Operation &op,
                     WrittenResources &written) {
  auto found = context.nestedWrites.find(&op);
  if (found == context.nestedWrites.end()) {
    SmallVector<Value, 4> resources;
    for (Region &region : op.getRegions())
      region.walk([&](Operation *nested) {
        auto accesses = context.accessesOfOp.find(nested);
        if (accesses == context.accessesOfOp.end())
          return;
        for (const BufferAccess *access : accesses->second)
          if (access->writes)
            resources.push_back(access->resource);
      });
    found = context.nestedWrites.try_emplace(&op, std::move(resources)).first;
  }
  for (Value resource : found->second)
    addWritten(context, written, resource);
}

WrittenResources walkBlock(InitializationCheckContext &context, Block &block,
                           WrittenResources written, const ControlFacts &facts,
                           const FirstIterationLoops &loops, bool report);

void walkIf(InitializationCheckContext &context, scf::IfOp ifOp,
            WrittenResources &written, const ControlFacts &facts,
            const FirstIterationLoops &loops, bool report) {
  Value condition = ifOp.getCondition();
  std::optional<bool> known =
      evaluateWalkedBranch(context, condition, facts, loops);
  WrittenResources merged;
  for (bool polarity : {true, false}) {
    if (known && *known != polarity)
      continue;
    Region &region = polarity ? ifOp.getThenRegion() : ifOp.getElseRegion();
    if (region.empty()) {
      unite(merged, written);
      continue;
    }
    ControlFacts branchFacts = facts;
    branchFacts.push_back(ControlFact{condition, polarity});
    unite(merged, checkUninitializedReads(context, region.front(), written,
                                          branchFacts, loops, report));
  }
  written = std::move(merged);
}

/// Whether the body of `loop`, of `trips` iterations when known, provably
/// never runs.
bool isLoopProvablySkipped(InitializationCheckContext &context,
                           scf::ForOp loop, std::optional<int64_t> trips,
                           const FirstIterationLoops &loops) {
  if (trips && *trips == 0)
    return true;
  Value lower = loop.getLowerBound();
  Value upper = loop.getUpperBound();
  if (proveLinearEqual(context.engines(), lower, upper, loops))
    return true;
  LinearForm lowerForm = buildLinearForm(context.engines(), lower, loops, 0);
  LinearForm upperForm = buildLinearForm(context.engines(), upper, loops, 0);
  return lowerForm.terms.empty() && upperForm.terms.empty() &&
         lowerForm.constant.getBitWidth() ==
             upperForm.constant.getBitWidth() &&
         lowerForm.constant.sge(upperForm.constant);
}

// The walk state only grows, so every result below already holds the state
// before the loop: the union with it for a loop that may not be entered is
// implied.
//
// The first iteration is walked under its own fact only when an answer of
// the reasoning may read it (`IterationFactRelevance`). Otherwise both walks
// of the body run under the same facts, and the later iteration's starts
// from a superset of the written set the first one started from: a larger
// set reports only reads the smaller one reported (and an operation is
// reported once), so the later walk reports nothing new and runs as a
// remembered walk that does not report.

void walkFor(InitializationCheckContext &context, scf::ForOp loop,
             WrittenResources &written, const ControlFacts &facts,
             const FirstIterationLoops &loops, bool report) {
  std::optional<int64_t> trips = getStaticTripCount(context.loopEngine, loop);
  if (isLoopProvablySkipped(context, loop, trips, loops))
    return;
  Block &body = *loop.getBody();
  bool firstMatters = context.factRelevance.mayMatter(loop);
  FirstIterationLoops firstLoops = loops;
  if (firstMatters)
    firstLoops[loop] = 0;
  WrittenResources first =
      checkUninitializedReads(context, body, written, facts, firstLoops, report);
  if (trips && *trips == 1) {
    written = std::move(first);
    return;
  }
  FirstIterationLoops laterLoops = loops;
  laterLoops.erase(loop);
  WrittenResources entry = std::move(first);
  while (!context.budgetExceeded) {
    size_t size = entry.size();
    unite(entry, checkUninitializedReads(context, body, entry, facts,
                                         laterLoops, /*report=*/false));
    if (entry.size() == size)
      break;
  }
  written = checkUninitializedReads(context, body, std::move(entry), facts,
                                    laterLoops, report && firstMatters);
}

void walkWhile(InitializationCheckContext &context, scf::WhileOp loop,
               WrittenResources &written, const ControlFacts &facts,
               const FirstIterationLoops &loops, bool report) {
  Region &beforeRegion = loop.getBefore();
  Region &afterRegion = loop.getAfter();
  if (beforeRegion.empty())
    return;
  Block &before = beforeRegion.front();
  auto walkAfter = [&](WrittenResources from,
                       const FirstIterationLoops &walkLoops,
                       bool walkReport) -> WrittenResources {
    if (afterRegion.empty())
      return from;
    return checkUninitializedReads(context, afterRegion.front(),
                                   std::move(from), facts, walkLoops,
                                   walkReport);
  };
  bool firstMatters = context.factRelevance.mayMatter(loop);
  FirstIterationLoops firstLoops = loops;
  if (firstMatters)
    firstLoops[loop] = 0;
  WrittenResources firstBefore =
      checkUninitializedReads(context, before, written, facts, firstLoops,
                              report);
  // Whether the loop is entered is asked under the first iteration's fact
  // even where no walk needs it (`IterationFactRelevance` leaves the loop's
  // own condition out for that reason).
  std::optional<bool> continues;
  if (auto condition = before.empty()
                           ? scf::ConditionOp()
                           : dyn_cast<scf::ConditionOp>(&before.back())) {
    FirstIterationLoops enteringLoops = loops;
    enteringLoops[loop] = 0;
    continues = evaluateWalkedBranch(context, condition.getCondition(), facts,
                                     enteringLoops);
  }
  if (continues && !*continues) {
    written = std::move(firstBefore);
    return;
  }
  WrittenResources entry = written;
  unite(entry, walkAfter(firstBefore, firstLoops, report));
  FirstIterationLoops laterLoops = loops;
  laterLoops.erase(loop);
  while (!context.budgetExceeded) {
    size_t size = entry.size();
    WrittenResources afterBefore = checkUninitializedReads(
        context, before, entry, facts, laterLoops, /*report=*/false);
    unite(entry, afterBefore);
    unite(entry, walkAfter(std::move(afterBefore), laterLoops,
                           /*report=*/false));
    if (entry.size() == size)
      break;
  }
  bool reportLater = report && firstMatters;
  WrittenResources lastBefore = checkUninitializedReads(
      context, before, std::move(entry), facts, laterLoops, reportLater);
  if (reportLater)
    walkAfter(lastBefore, laterLoops, /*report=*/true);
  unite(lastBefore, firstBefore);
  written = std::move(lastBefore);
}

WrittenResources walkBlock(InitializationCheckContext &context, Block &block,
                           WrittenResources written, const ControlFacts &facts,
                           const FirstIterationLoops &loops, bool report) {
  if (++context.walks > context.walkBudget) {
    context.budgetExceeded = true;
    context.ok = false;
    InFlightDiagnostic diagnostic =
        context.function->emitError(kInitializationBudgetMessage);
    Operation *holder = block.getParentOp();
    unsigned deciding = 0;
    for (Operation *loop = holder; loop && loop != context.function;
         loop = loop->getParentOp())
      if (isa<scf::ForOp, scf::WhileOp>(loop) &&
          context.factRelevance.mayMatter(loop))
        ++deciding;
    diagnostic.attachNote(holder ? holder->getLoc()
                                 : context.function->getLoc())
        << kInitializationBudgetShapeNote << deciding;
    return written;
  }
  for (Operation &op : block) {
    if (context.budgetExceeded)
      break;
    if (auto vf = dyn_cast<VfOp>(&op)) {
      if (!vf->getRegion(0).empty())
        written = checkUninitializedReads(context, vf->getRegion(0).front(),
                                          std::move(written), facts, loops,
                                          report);
      continue;
    }
    if (auto ifOp = dyn_cast<scf::IfOp>(&op)) {
      walkIf(context, ifOp, written, facts, loops, report);
      continue;
    }
    if (auto loop = dyn_cast<scf::ForOp>(&op)) {
      walkFor(context, loop, written, facts, loops, report);
      continue;
    }
    if (auto loop = dyn_cast<scf::WhileOp>(&op)) {
      walkWhile(context, loop, written, facts, loops, report);
      continue;
    }
    visitAccesses(context, op, written, report);
    if (op.getNumRegions() != 0)
      addNestedWrites(context, op, written);
  }
  return written;
}

/// The access list with every `velkir.vf` access replaced by the accesses
/// of the operations in its body to the resources the VF accesses.
std::vector<BufferAccess> refineAccesses(llvm::ArrayRef<BufferAccess> accesses) {
  llvm::DenseMap<Operation *, llvm::DenseSet<Value>> vfResources;
  for (const BufferAccess &access : accesses)
    if (isa<VfOp>(access.op))
      vfResources[access.op].insert(access.resource);

  std::vector<BufferAccess> refined;
  llvm::DenseSet<Operation *> expanded;
  for (const BufferAccess &access : accesses) {
    if (!isa<VfOp>(access.op)) {
      refined.push_back(access);
      continue;
    }
    if (!expanded.insert(access.op).second)
      continue;
    const llvm::DenseSet<Value> &resources = vfResources[access.op];
    for (Region &region : access.op->getRegions())
      region.walk([&](Operation *inner) {
        for (Value value : inner->getOperands()) {
          if (!isa<velkir::TensorType>(value.getType()))
            continue;
          TensorOperandEffects effects = getTensorOperandEffects(inner, value);
          if (!effects.reads && !effects.writes)
            continue;
          SmallVector<Value, 6> declarations;
          if (!collectBufferDeclarations(value, declarations))
            continue;
          for (Value declaration : declarations) {
            if (!resources.contains(declaration))
              continue;
            BufferAccess innerAccess = access;
            innerAccess.op = inner;
            innerAccess.resource = declaration;
            innerAccess.tensor = value;
            innerAccess.reads = effects.reads;
            innerAccess.writes = effects.writes;
            refined.push_back(innerAccess);
          }
        }
      });
  }
  return refined;
}

} // namespace

InitializationCheckContext::InitializationCheckContext(Operation *function)
    : function(function) {
  isExemptRead = [](const BufferAccess &access) {
    auto matmul = dyn_cast<MatMulOp>(access.op);
    return matmul && access.tensor == matmul.getDst();
  };
  uint64_t blocks = 0;
  function->walk([&](Block *) { ++blocks; });
  walkBudget = kWalksPerBlock * blocks + kWalksBase;
}

bool mlir::velkir::hasInitializedSelection(
    llvm::ArrayRef<const BufferAccess *> opAccesses, const BufferAccess &access,
    const WrittenResources &written) {
  return llvm::any_of(opAccesses, [&](const BufferAccess *other) {
    return other->tensor == access.tensor &&
           written.contains(other->resource);
  });
}

WrittenResources mlir::velkir::checkUninitializedReads(
    InitializationCheckContext &context, Block &block,
    WrittenResources written, const ControlFacts &facts,
    const FirstIterationLoops &loops, bool report) {
  if (context.budgetExceeded)
    return written;
  if (report)
    return walkBlock(context, block, std::move(written), facts, loops, true);
  auto key = makeWalkKey(block, loops);
  auto found = context.mayWriteMemo.find(key);
  if (found == context.mayWriteMemo.end()) {
    WrittenResources own =
        walkBlock(context, block, WrittenResources(), facts, loops, false);
    found = context.mayWriteMemo.emplace(std::move(key), std::move(own)).first;
  }
  unite(written, found->second);
  return written;
}

void InitializationCheckContext::indexAccesses(
    llvm::ArrayRef<BufferAccess> accesses) {
  llvm::SmallVector<Value> resources;
  llvm::DenseSet<Value> seen;
  for (const BufferAccess &access : accesses) {
    accessesOfOp[access.op].push_back(&access);
    if (seen.insert(access.resource).second)
      resources.push_back(access.resource);
  }
  // A write counts for a read only when the two roots themselves may share
  // bytes, not when a chain of neighbours puts them in one group.
  sharingBytes = mapRootsSharingBytes(resources);
}

bool mlir::velkir::runInitializationCheck(
    Operation *function, llvm::ArrayRef<BufferAccess> accesses) {
  if (function->getNumRegions() == 0 || function->getRegion(0).empty())
    return true;
  std::vector<BufferAccess> refined = refineAccesses(accesses);
  InitializationCheckContext context(function);
  context.indexAccesses(refined);
  checkUninitializedReads(context, function->getRegion(0).front(),
                          WrittenResources(), ControlFacts(),
                          FirstIterationLoops(), /*report=*/true);
  return context.ok && checkInitializationBySubblock(function, refined);
}
