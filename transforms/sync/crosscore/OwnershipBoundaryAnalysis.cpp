//===- OwnershipBoundaryAnalysis.cpp - ownership versions for verification ===//

#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"

#include "transforms/sync/crosscore/CrossCorePlanner.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/PublicationSearch.h"

using namespace mlir;
using namespace mlir::velkir;

// Rebuilds the ownership versions of a group of resources in a private plan and copies the outcome
// into records that can be read without it. The constructor only prepares the plan: the proof
// context is initialized first, because the plan keeps a raw pointer to it, and the accesses are
// grouped once resources and accesses are set. `run` then does the analysis and fills the records,
// so they mean nothing before it returned true. `OwnershipBoundaryAnalyses` performs both steps
// and keeps one result per leading resource of a group.
OwnershipBoundaryAnalysis::OwnershipBoundaryAnalysis(
    Operation *function, llvm::ArrayRef<Value> resources,
    llvm::ArrayRef<BufferAccess> accesses)
    : function(function), resources(resources.begin(), resources.end()),
      accesses(accesses), context(std::make_unique<SyncProofContext>()),
      plan(std::make_unique<CrossCoreHandoffPlan>(function)) {
  initializeSyncProofContext(*context, function);
  plan->resources = this->resources;
  plan->accesses = accesses;
  plan->proofContext = context.get();
  groupCrossCoreAccesses(*plan);
  accessesByOperation = plan->accessesByOperation;
}

OwnershipBoundaryAnalysis::~OwnershipBoundaryAnalysis() = default;

bool OwnershipBoundaryAnalysis::run() {
  // Failure leaves before any record is filled, so there are no partial results.
  if (!plan->analyzeOwnershipBoundaries())
    return false;
  // The accesses of the resources, by operation, in access order.
  llvm::DenseSet<Value> members(resources.begin(), resources.end());
  llvm::DenseMap<Operation *, llvm::SmallVector<unsigned, 2>> memberAccesses;
  // The stored numbers index `accesses`, so they are meaningful only together with that same
  // array.
  for (auto [k, access] : llvm::enumerate(accesses))
    if (members.contains(access.resource))
      memberAccesses[access.op].push_back(k);
  for (auto [i, version] : llvm::enumerate(plan->versions)) {
    BoundaryVersion record;
    record.core = version.core;
    if (!version.selections.empty()) {
      record.firstReadOp = version.selections.front()->op;
      record.lastReadOp = version.selections.back()->op;
    }
    llvm::SmallPtrSet<Operation *, 4> ops;
    // One operation may be selected several times; the set adds its accesses once. They arrive in
    // selection order, hence the sort below.
    for (const BufferAccess *access : version.selections)
      if (ops.insert(access->op).second)
        if (auto found = memberAccesses.find(access->op);
            found != memberAccesses.end())
          record.accesses.append(found->second.begin(), found->second.end());
    llvm::sort(record.accesses);
    for (const OwnershipAccessSite &site : version.sites)
      record.uses.push_back(
          {site.acquireOperation, site.releaseOperation, site.tensor});
    bool writes = llvm::any_of(version.selections,
                               [](const BufferAccess *a) { return a->writes; });
    // A version that only reads depends on data published earlier. The predicates of all its sites
    // are joined, starting from false, to ask when any of them runs.
    if (!writes) {
      PredicateId any = kFalsePredicate;
      for (const OwnershipAccessSite &site : version.sites)
        any = plan->predicates.disjoin(any, plan->accessPredicateOf(site));
      llvm::SmallVector<OwnershipVersion, 1> reader{version};
      // Only versions before this one are searched. Without an answer the record simply has no
      // publication.
      if (std::optional<PredicateId> published = findPrecedingPublication(
              *plan, llvm::ArrayRef(plan->versions).take_front(i), reader,
              version.acquireOperation, any))
        record.publications.push_back({version.acquireOperation, *published});
    }
    // One record per version, in the plan's order, so both lists share their indices.
    versions.push_back(std::move(record));
  }
  predecessors.assign(plan->presetAcquireBoundaries.begin(),
                      plan->presetAcquireBoundaries.end());
  successors.assign(plan->presetReleaseBoundaries.begin(),
                    plan->presetReleaseBoundaries.end());
  versionOfOp = plan->lastVersionOfSelection;
  // Every accessing operation the peer propagation reached is linked, to no
  // operation when no access of the other core precedes it: the first owner
  // of a Buffer is not a write outside its version.
  for (auto &[op, entry] : plan->predecessors) {
    if (!accessesByOperation.count(op))
      continue;
    llvm::SmallVector<Operation *, 2> &links = opLinks[op];
    for (const PeerPair &peer : entry.peers)
      if (peer.first)
        links.push_back(peer.first);
  }
  precedingLoops = plan->loopsEnteredBeforeOwner;
  return true;
}

OwnershipBoundaryAnalysis *
OwnershipBoundaryAnalyses::lookup(llvm::ArrayRef<Value> group) const {
  if (group.empty())
    return nullptr;
  // Groups are keyed by their first resource alone, so the whole list is compared, order included,
  // before the entry counts as a match.
  auto found = byGroup.find(group.front());
  if (found == byGroup.end() ||
      llvm::ArrayRef<Value>(found->second->resources) != group)
    return nullptr;
  return found->second.get();
}

OwnershipBoundaryAnalysis *
OwnershipBoundaryAnalyses::get(Operation *function, llvm::ArrayRef<Value> group,
                               llvm::ArrayRef<BufferAccess> accesses) {
  if (group.empty())
    return nullptr;
  // Reuse depends on the address and length of the access array, not on its contents.
  if (OwnershipBoundaryAnalysis *kept = lookup(group);
      kept && kept->function == function &&
      kept->accesses.data() == accesses.data() &&
      kept->accesses.size() == accesses.size())
    return kept;
  auto analysis =
      std::make_unique<OwnershipBoundaryAnalysis>(function, group, accesses);
  if (!analysis->run()) {
    // Drops an older result under this key too, so a later `lookup` cannot return one from before
    // the failed run.
    byGroup.erase(group.front());
    return nullptr;
  }
  std::unique_ptr<OwnershipBoundaryAnalysis> &slot = byGroup[group.front()];
  // Replacing an entry destroys the previous analysis, which ends the life of pointers returned
  // earlier for that key.
  slot = std::move(analysis);
  return slot.get();
}
