//===- CoverageProver.cpp - pairwise proof of Buffer access order ---------===//

#include "transforms/sync/verify/CoverageProver.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ResourceRelations.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/verify/CompletionOrder.h"
#include "transforms/sync/verify/PendingAccess.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

using namespace mlir;
using namespace mlir::velkir;

// Picks the resources whose accesses need a pairwise ordering proof, then proves them one resource
// at a time and stops at the first failure. Selection first finds the core kinds that use several
// pipes, then keeps a resource only if such a core touches it outside a recording lock scope. The
// proof sorts the accesses into per-resource groups with their `scf.if` paths, tries a whole-group
// proof, and falls back to checking conflicting pairs. Grouping must come before proving, because
// the pair loop reads the recorded paths without checking that they exist. Completion results for
// pairs are cached in the shared proof context.
ResourceSet mlir::velkir::selectProofResources(
    llvm::ArrayRef<BufferResourceUsage> usages,
    llvm::ArrayRef<BufferAccess> accesses,
    const ScopedAccessIndex &scopedAccesses, const ResourceSet *exempt,
    MultiPipeCoreMap *multiPipeCoresOut) {
  // Per resource, the core kinds that reach it through several pipes.
  MultiPipeCoreMap localMultiPipeCores;
  MultiPipeCoreMap &multiPipeCores =
      multiPipeCoresOut ? *multiPipeCoresOut : localMultiPipeCores;
  // A map passed in by the caller may hold old entries, and the appends below would add to them.
  multiPipeCores.clear();
  for (const BufferResourceUsage &usage : usages) {
    if (!usage.written || usage.corePipes.size() <= 1 ||
        (exempt && exempt->contains(usage.resource)))
      continue;
    // The count is per core: one cube pipe plus one vector pipe passes the size test above, yet
    // neither count exceeds 1, so the resource gets no entry.
    for (uint32_t core : {kCubeCore, kVectorCore})
      if (llvm::count_if(usage.corePipes, [&](CoreEndpoint endpoint) {
            return endpoint.getCore() == core;
          }) > 1)
        multiPipeCores[usage.resource].push_back(core);
  }
  ResourceSet proofResources;
  // Walking accesses rather than usages gives first-access order. An unscoped access selects its
  // resource only when its own core is listed; one from another core does not.
  for (const BufferAccess &access : accesses) {
    auto it = multiPipeCores.find(access.resource);
    if (it != multiPipeCores.end() &&
        llvm::is_contained(it->second, access.core) &&
        !scopedAccesses.isScopedAccess(access.op, access.tensor))
      proofResources.insert(access.resource);
  }
  return proofResources;
}

namespace {

/// The accesses of one resource, in collection order.
using AccessGroup = llvm::SmallVector<BufferAccess, 6>;

/// The `scf.if` facts around `op` up to `function`, innermost first; none
/// when some other region-holding operation (or no block) lies between.
std::optional<ControlFacts> getStructuredPath(Operation *op,
                                              Operation *function) {
  ControlFacts path;
  for (Operation *current = op;;) {
    Block *block = current->getBlock();
    if (!block)
      return std::nullopt;
    Operation *parent = block->getParentOp();
    if (parent == function)
      return path;
    auto ifOp = dyn_cast_or_null<scf::IfOp>(parent);
    // Any other parent, such as a loop, ends the walk without a path, since branch facts alone
    // cannot describe it.
    if (!ifOp)
      return std::nullopt;
    // The flag is true for the then region and false for the else region, so accesses in opposite
    // branches carry opposite facts on one condition.
    path.push_back(ControlFact{ifOp.getCondition(),
                               block->getParent() == &ifOp.getThenRegion()});
    current = parent;
  }
}

/// Whether the pair (earlier in the list `e`, later `l`) can conflict.
bool isConflictingPair(const BufferAccess &e, const BufferAccess &l) {
  if (e.op == l.op || e.core != l.core)
    return false;
  // A writing `e` conflicts with every access of its core except when both only write on the same
  // pipe. If either of them also reads, the pair conflicts again.
  if (e.writes)
    return !(e.pipe == l.pipe && !e.reads && l.writes && !l.reads);
  return l.writes;
}

/// The pairwise proof of one function.
class PairwiseProver {
public:
  PairwiseProver(SyncProofContext &context, Operation *function)
      : context(context), function(function) {}

