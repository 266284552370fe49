//===- LockScopes.h - acquire/release pairing of Buffer locks ---*- C++ -*-===//
//
// After automatic synchronization every Buffer access is bracketed by a
// Buffer lock: an `orvvec`/`orvcube` `get_buf` (the acquire) and a matching
// `release_buf` (the release) on one pipe, naming a Buffer identity.
// `verifyBufferAcquireRelease` checks these brackets block by block and
// records one lock scope per acquire in a `BufferLockScopeModel`, with the
// operations that run while the scope is held. The completion proofs, the
// coverage verifier, the optimize and eliminate passes, the Buffer
// identifier allocation and the cross-core planner rely on the model.
//
// Every violation goes through `BufferLockScopeModel::fail`, which clears
// `valid` and, when the model reports failures, emits one of the texts
// below as an operation error. A failure never stops the walk.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_LOCKSCOPES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_LOCKSCOPES_H

#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

/// The texts of the pairing rules.
inline constexpr llvm::StringLiteral kReleaseMismatchMessage =
    "Buffer release identity, PIPE, mode or guard differs from its acquire";
inline constexpr llvm::StringLiteral kReleaseWithoutAcquireMessage =
    "Buffer release has no matching acquire";
inline constexpr llvm::StringLiteral kMutexModeMessage =
    "automatic Buffer verification requires mutex mode zero";
inline constexpr llvm::StringLiteral kDuplicateIdentityMessage =
    "Buffer acquire may duplicate a held identity without a deduplication "
    "guard";
inline constexpr llvm::StringLiteral kGuardNotHeldMessage =
    "Buffer acquire guard refers to an identity that is not held";
inline constexpr llvm::StringLiteral kGuardNotDeduplicatingMessage =
    "Buffer acquire guard does not prove alias deduplication";
inline constexpr llvm::StringLiteral kAcquireWithoutReleaseMessage =
    "Buffer acquire has no matching release in its control-flow path";
inline constexpr llvm::StringLiteral kScopeCrossesControlFlowMessage =
    "Buffer lock scope crosses an unsupported control-flow boundary";
inline constexpr llvm::StringLiteral kHoistedNestedSyncMessage =
    "hoisted Buffer scope contains nested synchronization";
inline constexpr llvm::StringLiteral kHoistedSinglePipeMessage =
    "hoisted Buffer scope requires a single-PIPE loop without protocol "
    "boundaries";

/// The open scopes of a walk, innermost last.
using OpenScopeStack = llvm::SmallVector<unsigned, 12>;

/// Verifies the lock brackets of `block` and records its scopes in `model`.
/// `enclosing` holds the scopes open around the block: empty for a
/// top-level block, else the block is the body of a loop run inside those
/// scopes (a hoisted scope).
void verifyBufferAcquireRelease(BufferLockScopeModel &model, Block &block,
                                llvm::ArrayRef<unsigned> enclosing);

/// Verifies the lock brackets of every block of the body of `function`, in
/// block order, into `model` (which the caller creates empty and whose
/// `reportFailures` it chooses); returns `model.valid`.
bool verifyFunctionBufferAcquireRelease(BufferLockScopeModel &model,
                                        Operation *function);

/// Checks the acquire `acquire` (guarded by the i1 `guard`, or null) against
/// the open scopes and opens its scope.
void handleBufferAcquire(BufferLockScopeModel &model, Operation *acquire,
                         Value guard, OpenScopeStack &open);

/// Matches the release `release` (guarded by `guard`, or null) with an open
/// scope and closes it.
void handleBufferRelease(BufferLockScopeModel &model, Operation *release,
                         Value guard, OpenScopeStack &open);

/// Whether `guard` admits the acquire of `identity` only when the identity
/// differs from the values appended to `distinctFrom`.
bool decomposeAcquireGuard(BufferLockScopeModel &model, Value guard,
                           Value identity,
                           llvm::SmallVectorImpl<Value> &distinctFrom);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_LOCKSCOPES_H
