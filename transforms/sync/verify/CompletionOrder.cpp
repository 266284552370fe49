//===- CompletionOrder.cpp - completion successor graph ------------------===//

#include "transforms/sync/verify/CompletionOrder.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/LockScopes.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

void addEdge(CompletionGraph &graph, Operation *from, Operation *to) {
  // `operator[]` creates the entry of `from` with its first edge. Repeated edges are kept: meeting
  // the same state twice changes nothing, it only spends one more merge of the budget.
  graph.successors[from].push_back(to);
}

/// Builds the first block of `region` with `next` after it and answers
/// its first operation; null for an empty region or block.
Operation *buildRegion(CompletionGraph &graph, Region &region,
                       Operation *next) {
  if (region.empty())
    return nullptr;
  Block &block = region.front();
  buildSuccessorGraph(graph, block, next);
  // Null tells the caller there is nothing to enter, so `addEntryEdge` adds no edge.
  return block.empty() ? nullptr : &block.front();
}

void addEntryEdge(CompletionGraph &graph, Operation *op, Operation *first) {
  if (first)
    addEdge(graph, op, first);
}

} // namespace

// Walks the block backwards so that `after` is always the operation that runs once the current one
// is finished. Nested regions are built with that same `after`, which links their last operation
// straight to what follows the construct. For A, `scf.if`, B, the walk visits B first, then ends
// each branch at B, then links A to the `scf.if`.
void mlir::velkir::buildSuccessorGraph(CompletionGraph &graph, Block &block,
                                       Operation *next) {
  Operation *after = next;
  for (Operation &op : llvm::reverse(block)) {
    if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
      for (Region &region : ifOp->getRegions()) {
        // An `scf.if` without an else has an empty second region. The path that skips the branch
        // is then an edge from the `scf.if` itself; with both regions present, the only ways on
        // lead through them.
        if (region.empty()) {
          if (after)
            addEdge(graph, &op, after);
          continue;
        }
        addEntryEdge(graph, &op, buildRegion(graph, region, after));
      }
    } else if (auto forOp = dyn_cast<scf::ForOp>(op)) {
      IntegerEqualityEngine engine(/*rangeCacheEnabled=*/false,
                                   graph.launchBounds);
      std::optional<int64_t> trips = getStaticTripCount(engine, forOp);
      // An unknown trip count is treated like a repeating loop. Only a proven zero leaves the body
      // out, so its operations get no entries.
      if (!trips || *trips != 0) {
        // With exactly one trip the body ends at `after` and there is no back edge. With 4 trips,
        // or an unknown count, it ends at the loop operation, from which both the body and the
        // exit can be reached again.
        Operation *bodyNext = trips && *trips == 1 ? after : &op;
        addEntryEdge(graph, &op,
                     buildRegion(graph, forOp.getRegion(), bodyNext));
      }
      // The exit edge is added even when the loop is proven to run. The additional path is
      // conservative: at a join it can only remove facts, not create them.
      if (after)
        addEdge(graph, &op, after);
    } else if (auto whileOp = dyn_cast<scf::WhileOp>(op)) {
      // The before region is built with no successor because its terminator has two, the after
      // region and the loop exit, which are added by hand below. It must be built first, since the
      // after region loops back to its first operation.
      Operation *beforeFirst =
          buildRegion(graph, whileOp.getBefore(), /*next=*/nullptr);
      Operation *afterFirst =
          buildRegion(graph, whileOp.getAfter(), beforeFirst);
      Region &before = whileOp.getBefore();
      if (!before.empty() && before.front().mightHaveTerminator()) {
        Operation *condition = before.front().getTerminator();
        if (afterFirst)
          addEdge(graph, condition, afterFirst);
        if (after)
          addEdge(graph, condition, after);
      }
      addEntryEdge(graph, &op, beforeFirst);
    } else if (auto switchOp = dyn_cast<scf::IndexSwitchOp>(op)) {
      // No edge goes from the switch directly to `after`: one of its regions, the default
      // included, runs whatever the index is.
      for (Region &region : switchOp->getRegions())
        addEntryEdge(graph, &op, buildRegion(graph, region, after));
    } else if (isa<func::ReturnOp>(op)) {
      graph.successors.try_emplace(&op);
    } else {
      // Such an operation is still linked like a plain one, so the graph stays connected, but the
      // cleared flag makes `proveGroupOrderedByPipes` answer false for the whole function.
      if (op.getNumRegions() != 0 && !isa<VfOp>(op))
        graph.straightLineUsable = false;
      if (after)
        addEdge(graph, &op, after);
    }
    // The previous operation leads to the construct itself, not into its regions; the entry edges
    // above continue from there.
    after = &op;
  }
}

