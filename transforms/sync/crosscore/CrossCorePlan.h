//===- CrossCorePlan.h - records of a cross-core handoff plan ---*- C++ -*-===//
//
// The cross-core planner builds one `CrossCoreHandoffPlan` for every group
// of Buffer resources that both the cube and the vector core touch, and
// every analysis of the ownership planning reads or fills a part of it: the
// accesses handed in by the automatic synchronization pass (`BufferAccess`
// records), the ownership versions with their access sites, the boundaries
// where handoff endpoints will be built, and the access tree with the peer
// predecessors of every access.
//
// A plan holds no IR of its own. Its borrowed pointers (the function, the
// resources, the accesses, the caller's maps and lists, the proof context)
// must outlive it; it owns its predicate algebra, its dominance information
// and the prover state of its access-equality questions.
//
// The members of the plan are defined with the analyses that fill them:
// the access predicate in ActivationPredicates.cpp, the availability
// questions in ValueAvailability.cpp, the access tree in AccessTree.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLAN_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLAN_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/ControlPredicates.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Dominance.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

/// One access site of an ownership version.
struct OwnershipAccessSite {
  /// Where ownership is taken and given back for this site (for a site made
  /// from one access, both are the accessing operation).
  Operation *acquireOperation = nullptr;
  Operation *releaseOperation = nullptr;
  /// The Tensor value of the site.
  Value tensor;
  /// The queues of the acquiring and the releasing side.
  CoreEndpoint acquireEndpoint;
  CoreEndpoint releaseEndpoint;
  /// The loop a summarized site stands for; null for a site made from one
  /// access or an unconditional `scf.while`.
  Operation *loop = nullptr;
  /// The condition under which the summarized loop takes part (always, for a
  /// site made from one access).
  PredicateId guard = kTruePredicate;
};

/// One ownership phase of a plan.
struct OwnershipVersion {
  /// The core (1 cube, 0 vector) that owns the Buffer during the version.
  uint32_t core = 0;
  /// The selected Tensor value of the version.
  Value tensor;
  /// The first and the last operation of the version.
  Operation *acquireOperation = nullptr;
  Operation *releaseOperation = nullptr;
  /// The queues of the version.
  llvm::SmallVector<CoreEndpoint, 6> endpoints;
  /// The accesses that make up the version; those of the vector core decide
  /// its AIV participation.
  llvm::SmallVector<const BufferAccess *, 6> selections;
  /// The access sites, in program order.
  llvm::SmallVector<OwnershipAccessSite, 1> sites;
  /// Whether the version covers every execution of its operations.
  bool mergeable = false;
  /// Whether appending the version, as it stands, right after the version
  /// before it in its list keeps it a version of its own: set when
  /// `appendOwnershipPhase` appends it after another, cleared when a later
  /// version merges into it; false for the first version of a list. A list
  /// appended again in order (by the level around it) skips the boundary
  /// search for such a version.
  bool keptApart = false;
};

/// A place where a handoff endpoint will be built.
struct OwnershipBoundary {
  /// The endpoint stands before `anchor` (acquire) or after it (release).
  Operation *anchor = nullptr;
  /// The Tensor value the boundary protects.
  Value tensor;
  /// The queue of the side that acquires or releases.
  CoreEndpoint endpoint;
  /// The condition under which the boundary runs (1: always).
  PredicateId condition = kTruePredicate;
};

/// A handoff the other core completes without touching the Buffer: before
/// `anchor` it waits, then hands the Buffer back (see HandoffDrains.h).
struct HandoffDrain {
  Operation *anchor = nullptr;
  /// The queue of the draining side.
  CoreEndpoint endpoint;
  /// The producer drains (waits free, signals ready); else the consumer
  /// (waits ready, signals free).
  bool producing = false;
  /// The condition under which the drain runs, at its anchor (1: always).
  PredicateId condition = kTruePredicate;
  /// The vector sub-blocks it serves (bit 0, bit 1): a cube drain waits and
  /// signals on their counters, a vector drain runs on them alone.
  uint32_t lanes = 3;
  /// The slot (index into the plan's resources) whose counter it uses, or,
  /// when `tensor` is set, the slot that Tensor selects where the drain
  /// stands.
  unsigned slot = 0;
  Value tensor;
};

/// The acquire and the release boundaries of one version.
struct VersionBoundaries {
  llvm::SmallVector<OwnershipBoundary, 1> acquire;
  llvm::SmallVector<OwnershipBoundary, 1> release;
};

