//===- AccessTree.cpp - access tree and peer predecessors -----------------===//
//
// Ownership of a cross-core resource passes between the cores where an
// access of one core follows an access of the other. The access tree keeps
// the structured control flow of the function that matters for a plan's
// accesses; a forward data flow over it gives every accessing operation the
// latest accesses of the other core that can precede it, with a marker for
// the previous iteration of a loop that carries traffic of both cores.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/CrossCorePlan.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::velkir;

CrossCoreHandoffPlan::CrossCoreHandoffPlan(Operation *function,
                                           uint32_t nodeLimit)
    : function(function), predicates(function, nodeLimit),
      dominance(function) {}

void mlir::velkir::numberBufferResources(Operation *root,
                                         BufferResourceNumbering &numbering) {
  root->walk<WalkOrder::PostOrder>([&](BufferResourceOp op) {
    numbering.try_emplace(op->getResult(0), numbering.size());
  });
}

/// Whether `op` is an `scf.for` with constant bounds that never runs.
static bool isNeverRunLoop(Operation *op) {
  auto forOp = dyn_cast<scf::ForOp>(op);
  if (!forOp)
    return false;
  std::optional<int64_t> lower =
      getConstantIntThroughCasts(forOp.getLowerBound());
  std::optional<int64_t> upper =
      getConstantIntThroughCasts(forOp.getUpperBound());
  std::optional<int64_t> step = getConstantIntThroughCasts(forOp.getStep());
  return lower && upper && step && *step >= 1 && *lower >= *upper;
}

uint32_t CrossCoreHandoffPlan::buildAccessTree(Block &block) {
  uint32_t blockNode = structure.nodes.size();
  structure.nodes.emplace_back();
  for (Operation &op : block) {
    if (isNeverRunLoop(&op))
      continue;
    uint32_t node = structure.nodes.size();
    structure.nodes.emplace_back();
    structure.nodes[node].op = &op;
    structure.nodeIndex[&op] = node;
    auto found = accessesByOperation.find(&op);
    if (found != accessesByOperation.end() && !found->second.empty()) {
      for (const BufferAccess *access : found->second)
        structure.nodes[node].coreMask |=
            access->core == kCubeCore ? kCubeAccessMask : kVectorAccessMask;
      auto [entry, inserted] = predecessors.try_emplace(&op);
      if (inserted)
        for (Operation *parent = op.getParentOp(); parent;
             parent = parent->getParentOp())
          if (isa<scf::ForOp, scf::WhileOp>(parent))
            entry->second.enclosingLoops.push_back(parent);
    } else if (!isa<VfOp>(op)) {
      for (Region &region : op.getRegions()) {
        if (!isRegionPossiblyExecuted(region))
          continue;
        for (Block &nested : region) {
          uint32_t child = buildAccessTree(nested);
          structure.nodes[node].children.push_back(child);
          structure.nodes[node].coreMask |= structure.nodes[child].coreMask;
        }
      }
    }
    uint32_t mask = structure.nodes[node].coreMask;
    bool repeats = false;
    if (mask == (kCubeAccessMask | kVectorAccessMask)) {
      if (auto forOp = dyn_cast<scf::ForOp>(op))
        repeats = !predicates.selectsSingleIteration(kTruePredicate, forOp);
      else if (auto whileOp = dyn_cast<scf::WhileOp>(op))
        repeats = isRegionPossiblyExecuted(whileOp.getAfter());
    }
    structure.nodes[node].repeats = repeats;
    structure.nodes[blockNode].children.push_back(node);
    structure.nodes[blockNode].coreMask |= mask;
  }
  return blockNode;
}

/// Appends the pairs of `from` missing in `into`, in order; whether `into`
/// grew.
static bool mergePeers(SmallVectorImpl<PeerPair> &into,
                       ArrayRef<PeerPair> from) {
  bool grew = false;
  for (const PeerPair &pair : from)
    if (!llvm::is_contained(into, pair)) {
      into.push_back(pair);
      grew = true;
    }
  return grew;
}

static bool mergeState(PeerState &into, const PeerState &from) {
  bool cubeGrew = mergePeers(into.cube, from.cube);
  bool vectorGrew = mergePeers(into.vector, from.vector);
  return cubeGrew || vectorGrew;
}

PeerState CrossCoreHandoffPlan::propagatePeerPredecessors(uint32_t node,
                                                          PeerState in) {
  Operation *op = structure.nodes[node].op;
  uint32_t mask = structure.nodes[node].coreMask;
  bool repeats = structure.nodes[node].repeats;
  SmallVector<uint32_t, 12> children = structure.nodes[node].children;
  if (mask == 0)
    return in;

  auto found = op ? accessesByOperation.find(op) : accessesByOperation.end();
  if (found != accessesByOperation.end() && !found->second.empty()) {
    PeerPredecessorEntry &entry = predecessors[op];
    for (const BufferAccess *access : found->second) {
      bool cube = access->core == kCubeCore;
      mergePeers(entry.peers, cube ? in.vector : in.cube);
      SmallVector<PeerPair, 2> &own = cube ? in.cube : in.vector;
      own.assign({PeerPair(op, nullptr)});
    }
    return in;
  }

  if (auto ifOp = dyn_cast_or_null<scf::IfOp>(op)) {
    if (getConstantIntThroughCasts(ifOp.getCondition()))
      return children.empty() ? in : propagatePeerPredecessors(children[0], in);
    PeerState merged;
    for (uint32_t child : children)
      mergeState(merged, propagatePeerPredecessors(child, in));
    if (children.size() < 2)
      mergeState(merged, in);
    return merged;
  }

  if (isa_and_nonnull<scf::ForOp, scf::WhileOp>(op)) {
    PeerState head = in;
    PeerState state;
    while (true) {
      state = head;
      for (uint32_t child : children)
        state = propagatePeerPredecessors(child, std::move(state));
      if (repeats) {
        if (mask & kCubeAccessMask)
          state.cube.assign({PeerPair(op, op)});
        if (mask & kVectorAccessMask)
          state.vector.assign({PeerPair(op, op)});
      }
      if (!mergeState(head, state))
        break;
    }
    mergeState(state, in);
    return state;
  }

  for (uint32_t child : children)
    in = propagatePeerPredecessors(child, std::move(in));
  return in;
}