//===----------------------------------------------------------------------===//
// Completion-path ordering proof
//===----------------------------------------------------------------------===//

void mlir::velkir::prepareCompletionContext(CompletionContext &completion,
                                            SyncProofContext &proofContext,
                                            Operation *function) {
  BufferLockScopeModel &model = completion.lockModel;
  model.reportFailures = false;
  // The model starts out as not valid and `fail` only clears the flag, so it has to be raised
  // before the brackets are verified.
  model.valid = true;
  if (function->getNumRegions() != 0)
    for (Block &block : function->getRegion(0))
      verifyBufferAcquireRelease(model, block, {});
  if (!model.valid)
    completion.graph.straightLineUsable = false;

  if (function->getNumRegions() == 0 || !function->getRegion(0).hasOneBlock()) {
    completion.graph.straightLineUsable = false;
  } else {
    buildSuccessorGraph(completion.graph, function->getRegion(0).front(),
                        /*next=*/nullptr);
    // One representative resource per lock number; a scope over the very
    // value of an earlier one takes its number without a proof.
    llvm::SmallVector<Value> numbered;
    llvm::DenseMap<Value, uint32_t> numberOfValue;
    AccessComparisonMemo comparisons;
    for (const LockScopeRecord &scope : model.lockScopes) {
      Value identity = scope.identity;
      // A scope skipped here gets no lock number, so `applyRules` finds nothing for its acquire or
      // release and derives no ordering from it. That loses possible proofs but adds no unproven
      // fact.
      if (!scope.releaseOperation || scope.guard || !identity)
        continue;
      if (!identity.getDefiningOp<BufferResourceOp>() &&
          !identity.getDefiningOp<SyncMutexResourceOp>() &&
          !getConstantIntThroughCasts(identity))
        continue;
      // The 0 is a placeholder that both branches below overwrite. For identities x, y, x with x
      // and y not provably equal, x gets 0, y gets 1, and the second x reuses 0 without a
      // comparison; `lockCount` becomes 2.
      auto [it, inserted] = numberOfValue.try_emplace(identity, 0);
      if (inserted) {
        // The answer is a position in `numbered`, which is also the lock number, so
        // representatives must only be appended, never reordered. `comparisons` is shared by all
        // scopes of this loop.
        std::optional<size_t> equal = findEqualResourceAccess(
            proofContext, numbered, identity, /*sharedFacts=*/false, {},
            IterationFacts(), &comparisons);
        if (equal) {
          it->second = uint32_t(*equal);
        } else {
          it->second = uint32_t(numbered.size());
          numbered.push_back(identity);
        }
      }
      completion.lockOfAcquire[scope.acquireOperation] = it->second;
      completion.lockOfRelease[scope.releaseOperation] = it->second;
    }
    completion.lockCount = uint32_t(numbered.size());
  }
  SyncEventKeyTable keys;
  indexSyncEvents(function, keys, completion.notifyEventOf,
                  completion.waitEventOf);
}

namespace {

/// The bit of (`core`, `pipe`) in a 64-bit pipe mask: bit 32 x c + p with c
/// 1 for the cube core and 0 otherwise. A pipe outside 0..31 has no bit:
/// nothing can mark it ordered.
std::optional<uint64_t> getPipeBit(uint32_t core, uint32_t pipe) {
  // The bound keeps the two halves of the mask apart: vector pipe 3 is bit 3 and cube pipe 3 is
  // bit 35, but a vector pipe 32 would land on the bit of cube pipe 0.
  if (pipe >= 32)
    return std::nullopt;
  return uint64_t(1) << ((core == kCubeCore ? 32 : 0) + pipe);
}

/// What holds at one operation for the access under proof.
struct OrderState {
  /// Pipes whose work issued from here on is ordered after the access.
  uint64_t pipesDone = 0;
  /// Per lock n: bit 2n released on the access's own pipe, bit 2n + 1
  /// released on a pipe already ordered.
  llvm::SmallVector<uint64_t, 6> lockBits;
  /// The events notified after the access.
  llvm::SmallVector<uint64_t, 6> eventBits;

