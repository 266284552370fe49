//===- LockScopePlanning.h - lock scopes of multi-PIPE Buffers --*- C++ -*-===//
//
// A Buffer resource that two or more PIPEs of one core kind touch is
// serialized with the hardware's Buffer locks: every accessing operation
// acquires the resource's identity on its own PIPE directly before it runs
// and releases it directly after. The automatic synchronization first plans
// one lock scope per accessing operation and queue (`ScopedAccessIndex`
// records with no acquire yet), then builds the scopes as `get_buf` /
// `release_buf` pairs of the operation's core dialect, all marked
// `velkir.buffer.generated_sync` with mode 0.
//
// A Tensor that may denote one of several Buffers gets its identity selected
// at run time (`velkir.int_select` / `arith.select` over the candidates'
// identities). When two identities of one operation may name the same
// Buffer, the later acquire and its release are guarded by `scf.if` on the
// identities differing, so one Buffer is never locked twice by one
// operation.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_LOCKSCOPEPLANNING_H
#define TOLVERNDSL_TRANSFORMS_SYNC_LOCKSCOPEPLANNING_H

#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kSelectedIdentityMessage =
    "cannot materialize the selected Buffer synchronization identity";

/// Records that `op` accesses `tensor` inside a planned lock scope on the
/// queue `endpoint`: the first planned (acquire-less, one-operation) record
/// of `op` on that queue receives the Tensor, else a new record is added.
void addPlannedScopeAccess(ScopedAccessIndex &plannedScopes, Operation *op,
                           Value tensor, CoreEndpoint endpoint);

/// Plans one scope per accessing operation and queue for every access whose
/// resource is a multi-PIPE resource of the access's own core kind.
void planLockScopes(llvm::ArrayRef<BufferAccess> accesses,
                    const llvm::DenseSet<Value> &cubeMultiPipeResources,
                    const llvm::DenseSet<Value> &vectorMultiPipeResources,
                    ScopedAccessIndex &plannedScopes);

/// Builds the run-time identity of the Buffers `tensor` may denote at the
/// builder's insertion point, through `velkir.tensor_select`, `arith.select`
/// and the address provenance of `tensor`. `memo` holds the answers already
/// built for the current operation (each selection is built once); a value
/// met again on its own provenance path, or a root without identity, has
/// none (null).
Value materializeSelectedIdentity(OpBuilder &builder, Location loc,
                                  Value tensor,
                                  const llvm::DenseMap<Value, Value> &identities,
                                  llvm::DenseMap<Value, Value> &memo);

/// Builds one lock operation (`get_buf` when `acquire`, else `release_buf`)
/// of the core's dialect at the builder's insertion point, inside a new
/// `scf.if` on `guard` when one is given, marked
/// `velkir.buffer.generated_sync`; the insertion point is kept.
Operation *emitPlannedLockOp(OpBuilder &builder, Location loc, uint32_t core,
                             Attribute pipe, IntegerAttr mode, Value identity,
                             Value guard, bool acquire);

/// Wraps every operation of `accessOps` with planned scopes in its acquires
/// (before it, in Tensor order) and releases (after it, in reverse order).
/// Fails with an error on the first operation whose identity cannot be
/// built; the operations already created stay.
LogicalResult
materializePlannedScopes(llvm::ArrayRef<Operation *> accessOps,
                         const ScopedAccessIndex &plannedScopes,
                         const llvm::DenseMap<Value, Value> &identities);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_LOCKSCOPEPLANNING_H