/// One materialized counter endpoint, as handed to the automatic
/// synchronization pass.
struct HandoffEndpointRecord {
  Operation *operation = nullptr;
  CoreEndpoint endpoint;
  /// The facts of the `scf.if` guards around the endpoint.
  llvm::SmallVector<ControlFact, 4> facts;
  /// The selected slot value the endpoint's counter belongs to.
  Value slot;
};

/// One access of a version's selections: (operation, queue, Tensor).
struct HandoffSelection {
  Operation *operation = nullptr;
  CoreEndpoint endpoint;
  Value tensor;
};

/// The materialized handoff of one ownership version.
struct HandoffRecord {
  llvm::SmallVector<HandoffSelection, 2> selections;
  llvm::SmallVector<HandoffEndpointRecord, 1> acquireEndpoints;
  llvm::SmallVector<HandoffEndpointRecord, 1> releaseEndpoints;
};

//===----------------------------------------------------------------------===//
// Access tree and peer predecessors
//===----------------------------------------------------------------------===//

/// The core-mask bits of the access tree.
inline constexpr uint32_t kCubeAccessMask = 1;
inline constexpr uint32_t kVectorAccessMask = 2;

/// One node of the access tree: a block (null `op`) or a kept operation.
struct AccessTreeNode {
  Operation *op = nullptr;
  /// Child node indices in program order: one block node per walked block
  /// of an operation, one node per kept operation of a block.
  llvm::SmallVector<uint32_t, 12> children;
  /// 1: the subtree holds a cube access; 2: a vector access.
  uint32_t coreMask = 0;
  /// A loop that carries accesses of both cores and may run more than once.
  bool repeats = false;
};

/// The access tree of a plan with the node index of every kept operation.
struct AccessTree {
  llvm::SmallVector<AccessTreeNode> nodes;
  llvm::DenseMap<Operation *, uint32_t> nodeIndex;
};

/// A peer: `(op, null)` an access operation of the other core, `(loop,
/// loop)` the accesses inside a repeating loop, `(null, null)` the function
/// entry.
using PeerPair = std::pair<Operation *, Operation *>;

/// The peers of one accessing operation.
struct PeerPredecessorEntry {
  /// The enclosing `scf.for` and `scf.while` operations, innermost first.
  llvm::SmallVector<Operation *, 6> enclosingLoops;
  /// The latest accesses of the other core that can precede the operation,
  /// without duplicates, in order of first appearance.
  llvm::SmallVector<PeerPair, 2> peers;
};

/// The latest cube and vector accesses on the current path.
struct PeerState {
  llvm::SmallVector<PeerPair, 2> cube;
  llvm::SmallVector<PeerPair, 2> vector;
};

/// The numbers of the `velkir.buffer_resource` results of a function in
/// walk order.
using BufferResourceNumbering = llvm::DenseMap<Value, uint32_t>;

/// Numbers the `velkir.buffer_resource` results below `root` in walk order
/// (nested operations before their parent), continuing after the entries
/// already in `numbering`.
void numberBufferResources(Operation *root, BufferResourceNumbering &numbering);

//===----------------------------------------------------------------------===//
// The plan
//===----------------------------------------------------------------------===//

/// The plan of one cross-core resource group.
class CrossCoreHandoffPlan {
public:
  /// An empty plan of `function` whose algebra holds at most `nodeLimit`
  /// nodes.
  explicit CrossCoreHandoffPlan(Operation *function,
                                uint32_t nodeLimit =
                                    kDefaultPredicateNodeLimit);
  CrossCoreHandoffPlan(const CrossCoreHandoffPlan &) = delete;
  CrossCoreHandoffPlan &operator=(const CrossCoreHandoffPlan &) = delete;