  bool operator==(const OrderState &other) const {
    return pipesDone == other.pipesDone && lockBits == other.lockBits &&
           eventBits == other.eventBits;
  }
};

bool testBit(llvm::ArrayRef<uint64_t> words, uint64_t bit) {
  return bit / 64 < words.size() && (words[bit / 64] >> (bit % 64)) & 1;
}

void setBit(llvm::SmallVectorImpl<uint64_t> &words, uint64_t bit) {
  // A bit beyond the words is dropped, and `testBit` reads it as clear. Losing a fact can only
  // make the proof fail, not succeed.
  if (bit / 64 < words.size())
    words[bit / 64] |= uint64_t(1) << (bit % 64);
}

/// Keeps in `into` what also holds in `from`, word by word over the shorter
/// length, clearing `into`'s words beyond it; whether `into` changed.
bool meetWords(llvm::SmallVectorImpl<uint64_t> &into,
               llvm::ArrayRef<uint64_t> from) {
  bool changed = false;
  for (size_t i = 0, e = into.size(); i < e; ++i) {
    // A word missing from `from` counts as zero. For example, 110 met with 011 leaves 010 and
    // reports a change. Bits are only ever cleared, which is what lets the worklist run dry on
    // loops.
    uint64_t word = i < from.size() ? into[i] & from[i] : 0;
    changed |= word != into[i];
    into[i] = word;
  }
  return changed;
}

bool isMatmul(Operation *op) { return isa<MatMulOp>(op); }

/// Whether the later access `r` conflicts with `g`, the access under proof.
bool conflictsWith(const BufferAccess &g, const BufferAccess &r) {
  // Accesses on different cores are not judged by this proof, and neither are two matmuls against
  // each other.
  if (g.core != r.core)
    return false;
  if (isMatmul(g.op) && isMatmul(r.op))
    return false;
  if (!g.writes)
    return r.writes;
  // Here `g` writes. The one harmless pair is two pure writes on the same queue; a different
  // queue, or a read on either side, makes a conflict. An access that both reads and writes
  // therefore conflicts with itself when a loop leads back to it.
  return r.endpoint() != g.endpoint() || g.reads || !r.writes || r.reads;
}

/// The queue of an event operation's source pipe (`source`) or destination
/// pipe: the vector core for `orvvec`, the cube core for `orvcube`.
std::optional<CoreEndpoint> getEventEndpoint(Operation *op, bool source) {
  auto endpoint = [&](auto eventOp, uint32_t core) {
    return CoreEndpoint(core, source ? eventOp.getSrcPipe()
                                     : eventOp.getDstPipe());
  };
  if (auto notify = dyn_cast<orvvec::SyncNotifyOp>(op))
    return endpoint(notify, kVectorCore);
  if (auto wait = dyn_cast<orvvec::SyncWaitOp>(op))
    return endpoint(wait, kVectorCore);
  if (auto notify = dyn_cast<orvcube::CubeSyncNotifyOp>(op))
    return endpoint(notify, kCubeCore);
  if (auto wait = dyn_cast<orvcube::CubeSyncWaitOp>(op))
    return endpoint(wait, kCubeCore);
  return std::nullopt;
}

std::optional<uint64_t> getPipeBit(CoreEndpoint endpoint) {
  return getPipeBit(endpoint.getCore(), endpoint.getPipe());
}

/// The proof for one access `g` of the group.
class AccessOrderProof {
public:
  AccessOrderProof(const CompletionContext &completion,
                   llvm::ArrayRef<BufferAccess> group,
                   const llvm::DenseMap<Operation *,
                                        llvm::SmallVector<unsigned, 6>>
                       &accessesOfOp,
                   unsigned &merges)
      : completion(completion), group(group), accessesOfOp(accessesOfOp),
        merges(merges) {}

  // Call it once per object: `states` and `worklist` are not reset, so a second access would be
  // met with facts about the first.
  bool prove(const BufferAccess &g);

private:
  /// Meets `state` into the state of `op`; false once the budget is spent.
  bool merge(Operation *op, const OrderState &state);
  /// Meets `state` into every successor of `op`.
  bool mergeIntoSuccessors(Operation *op, const OrderState &state);
  /// Applies the barrier, lock and event rules of `op` to `state`.
  void applyRules(const BufferAccess &g, Operation *op, OrderState &state);

