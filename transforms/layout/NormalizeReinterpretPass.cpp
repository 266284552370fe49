//===- NormalizeReinterpretPass.cpp - reinterpret views to slices/casts ---===//
//
// `velkir.reinterpret_view` is the front end's one operation for an access
// window onto a tensor (same element type) and for a storage cast (another
// element type over the same bytes). The target lowering takes neither
// form, so this pass replaces every view of a function by nothing (an
// identity window), a `velkir.local_slice` (a window) or a
// `velkir.storage_cast` (a cast):
//
//   element type | preserve_layout | offset | user_stride | replacement
//   same         | set             | 0      | absent      | the source, when
//                                                            the types agree
//   same         | set             | any    | any         | local_slice +
//                                                            preserve marker
//   same         | not set         | any    | absent      | local_slice +
//                                                            packing marker
//   same         | not set         | any    | present     | local_slice
//   different    | any             | any    | any         | storage_cast
//
// A window whose result type differs from its source's (a declared stride
// with dynamic leaves, say) is never dropped: its users would change type.
// Every replacement has the view's result type and the view's discardable
// attributes; the two markers are set by the table alone.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Builders.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_NORMALIZEREINTERPRETPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The view's discardable attributes without the two markers, which only
/// the replacement rule sets.
SmallVector<NamedAttribute> getCarriedAttributes(ReinterpretViewOp view) {
  SmallVector<NamedAttribute> carried;
  for (NamedAttribute attribute : view->getDiscardableAttrs())
    if (attribute.getName() != attr::kReinterpretPreserveLayout &&
        attribute.getName() != attr::kReinterpretExplicitPacking)
      carried.push_back(attribute);
  return carried;
}

/// Replaces `view` as the table above says.
void normalizeView(ReinterpretViewOp view) {
  Value source = view.getSource();
  Type resultType = view.getResult().getType();
  velkir::TensorType sourceTensor = getUnderlyingTensorType(source.getType());
  bool sameElement =
      sourceTensor && view.getDtype() == sourceTensor.getPointer().getDtype();
  bool preserve = view.getPreserveLayout();
  ArrayAttr userStride = view.getUserStrideAttr();

  if (sameElement && preserve && view.getOffsetBytes() == 0 && !userStride &&
      resultType == source.getType()) {
    view.getResult().replaceAllUsesWith(source);
    view.erase();
    return;
  }

  OpBuilder builder(view);
  Operation *replacement;
  if (sameElement) {
    MLIRContext *context = view.getContext();
    auto slice = builder.create<LocalSliceOp>(
        view.getLoc(), resultType, source, view.getShape(),
        builder.getI64IntegerAttr(view.getOffsetBytes()), Value(), userStride,
        IntegerAttr());
    replacement = slice;
    for (NamedAttribute attribute : getCarriedAttributes(view))
      slice->setAttr(attribute.getName(), attribute.getValue());
    if (preserve)
      slice->setAttr(attr::kReinterpretPreserveLayout, UnitAttr::get(context));
    else if (!userStride)
      slice->setAttr(attr::kReinterpretExplicitPacking, UnitAttr::get(context));
  } else {
    auto cast = builder.create<StorageCastOp>(view.getLoc(), resultType, source,
                                              view.getDtypeAttr(),
                                              view.getOffsetBytesAttr());
    replacement = cast;
    for (NamedAttribute attribute : getCarriedAttributes(view))
      cast->setAttr(attribute.getName(), attribute.getValue());
  }
  view.getResult().replaceAllUsesWith(replacement->getResult(0));
  view.erase();
}

struct NormalizeReinterpretPass
    : velkir::impl::NormalizeReinterpretPassBase<NormalizeReinterpretPass> {
  using NormalizeReinterpretPassBase::NormalizeReinterpretPassBase;

  void runOnOperation() override {
    // Nested views come before the operations that hold them; a view of a
    // view is collected after the view it reads.
    SmallVector<ReinterpretViewOp> views;
    getOperation()->walk(
        [&](ReinterpretViewOp view) { views.push_back(view); });
    if (views.empty())
      return markAllAnalysesPreserved();
    for (ReinterpretViewOp view : views)
      normalizeView(view);
  }
};

} // namespace
