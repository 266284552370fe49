//===- ChannelStateRecords.h - State of the channel normalization -*- C++ -*-===//
//
// The records shared by the channel state normalization and the rebuilds of
// structured control flow that carry its state.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_CHANNELSTATERECORDS_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_CHANNELSTATERECORDS_H

#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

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

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_CHANNELSTATERECORDS_H
