//===- ResourceRelations.cpp - resource roots, keys and relations ---------===//

#include "transforms/sync/proofs/ResourceRelations.h"

#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ModularPhases.h"
#include "transforms/sync/proofs/ResourceRoots.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/DenseSet.h"

#include <cstdint>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// How deep `getResourceKey` follows nested alternatives on the native
/// stack; deeper alternatives make the key unknown.
constexpr unsigned kResourceKeyDepthLimit = 512;

/// The (condition, then value, else value) of an `arith.select` or of an
/// `scf.if` result.
struct TwoWayChoice {
  Value condition;
  Value whenTrue;
  Value whenFalse;
};

// Returns the condition and both arms for a value produced by a two-way choice. Null, block
// arguments and results of other operations give no choice, so callers treat the value as one they
// cannot split.
std::optional<TwoWayChoice> matchTwoWayChoice(Value value) {
  if (!value)
    return std::nullopt;
  if (auto select = value.getDefiningOp<arith::SelectOp>())
    return TwoWayChoice{select.getCondition(), select.getTrueValue(),
                        select.getFalseValue()};
  auto result = dyn_cast<OpResult>(value);
  auto ifOp = result ? dyn_cast<scf::IfOp>(result.getOwner()) : scf::IfOp();
  // Both regions must have a block before their terminators can be read below.
  if (!ifOp || ifOp.getThenRegion().empty() || ifOp.getElseRegion().empty())
    return std::nullopt;
  // An `scf.if` result corresponds to the yield operand at the same position. For result 1 with
  // yields (p, q) and (r, s), the arms are q and s.
  unsigned index = result.getResultNumber();
  auto thenYield = dyn_cast<scf::YieldOp>(ifOp.thenBlock()->getTerminator());
  auto elseYield = dyn_cast<scf::YieldOp>(ifOp.elseBlock()->getTerminator());
  if (!thenYield || !elseYield || thenYield.getNumOperands() <= index ||
      elseYield.getNumOperands() <= index)
    return std::nullopt;
  return TwoWayChoice{ifOp.getCondition(), thenYield.getOperand(index),
                      elseYield.getOperand(index)};
}

/// The loop and the position of a loop-carried value: result i of an
/// `scf.for`, or its body's iteration argument i + 1.
std::optional<std::pair<scf::ForOp, unsigned>> matchForCarried(Value value) {
  // `value` must be non-null. The root walk ensures this by testing it in its loop condition.
  if (auto result = dyn_cast<OpResult>(value)) {
    if (auto loop = dyn_cast<scf::ForOp>(result.getOwner()))
      return std::make_pair(loop, result.getResultNumber());
    return std::nullopt;
  }
  auto argument = cast<BlockArgument>(value);
  auto loop = dyn_cast_or_null<scf::ForOp>(argument.getOwner()->getParentOp());
  // Argument 0 of the loop body is the induction variable, which carries no resource, so body
  // argument 3 stands for carried position 2.
  if (!loop || argument.getArgNumber() == 0 ||
      argument.getOwner() != loop.getBody())
    return std::nullopt;
  return std::make_pair(loop, argument.getArgNumber() - 1);
}

/// The value `value` is an address view of (a forward or boundary step of
/// its typed address), or null where the address walk stops.
Value followAddressStep(Value value) {
  AddressStep step = traceTypedAddressRoot(value);
  if (step.first != AddressStepKind::Forward &&
      step.first != AddressStepKind::Boundary)
    return Value();
  return step.second;
}

/// Follows the value yielded back into a loop through Buffer bindings
/// without declaration and address-provenance steps (declaration mode).
Value followYieldedResource(Value value) {
  // The visited set ends the walk on a cycle, in which case the value met for the second time is
  // returned.
  llvm::DenseSet<Value> visited;
  while (value && visited.insert(value).second) {
    if (auto makeBuf = value.getDefiningOp<MakeBufOp>()) {
      // A declared buffer is a root of its own in declaration mode, so looking through it would
      // lose its declaration.
      if (getBufferDeclarationAttr(makeBuf))
        return value;
      value = makeBuf.getSource();
      continue;
    }
    Value next = followAddressStep(value);
    if (!next)
      return value;
    value = next;
  }
  return value;
}

