//===- OwnershipContinuations.h - when ownership stays with one core -*- C++ -*-===//
//
// Consecutive accesses of one core to one selection belong to one ownership
// version unless ownership may pass to the other core in between.
// `findConsumptionContinuation` decides whether a later version continues an
// earlier one without a peer handoff between them, `appendOwnershipPhase`
// appends a version to a list or merges it into the last one, and
// `phasesContinueAlike` checks that a list of versions all continue its
// first. The consumer continuation analysis of a plan
// (`CrossCoreHandoffPlan::analyzeConsumerContinuations`) links consumer
// versions that a rotating slot carries into each other, so that they share
// their boundaries.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPCONTINUATIONS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPCONTINUATIONS_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

namespace mlir {
namespace velkir {

/// How a later version relates to an earlier one.
struct ContinuationResult {
  /// 0: continues; 1: distinct continuations of a repeating publication;
  /// 2: no common structured continuation.
  int32_t status = 0;
  llvm::StringRef reason;
  /// The repeating loop that blocks the continuation (statuses 1 and 2).
  Operation *witness = nullptr;
};

/// The most times the consumer walk visits one (value, crossed) pair.
inline constexpr unsigned kContinuationVisitLimit = 64;

ContinuationResult findConsumptionContinuation(CrossCoreHandoffPlan &plan,
                                               const OwnershipVersion &earlier,
                                               const OwnershipVersion &later);

/// Appends `v` to `versions`, or merges it into the last version when that
/// one is continued by `v` on the same core, loops and slot.
void appendOwnershipPhase(CrossCoreHandoffPlan &plan,
                          llvm::SmallVectorImpl<OwnershipVersion> &versions,
                          const OwnershipVersion &v);

/// Appends the versions of `nested`, a list `appendOwnershipPhase` built,
/// one after the other to `versions`, as `appendOwnershipPhase` would: a
/// version kept apart from the one before it in `nested` stays apart when
/// that one was appended unchanged, and only its continuation is asked.
void appendOwnershipPhases(CrossCoreHandoffPlan &plan,
                           llvm::SmallVectorImpl<OwnershipVersion> &versions,
                           llvm::MutableArrayRef<OwnershipVersion> nested);

/// Whether every version of `versions` has `first`'s core and slot and
/// continues `first`.
bool phasesContinueAlike(llvm::ArrayRef<OwnershipVersion> versions,
                         const OwnershipVersion &first,
                         CrossCoreHandoffPlan &plan);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPCONTINUATIONS_H
