//===- BufferAccessModel.h - Buffer accesses of a function ------*- C++ -*-===//
//
// The access model turns a function into a flat list of `BufferAccess`
// records, summarizes per resource which queues touch it and whether anyone
// writes it, and indexes the accesses made inside a lock scope of their own
// queue.
//
// Collection runs after the function's lock brackets are verified into the
// `SyncProofContext`'s lock model (`initializeSyncProofContext`). The
// collector reports two errors, each at the offending operation:
//   "Buffer verifier requires complete VF storage effects"
//   "Buffer verifier cannot resolve a Tensor resource identity"
// and sets its `failed` flag; the caller treats a set flag as failure.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_BUFFERACCESSMODEL_H
#define TOLVERNDSL_TRANSFORMS_SYNC_BUFFERACCESSMODEL_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kIncompleteVfEffectsMessage =
    "Buffer verifier requires complete VF storage effects";
inline constexpr llvm::StringLiteral kUnresolvedTensorResourceMessage =
    "Buffer verifier cannot resolve a Tensor resource identity";

/// What the accesses to one resource have in common.
struct BufferResourceUsage {
  Value resource;
  /// Whether some access writes the resource.
  bool written = false;
  /// The distinct queues that access the resource, in first-seen order.
  llvm::SmallVector<CoreEndpoint, 4> corePipes;
};

/// One lock scope that protects at least one collected access, with what
/// was accessed inside it.
struct LockScopeAccesses {
  /// The queue of the scope's acquire and release.
  uint32_t core = 0;
  uint32_t pipe = 0;
  /// The distinct Tensors and operations accessed inside, first-seen order.
  llvm::SmallVector<Value, 6> tensors;
  llvm::SmallVector<Operation *, 6> ops;
  /// The `get_buf` (the record's key) and its `release_buf`.
  Operation *acquire = nullptr;
  Operation *release = nullptr;
  /// The value naming the scope's resource.
  Value resource;
  /// The condition of the `scf.if` guarding a conditional acquire, or null.
  Value condition;
};

/// The accesses protected by lock scopes of their own queue.
struct ScopedAccessIndex {
  llvm::SmallVector<LockScopeAccesses> scopes;
  /// Per accessing operation, the positions in `scopes` holding it.
  llvm::DenseMap<Operation *, llvm::SmallVector<uint32_t, 12>> scopesOfOp;
  /// The position in `scopes` of the scope `recordScopedAccess` added for
  /// each acquire.
  llvm::DenseMap<Operation *, uint32_t> scopeOfAcquire;

  /// Whether a scope listed for `op` holds `tensor`.
  bool isScopedAccess(Operation *op, Value tensor) const;
};

/// The state collection fills; the caller owns every member.
struct BufferAccessCollector {
  BufferAccessCollector(bool &failed, SyncProofContext &proofContext,
                        ScopedAccessIndex &scopedAccesses)
      : failed(failed), proofContext(proofContext),
        scopedAccesses(scopedAccesses) {}

  /// Set whenever collection emits a diagnostic; never reset here.
  bool &failed;
  SyncProofContext &proofContext;
  ScopedAccessIndex &scopedAccesses;
  /// Resource value -> position of its usage in `usages`.
  llvm::DenseMap<Value, unsigned> usageIndex;
  llvm::SmallVector<BufferResourceUsage> usages;
  /// Every access, in collection order.
  llvm::SmallVector<BufferAccess> accesses;
  /// The declarations of the Tensors met so far.
  BufferDeclarationCache declarations;
};

/// Whether `value` is a Tensor whose storage lies in an on-chip Buffer:
/// every memory location but gm and ssbuf.
bool isBufferTensor(Value value);

/// The read and write effects `op` has on the value `value`. A `velkir.vf`
/// answers from its argument effect array as it stands (the masks of every
/// operand position below both the array length and the operand count that
/// holds `value`; nothing without an array), whether or not the summary is
/// complete. Any other operation answers from the effects it declares on
/// `value`, directly or through an operand slot holding it; allocation and
/// free effects count for neither, and an operation declaring no memory
/// effects has none.
struct TensorOperandEffects {
  bool reads = false;
  bool writes = false;
};
TensorOperandEffects getTensorOperandEffects(Operation *op, Value value);