/// Decides `condition` under `facts` with the state's first engine.
std::optional<bool> decide(SyncProofState &state, Value condition,
                           llvm::ArrayRef<ControlFact> facts) {
  if (!condition)
    return std::nullopt;
  // Every question about a chain of selections decides its conditions
  // again, most of them on no facts.
  bool remembered = state.decisionMemoEnabled && facts.empty();
  // The memo is keyed by the condition alone, so it can serve just the questions asked without
  // facts. With facts, the same condition may be decided differently.
  if (remembered) {
    auto found = state.decisionMemo.find(condition);
    if (found != state.decisionMemo.end())
      return found->second;
  }
  std::optional<bool> decided = evaluateUnderControlFacts(
      state.firstEngine, condition, facts, 0, nullptr);
  // An undecided result is stored too, so a condition the engine cannot settle is not evaluated
  // again.
  if (remembered)
    state.decisionMemo[condition] = decided;
  return decided;
}

/// `walkToResourceRoot` without the memo.
Value walkToResourceRootUncached(
    SyncProofState &state, Value value,
    llvm::function_ref<std::optional<bool>(Value)> decideChoice) {
  ++state.resourceRootWalks;
  llvm::DenseSet<Value> visited;
  Value x = value;
  // Each pass replaces x by the value it is derived from. The walk ends at a value no step can see
  // through, or at one already visited.
  while (x && visited.insert(x).second) {
    Operation *def = x.getDefiningOp();
    if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def)) {
      if (state.declarationMode && getBufferDeclarationAttr(makeBuf)) {
        Operation *function = makeBuf->getParentOfType<func::FuncOp>();
        // The canonical map is filled once per function, on the first declared buffer met there.
        // Later walks go straight to the lookup, which yields null for a buffer without an entry;
        // callers take a null root as not proved.
        if (function && state.scannedFunctions.insert(function).second) {
          llvm::DenseMap<Attribute, Value> firstByDeclaration;
          collectCanonicalDeclarations(function, firstByDeclaration, state);
        }
        return state.declarationMap.lookup(x);
      }
      Value id = makeBuf.getBufId();
      // In declaration mode an identifier that does not come directly from a `BufferResourceOp` is
      // passed over in favour of the source, so that a declared buffer further up the chain can
      // still be reached.
      if (state.declarationMode && !id.getDefiningOp<BufferResourceOp>())
        x = makeBuf.getSource();
      else
        x = id;
      continue;
    }
    if (auto extract = dyn_cast_or_null<ExtractBufIdOp>(def)) {
      x = extract.getSource();
      continue;
    }
    if (std::optional<std::pair<scf::ForOp, unsigned>> carried =
            matchForCarried(x)) {
      scf::ForOp loop = carried->first;
      unsigned index = carried->second;
      auto yield = dyn_cast<scf::YieldOp>(loop.getBody()->getTerminator());
      if (yield && index < yield.getNumOperands() &&
          index < loop.getInitArgs().size()) {
        // If the body yields its own iteration argument, each iteration hands on the initial value
        // unchanged. With iter_args(t = init) and a yield of t, both t and the loop result
        // therefore resolve to init. A loop that yields something else is not entered, and x falls
        // through to the steps below.
        Value reached = yield.getOperand(index);
        // In declaration mode the yielded value may be an undeclared buffer or address view
        // wrapped around the iteration argument. These wrappers are peeled off before the
        // comparison, or the pass-through would go unnoticed.
        if (state.declarationMode)
          reached = followYieldedResource(reached);
        if (reached == loop.getRegionIterArgs()[index]) {
          x = loop.getInitArgs()[index];
          continue;
        }
      }
    }
    if (std::optional<TwoWayChoice> choice = matchTwoWayChoice(x)) {
      std::optional<bool> known = decideChoice(choice->condition);
      // An undecided choice is itself the root. Callers can then split it into its arms or compare
      // the keys of its alternatives.
      if (!known)
        return x;
      x = *known ? choice->whenTrue : choice->whenFalse;
      continue;
    }
    Value next = followAddressStep(x);
    if (!next)
      return x;
    x = next;
  }
  return x;
}

