//===- PublicationSearch.h - the publication a cross-core reader uses -*- C++ -*-===//
//
// A reader is one ownership version, or the versions of a structured region,
// that only read a resource the other core wrote earlier. The publication
// search walks back over the versions before the reader for the one that
// last published the selected resource, checks that it is a real write of
// the peer core to the same slot, earlier in the reader's block and not
// trapped in another loop instance, and that its condition covers every run
// of the reader. It answers the publication's predicate, or nothing with
// one fixed reason text left in the plan's `boundaryReason`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_PUBLICATIONSEARCH_H
#define TOLVERNDSL_TRANSFORMS_SYNC_PUBLICATIONSEARCH_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

#include <optional>

namespace mlir {
namespace velkir {

/// The predicate of the publication that `readers` (the versions of the
/// region opened by `readerOp`, run under `readerPredicate`) consume from
/// the `preceding` versions; none with the plan's `boundaryReason` set.
/// With `publisher`, the publishing version (an element of `preceding`) is
/// stored there when the answer is a predicate.
std::optional<PredicateId> findPrecedingPublication(
    CrossCoreHandoffPlan &plan, llvm::ArrayRef<OwnershipVersion> preceding,
    llvm::ArrayRef<OwnershipVersion> readers, Operation *readerOp,
    PredicateId readerPredicate, const OwnershipVersion **publisher = nullptr);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_PUBLICATIONSEARCH_H
