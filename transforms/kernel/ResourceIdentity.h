//===- ResourceIdentity.h - resource identities of carried Tensors -*- C++ -*-===//
//
// A Tensor carried through structured control flow keeps, next to it, an i64
// value naming the Buffer resource it lives in: the second operand of the
// `velkir.make_buf` that binds it, a `velkir.int_select`/`arith.select` over
// identities where the Tensor itself is a selection, or a new logical Buffer
// around an on-chip allocation that none wraps yet. Also the builders of
// `velkir.make_buf` and `velkir.buffer_resource` shared with the automatic
// synchronization.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_RESOURCEIDENTITY_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_RESOURCEIDENTITY_H

#include "transforms/kernel/ChannelStateRecords.h"

#include "mlir/IR/Builders.h"

namespace mlir {
namespace velkir {

class BufferResourceOp;
class MakeBufOp;

/// The resource identity of the Tensor `value`, creating identity selections
/// at the builder's insertion point. Null after the diagnostic "cannot track
/// the resource identity of a Tensor carried through control flow" (at the
/// Tensor's location), which sets `state.failed`.
Value resolveTensorResourceIdentity(ChannelNormalizationState &state,
                                    OpBuilder &builder, Value value);

/// Creates `velkir.make_buf` of (`tensor`, `resource`) with the given result
/// type; sets no attribute.
MakeBufOp createMakeBuf(OpBuilder &builder, Location loc, Type resultType,
                        Value tensor, Value resource);

/// Creates `velkir.buffer_resource` of `tensor` with the given result type
/// and, when `crossCore` is set, the `cross_core` marker.
BufferResourceOp createBufferResource(OpBuilder &builder, Location loc,
                                      Type resultType, Value tensor,
                                      UnitAttr crossCore);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_RESOURCEIDENTITY_H