/// The walk of `resolveResourceRoot`, with the decision of each two-way
/// choice it meets taken from `decideChoice`; a root reached without a
/// choice is kept while the state's memo is on.
Value walkToResourceRoot(
    SyncProofState &state, Value value,
    llvm::function_ref<std::optional<bool>(Value)> decideChoice) {
  if (!state.choiceFreeRootMemoEnabled || !value)
    return walkToResourceRootUncached(state, value, decideChoice);
  // The mode belongs in the key because the same value can have a different root in declaration
  // mode.
  std::pair<Value, unsigned> key{value, state.declarationMode ? 1u : 0u};
  auto found = state.choiceFreeRoots.find(key);
  if (found != state.choiceFreeRoots.end())
    return found->second;
  // The wrapped callback records whether any choice was asked about. Such a root depends on the
  // facts of this question and must not be stored, since the memo key does not contain them.
  bool choiceMet = false;
  Value root = walkToResourceRootUncached(state, value, [&](Value condition) {
    choiceMet = true;
    return decideChoice(condition);
  });
  if (!choiceMet)
    state.choiceFreeRoots[key] = root;
  return root;
}

// Reduces a value to one representative root shared by all its alternatives. A null result has two
// meanings: with `ok` still true the value adds nothing new, and with `ok` false the key is
// unknown and the whole computation fails.
Value getResourceKeyImpl(SyncProofState &state, Value value,
                         llvm::ArrayRef<ControlFact> facts,
                         llvm::DenseSet<Value> &visited, bool &ok,
                         unsigned depth) {
  Value root = resolveResourceRoot(state, value, facts);
  if (!root) {
    ok = false;
    return {};
  }
  if (isBufferResourceRoot(state.declarationMode, root) ||
      getConstantIntThroughCasts(root))
    return root;
  // A root met before, through a loop cycle or another alternative, is skipped rather than failed.
  // Without this check, a loop-carried value that feeds itself would recurse until the depth limit
  // and lose its key.
  if (!visited.insert(root).second)
    return {};
  if (depth >= kResourceKeyDepthLimit) {
    ok = false;
    return {};
  }
  SmallVector<Value, 4> alternatives;
  // The selector of a ring is ignored here: the key has to hold for whichever candidate is picked,
  // so all candidates become alternatives.
  if (std::optional<ResourceSelection> selection = matchSelection(root)) {
    alternatives.append(selection->second.begin(), selection->second.end());
  } else if (auto select = root.getDefiningOp<arith::SelectOp>()) {
    alternatives.push_back(select.getTrueValue());
    alternatives.push_back(select.getFalseValue());
  } else if (!collectScfIncomingValues(root, alternatives) ||
             alternatives.empty()) {
    ok = false;
    return {};
  }
  Value kept;
  for (Value alternative : alternatives) {
    Value key =
        getResourceKeyImpl(state, alternative, facts, visited, ok, depth + 1);
    if (!ok)
      return {};
    if (!key)
      continue;
    if (!kept || key == kept) {
      kept = key;
      continue;
    }
    // Two differing keys are accepted only if the engine proves them identical. The newest key
    // then becomes the one to compare with, so for k1, k2, k3 the proofs needed are k1 with k2 and
    // k2 with k3.
    if (!state.firstEngine.proveResourceIdentity(kept, key).proved) {
      ok = false;
      return {};
    }
    kept = key;
  }
  // This is still null when all alternatives led back to roots already visited.
  return kept;
}

