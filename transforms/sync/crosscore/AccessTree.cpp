//===- AccessTree.cpp - access tree and peer predecessors -----------------===//
//
// Ownership of a cross-core resource passes between the cores where an
// access of one core follows an access of the other. The access tree keeps
// the structured control flow of the function that matters for a plan's
// accesses; a forward data flow over it gives every accessing operation the
// latest accesses of the other core that can precede it, with a marker for
// the previous iteration of a loop that carries traffic of both cores.
// The flow is computed from one summary per node (what the node does for
// any state it is entered with), combined going outward.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/CrossCorePlan.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/DenseSet.h"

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

/// Appends the elements of `from` missing in `into`, in order; whether
/// `into` grew. `key` maps an element to a hashable key that tells
/// elements apart. Every peer list of the data flow below is free of
/// repeats (each is built by this function or `substitute` from lists that
/// are), so only `into` is searched. A short list merged into another is
/// searched for directly; otherwise the keys `into` holds go through a
/// set, so that merging long lists stays linear in their lengths.
template <typename T, typename KeyFn>
static bool appendMissing(SmallVectorImpl<T> &into, ArrayRef<T> from,
                          KeyFn key) {
  if (from.empty())
    return false;
  if (into.empty()) {
    into.append(from.begin(), from.end());
    return true;
  }
  bool grew = false;
  // A list that repeats `into` and adds a few elements at its end (a loop's
  // second round over its body merging what the first round found): only
  // the added elements are searched for.
  if (from.size() >= into.size() && from.size() - into.size() <= 8 &&
      std::equal(into.begin(), into.end(), from.begin())) {
    for (const T &element : from.drop_front(into.size()))
      if (!llvm::is_contained(into, element)) {
        into.push_back(element);
        grew = true;
      }
    return grew;
  }
  if (from.size() <= 4 || into.size() * from.size() <= 256) {
    size_t held = into.size();
    for (const T &element : from)
      if (!llvm::is_contained(ArrayRef<T>(into).take_front(held), element)) {
        into.push_back(element);
        grew = true;
      }
    return grew;
  }
  llvm::DenseSet<decltype(key(from.front()))> held;
  held.reserve(into.size());
  for (const T &element : into)
    held.insert(key(element));
  for (const T &element : from)
    if (held.insert(key(element)).second) {
      into.push_back(element);
      grew = true;
    }
  return grew;
}

/// Appends the pairs of `from` missing in `into`, in order.
static void mergePeers(SmallVectorImpl<PeerPair> &into,
                       ArrayRef<PeerPair> from) {
  appendMissing(into, from, [](const PeerPair &pair) { return pair; });
}

namespace {

/// A peer of the summaries below: a pair, or the peers of the cube or the
/// vector core when the node is entered (whatever they are).
struct PeerSymbol {
  enum Kind : uint8_t { Pair, EntryCube, EntryVector };
  Kind kind = Pair;
  PeerPair pair{nullptr, nullptr};

