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

#include "transforms/kernel/ChannelStateRecords.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"

namespace mlir {
namespace velkir {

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

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_CHANNELSTATENORMALIZATION_H