/// The effects of `op` on `value` when `value` is a Buffer Tensor that `op`
/// reads or writes; none otherwise.
std::optional<TensorOperandEffects> getBufferTensorEffects(Operation *op,
                                                           Value value);

/// Records the access of `op` to `resource` through `tensor` on `endpoint`:
/// the resource's usage (created on first sight, in `usageIndex` and
/// `usages`) takes the write and the queue, and the access is appended to
/// `accesses`.
void recordBufferAccess(llvm::DenseMap<Value, unsigned> &usageIndex,
                        llvm::SmallVectorImpl<BufferResourceUsage> &usages,
                        llvm::SmallVectorImpl<BufferAccess> &accesses,
                        Operation *op, Value resource, Value tensor,
                        CoreEndpoint endpoint, TensorOperandEffects effects);

/// The resources of a list (distinct values) that share bytes with another
/// of the list (`groupOverlappingRoots`), each mapped to the first resource
/// of its group in list order; a resource alone in its group has no entry.
using SharedByteGroups = llvm::DenseMap<Value, Value>;
SharedByteGroups groupSharedByteResources(llvm::ArrayRef<Value> resources);
/// The same over the resources of `usages`, in usage order.
SharedByteGroups
groupSharedByteResources(llvm::ArrayRef<BufferResourceUsage> usages);

/// Usages and accesses with every resource of `groups` replaced by its
/// group's first resource: its usage merges into that one's (written when
/// any member is; queues in first-seen order) and its accesses name it.
/// Without groups it views the given lists; otherwise it owns merged copies
/// (linear in usages and accesses).
class SharedByteResources {
public:
  SharedByteResources(const SharedByteGroups &groups,
                      llvm::ArrayRef<BufferResourceUsage> usages,
                      llvm::ArrayRef<BufferAccess> accesses);
  SharedByteResources(const SharedByteResources &) = delete;
  SharedByteResources &operator=(const SharedByteResources &) = delete;

  llvm::ArrayRef<BufferResourceUsage> usages;
  llvm::ArrayRef<BufferAccess> accesses;

private:
  llvm::SmallVector<BufferResourceUsage> mergedUsages;
  llvm::SmallVector<BufferAccess> mergedAccesses;
};

/// Collects the accesses of `op` into `collector`.
void collectBufferAccesses(BufferAccessCollector &collector, Operation *op);

/// Collects the accesses of every operation nested in `function`, and of
/// `function` itself, in post-order.
/// The Buffer accesses of one function together with the lock-scope index
/// and failure flag their collector writes to.
struct FunctionBufferAccesses {
  explicit FunctionBufferAccesses(SyncProofContext &context)
      : collector(failed, context, scoped) {}
  FunctionBufferAccesses(const FunctionBufferAccesses &) = delete;
  FunctionBufferAccesses &operator=(const FunctionBufferAccesses &) = delete;

  /// Collects the accesses of `function`; false when collection reported
  /// an error.
  bool collect(Operation *function);

  bool failed = false;
  ScopedAccessIndex scoped;
  BufferAccessCollector collector;
};

void collectFunctionBufferAccesses(BufferAccessCollector &collector,
                                   Operation *function);

/// Records that `op` accesses `tensor` inside `scope`.
void recordScopedAccess(ScopedAccessIndex &index, Operation *op, Value tensor,
                        const LockScopeRecord &scope);

/// A copy of the positions `map` holds for `op`; empty when it has none.
template <typename PositionList>
llvm::SmallVector<uint32_t, 12>
lookupAccessList(const llvm::DenseMap<Operation *, PositionList> &map,
                 Operation *op) {
  llvm::SmallVector<uint32_t, 12> positions;
  auto it = map.find(op);
  if (it != map.end())
    positions.append(it->second.begin(), it->second.end());
  return positions;
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_BUFFERACCESSMODEL_H
