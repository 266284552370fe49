//===- BufferDeclarations.cpp - Buffer declarations and queries -----------===//

#include "transforms/sync/proofs/BufferDeclarations.h"

#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ResourceRelations.h"
#include "transforms/sync/proofs/ResourceRoots.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"

#include <tuple>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Appends `value` to `out` unless it is there already.
void appendUnique(SmallVectorImpl<Value> &out, Value value) {
  if (!llvm::is_contained(out, value))
    out.push_back(value);
}

/// The declarations a `velkir.make_buf` identifier denotes are collected by
/// a fresh search of their own. The searches are kept on an explicit stack
/// of frames instead of the native stack, and each finished search is
/// remembered per value for the rest of the top-level call.
class DeclarationCollector {
public:
  bool collect(Value value, SmallVectorImpl<Value> &out);

private:
  using Result = std::optional<SmallVector<Value, 2>>;

  // One search in progress. Each frame has its own `visited`, so a value met by an outer search is
  // examined again when an identifier's search reaches it.
  struct Frame {
    Value start;
    SmallVector<Value, 8> stack;
    llvm::DenseSet<Value> visited;
    SmallVector<Value, 4> out;
    /// The `velkir.make_buf` waiting for the search of its identifier.
    MakeBufOp pending;
    bool failed = false;
  };

  /// Finishes `makeBuf` in `frame` once the declarations of its identifier
  /// are known (none: the identifier could not be traced).
  void finishMakeBuf(Frame &frame, MakeBufOp makeBuf, const Result &fromId);
  /// Classifies one popped value; returns the identifier to search first
  /// when `x` is a `velkir.make_buf` whose identifier is not known yet.
  Value step(Frame &frame, Value x);
  Value canonicalDeclaration(MakeBufOp makeBuf, Attribute declaration);

  // An entry holding none records a search that failed or found nothing, so it is not repeated; a
  // missing entry means not searched yet.
  llvm::DenseMap<Value, Result> memo;
  llvm::DenseMap<std::pair<Operation *, Attribute>, Value> canonical;
};

// Maps equal declarations in one function to a single value, so that two `velkir.make_buf` with
// the same attribute count as one entry in the result. The active index applies when its root is
// this very function; else the search result is kept per function and attribute. Without a match
// the operation's own result stands for the declaration.
Value DeclarationCollector::canonicalDeclaration(MakeBufOp makeBuf,
                                                 Attribute declaration) {
  Operation *function = makeBuf->getParentOfType<func::FuncOp>();
  if (FirstMakeBufIndex *index = BufferDeclarationIndexScope::getActive();
      index && function && index->getRoot() == function) {
    Value first = index->lookup(declaration);
    return first ? first : makeBuf.getResult();
  }
  auto key = std::make_pair(function, declaration);
  auto it = canonical.find(key);
  if (it == canonical.end()) {
    Value first = findFirstMakeBufWithDeclaration(function, declaration);
    it = canonical.try_emplace(key, first).first;
  }
  return it->second ? it->second : makeBuf.getResult();
}

// The identifier's declarations win over the operation's own attribute, and the attribute wins
// over its source. For example, an identifier traced to resource R gives R even when the operation
// carries an integer declaration.
void DeclarationCollector::finishMakeBuf(Frame &frame, MakeBufOp makeBuf,
                                         const Result &fromId) {
  if (fromId) {
    for (Value declaration : *fromId)
      appendUnique(frame.out, declaration);
    return;
  }
  Attribute declaration = getBufferDeclarationAttr(makeBuf);
  if (isa_and_nonnull<IntegerAttr>(declaration)) {
    appendUnique(frame.out, canonicalDeclaration(makeBuf, declaration));
    return;
  }
  frame.stack.push_back(makeBuf.getSource());
}

