//===- ChannelStateNormalization.h - Channels as logical Buffers -*- C++ -*-===//
//
// Automatic Buffer synchronization needs every on-chip Tensor access to name
// a Buffer resource and every Channel cursor to be a visible SSA value. The
// normalization rewrites a function so that
//   * each Channel slot becomes a logical Buffer: a `velkir.buffer_resource`
//     (tagged with the Channel's resource group and the slot number) and a
//     `velkir.make_buf` with `velkir.buffer.logical` over it;
//   * each Channel cursor becomes an i64 value; a produce or consume becomes
//     a `velkir.tensor_select` of the slot Buffers by the cursor, followed by
//     the advance `(cursor + 1) mod depth`;
//   * cursors and the resource identities of on-chip Tensors are carried
//     through `scf.for`, `scf.if` and `scf.while` as extra i64 values;
//   * the Channel operations disappear.
// A normalized function carries `velkir.buffer.tensor_state`; normalizing it
// again changes nothing.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_CHANNELSTATENORMALIZATION_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_CHANNELSTATENORMALIZATION_H

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// Records
//===----------------------------------------------------------------------===//

/// The state of one normalization run.
struct ChannelNormalizationState {
  /// The slot Buffers of each Channel (a `velkir.make_channel` result), in
  /// slot order.
  llvm::DenseMap<Value, SmallVector<Value, 6>> channelSlots;
  /// The resource identity (an i64 value) of Tensors whose identity is
  /// known: the logical Buffers built by the normalization and the Tensors
  /// they wrap. The memo of `resolveTensorResourceIdentity`.
  llvm::DenseMap<Value, Value> resourceOf;
  /// Set by every diagnostic; every walk in progress then stops.
  bool failed = false;
};

/// The two cursors of one Channel.
struct ChannelCursors {
  Value writeCursor;
  Value readCursor;
};

/// The cursors valid in one block, in the order the Channels were declared.
/// Each region of a rebuilt operation works on its own copy.
using ChannelCursorMap = llvm::MapVector<Value, ChannelCursors>;

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

/// Checks that `function` keeps its Channel values where the normalization
/// can follow them (the cursor operations, the layout queries, operations
/// that present a Channel under a declared layout) and has no unstructured
/// control flow. False after an error diagnostic on each offending operation.
bool checkChannelStateInput(func::FuncOp function);

/// Normalizes `function`. True at once for a declaration or a function that
/// carries `velkir.buffer.tensor_state`; otherwise true after a successful
/// rewrite, which stamps the attribute. False after at least one error
/// diagnostic (including the input check of `checkChannelStateInput`),
/// with the function left as it was. A successful rewrite
/// replaces the function body by a rewritten copy, so pointers into the old
/// body do not survive the call. Reads and writes no `velkir.buffer.auto_sync`.
bool normalizeBufferChannelState(func::FuncOp function);

/// Rewrites the operations of `block` in order with the cursors valid in
/// it. Failure is `state.failed`.
void normalizeChannelStateInBlock(ChannelNormalizationState &state,
                                  Block &block, ChannelCursorMap &cursors);

//===----------------------------------------------------------------------===//
// Structured control flow carrying the Buffer state
//===----------------------------------------------------------------------===//

/// The positions of `types` holding an on-chip Tensor (a Tensor in neither
/// gm nor ssbuf), in increasing order.
SmallVector<unsigned, 12> collectOnChipTensorIndices(TypeRange types);

/// The carried state: the cursors of the Channels of `order` (looked up in
/// `lookup`), then the resource identities of `values` at `positions`.
/// Empty after a failure.
SmallVector<Value, 6>
collectCarriedBufferState(ChannelNormalizationState &state, OpBuilder &builder,
                          ValueRange values, const ChannelCursorMap &lookup,
                          ArrayRef<unsigned> positions,
                          const ChannelCursorMap &order);

/// Appends the carried block arguments to `block` from position `first` on,
/// rebinds the cursors of `cursors` to them and wraps the Tensor arguments
/// `base + positions[j]` in logical Buffers bound to their identities.
void bindCarriedBlockArguments(ChannelNormalizationState &state, Block &block,
                               unsigned first, unsigned base,
                               ArrayRef<unsigned> positions,
                               ChannelCursorMap &cursors, Location loc);

/// Replaces `oldOp` by `newOp`, whose results are those of `oldOp` followed
/// by the carried results; rebinds `cursors` to them and wraps the on-chip
/// results at `positions` in logical Buffers. Erases `oldOp`.
void replaceWithRebuiltResults(ChannelNormalizationState &state,
                               Operation *oldOp, Operation *newOp,
                               ArrayRef<unsigned> positions,
                               ChannelCursorMap &cursors);

void rebuildForWithBufferState(ChannelNormalizationState &state,
                               scf::ForOp loop, ChannelCursorMap &cursors);
void rebuildIfWithBufferState(ChannelNormalizationState &state, scf::IfOp op,
                              ChannelCursorMap &cursors);
void rebuildWhileWithBufferState(ChannelNormalizationState &state,
                                 scf::WhileOp loop, ChannelCursorMap &cursors);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_CHANNELSTATENORMALIZATION_H
