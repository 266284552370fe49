//===- CarriedBufferState.h - Buffer state through scf regions --*- C++ -*-===//
//
// The rebuilds of `scf.for`, `scf.if` and `scf.while` that carry Channel
// cursors and the resource identities of on-chip Tensors through their
// regions (see CarriedBufferState.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_CARRIEDBUFFERSTATE_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_CARRIEDBUFFERSTATE_H

#include "transforms/kernel/ChannelStateRecords.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"

namespace mlir {
namespace velkir {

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

/// The normalization's walk over one block, which the rebuilds below run on
/// every region they rebuild; passed in so that this file stays below the
/// walk that calls it. Failure is `state.failed`.
using BlockNormalizer = void (*)(ChannelNormalizationState &state,
                                 Block &block, ChannelCursorMap &cursors);

void rebuildForWithBufferState(ChannelNormalizationState &state,
                               scf::ForOp loop, ChannelCursorMap &cursors,
                               BlockNormalizer normalizeBlock);
void rebuildIfWithBufferState(ChannelNormalizationState &state, scf::IfOp op,
                              ChannelCursorMap &cursors,
                              BlockNormalizer normalizeBlock);
void rebuildWhileWithBufferState(ChannelNormalizationState &state,
                                 scf::WhileOp loop, ChannelCursorMap &cursors,
                                 BlockNormalizer normalizeBlock);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_CARRIEDBUFFERSTATE_H
