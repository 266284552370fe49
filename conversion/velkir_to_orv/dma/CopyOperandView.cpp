//===- CopyOperandView.cpp - where a copy operand lives, as values --------===//

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"

#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/velkir/LayoutUtils.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

CopyOperandView
mlir::velkir::resolveCopyOperandView(ViewLayoutResolver &resolver,
                                     const ResolvedView &resolution,
                                     OpBuilder &builder) {
  IndexExprMaterializer materializer(resolver.getLocation(), builder);
  CopyOperandView view;
  view.root = resolution.root;
  view.rootLayoutMapKind = resolution.rootLayoutMapKind;
  view.rootPhysicalLayout = resolution.rootPhysicalLayout;
  view.compact = resolution.compact;
  view.fullSlotSourceStride = resolution.fullSlotSourceStride;
  if (resolution.offset)
    view.offset = materializer.materializeIndexExpr(resolution.offset);
  if (resolution.residualOffset)
    view.residualOffset =
        materializer.materializeIndexExpr(resolution.residualOffset);
  auto copyLeaves = [&](const ViewLeafMap &from, CopyOperandLeaves &to) {
    for (const auto &entry : from)
      to[entry.first] = materializer.materializeIndexExpr(entry.second);
  };
  copyLeaves(resolution.origins, view.origins);
  copyLeaves(resolution.extents, view.extents);
  copyLeaves(resolution.compactExtents, view.compactProducerExtents);
  copyLeaves(resolution.compactOrigins, view.compactProducerOrigins);
  copyLeaves(resolution.strides, view.strides);
  copyLeaves(resolution.rootStrides, view.rootStrides);
  return view;
}

std::optional<CopyOperandView>
mlir::velkir::resolveTransferOperand(Value value, const ResolveRequest &request,
                                     int64_t elementBytes, Location loc,
                                     OpBuilder &builder, StringRef requester) {
  ViewLayoutResolver resolver(elementBytes * 8, loc, requester,
                              /*reportFailures=*/true);
  ResolvedView resolution = resolver.resolvePhysicalLayout(value, request);
  if (!resolution.valid)
    return std::nullopt;
  return resolveCopyOperandView(resolver, resolution, builder);
}

Value mlir::velkir::resolveRowPitchBytes(Value value, unsigned rank,
                                         int64_t elementBytes,
                                         Value elementBytesIndex, Location loc,
                                         OpBuilder &builder,
                                         StringRef requester) {
  ResolveRequest request;
  request.strideAxes.resize(std::max(rank, 1u));
  request.strideAxes.set(0);
  std::optional<CopyOperandView> view = resolveTransferOperand(
      value, request, elementBytes, loc, builder, requester);
  Value stride0 = view ? view->strides.lookup(0) : Value();
  if (!stride0)
    return Value();
  return castToI32(
      builder.create<arith::MulIOp>(loc, stride0, elementBytesIndex), loc,
      builder);
}

std::optional<Value>
mlir::velkir::resolveViewRoot(Value value, int64_t elementBytes, Location loc,
                              OpBuilder &builder, StringRef requester) {
  ResolveRequest request;
  request.wantOffset = true;
  std::optional<CopyOperandView> view = resolveTransferOperand(
      value, request, elementBytes, loc, builder, requester);
  if (!view || !view->offset)
    return std::nullopt;
  return view->offset;
}

std::optional<Value>
mlir::velkir::materializeScaledElementCount(Value value, int64_t elementBytes,
                                            Location loc, OpBuilder &builder,
                                            StringRef requester) {
  velkir::TensorType tensor =
      value ? getUnderlyingTensorType(value.getType()) : velkir::TensorType();
  if (!tensor || !tensor.getLogicalLayout())
    return std::nullopt;
  SmallVector<int64_t, 6> leaves;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves);
  if (leaves.empty())
    return std::nullopt;
  ResolveRequest request;
  request.extentAxes.resize(leaves.size());
  request.extentAxes.set();
  std::optional<CopyOperandView> view = resolveTransferOperand(
      value, request, elementBytes, loc, builder, requester);
  if (!view)
    return std::nullopt;
  Value size = builder.create<arith::ConstantIndexOp>(loc, elementBytes);
  for (int64_t leaf = 0, e = leaves.size(); leaf < e; ++leaf) {
    Value extent = view->extents.lookup(leaf);
    if (!extent)
      return std::nullopt;
    size = builder.create<arith::MulIOp>(loc, size, extent);
  }
  return size;
}

int64_t mlir::velkir::getResolverElementBits(Type elementType) {
  if (isa_and_nonnull<ZuFloat8Type, FP8E8M0Type>(elementType))
    return 8;
  if (isa_and_nonnull<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(elementType))
    return 0;
  return getElementBitWidth(elementType) / 8 * 8;
}

std::pair<Value, Value> mlir::velkir::materializeGmScalarAddress(
    Value value, Location loc, OpBuilder &builder, KernelLoweringState &state,
    StringRef requester) {
  velkir::TensorType tensor =
      value ? getUnderlyingTensorType(value.getType()) : velkir::TensorType();
  if (!tensor)
    return {Value(), Value()};
  Type elementType =
      tensor.getPointer() ? tensor.getPointer().getDtype() : Type();
  ViewLayoutResolver resolver(getResolverElementBits(elementType), loc,
                              requester, /*reportFailures=*/true);
  ResolveRequest request;
  request.needRoot = true;
  request.wantOffset = true;
  ResolvedView resolution = resolver.resolvePhysicalLayout(value, request);
  if (!resolution.valid)
    return {Value(), Value()};
  Value address = materializeTypedAddress(resolution.root, loc, builder, state);
  if (!address)
    return {Value(), Value()};
  CopyOperandView view = resolveCopyOperandView(resolver, resolution, builder);
  return {address, view.offset};
}

Value mlir::velkir::materializeScaledOffsetI64(Value value, int64_t scale,
                                               Location loc,
                                               OpBuilder &builder) {
  Value index = castToIndex(value, loc, builder);
  if (!index)
    return Value();
  if (scale != 1) {
    Value factor = builder.create<arith::ConstantIndexOp>(loc, scale);
    index = builder.create<arith::MulIOp>(loc, index, factor);
  }
  return builder.create<arith::IndexCastOp>(loc, builder.getI64Type(), index);
}