Value getResourceKeyFresh(SyncProofState &state, Value value,
                          llvm::ArrayRef<ControlFact> facts) {
  // The questions about one chain of selections, one per slot, ask again
  // for the keys of its tails on the same facts.
  llvm::SmallVector<uintptr_t, 16> memoKey;
  if (state.decisionMemoEnabled) {
    memoKey.push_back(reinterpret_cast<uintptr_t>(value.getAsOpaquePointer()));
    memoKey.push_back(state.declarationMode ? 1 : 0);
    appendFactsToKey(memoKey, facts);
    if (const Value *found = state.resourceKeyMemo.lookup(memoKey))
      return *found;
  }
  llvm::DenseSet<Value> visited;
  bool ok = true;
  Value key = state.getResourceKey(value, facts, visited, ok);
  if (!ok)
    key = Value();
  if (state.decisionMemoEnabled)
    state.resourceKeyMemo.insert(memoKey, key);
  return key;
}

/// The alternative the selector `selector` picks under the state's
/// iteration facts (`IntegerEqualityEngine::resolveUnderFacts`); with the
/// decision memo and no iteration facts, remembered per selector.
std::optional<int64_t> resolveSelectorIndex(SyncProofState &state,
                                            Value selector) {
  if (!state.decisionMemoEnabled || !state.iterationFacts.empty())
    return state.secondEngine.resolveUnderFacts(selector, state.iterationFacts,
                                                0);
  auto found = state.factFreeSelectorIndices.find(selector);
  if (found != state.factFreeSelectorIndices.end())
    return found->second;
  std::optional<int64_t> index =
      state.secondEngine.resolveUnderFacts(selector, state.iterationFacts, 0);
  state.factFreeSelectorIndices[selector] = index;
  return index;
}

/// The relation of two buffer resource roots: the same root is the same
/// resource; different roots are different resources only when they cannot
/// overlap, and otherwise neither relation is proved.
bool relateBufferRoots(Value ra, Value rb, bool negate) {
  if (ra == rb)
    return !negate;
  return negate && areSeparateResourceRoots(ra, rb);
}

/// The answers of the nested questions of one top-level question. Most
/// questions ask a few nested ones: their keys stay in one inline buffer,
/// searched in order, until there are `kInlineAnswers` of them; then every
/// answer moves to a `WordSequenceMemo`. (A fresh map and arena per
/// question cost more than the few lookups they serve.)
class NestedAnswers {
public:
  const bool *lookup(llvm::ArrayRef<uintptr_t> key) const {
    if (!spilled) {
      for (const InlineAnswer &answer : inlineAnswers)
        if (llvm::ArrayRef<uintptr_t>(words.data() + answer.offset,
                                      answer.size) == key)
          return &answer.value;
      return nullptr;
    }
    return memo.lookup(key);
  }
  /// A key already present keeps its answer.
  void insert(llvm::ArrayRef<uintptr_t> key, bool value) {
    if (key.empty() || lookup(key))
      return;
    if (!spilled && inlineAnswers.size() < kInlineAnswers) {
      inlineAnswers.push_back(
          {static_cast<uint32_t>(words.size()),
           static_cast<uint32_t>(key.size()), value});
      words.append(key.begin(), key.end());
      return;
    }
    if (!spilled) {
      for (const InlineAnswer &answer : inlineAnswers)
        memo.insert(llvm::ArrayRef<uintptr_t>(words.data() + answer.offset,
                                              answer.size),
                    answer.value);
      spilled = true;
    }
    memo.insert(key, value);
  }

private:
  static constexpr size_t kInlineAnswers = 8;
  struct InlineAnswer {
    uint32_t offset;
    uint32_t size;
    bool value;
  };
  llvm::SmallVector<uintptr_t, 96> words;
  llvm::SmallVector<InlineAnswer, kInlineAnswers> inlineAnswers;
  bool spilled = false;
  WordSequenceMemo<bool> memo;
};