  bool operator==(const PeerSymbol &other) const {
    return kind == other.kind && pair == other.pair;
  }
};

using PeerSymbols = SmallVector<PeerSymbol, 4>;

/// The latest cube and vector accesses on the current path, over the
/// peers at a node's entry.
struct PeerFlow {
  PeerSymbols cube{PeerSymbol{PeerSymbol::EntryCube, {}}};
  PeerSymbols vector{PeerSymbol{PeerSymbol::EntryVector, {}}};
};

/// What a node of the access tree does for every state it is entered
/// with: the state after it (`flow`) and, per accessing operation inside
/// it, the peers the data flow merges into the operation's entry, both
/// over the peers at the node's entry. A node's data flow only replaces
/// and merges lists, so entering it with a state puts that state's lists
/// where the summary names them; merging the lists of every visit of an
/// operation in order is merging them one after the other.
struct PeerSummary {
  PeerFlow flow;
  llvm::MapVector<Operation *, PeerSymbols> merged;
};

/// Appends the symbols of `from` missing in `into`, in order; whether
/// `into` grew.
/// What tells peer symbols apart, for sets of them.
std::tuple<unsigned, Operation *, Operation *>
symbolKey(const PeerSymbol &symbol) {
  return {static_cast<unsigned>(symbol.kind), symbol.pair.first,
          symbol.pair.second};
}

bool appendSymbols(PeerSymbols &into, ArrayRef<PeerSymbol> from) {
  return appendMissing(into, from, symbolKey);
}

/// `symbols` with the entry peers replaced by the lists of `entry`, each
/// symbol kept at its first place.
PeerSymbols substitute(ArrayRef<PeerSymbol> symbols, const PeerFlow &entry) {
  // The pieces the result is made of, each free of repeats: a pair, or an
  // entry list.
  SmallVector<ArrayRef<PeerSymbol>, 4> pieces;
  pieces.reserve(symbols.size());
  size_t total = 0, largest = 0;
  unsigned big = 0;
  for (const PeerSymbol &symbol : symbols) {
    ArrayRef<PeerSymbol> piece =
        symbol.kind == PeerSymbol::EntryCube     ? ArrayRef(entry.cube)
        : symbol.kind == PeerSymbol::EntryVector ? ArrayRef(entry.vector)
                                                 : ArrayRef(symbol);
    if (piece.size() > largest) {
      largest = piece.size();
      big = pieces.size();
    }
    total += piece.size();
    pieces.push_back(piece);
  }
  PeerSymbols result;
  if (pieces.empty())
    return result;
  result.reserve(total);
  size_t rest = total - largest;
  if (rest == 0) {
    result.append(pieces[big].begin(), pieces[big].end());
    return result;
  }
  // The entry lists may be long and the rest is mostly a pair or two:
  // only the rest is searched, and the long piece only for the rest that
  // follows it.
  if (rest <= 8) {
    SmallVector<PeerSymbol, 8> others;
    bool bigTaken = false;
    for (auto [index, piece] : llvm::enumerate(pieces)) {
      if (index == big) {
        for (const PeerSymbol &symbol : piece)
          if (!llvm::is_contained(others, symbol))
            result.push_back(symbol);
        bigTaken = true;
        continue;
      }
      for (const PeerSymbol &symbol : piece) {
        if (llvm::is_contained(others, symbol) ||
            (bigTaken && llvm::is_contained(pieces[big], symbol)))
          continue;
        others.push_back(symbol);
        result.push_back(symbol);
      }
    }
    return result;
  }
  // The pairs are many and the entry lists short (a block whose accesses
  // of one core follow each other): the pairs of `symbols` differ from
  // each other, so only an entry element can repeat a symbol. When none
  // does, the result is `symbols` with the entry lists put in, and no set
  // is built.
  SmallVector<PeerSymbol, 8> entryElements;
  for (auto [symbol, piece] : llvm::zip_equal(symbols, pieces))
    if (symbol.kind != PeerSymbol::Pair && entryElements.size() <= 8)
      entryElements.append(piece.begin(), piece.end());
  if (entryElements.size() <= 8) {
    bool repeats = false;
    for (auto [index, element] : llvm::enumerate(entryElements))
      repeats |= llvm::is_contained(
          ArrayRef(entryElements).drop_front(index + 1), element);
    for (const PeerSymbol &symbol : symbols)
      if (!repeats && symbol.kind == PeerSymbol::Pair)
        repeats = llvm::is_contained(entryElements, symbol);
    if (!repeats) {
      for (ArrayRef<PeerSymbol> piece : pieces)
        result.append(piece.begin(), piece.end());
      return result;
    }
  }
  llvm::DenseSet<std::tuple<unsigned, Operation *, Operation *>> taken;
  taken.reserve(total);
  for (ArrayRef<PeerSymbol> piece : pieces)
    for (const PeerSymbol &symbol : piece)
      if (taken.insert(symbolKey(symbol)).second)
        result.push_back(symbol);
  return result;
}

/// Runs the node `summary` describes from `flow`: its merges go into
/// `merged`, and `flow` becomes the state after it.
void applySummary(const PeerSummary &summary, PeerFlow &flow,
                  llvm::MapVector<Operation *, PeerSymbols> &merged) {
  for (const auto &[op, symbols] : summary.merged) {
    PeerSymbols substituted = substitute(symbols, flow);
    PeerSymbols &into = merged[op];
    if (into.empty())
      into = std::move(substituted);
    else
      appendSymbols(into, substituted);
  }
  // A list the node leaves as it found it stays: the lists of one core
  // are long where the other core's accesses follow each other.
  auto keeps = [](ArrayRef<PeerSymbol> symbols, PeerSymbol::Kind entry) {
    return symbols.size() == 1 && symbols.front().kind == entry;
  };
  bool keepsCube = keeps(summary.flow.cube, PeerSymbol::EntryCube);
  PeerSymbols cube;
  if (!keepsCube)
    cube = substitute(summary.flow.cube, flow);
  if (!keeps(summary.flow.vector, PeerSymbol::EntryVector))
    flow.vector = substitute(summary.flow.vector, flow);
  if (!keepsCube)
    flow.cube = std::move(cube);
}

bool mergeFlow(PeerFlow &into, const PeerFlow &from) {
  bool cubeGrew = appendSymbols(into.cube, from.cube);
  bool vectorGrew = appendSymbols(into.vector, from.vector);
  return cubeGrew || vectorGrew;
}

PeerSymbols pairSymbols(ArrayRef<PeerPair> pairs) {
  PeerSymbols symbols;
  for (const PeerPair &pair : pairs)
    symbols.push_back({PeerSymbol::Pair, pair});
  return symbols;
}

SmallVector<PeerPair, 2> symbolPairs(ArrayRef<PeerSymbol> symbols) {
  SmallVector<PeerPair, 2> pairs;
  pairs.reserve(symbols.size());
  for (const PeerSymbol &symbol : symbols)
    pairs.push_back(symbol.pair);
  return pairs;
}

/// The summary of the subtree at `node`; every node is summarized once,
/// for its parent, which runs it as often as its own data flow needs.
PeerSummary summarizePeers(CrossCoreHandoffPlan &plan, uint32_t node) {
  const AccessTreeNode &treeNode = plan.structure.nodes[node];
  Operation *op = treeNode.op;
  uint32_t mask = treeNode.coreMask;
  bool repeats = treeNode.repeats;
  SmallVector<uint32_t, 12> children = treeNode.children;
  PeerSummary summary;
  if (mask == 0)
    return summary;

  auto found = op ? plan.accessesByOperation.find(op)
                  : plan.accessesByOperation.end();
  if (found != plan.accessesByOperation.end() && !found->second.empty()) {
    for (const BufferAccess *access : found->second) {
      bool cube = access->core == kCubeCore;
      appendSymbols(summary.merged[op],
                    cube ? summary.flow.vector : summary.flow.cube);
      PeerSymbols &own = cube ? summary.flow.cube : summary.flow.vector;
      if (plan.inertPeers.contains(op))
        own.clear();
      else
        own.assign({PeerSymbol{PeerSymbol::Pair, PeerPair(op, nullptr)}});
    }
    return summary;
  }

  if (auto ifOp = dyn_cast_or_null<scf::IfOp>(op)) {
    if (getConstantIntThroughCasts(ifOp.getCondition()))
      return children.empty() ? summary : summarizePeers(plan, children[0]);
    PeerFlow entry = summary.flow;
    summary.flow.cube.clear();
    summary.flow.vector.clear();
    for (uint32_t child : children) {
      PeerSummary arm = summarizePeers(plan, child);
      for (auto &[accessOp, symbols] : arm.merged)
        appendSymbols(summary.merged[accessOp], symbols);
      mergeFlow(summary.flow, arm.flow);
    }
    if (children.size() < 2)
      mergeFlow(summary.flow, entry);
    return summary;
  }

  SmallVector<PeerSummary, 2> childSummaries;
  for (uint32_t child : children)
    childSummaries.push_back(summarizePeers(plan, child));

  if (isa_and_nonnull<scf::ForOp, scf::WhileOp>(op)) {
    PeerFlow entry = summary.flow;
    PeerFlow head = entry;
    PeerFlow flow;
    while (true) {
      flow = head;
      for (const PeerSummary &child : childSummaries)
        applySummary(child, flow, summary.merged);
      if (repeats) {
        PeerSymbols mark{PeerSymbol{PeerSymbol::Pair, PeerPair(op, op)}};
        if (mask & kCubeAccessMask)
          flow.cube = mark;
        if (mask & kVectorAccessMask)
          flow.vector = mark;
      }
      if (!mergeFlow(head, flow))
        break;
    }
    mergeFlow(flow, entry);
    summary.flow = std::move(flow);
    return summary;
  }

  PeerFlow flow;
  for (const PeerSummary &child : childSummaries)
    applySummary(child, flow, summary.merged);
  summary.flow = std::move(flow);
  return summary;
}

} // namespace

