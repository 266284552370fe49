//===- PublicationSearch.cpp - the publication a cross-core reader uses ---===//

#include "transforms/sync/crosscore/PublicationSearch.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/ValueAvailability.h"

#include "llvm/ADT/DenseSet.h"

using namespace mlir;
using namespace mlir::velkir;

static bool isLoop(Operation *op) {
  return op && isa<scf::ForOp, scf::WhileOp>(op);
}

// On failure `plan.boundaryReason` tells why. After a success it still holds the text set at the
// start, so read it only when the result is empty. `publisher` may be null, is written only on
// success, and then points into the storage behind `preceding`.
std::optional<PredicateId> mlir::velkir::findPrecedingPublication(
    CrossCoreHandoffPlan &plan, llvm::ArrayRef<OwnershipVersion> preceding,
    llvm::ArrayRef<OwnershipVersion> readers, Operation *readerOp,
    PredicateId readerPredicate, const OwnershipVersion **publisher) {
  ControlPredicateAlgebra &algebra = plan.predicates;
  auto fail = [&](llvm::StringRef reason) -> std::optional<PredicateId> {
    plan.boundaryReason = reason;
    return std::nullopt;
  };
  plan.boundaryReason = "no preceding publication of this selected resource";
  if (readers.empty() || !readerOp)
    return std::nullopt;
  const OwnershipVersion &reader = readers.front();

  // The nearest version that may select the reader's slot; a Tensor
  // already proved disjoint is not proved again.
  const OwnershipVersion *candidate = nullptr;
  llvm::SmallDenseSet<Value, 8> disjoint;
  // The search runs backwards and stops at the first version not proved disjoint. Older versions
  // are not tried even if that one fails a later check, since it may have touched the same slot in
  // between.
  for (const OwnershipVersion &version : llvm::reverse(preceding)) {
    if (disjoint.contains(version.tensor))
      continue;
    if (plan.proveSelectionsDisjoint(version.tensor, reader.tensor)) {
      disjoint.insert(version.tensor);
      continue;
    }
    candidate = &version;
    break;
  }
  if (!candidate)
    return std::nullopt;
  const OwnershipVersion &t = *candidate;

  // An access without a `predecessors` entry counts as repeating, which leads to the stricter
  // check further down.
  bool repeating = llvm::any_of(t.selections, [&](const BufferAccess *access) {
    auto entry = plan.predecessors.find(access->op);
    if (entry == plan.predecessors.end())
      return true;
    return llvm::any_of(entry->second.enclosingLoops, [&](Operation *loop) {
      return plan.loopsEnteredBeforeOwner.contains(loop);
    });
  });

  if (t.core == reader.core)
    return fail("preceding phase is on the reader's own core");
  // Not being proved disjoint is weaker than being the same slot, so an undecided selection is
  // rejected here.
  if (!plan.proveSameSelectedResource(t.tensor, reader.tensor))
    return fail("preceding publication selects a different or unknown slot");
  Block *readerBlock = readerOp->getBlock();
  // The shared block must be established first, because `isBeforeInBlock` below may only compare
  // operations of one block.
  if (!t.releaseOperation || t.releaseOperation->getBlock() != readerBlock)
    return fail(
        "preceding publication and reader have different structured scopes");
  if (t.releaseOperation == readerOp ||
      !t.releaseOperation->isBeforeInBlock(readerOp))
    return fail("publication does not precede the reader's region");
  bool writes = llvm::any_of(t.selections, [](const BufferAccess *access) {
    return access->writes;
  });
  bool readerWrites = llvm::any_of(readers, [](const OwnershipVersion &v) {
    return llvm::any_of(v.selections,
                        [](const BufferAccess *access) { return access->writes; });
  });
  if (!writes || readerWrites)
    return fail(
        "preceding access does not establish a local publication for this "
        "reader");

  // The union starts at false and grows by the condition of each site: sites under c and under not
  // c together give true.
  PredicateId published = kFalsePredicate;
  for (const OwnershipAccessSite &site : t.sites) {
    // A site outside the reader's block never meets it on the way out.
    if (!site.acquireOperation ||
        !readerBlock->findAncestorOpInBlock(*site.acquireOperation))
      return fail(
          "preceding publication and reader have different structured "
          "scopes");
    // The climb ends because the ancestor check above proved that `readerBlock` encloses the
    // acquire. Only `scf.if` may lie between; a loop there would tie the publication to one of its
    // iterations.
    for (Operation *op = site.acquireOperation; op->getBlock() != readerBlock;) {
      op = op->getParentOp();
      if (!isa<scf::IfOp>(op))
        return fail("publication remains inside a different loop instance");
    }
    published = algebra.disjoin(published, plan.accessPredicateOf(site));
  }

  // For a repeating publisher the result is narrowed to the facts around the reader's loop, once
  // these are shown to imply the publication. Outside a loop reader, each site needs a loop of its
  // own and a guard that is not yet available at that loop.
  if (repeating) {
    PredicateId loopPredicate = kFalsePredicate;
    if (isLoop(readerOp)) {
      loopPredicate = algebra.enclosingFactsOf(readerOp);
    } else {
      for (const OwnershipVersion &version : readers)
        for (const OwnershipAccessSite &site : version.sites) {
          if (!site.loop || plan.isPredicateAvailableAt(site.guard, site.loop))
            return fail("repeating peer publication requires the consumer's "
                        "own activation predicate");
          loopPredicate = algebra.disjoin(loopPredicate,
                                          algebra.enclosingFactsOf(site.loop));
        }
    }
    if (!algebra.implies(loopPredicate, published))
      return fail("reader loop can execute without this publication");
    published = loopPredicate;
  }

  // The condition must be computable at `readerOp` and hold whenever the reader runs. With a
  // publication under c, a reader under c and d passes, while one that runs under true fails.
  if (plan.isPredicateAvailableAt(published, readerOp) &&
      algebra.implies(readerPredicate, published)) {
    if (publisher)
      *publisher = &t;
    return published;
  }
  return fail("publication predicate is unavailable or does not cover the "
              "reader");
}