/// One top-level relation question. The answers of nested questions are
/// remembered per (a, b, facts of a, facts of b, negate, shared facts,
/// depth): the path enumeration tries every alternative twice, which
/// without the memo costs exponential time on nested selections.
class RelationProver {
public:
  /// `topDepth` is the depth of the question the prover is made for.
  RelationProver(SyncProofState &state, unsigned topDepth)
      : state(state), topDepth(topDepth) {}

  bool prove(Value a, Value b, llvm::ArrayRef<ControlFact> factsA,
             llvm::ArrayRef<ControlFact> factsB, bool negate, bool shared,
             unsigned depth);

private:

  bool proveUncached(Value a, Value b, llvm::ArrayRef<ControlFact> factsA,
                     llvm::ArrayRef<ControlFact> factsB, bool negate,
                     bool shared, unsigned depth);

  /// Notes that the question being proved reads the state's iteration
  /// facts or snapshot loops (the phase proofs and the selector index do;
  /// nothing else the prover asks reads either).
  void readQuestionContext() { readsContext = true; }

  /// Whether the facts of the side `value` may change an answer: false when
  /// its root is reached without deciding a choice and is a resource root or
  /// a constant that is no selection, which every step compares as it is.
  bool readsFacts(Value value);

  SyncProofState &state;
  unsigned topDepth;
  NestedAnswers memo;
  llvm::SmallDenseMap<Value, bool, 8> factReaders;
  /// Whether the nested question being proved, or one it asked, read the
  /// iteration facts or the snapshot loops.
  bool readsContext = false;
};

bool RelationProver::readsFacts(Value value) {
  auto found = factReaders.find(value);
  if (found != factReaders.end())
    return found->second;
  // Every question about a pair of accesses asks this again of both sides.
  bool shared = state.decisionMemoEnabled || state.choiceFreeRootMemoEnabled;
  std::pair<Value, unsigned> sharedKey{value, state.declarationMode ? 1u : 0u};
  if (shared) {
    auto known = state.factReaders.find(sharedKey);
    if (known != state.factReaders.end()) {
      factReaders[value] = known->second;
      return known->second;
    }
  }
  bool decided = false;
  Value root = walkToResourceRoot(state, value, [&](Value) {
    decided = true;
    return std::optional<bool>();
  });
  bool reads = decided || !root ||
               (!isBufferResourceRoot(state.declarationMode, root) &&
                !getConstantIntThroughCasts(root)) ||
               matchSelection(root).has_value();
  factReaders[value] = reads;
  if (shared)
    state.factReaders[sharedKey] = reads;
  return reads;
}

bool RelationProver::prove(Value a, Value b,
                           llvm::ArrayRef<ControlFact> factsA,
                           llvm::ArrayRef<ControlFact> factsB, bool negate,
                           bool shared, unsigned depth) {
  if (depth > kResourceRelationDepthLimit)
    return false;
  // The path enumeration hands each side's facts down to the questions it
  // asks about the other side's alternatives; a side that reads none keeps
  // none, so that the questions along one chain of selections share their
  // answers instead of multiplying with every path to them.
  if (!factsA.empty() && !readsFacts(a))
    factsA = {};
  if (!factsB.empty() && !readsFacts(b))
    factsB = {};
  // The nested questions are deeper than the prover's own, which is asked
  // once: it needs no memo entry (most questions ask no nested one).
  if (depth == topDepth)
    return proveUncached(a, b, factsA, factsB, negate, shared, depth);
  llvm::SmallVector<uintptr_t, 24> key;
  key.push_back(reinterpret_cast<uintptr_t>(a.getAsOpaquePointer()));
  key.push_back(reinterpret_cast<uintptr_t>(b.getAsOpaquePointer()));
  key.push_back((negate ? 1 : 0) | (shared ? 2 : 0) |
                (state.declarationMode ? 4 : 0) |
                (static_cast<uintptr_t>(depth) << 3));
  appendFactsToKey(key, factsA);
  appendFactsToKey(key, factsB);
  // A nested question is asked again by the top-level questions about other
  // earlier accesses (a chain's alternatives against the same later
  // Tensor). Its answer reads the IR, the key and, only where
  // `readQuestionContext` is called, the iteration facts and snapshot
  // loops; the rest of the state it reads (the engines' caches, the
  // decision, key and root memos, the canonical declarations) answers as a
  // function of the IR. With the decision memo (which vouches that the IR
  // does not change meanwhile) an answer that read neither is kept on the
  // state for every later question, and one that read them is not kept: the
  // facts of a question's way down are in its key, so one question seldom
  // meets the same nested question twice. Without it, this question's memo
  // keeps every answer.
  bool sharing = state.decisionMemoEnabled;
  const bool *found = sharing ? state.contextFreeRelations.lookup(key)
                              : memo.lookup(key);
  if (found)
    return *found;
  bool outer = readsContext;
  readsContext = false;
  bool answer = proveUncached(a, b, factsA, factsB, negate, shared, depth);
  bool readHere = readsContext;
  readsContext = outer || readHere;
  if (!sharing) {
    memo.insert(key, answer);
  } else if (!readHere) {
    if (state.contextFreeRelations.size() >=
        SyncProofState::kMaxRememberedAccessRelations)
      state.contextFreeRelations.clear();
    state.contextFreeRelations.insert(key, answer);
  }
  return answer;
}