PeerState CrossCoreHandoffPlan::propagatePeerPredecessors(uint32_t node,
                                                          PeerState in) {
  PeerSummary summary = summarizePeers(*this, node);
  PeerFlow entry;
  entry.cube = pairSymbols(in.cube);
  entry.vector = pairSymbols(in.vector);
  for (const auto &[op, symbols] : summary.merged) {
    SmallVector<PeerPair, 2> pairs = symbolPairs(substitute(symbols, entry));
    SmallVectorImpl<PeerPair> &peers = predecessors[op].peers;
    if (peers.empty())
      peers = std::move(pairs);
    else
      mergePeers(peers, pairs);
  }
  PeerState out;
  out.cube = symbolPairs(substitute(summary.flow.cube, entry));
  out.vector = symbolPairs(substitute(summary.flow.vector, entry));
  return out;
}

// Which plain peers can be left out. A peer list is read in four places:
// the loops entered before an owner (the both-core loops around a peer
// that do not hold the owner, OwnershipVersions.cpp), the writes that
// follow such a loop (a peer that is one of those loops,
// CrossCorePlanner.cpp and OwnershipScopes.cpp through the boundary
// analysis's links), and the consumption continuations (the loop peers of
// two accesses and, as shadows of a loop that holds neither access, the
// plain peers of the earlier one, OwnershipContinuations.cpp). A plain peer
// `(a, null)` changes none of them when
//  - `a` is no `scf.for` or `scf.while`, so it is none of those loops;
//  - every both-core loop around `a` repeats: a repeating loop replaces
//    the lists of both cores by its marker, so `a` reaches only accesses
//    inside each such loop, and a loop around both is never counted;
//  - every repeating loop of the tree holds every access of the tree: the
//    loop peers are the markers of repeating loops, so each loop a
//    continuation is asked about holds both accesses and is decided before
//    any shadow is looked at.
// The data flow only replaces, concatenates and merges lists, keeping each
// element at its first place, so leaving an element out of every list
// yields the lists it would have built with that element taken out (a
// loop's rounds stop once nothing but left-out elements would be added;
// those rounds add nothing else).
namespace {
struct InertPeerSearch {
  CrossCoreHandoffPlan &plan;
  SmallVector<Operation *, 4> repeating;
  /// The accesses under no both-core loop that runs at most once.
  SmallVector<Operation *> candidates;
  /// The accesses in the tree, in tree order.
  SmallVector<Operation *> accesses;