  const CompletionContext &completion;
  llvm::ArrayRef<BufferAccess> group;
  const llvm::DenseMap<Operation *, llvm::SmallVector<unsigned, 6>>
      &accessesOfOp;
  // Shared by the proofs of the whole group, so the budget bounds one call of
  // `proveGroupOrderedByPipes`, not one access.
  unsigned &merges;
  // What holds on entry to each operation, before its own rules, met over the paths that have
  // arrived so far.
  llvm::DenseMap<Operation *, OrderState> states;
  llvm::SmallVector<Operation *> worklist;
};

bool AccessOrderProof::merge(Operation *op, const OrderState &state) {
  if (++merges > kOrderProofMergeBudget)
    return false;
  // The first arrival is taken over whole; later ones can only remove facts from it.
  auto [it, inserted] = states.try_emplace(op, state);
  if (inserted) {
    worklist.push_back(op);
    return true;
  }
  OrderState &current = it->second;
  uint64_t done = current.pipesDone & state.pipesDone;
  bool changed = done != current.pipesDone;
  current.pipesDone = done;
  changed |= meetWords(current.lockBits, state.lockBits);
  changed |= meetWords(current.eventBits, state.eventBits);
  // An operation may be queued twice. That is harmless, because `prove` reads its current state
  // when it is popped.
  if (changed)
    worklist.push_back(op);
  return true;
}

bool AccessOrderProof::mergeIntoSuccessors(Operation *op,
                                           const OrderState &state) {
  auto it = completion.graph.successors.find(op);
  // An operation without an entry ends the path, with nothing left to check on it.
  if (it == completion.graph.successors.end())
    return true;
  for (Operation *next : it->second)
    if (!merge(next, state))
      return false;
  return true;
}

void AccessOrderProof::applyRules(const BufferAccess &g, Operation *op,
                                  OrderState &state) {
  CoreEndpoint own = g.endpoint();
  // The rules below only add facts, and a pipe marked here already counts for the ones that
  // follow.
  if (completesPipe(op, own))
    if (std::optional<uint64_t> bit = getPipeBit(own))
      state.pipesDone |= *bit;

  if (auto lock = completion.lockOfRelease.find(op);
      lock != completion.lockOfRelease.end()) {
    if (std::optional<CoreEndpoint> endpoint = getBufferLockPipe(op)) {
      uint64_t n = lock->second;
      // Lock 3 uses bits 6 and 7: bit 6 for a release on the access's own pipe, bit 7 for one on a
      // pipe already ordered. Both can be set by the same release.
      if (*endpoint == own)
        setBit(state.lockBits, 2 * n);
      std::optional<uint64_t> bit = getPipeBit(*endpoint);
      if (bit && (state.pipesDone & *bit))
        setBit(state.lockBits, 2 * n + 1);
    }
  }

  if (auto lock = completion.lockOfAcquire.find(op);
      lock != completion.lockOfAcquire.end()) {
    if (std::optional<CoreEndpoint> endpoint = getBufferLockPipe(op)) {
      uint64_t n = lock->second;
      // A release on the own pipe orders only other pipes of the core, while one on an ordered
      // pipe orders any acquiring pipe of it. With the access on pipe 2, releasing lock 3 there
      // and acquiring it on pipe 5 marks pipe 5. Releasing lock 4 on pipe 5 then sets bit 9, and
      // acquiring lock 4 on pipe 2 marks pipe 2 as well.
      if (endpoint->getCore() == own.getCore() &&
          ((testBit(state.lockBits, 2 * n) &&
            endpoint->getPipe() != own.getPipe()) ||
           testBit(state.lockBits, 2 * n + 1)))
        if (std::optional<uint64_t> bit = getPipeBit(*endpoint))
          state.pipesDone |= *bit;
    }
  }

  // An event whose pipe has no bit fires nothing and orders nothing.
  if (auto event = completion.notifyEventOf.find(op);
      event != completion.notifyEventOf.end()) {
    std::optional<CoreEndpoint> source = getEventEndpoint(op, /*source=*/true);
    std::optional<uint64_t> bit = source ? getPipeBit(*source) : std::nullopt;
    // A notify from an unordered pipe says nothing about the access, so its event stays unset and
    // a later wait for it marks no pipe.
    if (bit && (*source == own || (state.pipesDone & *bit)))
      setBit(state.eventBits, event->second);
  }

  if (auto event = completion.waitEventOf.find(op);
      event != completion.waitEventOf.end() &&
      testBit(state.eventBits, event->second))
    if (std::optional<CoreEndpoint> destination =
            getEventEndpoint(op, /*source=*/false))
      if (std::optional<uint64_t> bit = getPipeBit(*destination))
        state.pipesDone |= *bit;
}

bool AccessOrderProof::prove(const BufferAccess &g) {
  // The pipes on which a conflicting access could still be unordered; an
  // access on a pipe without a bit can never be ordered.
  uint64_t wanted = 0;
  // Cleared when a conflicting access has no pipe bit. `wanted` cannot represent that access, so
  // the early stop below must not be taken.
  bool wantedReachable = true;
  for (const BufferAccess &r : group) {
    if (!conflictsWith(g, r))
      continue;
    if (std::optional<uint64_t> bit = getPipeBit(r.core, r.pipe))
      wanted |= *bit;
    else
      wantedReachable = false;
  }

  OrderState initial;
  // Accesses on these two pipes start with their own pipe already ordered. The dereference relies
  // on both constants being below 32.
  if (g.pipe == kPipeS || g.pipe == kPipeV)
    initial.pipesDone = *getPipeBit(g.core, g.pipe);
  // Two bits per lock, rounded up to whole words: 32 locks need one word, 33 need two, none needs
  // none. Widening before doubling avoids a 32-bit overflow.
  initial.lockBits.assign((2 * uint64_t(completion.lockCount) + 63) / 64, 0);
  uint64_t eventCount =
      completion.notifyEventOf.size() + completion.waitEventOf.size();
  initial.eventBits.assign((eventCount + 63) / 64, 0);
  // The walk starts after `g`, so `g` is checked against itself only if a loop leads back to it.
  if (!mergeIntoSuccessors(g.op, initial))
    return false;

  while (!worklist.empty()) {
    Operation *op = worklist.pop_back_val();
    // This must be a copy: merging can grow `states` and invalidate references into it, and the
    // stored entry state must not pick up this operation's own rules.
    OrderState state = states.find(op)->second;
    // Every pipe that matters is ordered, and facts are not lost along a single path, so nothing
    // further on can fail. If a weaker state arrives later, `merge` queues the operation again.
    // Without any conflict `wanted` is 0 and each path stops at once.
    if (wantedReachable && (state.pipesDone & wanted) == wanted)
      continue;
    if (auto it = accessesOfOp.find(op); it != accessesOfOp.end()) {
      for (unsigned index : it->second) {
        const BufferAccess &w = group[index];
        if (!conflictsWith(g, w))
          continue;
        std::optional<uint64_t> bit = getPipeBit(w.core, w.pipe);
        // Checked before `applyRules`, so an operation's own effects cannot order its own
        // accesses.
        if (!bit || !(state.pipesDone & *bit))
          return false;
      }
    }
    // A barrier on all pipes of the core orders everything after it, so the path ends here.
    if (getBarrierPipe(op, g.core) == kPipeAll)
      continue;
    applyRules(g, op, state);
    if (!mergeIntoSuccessors(op, state))
      return false;
  }
  return true;
}

} // namespace

bool mlir::velkir::proveGroupOrderedByPipes(
    const CompletionContext &completion, llvm::ArrayRef<BufferAccess> group) {
  if (!completion.graph.straightLineUsable)
    return false;
  if (group.empty())
    return true;
  llvm::DenseMap<Operation *, llvm::SmallVector<unsigned, 6>> accessesOfOp;
  for (auto [index, access] : llvm::enumerate(group)) {
    llvm::SmallVector<Value, 6> declarations;
    // A Tensor that may denote several Buffers, or another one than `access.resource`, would make
    // the group's conflicts incomplete, so the whole proof is refused.
    if (!collectBufferDeclarations(access.tensor, declarations) ||
        declarations.size() != 1 || declarations.front() != access.resource)
      return false;
    // One operation can hold several accesses of the group, each checked when a path reaches it.
    accessesOfOp[access.op].push_back(unsigned(index));
  }
  unsigned merges = 0;
  for (const BufferAccess &g : group) {
    AccessOrderProof proof(completion, group, accessesOfOp, merges);
    if (!proof.prove(g))
      return false;
  }
  return true;
}