// An empty return means `x` is dealt with: recorded, replaced by its origins on the stack, or
// marked as failed. A returned identifier comes with `frame.pending` set, and the caller has to
// finish its search before this frame continues.
Value DeclarationCollector::step(Frame &frame, Value x) {
  Operation *def = x.getDefiningOp();
  if (isa_and_nonnull<BufferResourceOp, SyncMutexResourceOp>(def)) {
    appendUnique(frame.out, x);
    return {};
  }
  if (std::optional<ResourceSelection> selection = matchSelection(x)) {
    for (Value candidate : selection->second)
      frame.stack.push_back(candidate);
    return {};
  }
  if (auto extract = dyn_cast_or_null<ExtractBufIdOp>(def)) {
    frame.stack.push_back(extract.getSource());
    return {};
  }
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    frame.stack.push_back(select.getTrueValue());
    frame.stack.push_back(select.getFalseValue());
    return {};
  }
  if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def)) {
    Value id = makeBuf.getBufId();
    auto it = memo.find(id);
    if (it != memo.end()) {
      Result known = it->second;
      finishMakeBuf(frame, makeBuf, known);
      return {};
    }
    frame.pending = makeBuf;
    return id;
  }
  // Values passed along loops can lead back to `x`; the frame's `visited` set ends such a cycle.
  SmallVector<Value, 4> incoming;
  collectScfIncomingValues(x, incoming);
  if (!incoming.empty()) {
    for (Value value : incoming)
      frame.stack.push_back(value);
    return {};
  }
  AddressStep next = traceTypedAddressRoot(x);
  switch (next.first) {
  case AddressStepKind::Root:
    appendUnique(frame.out, x);
    break;
  case AddressStepKind::Forward:
  case AddressStepKind::Boundary:
    if (next.second) {
      frame.stack.push_back(next.second);
      break;
    }
    frame.failed = true;
    break;
  case AddressStepKind::Opaque:
    frame.failed = true;
    break;
  }
  return {};
}

// Runs a depth-first search with one frame per open identifier. Say A is a `velkir.make_buf` with
// identifier i, and i is extracted from a `velkir.make_buf` B with identifier j. Frame 0 meets A
// and opens i, frame 1 meets B and opens j. If j yields nothing, frame 1 uses B's integer
// declaration, `memo` gets that answer for i, and frame 0 completes A with it.
bool DeclarationCollector::collect(Value value, SmallVectorImpl<Value> &out) {
  if (!value)
    return false;
  SmallVector<Frame, 4> frames;
  // Identifiers whose search is open on the frame stack.
  llvm::DenseSet<Value> open;
  frames.emplace_back();
  frames.back().start = value;
  frames.back().stack.push_back(value);
  open.insert(value);
  // Carries the answer of the frame just popped to the `pending` operation of the frame below.
  Result childResult;
  while (true) {
    // Frames are addressed by index because `emplace_back` may move them.
    size_t index = frames.size() - 1;
    if (frames[index].pending) {
      MakeBufOp makeBuf = frames[index].pending;
      frames[index].pending = nullptr;
      finishMakeBuf(frames[index], makeBuf, childResult);
    }
    Value descend;
    while (!frames[index].failed && !frames[index].stack.empty()) {
      Value x = frames[index].stack.pop_back_val();
      if (!x || !frames[index].visited.insert(x).second)
        continue;
      descend = step(frames[index], x);
      if (descend)
        break;
    }
    if (descend) {
      // An identifier that leads back to a search still open would need
      // its own answer to be computed: the origin is not traceable.
      if (!open.insert(descend).second) {
        for (Value declaration : frames.front().out)
          appendUnique(out, declaration);
        return false;
      }
      frames.emplace_back();
      frames.back().start = descend;
      frames.back().stack.push_back(descend);
      continue;
    }
    Frame &done = frames[index];
    if (index == 0) {
      for (Value declaration : done.out)
        appendUnique(out, declaration);
      // The emptiness test reads the caller's `out`, so entries present before the call count too.
      return !done.failed && !out.empty();
    }
    // A partial list is discarded: given none, `finishMakeBuf` falls back to the attribute or the
    // source.
    if (done.failed || done.out.empty())
      childResult = std::nullopt;
    else
      childResult = SmallVector<Value, 2>(done.out.begin(), done.out.end());
    memo[done.start] = childResult;
    open.erase(done.start);
    frames.pop_back();
  }
}

bool isVaryingOperand(SyncProofState &state, Value operand, Operation *op,
                      unsigned depth,
                      llvm::DenseMap<std::tuple<Value, Operation *, unsigned>,
                                     bool> &localMemo);

// True means the root of `value` may differ between executions of `op`'s regions. False covers
// roots from outside `op` as well as a null value, a null operation and an unresolved root.
bool isAvailableAtImpl(
    SyncProofState &state, Value value, Operation *op, unsigned depth,
    llvm::DenseMap<std::tuple<Value, Operation *, unsigned>, bool>
        &localMemo) {
  if (!value || !op)
    return false;
  Value root = resolveResourceRoot(state, value, {});
  if (!root)
    return false;
  if (isBufferResourceRoot(state.declarationMode, root))
    return false;
  if (auto argument = dyn_cast<BlockArgument>(root)) {
    Operation *holder = argument.getOwner()->getParentOp();
    if (!holder)
      return false;
    // `isProperAncestor` excludes `op` itself, so the equality is needed for the arguments of its
    // own blocks, such as a loop's induction variable.
    return holder == op || op->isProperAncestor(holder);
  }
  Operation *def = root.getDefiningOp();
  if (!def || !op->isProperAncestor(def))
    return false;
  // An operation with regions or possible memory effects may give new results from the same
  // operands, so looking at its operands would not be enough.
  if (def->getNumRegions() != 0 || !isMemoryEffectFree(def))
    return true;
  // A pure operation varies when some operand does: inside a loop, `n + 4` with both operands from
  // outside is fixed, while `i + 4` on the induction variable varies.
  for (Value operand : def->getOperands())
    if (isVaryingOperand(state, operand, op, depth + 1, localMemo))
      return true;
  return false;
}