  void visit(uint32_t node, bool underOnce) {
    const AccessTreeNode &treeNode = plan.structure.nodes[node];
    Operation *op = treeNode.op;
    if (treeNode.coreMask == 0)
      return;
    if (op) {
      auto found = plan.accessesByOperation.find(op);
      if (found != plan.accessesByOperation.end() && !found->second.empty()) {
        accesses.push_back(op);
        if (!underOnce && !isa<scf::ForOp, scf::WhileOp>(op))
          candidates.push_back(op);
        return;
      }
      if (isa<scf::ForOp, scf::WhileOp>(op) &&
          treeNode.coreMask == (kCubeAccessMask | kVectorAccessMask)) {
        if (treeNode.repeats)
          repeating.push_back(op);
        else
          underOnce = true;
      }
    }
    for (uint32_t child : treeNode.children)
      visit(child, underOnce);
  }
};
} // namespace

void CrossCoreHandoffPlan::findInertPeers(uint32_t root) {
  inertPeers.clear();
  InertPeerSearch search{*this, {}, {}, {}};
  search.visit(root, /*underOnce=*/false);
  if (search.accesses.empty())
    return;
  // Each repeating loop holds every access when it holds the first and the
  // last one in tree order (the tree's order is the program's).
  for (Operation *loop : search.repeating)
    if (!loop->isProperAncestor(search.accesses.front()) ||
        !loop->isProperAncestor(search.accesses.back()))
      return;
  inertPeers.insert(search.candidates.begin(), search.candidates.end());
}