  /// Groups the accesses to `proofResources` and records their paths.
  void group(llvm::ArrayRef<BufferAccess> accesses,
             const ResourceSet &proofResources);
  /// Proves every group; false after reporting the first failure.
  bool proveAll(const CompletionContext &completion, Value *failedResource);

private:
  bool proveGroup(const CompletionContext &completion, Value resource,
                  llvm::ArrayRef<BufferAccess> accesses);
  /// Whether the earlier access completes before the later one starts.
  bool proveCompletion(const BufferAccess &earlier, const BufferAccess &later,
                       llvm::ArrayRef<ControlFact> facts);

  SyncProofContext &context;
  Operation *function;
  // Insertion order is kept, so the group reported first does not depend on pointer values.
  llvm::MapVector<Value, AccessGroup> groups;
  llvm::DenseMap<Operation *, ControlFacts> pathOfOp;
  // One access without a path is enough to put its resource here.
  llvm::DenseSet<Value> notStructured;
};

void PairwiseProver::group(llvm::ArrayRef<BufferAccess> accesses,
                           const ResourceSet &proofResources) {
  for (const BufferAccess &access : accesses) {
    if (!proofResources.contains(access.resource))
      continue;
    if (std::optional<ControlFacts> path =
            getStructuredPath(access.op, function))
      pathOfOp.try_emplace(access.op, std::move(*path));
    else
      notStructured.insert(access.resource);
    // An access without a path still joins its group, because the whole-group proof needs to see
    // every access and may succeed without paths.
    groups[access.resource].push_back(access);
  }
}

bool PairwiseProver::proveAll(const CompletionContext &completion,
                              Value *failedResource) {
  for (auto &[resource, accesses] : groups) {
    // Set before the attempt so that an early return leaves the failing resource named; cleared
    // once all groups pass.
    if (failedResource)
      *failedResource = resource;
    if (!proveGroup(completion, resource, accesses))
      return false;
  }
  if (failedResource)
    *failedResource = Value();
  return true;
}

bool PairwiseProver::proveCompletion(const BufferAccess &earlier,
                                     const BufferAccess &later,
                                     llvm::ArrayRef<ControlFact> facts) {
  // Sharing a pipe settles the order only for these two pipes; pairs on any other pipe go on to
  // the completion query.
  if (earlier.pipe == later.pipe &&
      (earlier.pipe == kPipeS || earlier.pipe == kPipeV))
    return true;
  // A pair of operations always carries the facts of their two paths.
  ReuseCutKey key(earlier.endpoint(), later.op, earlier.op);
  if (auto it = context.plainReuseCutMemo.find(key);
      it != context.plainReuseCutMemo.end())
    return it->second;
  CompletionQuery query;
  query.destination = later.endpoint();
  query.localQuery = true;
  bool proved =
      proveReuseCutCompletion(context, earlier.op, earlier.endpoint(),
                              later.op, /*cutIsLoopReentry=*/false, facts,
                              query)
          .proved;
  // Failures are cached as well as successes, so a repeated query is not searched again.
  context.plainReuseCutMemo[key] = proved;
  return proved;
}

bool PairwiseProver::proveGroup(const CompletionContext &completion,
                                Value resource,
                                llvm::ArrayRef<BufferAccess> accesses) {
  if (proveGroupOrderedByPipes(completion, accesses))
    return true;
  // Past this check every access of the group has a recorded path, which the unchecked lookups
  // below rely on.
  if (notStructured.contains(resource)) {
    accesses.front().op->emitError() << kUnstructuredCompletionMessage;
    return false;
  }
  size_t n = accesses.size();
  if (n == 1)
    return true;
  // Bounds the quadratic work: 4096 accesses, still accepted, already form 8,386,560 pairs.
  if (n > kPairwiseAccessLimit) {
    accesses.front().op->emitError() << kTooManyPairwiseAccessesMessage;
    return false;
  }
  // Row i, bit j: access j is known to complete before access i.
  llvm::SmallVector<llvm::BitVector> orderedBefore(n, llvm::BitVector(n));
  for (size_t i = 1; i < n; ++i) {
    // The nearest predecessor comes first so that its row can settle older ones. With three
    // conflicting accesses on one path, proving 1 before 2 also copies 0 before 1 into row 2, and
    // pair (0, 2) is skipped.
    for (size_t j = i; j-- > 0;) {
      const BufferAccess &e = accesses[j];
      const BufferAccess &l = accesses[i];
      if (!isConflictingPair(e, l))
        continue;
      const ControlFacts &pathE = pathOfOp.find(e.op)->second;
      const ControlFacts &pathL = pathOfOp.find(l.op)->second;
      bool samePath = pathE == pathL;
      if (samePath && orderedBefore[i].test(j))
        continue;
      if (arePathsExclusive(context.firstEngine, pathE, pathL))
        continue;

      // Both accesses must run for the pair to matter, so the facts of both paths may be assumed
      // together.
      ControlFacts facts(pathE.begin(), pathE.end());
      facts.append(pathL.begin(), pathL.end());
      PreparedAccessProof prepared = prepareResourceAccessProof(
          context, e.tensor, l.tensor, facts, /*sharedFacts=*/true,
          IterationFacts(), {});
      // The negated relation asks for disjointness; failing to prove it only sends the pair on to
      // the ordering checks.
      if (proveResourceRelation(context, e.tensor, l.tensor, prepared.factsA,
                                facts, /*negate=*/true, prepared.sharedFacts,
                                0))
        continue;

      Block *common = findCommonAncestorBlock(e.op->getBlock(),
                                              l.op->getBlock());
      // Lifts each access to the operation holding it in the common block: for an access inside an
      // `scf.if` and one after it, the `scf.if` is compared with the later operation.
      Operation *ancestorE =
          common ? common->findAncestorOpInBlock(*e.op) : nullptr;
      Operation *ancestorL =
          common ? common->findAncestorOpInBlock(*l.op) : nullptr;
      // Equal ancestors mean one operation holds both accesses, so block position cannot order
      // them.
      if (!ancestorE || !ancestorL || ancestorE == ancestorL) {
        l.op->emitError() << kNoStructuredOrderMessage;
        return false;
      }
      // Collection order need not be block order, so position decides which access must complete
      // first.
      bool eFirst = ancestorE->isBeforeInBlock(ancestorL);
      const BufferAccess &earlier = eFirst ? e : l;
      const BufferAccess &later = eFirst ? l : e;
      if (isa<MatMulOp>(e.op) && isa<MatMulOp>(l.op))
        continue;
      if (!proveCompletion(earlier, later, facts)) {
        InFlightDiagnostic diagnostic =
            later.op->emitError() << kNoCompletionPathMessage;
        diagnostic.attachNote(earlier.op->getLoc())
            << kConflictingPredecessorNote;
        return false;
      }
      // Only equal paths are recorded: if access 1 sat in a branch between unconditional 0 and 2,
      // its order to both would prove nothing when the branch is skipped. Row `j` is already final
      // because `j` is less than `i`.
      if (samePath && eFirst) {
        orderedBefore[i].set(j);
        orderedBefore[i] |= orderedBefore[j];
      }
    }
  }
  return true;
}

} // namespace

bool mlir::velkir::proveBufferCoverage(
    SyncProofContext &context, Operation *function,
    llvm::ArrayRef<BufferAccess> accesses,
    const ResourceSet &proofResources, Value *failedResource) {
  // Takes the launch bounds of the context's own engine, so both contexts reason under the same
  // bounds.
  CompletionContext completion(context.firstEngine.getLaunchBounds());
  prepareCompletionContext(completion, context, function);
  PairwiseProver prover(context, function);
  prover.group(accesses, proofResources);
  return prover.proveAll(completion, failedResource);
}