bool isVaryingOperand(SyncProofState &state, Value operand, Operation *op,
                      unsigned depth,
                      llvm::DenseMap<std::tuple<Value, Operation *, unsigned>,
                                     bool> &localMemo) {
  // Giving up answers true, the cautious side for callers that keep facts on non-varying
  // conditions. The mode is not changed yet, so nothing needs restoring.
  if (depth > 64)
    return true;
  bool savedMode = state.declarationMode;
  if (isVelkirTensor(operand))
    state.declarationMode = true;
  // The depth is part of the key because the limit can change the answer. At depth 3 the key holds
  // 6, or 7 in declaration mode; a query from depth 0 has its operands at depth 1, leaving 0 and 1
  // to `variesWithLoop`.
  auto key = std::make_tuple(
      operand, op, 2 * depth + (state.declarationMode ? 1u : 0u));
  std::optional<bool> answer;
  if (state.varianceMemoEnabled) {
    auto it = state.varianceMemo.find(key);
    if (it != state.varianceMemo.end())
      answer = it->second;
  }
  if (!answer) {
    auto it = localMemo.find(key);
    if (it != localMemo.end())
      answer = it->second;
  }
  if (!answer) {
    answer = isAvailableAtImpl(state, operand, op, depth, localMemo);
    localMemo[key] = *answer;
    if (state.varianceMemoEnabled)
      state.varianceMemo[key] = *answer;
  }
  state.declarationMode = savedMode;
  return *answer;
}

} // namespace

namespace {
thread_local FirstMakeBufIndex *activeDeclarationIndex = nullptr;
} // namespace

// `previous` takes the outer scope's index before the body replaces it. The stored pointer leads
// into this object, which therefore has to stay in place for its lifetime.
BufferDeclarationIndexScope::BufferDeclarationIndexScope(Operation *function)
    : index(function), previous(activeDeclarationIndex) {
  activeDeclarationIndex = &index;
}

BufferDeclarationIndexScope::~BufferDeclarationIndexScope() {
  activeDeclarationIndex = previous;
}

FirstMakeBufIndex *BufferDeclarationIndexScope::getActive() {
  return activeDeclarationIndex;
}

bool mlir::velkir::isVelkirTensor(Value value) {
  return value && isa<velkir::TensorType>(value.getType());
}

bool mlir::velkir::collectBufferDeclarations(Value value,
                                             SmallVectorImpl<Value> &out) {
  DeclarationCollector collector;
  return collector.collect(value, out);
}

bool BufferDeclarationCache::collect(Value value, SmallVectorImpl<Value> &out) {
  // With earlier entries in `out` the answer also depends on them.
  if (!out.empty())
    return collectBufferDeclarations(value, out);
  auto [it, inserted] = answers.try_emplace(value);
  Answer &answer = it->second;
  if (inserted) {
    SmallVector<Value, 6> found;
    answer.found = collectBufferDeclarations(value, found);
    answer.declarations.assign(found.begin(), found.end());
  }
  out.append(answer.declarations.begin(), answer.declarations.end());
  return answer.found;
}

