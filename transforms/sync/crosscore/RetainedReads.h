//===- RetainedReads.h - retained cross-core reads --------------*- C++ -*-===//
//
// A consuming core may keep a Buffer the other core published and read it
// over several consecutive ownership versions without handing it back in
// between: it waits once for the publication (the ready wait) before the
// first read of the chain and signals once that the Buffer is free (the
// free arrival) after the last read. The ownership walk sees no wait and
// arrival around the reads in the middle of such a chain.
//
// `verifyRetainedCrossCoreReads` checks the shape of every retained chain
// (one publishing core, one counter per published resource, one reader
// PIPE, a ready wait and a free arrival closing the chain, no other
// endpoint of the reader on the counter) and then records each retained
// version as an ownership phase of its own, so that the coverage of the
// cross-core accesses finds the retained reads covered and the later
// checks know the retained resources.
//
// The first error ends the check; it clears the model's `ok`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_RETAINEDREADS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_RETAINEDREADS_H

#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/proofs/BufferAccess.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

class OwnershipBoundaryAnalyses;

/// The errors of retained reads.
inline constexpr llvm::StringLiteral kRetainedPublisherMessage =
    "retained cross-core reads require a single publishing core";
inline constexpr llvm::StringLiteral kRetainedCounterMappingMessage =
    "retained cross-core publication has no consistent counter mapping";
inline constexpr llvm::StringLiteral kRetainedReaderPipeMessage =
    "retained cross-core reads require one ordered reader PIPE";
inline constexpr llvm::StringLiteral kRetainedNoReadyWaitMessage =
    "retained cross-core first read has no matching ready wait";
inline constexpr llvm::StringLiteral kRetainedNoFreeArrivalMessage =
    "retained cross-core last read has no matching free arrival";
inline constexpr llvm::StringLiteral kRetainedOpenChainMessage =
    "retained cross-core read has an open ownership chain";

/// Checks the retained reads of the cross-core resources of `model` in
/// `function` (whose Buffer accesses are `accesses`) and records a retained
/// ownership phase for every retained version, with the counters of its
/// resources in `phaseCounterCache`; the retained resources join
/// `retainedResources`. Errors clear the model's `ok`. The boundary
/// analyses come from `analyses` when given (shared with the later stages).
void verifyRetainedCrossCoreReads(CrossCoreSyncModel &model,
                                  Operation *function,
                                  llvm::ArrayRef<BufferAccess> accesses,
                                  OwnershipBoundaryAnalyses *analyses = nullptr);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_RETAINEDREADS_H
