//===- CopyOperandView.h - where a copy operand lives, as values -*- C++
//-*-===//
//
// A copy lowering needs, per operand, its allocation root, the offset of the
// view from that root and, per layout leaf, origins, extents and strides, as
// SSA values at the pattern's insertion point. The view layout resolver
// computes them symbolically; `resolveTransferOperand` resolves one operand
// and materializes the answer into a `CopyOperandView`. The other entry
// points are the questions the copy patterns ask most: the view offset, the
// byte size of a view, the GM address of a view and a scaled byte offset.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_COPYOPERANDVIEW_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_COPYOPERANDVIEW_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"

#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

/// Leaf index -> materialized index value.
using CopyOperandLeaves = llvm::DenseMap<int64_t, Value>;

/// The materialized description of one copy operand. A leaf that could not
/// be materialized is missing or null; callers treat both as missing.
struct CopyOperandView {
  Value root;
  Value offset;
  Value residualOffset;
  CopyOperandLeaves origins;
  CopyOperandLeaves extents;
  CopyOperandLeaves compactProducerExtents;
  CopyOperandLeaves compactProducerOrigins;
  CopyOperandLeaves strides;
  CopyOperandLeaves rootStrides;
  LayoutMapKind rootLayoutMapKind = LayoutMapKind::identity;
  LayoutType rootPhysicalLayout;
  /// The compact provenance: packed storage when `compact` is set and
  /// `fullSlotSourceStride` is not.
  bool compact = false;
  bool fullSlotSourceStride = false;

  /// The value stored for `leaf` in `leaves`, or null.
  static Value lookup(const CopyOperandLeaves &leaves, int64_t leaf) {
    return leaves.lookup(leaf);
  }
};

/// Materializes `resolution` (of `resolver`) at the builder's insertion
/// point with one fresh index-expression materializer.
CopyOperandView resolveCopyOperandView(ViewLayoutResolver &resolver,
                                       const ResolvedView &resolution,
                                       OpBuilder &builder);

/// Resolves `request` for `value` with a reporting resolver labelled
/// `requester` and materializes the answer; nothing (after the resolver's
/// report) when resolution fails.
std::optional<CopyOperandView>
resolveTransferOperand(Value value, const ResolveRequest &request,
                       int64_t elementBytes, Location loc, OpBuilder &builder,
                       StringRef requester);

/// The pitch of the rows of the UB operand `value` (its axis-0 stride) in
/// bytes, as an i32 (`elementBytesIndex` is the element size as an index
/// value); null after the resolver's report (labelled `requester`) when it
/// cannot be resolved.
Value resolveRowPitchBytes(Value value, unsigned rank, int64_t elementBytes,
                           Value elementBytesIndex, Location loc,
                           OpBuilder &builder, StringRef requester);

/// The offset of the view `value` from its root, in elements, as an index.
std::optional<Value> resolveViewRoot(Value value, int64_t elementBytes,
                                     Location loc, OpBuilder &builder,
                                     StringRef requester);

/// The byte size of the view `value`: the element size times the extent of
/// every logical leaf, as an index.
std::optional<Value>
materializeScaledElementCount(Value value, int64_t elementBytes, Location loc,
                              OpBuilder &builder, StringRef requester);

/// The element width an element access resolves its view chain with: the
/// 8-bit storage types are bytes, the packed 4-bit ones have no whole-byte
/// element (0), other widths are rounded down to whole bytes.
int64_t getResolverElementBits(Type elementType);

/// The typed address of the root of the view `value` and the view's element
/// offset from it; either may be null. Resolution failures are reported
/// labelled `requester`.
std::pair<Value, Value>
materializeGmScalarAddress(Value value, Location loc, OpBuilder &builder,
                           KernelLoweringState &state,
                           StringRef requester = "GM/scalar address");

/// `value` (an integer or index) times `scale`, as an i64.
Value materializeScaledOffsetI64(Value value, int64_t scale, Location loc,
                                 OpBuilder &builder);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_COPYOPERANDVIEW_H