  /// The condition under which an ownership access site runs.
  PredicateId accessPredicateOf(const OwnershipAccessSite &site);
  /// `isPredicateAvailableAt` on the plan's algebra.
  bool isPredicateAvailableAt(PredicateId p, Operation *at);
  /// Whether the selected resource value `r` can be reproduced at `at`.
  bool isResourceValueAvailableAt(Value r, Operation *at);
  /// Builds the access tree of `block` into `structure`; returns its node.
  uint32_t buildAccessTree(Block &block);
  /// Runs the peer data flow through `node` from `in`, filling
  /// `predecessors`; returns the state after the node. Each node of the
  /// subtree is summarized once, over the state it is entered with, and the
  /// summaries are combined going outward, so a loop nest costs its size,
  /// not one walk per entry state of every inner loop.
  PeerState propagatePeerPredecessors(uint32_t node, PeerState in);
  /// Fills `inertPeers` with the accessing operations of the tree at
  /// `root` that no reader of the peer lists can tell from their absence
  /// as a peer (see AccessTree.cpp); the peer data flow run afterwards
  /// leaves them out of every list.
  void findInertPeers(uint32_t root);
  /// Whether the selections `a` and `b` denote the same resource: always
  /// for a one-key group, else the fact-free access equality.
  bool proveSameSelectedResource(Value a, Value b);
  /// Whether `a` and `b` are proved never to be the same slot, without
  /// facts (memoized per pair).
  bool proveSelectionsDisjoint(Value a, Value b);
  /// The prover state of the plan's equality and disjointness questions.
  SyncProofContext &getAccessEquality();
  /// Splits the group's accesses into ownership versions; false after an
  /// error diagnostic.
  bool analyzeOwnershipBoundaries();
  /// Links the consumer versions that continue each other.
  void analyzeConsumerContinuations();
  /// The core whose versions produce the Buffer: the only core among the
  /// group's accesses that writes, else the only core whose first access
  /// writes without reading; none when neither rule decides.
  std::optional<uint32_t> findProducerCore() const;
  /// The slot declaration of the resource key `key` when it can be used
  /// just before `anchor` (it properly dominates it) or, with
  /// `afterAnchor`, just after it (a result of `anchor` too); null
  /// otherwise, also when the key has no declaration.
  Value getSlotDeclarationAt(Value key, Operation *anchor, bool afterAnchor);

  // The members in the order the planner's design lists them.
  AccessTree structure;
  llvm::DenseMap<Operation *, PeerPredecessorEntry> predecessors;
  llvm::DenseSet<Operation *> inertPeers;
  llvm::DenseMap<Operation *, unsigned> lastVersionOfSelection;
  llvm::DenseSet<Operation *> loopsEnteredBeforeOwner;
  llvm::SmallVector<llvm::SmallVector<unsigned, 12>, 1>
      presetAcquireBoundaries;
  llvm::SmallVector<llvm::SmallVector<unsigned, 12>, 1>
      presetReleaseBoundaries;
  llvm::DenseMap<Value, Value> tensorIdentity;
  Operation *function = nullptr;
  llvm::ArrayRef<Value> resources;
  llvm::ArrayRef<BufferAccess> accesses;
  std::unique_ptr<SyncProofContext> accessEquality;
  ControlPredicateAlgebra predicates;
  DominanceInfo dominance;
  llvm::DenseMap<Operation *, llvm::SmallVector<const BufferAccess *, 6>>
      accessesByOperation;
  Operation *ownershipWitness = nullptr;
  llvm::SmallVector<OwnershipVersion> versions;
  llvm::StringRef boundaryReason;
  const llvm::DenseMap<Value, Value> *slotDeclarations = nullptr;
  llvm::SmallVectorImpl<HandoffRecord> *handoffRecords = nullptr;
  SyncProofContext *proofContext = nullptr;
  llvm::SmallVector<VersionBoundaries, 1> versionBoundaries;
  llvm::SmallVector<CoreEndpoint> acquireEndpoints;
  llvm::SmallVector<uint32_t> aivMasks;
  /// The drains that keep the endpoints alternating on every path.
  llvm::SmallVector<HandoffDrain> drains;

  /// Memo of the identities of merged Tensor values; emptied whenever the
  /// identity map gains a link.
  llvm::DenseMap<Value, Value> mergedTensorIdentity;
  /// Memo of fact-free disjointness per (earlier, later) pair.
  llvm::DenseMap<std::pair<Value, Value>, bool> disjointSelections;
  /// Memo of the consumption continuation between the last access of an
  /// earlier version and the first access of a later one: its status and
  /// witness (see OwnershipContinuations.h), kept once the peer lists are
  /// built.
  llvm::DenseMap<std::pair<Operation *, Operation *>,
                 std::pair<int32_t, Operation *>>
      continuations;

private:
  bool isResourceValueAvailableAt(Value r, Operation *at, unsigned depth);
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREPLAN_H