// Collects a complete set or none: a single origin that cannot be traced to a constant voids the
// rest. `visited` works on values, so two separate constants 3 give 3 twice.
std::optional<SmallVector<int64_t, 4>>
mlir::velkir::collectPossibleConstants(Value value) {
  SmallVector<int64_t, 4> constants;
  SmallVector<Value, 8> stack;
  llvm::DenseSet<Value> visited;
  if (value)
    stack.push_back(value);
  while (!stack.empty()) {
    Value x = stack.pop_back_val();
    if (!x || !visited.insert(x).second)
      continue;
    if (std::optional<int64_t> constant = getConstantIntThroughCasts(x)) {
      constants.push_back(*constant);
      continue;
    }
    Operation *def = x.getDefiningOp();
    if (auto select = dyn_cast_or_null<IntSelectOp>(def)) {
      for (Value candidate : select.getCandidates())
        stack.push_back(candidate);
      continue;
    }
    if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
      stack.push_back(select.getTrueValue());
      stack.push_back(select.getFalseValue());
      continue;
    }
    // Reading the identifier back from a `velkir.make_buf` yields the one it was built with, so
    // the search skips both operations.
    if (auto extract = dyn_cast_or_null<ExtractBufIdOp>(def))
      if (auto makeBuf = extract.getSource().getDefiningOp<MakeBufOp>()) {
        stack.push_back(makeBuf.getBufId());
        continue;
      }
    SmallVector<Value, 4> incoming;
    collectScfIncomingValues(x, incoming);
    if (incoming.empty())
      return std::nullopt;
    for (Value in : incoming)
      stack.push_back(in);
  }
  if (constants.empty())
    return std::nullopt;
  return constants;
}

bool SyncProofState::proveSameResource(Value a, Value b) {
  // Both fields are shared state, set anew so that an earlier question leaves no mode or iteration
  // facts behind.
  declarationMode = isVelkirTensor(a) && isVelkirTensor(b);
  iterationFacts.clear();
  return proveResourceRelation(*this, a, b, {}, {}, /*negate=*/false,
                               /*sharedFacts=*/true, /*depth=*/0);
}

// Tries three proofs in turn: the relation itself, then declarations, then constants. When both
// declaration lists are complete they decide the answer, even a negative one, and the constants
// are not consulted.
bool mlir::velkir::proveDistinctResources(SyncProofState &state, Value a,
                                          Value b) {
  state.declarationMode = isVelkirTensor(a) && isVelkirTensor(b);
  state.iterationFacts.clear();
  if (proveResourceRelation(state, a, b, {}, {}, /*negate=*/true,
                            /*sharedFacts=*/true, /*depth=*/0))
    return true;
  SmallVector<Value, 4> declarationsA, declarationsB;
  if (collectBufferDeclarations(a, declarationsA) &&
      collectBufferDeclarations(b, declarationsB))
    return llvm::all_of(declarationsA, [&](Value declaration) {
      return llvm::all_of(declarationsB, [&](Value other) {
        return areSeparateResourceRoots(declaration, other);
      });
    });
  std::optional<SmallVector<int64_t, 4>> constantsA =
      collectPossibleConstants(a);
  std::optional<SmallVector<int64_t, 4>> constantsB =
      collectPossibleConstants(b);
  // {1, 2} against {3} is distinct; {1, 2} against {2, 5} is not, since both may be 2.
  if (constantsA && constantsB)
    return llvm::none_of(*constantsA, [&](int64_t constant) {
      return llvm::is_contained(*constantsB, constant);
    });
  return false;
}

bool mlir::velkir::isResourceRootAvailableAt(SyncProofState &state,
                                             Value value, Operation *op,
                                             unsigned depth) {
  llvm::DenseMap<std::tuple<Value, Operation *, unsigned>, bool> localMemo;
  return isAvailableAtImpl(state, value, op, depth, localMemo);
}

bool SyncProofState::variesWithLoop(Value value, Operation *loop) {
  bool savedMode = declarationMode;
  if (isVelkirTensor(value))
    declarationMode = true;
  auto key = std::make_tuple(value, loop, declarationMode ? 1u : 0u);
  bool answer;
  auto it = varianceMemoEnabled ? varianceMemo.find(key) : varianceMemo.end();
  if (it != varianceMemo.end()) {
    answer = it->second;
  } else {
    answer = isResourceRootAvailableAt(*this, value, loop, 0);
    // Looked up again by key, because the computation may have added entries and invalidated `it`.
    if (varianceMemoEnabled)
      varianceMemo[key] = answer;
  }
  declarationMode = savedMode;
  return answer;
}

ControlFacts mlir::velkir::restrictFactsToSnapshots(
    SyncProofState &state, llvm::ArrayRef<ControlFact> facts, bool keepAll) {
  if (keepAll)
    return ControlFacts(facts.begin(), facts.end());
  ControlFacts kept;
  // Without this exit an empty loop list would let every fact pass the test below.
  if (state.snapshotLoops.empty() || facts.empty())
    return kept;
  for (const ControlFact &fact : facts) {
    // A condition that varies may have had another value when the snapshot was taken, so the
    // fact's polarity need not hold for it.
    bool varies = llvm::any_of(state.snapshotLoops, [&](Operation *loop) {
      return state.variesWithLoop(fact.condition, loop);
    });
    if (!varies)
      kept.push_back(fact);
  }
  return kept;
}