bool RelationProver::proveUncached(Value a, Value b,
                                   llvm::ArrayRef<ControlFact> factsA,
                                   llvm::ArrayRef<ControlFact> factsB,
                                   bool negate, bool shared, unsigned depth) {
  Value ra = resolveResourceRoot(state, a, factsA);
  Value rb = resolveResourceRoot(state, b, factsB);
  if (!ra || !rb)
    return false;

  if (isBufferResourceRoot(state.declarationMode, ra) &&
      isBufferResourceRoot(state.declarationMode, rb)) {
    return relateBufferRoots(ra, rb, negate);
  }

  std::optional<int64_t> constantA = getConstantIntThroughCasts(ra);
  std::optional<int64_t> constantB = getConstantIntThroughCasts(rb);
  if (constantA && constantB)
    return negate != (*constantA == *constantB);

  if (!negate && shared &&
      state.firstEngine.proveResourceIdentity(ra, rb).proved)
    return true;

  Value keyA = getResourceKeyFresh(state, ra, factsA);
  Value keyB = getResourceKeyFresh(state, rb, factsB);
  if (keyA && keyB) {
    std::optional<int64_t> keyConstantA = getConstantIntThroughCasts(keyA);
    std::optional<int64_t> keyConstantB = getConstantIntThroughCasts(keyB);
    if (keyConstantA && keyConstantB)
      return negate != (*keyConstantA == *keyConstantB);
    if (keyA == keyB)
      return !negate;
    return negate && areSeparateResourceRoots(keyA, keyB);
  }

  unsigned next = depth + 1;
  std::optional<ResourceSelection> selectionA = matchSelection(ra);
  std::optional<ResourceSelection> selectionB = matchSelection(rb);
  if (selectionA && selectionB &&
      selectionA->second.size() == selectionB->second.size() &&
      !selectionA->second.empty()) {
    OperandRange candidatesA = selectionA->second;
    OperandRange candidatesB = selectionB->second;
    int64_t count = candidatesA.size();
    readQuestionContext();
    bool samePosition =
        (shared && state.firstEngine
                       .proveResourceIdentity(selectionA->first,
                                              selectionB->first)
                       .proved) ||
        proveDistinctRecurrencePhases(state.secondEngine, selectionA->first,
                                      selectionB->first, count,
                                      /*wantDistinct=*/false,
                                      state.iterationFacts,
                                      state.snapshotLoops)
            .proved;
    if (samePosition) {
      for (int64_t i = 0; i < count; ++i)
        if (!prove(candidatesA[i], candidatesB[i], factsA, factsB, negate,
                   shared, next))
          return false;
      return true;
    }
    if (negate &&
        ((shared && proveDistinctSelectionPhases(state, selectionA->first,
                                                 selectionB->first, count)
                        .proved) ||
         proveDistinctRecurrencePhases(state.secondEngine, selectionA->first,
                                       selectionB->first, count,
                                       /*wantDistinct=*/true,
                                       state.iterationFacts,
                                       state.snapshotLoops)
             .proved)) {
      for (int64_t i = 0; i < count; ++i)
        for (int64_t j = 0; j < count; ++j)
          if (i != j && !prove(candidatesA[i], candidatesB[j], factsA, factsB,
                               /*negate=*/true, shared, next))
            return false;
      return true;
    }
  }

  SmallVector<SelectionPath, 1> pathsA =
      enumerateSelectedValues(state, ra, factsA);
  if (!pathsA.empty()) {
    for (const SelectionPath &path : pathsA)
      if (!prove(path.value, rb, path.facts, factsB, negate, false, next) &&
          !prove(path.value, rb, path.facts, path.facts, negate, true, next))
        return false;
    return true;
  }
  SmallVector<SelectionPath, 1> pathsB =
      enumerateSelectedValues(state, rb, factsB);
  if (!pathsB.empty()) {
    for (const SelectionPath &path : pathsB)
      if (!prove(ra, path.value, factsA, path.facts, negate, false, next) &&
          !prove(ra, path.value, path.facts, path.facts, negate, true, next))
        return false;
    return true;
  }

  for (bool sideA : {true, false}) {
    std::optional<ResourceSelection> &selection =
        sideA ? selectionA : selectionB;
    if (!selection)
      continue;
    Value selector = selection->first;
    std::optional<int64_t> index = getConstantIntThroughCasts(selector);
    if (!index) {
      readQuestionContext();
      if (!sideA || state.snapshotLoops.empty())
        index = resolveSelectorIndex(state, selector);
    }
    if (!index || *index < 0 ||
        *index >= static_cast<int64_t>(selection->second.size()))
      continue;
    Value candidate = selection->second[*index];
    if (sideA)
      return prove(candidate, rb, factsA, factsB, negate, shared, next);
    return prove(ra, candidate, factsA, factsB, negate, shared, next);
  }
  return false;
}

} // namespace

