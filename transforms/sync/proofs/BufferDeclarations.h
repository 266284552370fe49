//===- BufferDeclarations.h - Buffer declarations and queries ---*- C++ -*-===//
//
// Which Buffer declarations (or integer constants) a value may stand for,
// and the resource questions asked on a proof state: distinct resources,
// variance of a resource with a loop, and the control facts that still hold
// for an older selection snapshot. `SyncProofState::proveSameResource` and
// `SyncProofState::variesWithLoop` (SyncProofContext.h) are defined with
// them.
//
// Nothing here reports: an unprovable question answers false or none.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_BUFFERDECLARATIONS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_BUFFERDECLARATIONS_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/ResourceRoots.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// Whether `value` has the `velkir` Tensor type (declaration mode compares
/// Tensors).
bool isVelkirTensor(Value value);

/// Appends (without repetition) every Buffer declaration `value` may denote,
/// in the order a depth-first search meets them: canonical declared
/// `velkir.make_buf` results, `velkir.buffer_resource` and
/// `velkir.sync_mutex_resource` results and allocation roots. False when
/// some origin cannot be traced (`out` then keeps what was appended) or
/// nothing was found.
bool collectBufferDeclarations(Value value, SmallVectorImpl<Value> &out);

/// Lets the declaration queries of the current thread (the functions above
/// and `proveDistinctResources`) on `function` find the canonical
/// `velkir.make_buf` of a Buffer declaration through one `FirstMakeBufIndex`
/// of the function instead of a search from its top on every query, for as
/// long as the scope lives. For an analysis that reads `function` and
/// changes nothing under it meanwhile; scopes nest, the innermost one
/// applies, and queries on other functions search as without a scope.
class BufferDeclarationIndexScope {
public:
  explicit BufferDeclarationIndexScope(Operation *function);
  ~BufferDeclarationIndexScope();
  BufferDeclarationIndexScope(const BufferDeclarationIndexScope &) = delete;
  BufferDeclarationIndexScope &
  operator=(const BufferDeclarationIndexScope &) = delete;

  /// The index of the innermost scope of this thread, or null.
  static FirstMakeBufIndex *getActive();

private:
  FirstMakeBufIndex index;
  FirstMakeBufIndex *previous;
};

/// `collectBufferDeclarations` with its answers remembered per value, for a
/// caller that asks about the same values many times while the IR does not
/// change (one entry per distinct value asked about).
class BufferDeclarationCache {
public:
  /// The answer of `collectBufferDeclarations(value, out)`, from memory when
  /// `value` was asked about before and `out` is empty.
  bool collect(Value value, SmallVectorImpl<Value> &out);

private:
  struct Answer {
    bool found = false;
    SmallVector<Value, 2> declarations;
  };
  llvm::DenseMap<Value, Answer> answers;
};

/// Every integer constant `value` may hold through selections, structured
/// control flow and the Buffer ID a `velkir.extract_buf_id` reads from a
/// `velkir.make_buf` (duplicates kept); none when some origin is not a
/// constant or nothing was found.
std::optional<SmallVector<int64_t, 4>> collectPossibleConstants(Value value);

/// Whether `a` and `b` never denote the same resource.
bool proveDistinctResources(SyncProofState &state, Value a, Value b);

/// Whether `value`, resolved to its resource root, is computed inside
/// `op` (so that it may differ between executions of its regions). Callers
/// pass depth 0; beyond depth 64 an operand counts as varying.
bool isResourceRootAvailableAt(SyncProofState &state, Value value,
                               Operation *op, unsigned depth);

/// The facts that still hold for the selection snapshot of the state's
/// snapshot loops: all of them with `keepAll`; none without snapshot loops;
/// else those whose condition varies with no snapshot loop, in order.
ControlFacts restrictFactsToSnapshots(SyncProofState &state,
                                      llvm::ArrayRef<ControlFact> facts,
                                      bool keepAll);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_BUFFERDECLARATIONS_H
