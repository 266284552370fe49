//===- ResourceIdentities.h - shared Buffers and their identities -*- C++ -*-===//
//
// After the accesses of a kernel are collected, automatic Buffer
// synchronization decides which resources need synchronization and of
// which kind, and names each of them at run time by a 64-bit signless
// integer, the result of a `velkir.buffer_resource`:
//   - written resources accessed from both core kinds go to the cross-core
//     planner;
//   - resources two or more PIPEs of one core kind touch get lock scopes on
//     that core, and so do the other resources a Tensor may select with
//     them (the classes are closed over such aliases);
//   - L0C resources that follow the unit-flag protocol between a matrix
//     multiply and the fixpipe stores need nothing.
// Roots that may share bytes (placed over the same on-chip bytes, as after
// a rewind, or hand-placed so that they overlap) are one resource here: the
// queues of one count for all, and the group gets one identity, created
// for the member whose definition dominates the others (or for a copy of a
// member's root above them all), so that all their accesses take the same
// lock.
// Once synchronization is materialized, every resource whose identity was
// created here is wrapped in a logical `velkir.make_buf` naming it, so
// that later accesses all go through the identity. Results of
// `velkir.buffer_resource` and `velkir.sync_mutex_resource` already are
// identities: they are their own and are never wrapped.
//
// The diagnostics: a plain error on the function,
//   "local Buffer argument has no allocation identity; inline the caller
//    first"
// and, on a root sharing bytes with another root of a cross-core group
// (the vector core reusing bytes the cube handed over, after a rewind),
//   "on-chip roots that share bytes cannot be synchronized across the cube
//    and vector cores: this root shares bytes with another root of a
//    cross-core Buffer"
// with a note on the other root. Cross-core handoffs order the accesses of
// one root; nothing orders the accesses of a second root over its bytes.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEIDENTITIES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEIDENTITIES_H

#include "transforms/sync/proofs/BufferAccessModel.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kArgumentResourceMessage =
    "local Buffer argument has no allocation identity; inline the caller "
    "first";

inline constexpr llvm::StringLiteral kCrossCoreSharedBytesMessage =
    "on-chip roots that share bytes cannot be synchronized across the cube "
    "and vector cores: this root shares bytes with another root of a "
    "cross-core Buffer";
inline constexpr llvm::StringLiteral kCrossCoreSharedBytesNote =
    "the root it shares bytes with: ";

/// The kinds of synchronization the resources of a function need; only
/// membership matters.
struct ResourceClasses {
  /// Written resources accessed from both core kinds.
  llvm::DenseSet<Value> crossCoreResources;
  /// Resources two or more PIPEs of one core kind touch, and their aliases.
  llvm::DenseSet<Value> multiPipeResources;
  /// The same, split by the core kind with the several PIPEs.
  llvm::DenseSet<Value> cubeMultiPipeResources;
  llvm::DenseSet<Value> vectorMultiPipeResources;
  /// Resources exempt by the L0C unit-flag protocol.
  llvm::DenseSet<Value> unitFlagResources;
  /// The resources that share bytes with another, each mapped to the first
  /// resource of its group; a group shares one class and one identity.
  SharedByteGroups sharedByteGroups;
};

/// Classifies the written resources of `usages`, each group of resources
/// sharing bytes as one, and closes the cross-core and multi-PIPE classes
/// over the groups and over the declarations each accessed Tensor may
/// select.
void classifyResources(llvm::ArrayRef<BufferResourceUsage> usages,
                       llvm::ArrayRef<BufferAccess> accesses,
                       ResourceClasses &classes);

/// Refuses (one error on `function`) a block argument among the resources
/// that need an identity: it has no defining operation to name it after.
LogicalResult
refuseArgumentResources(Operation *function, const ResourceClasses &classes);

/// Refuses every member of a cross-core group of resources sharing bytes
/// but the group's first (one error on each, with a note on the first):
/// the cross-core handoffs order the accesses of one root only.
LogicalResult
refuseCrossCoreSharedBytes(llvm::ArrayRef<BufferResourceUsage> usages,
                           const ResourceClasses &classes);

/// Gives every multi-PIPE or cross-core resource of `usages`, in usage
/// order, its identity: itself when it already is one, else a new
/// `velkir.buffer_resource` of it right after its definition. The members
/// of a group sharing bytes take the identity of the member whose
/// definition dominates all the others' (the group's one existing identity
/// when it has one). When no member dominates (roots in the branches of an
/// `scf.if`), the identity is made for a copy of the first root placed
/// above them all; when that root cannot be copied there, each member
/// keeps its own identity, and the final coverage proof judges their order.
void createResourceIdentities(llvm::ArrayRef<BufferResourceUsage> usages,
                              const ResourceClasses &classes,
                              llvm::DenseMap<Value, Value> &resourceIdentities);

/// Wraps every resource of `usages` whose identity was created in a logical
/// `velkir.make_buf` over it and its identity, right after the two, and
/// makes every other use of the resource (but those of
/// `velkir.buffer_resource`) use the wrapper.
void wrapLogicalBuffers(llvm::ArrayRef<BufferResourceUsage> usages,
                        const llvm::DenseMap<Value, Value> &resourceIdentities);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEIDENTITIES_H