void mlir::velkir::appendFactsToKey(llvm::SmallVectorImpl<uintptr_t> &key,
                                    llvm::ArrayRef<ControlFact> facts) {
  key.push_back(facts.size());
  for (const ControlFact &fact : facts) {
    key.push_back(
        reinterpret_cast<uintptr_t>(fact.condition.getAsOpaquePointer()));
    key.push_back(fact.polarity ? 1 : 0);
  }
}

void mlir::velkir::collectCanonicalDeclarations(
    Operation *op, llvm::DenseMap<Attribute, Value> &firstByDeclaration,
    SyncProofState &state) {
  if (!op)
    return;
  op->walk([&](MakeBufOp makeBuf) {
    Attribute declaration = getBufferDeclarationAttr(makeBuf);
    if (!declaration)
      return;
    // `try_emplace` keeps an existing entry, so the first buffer of a declaration maps to itself
    // and later ones map to it. Buffers m0, m1, m2 with declarations d, d, e give m0 to m0, m1 to
    // m0 and m2 to m2.
    Value first =
        firstByDeclaration.try_emplace(declaration, makeBuf.getResult())
            .first->second;
    state.declarationMap[makeBuf.getResult()] = first;
  });
}

Value mlir::velkir::resolveResourceRoot(SyncProofState &state, Value value,
                                        llvm::ArrayRef<ControlFact> facts) {
  auto walk = [&] {
    return walkToResourceRoot(state, value, [&](Value condition) {
      return decide(state, condition, facts);
    });
  };
  // On no facts every decision on the way is remembered, and so is the
  // root: each question about a pair of accesses walks both sides again.
  if (!state.decisionMemoEnabled || !facts.empty() || !value)
    return walk();
  std::pair<Value, unsigned> key{value, state.declarationMode ? 1u : 0u};
  auto found = state.factFreeRoots.find(key);
  if (found != state.factFreeRoots.end())
    return found->second;
  Value root = walk();
  state.factFreeRoots[key] = root;
  return root;
}

Value SyncProofState::getResourceKey(Value value,
                                     llvm::ArrayRef<ControlFact> facts,
                                     llvm::DenseSet<Value> &visited,
                                     bool &ok) {
  // The caller must set `ok` to true beforehand, as the recursion clears it on failure but does
  // not set it.
  return getResourceKeyImpl(*this, value, facts, visited, ok, 0);
}

bool mlir::velkir::reachesBufferRootWithoutChoice(SyncProofState &state,
                                                  Value value,
                                                  bool declarationMode) {
  // The mode is switched for this one walk and restored afterwards together with the walk counter,
  // so the query leaves neither changed. The uncached walk is used so that the root memo is not
  // involved.
  bool savedMode = state.declarationMode;
  uint64_t savedWalks = state.resourceRootWalks;
  state.declarationMode = declarationMode;
  bool choiceMet = false;
  Value root = walkToResourceRootUncached(
      state, value, [&](Value) -> std::optional<bool> {
        choiceMet = true;
        return std::nullopt;
      });
  state.declarationMode = savedMode;
  state.resourceRootWalks = savedWalks;
  return !choiceMet && root && isBufferResourceRoot(declarationMode, root);
}

std::optional<bool> mlir::velkir::relateChoiceFreeRoots(SyncProofState &state,
                                                       Value a, Value b,
                                                       bool negate) {
  if (!state.choiceFreeRootMemoEnabled || !a || !b)
    return std::nullopt;
  unsigned mode = state.declarationMode ? 1u : 0u;
  auto rootA = state.choiceFreeRoots.find({a, mode});
  auto rootB = state.choiceFreeRoots.find({b, mode});
  if (rootA == state.choiceFreeRoots.end() ||
      rootB == state.choiceFreeRoots.end() || !rootA->second ||
      !rootB->second ||
      !isBufferResourceRoot(state.declarationMode, rootA->second) ||
      !isBufferResourceRoot(state.declarationMode, rootB->second))
    return std::nullopt;
  return relateBufferRoots(rootA->second, rootB->second, negate);
}

bool mlir::velkir::proveResourceRelation(SyncProofState &state, Value a,
                                         Value b,
                                         llvm::ArrayRef<ControlFact> factsA,
                                         llvm::ArrayRef<ControlFact> factsB,
                                         bool negate, bool sharedFacts,
                                         unsigned depth) {
  if (!a || !b)
    return false;
  // Two sides already walked to buffer roots without a choice: the first
  // step decides, whatever the facts, and needs no prover.
  if (depth <= kResourceRelationDepthLimit)
    if (std::optional<bool> known = relateChoiceFreeRoots(state, a, b, negate))
      return *known;
  RelationProver prover(state, depth);
  return prover.prove(a, b, factsA, factsB, negate, sharedFacts, depth);
}

SmallVector<SelectionPath, 1>
mlir::velkir::enumerateSelectedValues(SyncProofState &state, Value value,
                                      llvm::ArrayRef<ControlFact> facts) {
  SmallVector<SelectionPath, 1> paths;
  // The value is matched as given, without walking to its root, so callers pass a root they have
  // already resolved.
  std::optional<TwoWayChoice> choice = matchTwoWayChoice(value);
  if (!choice || !choice->condition)
    return paths;
  std::optional<bool> known = decide(state, choice->condition, facts);
  for (bool polarity : {true, false}) {
    // An undecided condition c under facts {f} yields the true arm with {f, c true} and then the
    // false arm with {f, c false}. If c is known to be true, just the first path remains.
    if (known && *known != polarity)
      continue;
    SelectionPath path;
    path.value = polarity ? choice->whenTrue : choice->whenFalse;
    path.facts.assign(facts.begin(), facts.end());
    path.facts.push_back(ControlFact{choice->condition, polarity});
    paths.push_back(std::move(path));
  }
  return paths;
}
