//===- LowerDmaGm2L1Raw.cpp - unformatted velkir.dma_gm2l1 to bursts ------===//
//
// A GM->L1 copy that moves bytes as they lie becomes one
// `orvcube.copy_gm2l1_burst`: `count` bursts of `length` bytes, read every
// `srcStride` and written every `dstStride` bytes. Three cases, told apart by
// the layout map kinds of the two view roots:
//  - row-major (identity) views: one burst per row, or one burst over the
//    whole window when both sides are packed; rows may carry alignment
//    padding;
//  - fractal (nd2nz or dn2nz) views: one burst per fractal stripe of the
//    window, both sides canonical and fractal aligned;
//  - the formatted storage of a kernel argument: every stripe of its
//    run-time physical shape, every check made on the argument's declared
//    physical upper bound; MX data widened to its 64-element groups gets the
//    missing stripes and rows zero-filled.
//
// Rules are checked before anything but scratch is built; only the first
// failure of a kernel is reported.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/LowerDmaGm2L1Raw.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/CopyViewDiagnostics.h"
#include "dialect/velkir/InferredResult.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/ops/CopySemantics.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Matchers.h"
#include "llvm/Support/MathExtras.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// The burst copy
//===----------------------------------------------------------------------===//

/// The operands of `op` in group `group` (read as plain values: earlier
/// rewrites may have retyped them).
static OperandRange operandGroup(DmaGM2L1Op op, unsigned group) {
  return op.getODSOperands(group);
}

void mlir::velkir::emitGuardedBurstCopy(DmaGM2L1Op op, const GmToL1Burst &burst,
                                        OpBuilder &builder,
                                        KernelLoweringState &state) {
  Location loc = op.getLoc();
  auto firstOrZero = [&](unsigned group) {
    OperandRange values = operandGroup(op, group);
    return values.empty() ? createI32Constant(loc, builder, 0)
                          : Value(values.front());
  };
  Value l2CacheCtl = operandGroup(op, 2).front();
  Value padValue = firstOrZero(4);
  Value leftPadding = firstOrZero(5);
  Value rightPadding = firstOrZero(6);
  emitGuarded({burst.count, burst.length}, loc, builder, state, [&] {
    Value count = castToI32(burst.count, loc, builder);
    Value length = castToI32(burst.length, loc, builder);
    Value srcStride = builder.create<arith::IndexCastOp>(
        loc, builder.getI64Type(), burst.srcStride);
    Value dstStride = castToI32(burst.dstStride, loc, builder);
    builder.create<orvcube::CopyGM2L1BurstOp>(
        loc, burst.dst, burst.dstOffset, burst.src, burst.srcOffset,
        l2CacheCtl, count, length, srcStride, dstStride, padValue, leftPadding,
        rightPadding);
  });
}

bool mlir::velkir::isBoundedFractalNzSource(DmaGM2L1Op op) {
  auto argument = dyn_cast<BlockArgument>(op->getOperand(1));
  velkir::TensorType tensor =
      getUnderlyingTensorType(op->getOperand(1).getType());
  if (!argument || !tensor || !tensor.getPointer() ||
      tensor.getLayoutMapKind() != LayoutMapKind::nd2nz ||
      getMemLoc(tensor) != MemLoc::gm)
    return false;
  // The bound is read at the argument's index of the function: a block
  // argument of a nested region (a loop's carried value) has an index of
  // its own block and names an unrelated function argument.
  auto function = op->getParentOfType<func::FuncOp>();
  return function && !function.getBody().empty() &&
         argument.getOwner() == &function.getBody().front();
}

//===----------------------------------------------------------------------===//
// The lowering
//===----------------------------------------------------------------------===//

namespace {

using copy_rules::shapeLeaves;
using copy_rules::strideLeaves;

LeafVector logicalShape(velkir::TensorType tensor) {
  return shapeLeaves(tensor.getLogicalLayout());
}

LeafVector logicalStrides(velkir::TensorType tensor) {
  return strideLeaves(tensor.getLogicalLayout());
}

std::optional<int64_t> constantOf(const ViewExprRef &expr) {
  if (!ViewExpr::isConstant(expr))
    return std::nullopt;
  return expr->getConstant();
}

std::optional<int64_t> constantOf(Value value) {
  return value ? copy_rules::matchConstantInt(value) : std::nullopt;
}

/// The fractal test of a raw formatted root of rank `rank` (2 or 3) whose
/// 32-byte blocks hold `b32` elements: (outer..., stripes, 16, b32) with
/// fractal-contiguous inner strides and outer pitches covering the inner
/// data, in whole 32-byte blocks.
bool isCanonicalFractalLayout(LayoutType layout, int64_t rank, int64_t b32) {
  if (rank != 2 && rank != 3)
    return false;
  LeafVector shape = shapeLeaves(layout), strides = strideLeaves(layout);
  const int64_t r = rank;
  if (static_cast<int64_t>(shape.size()) != r + 2 ||
      static_cast<int64_t>(strides.size()) != r + 2)
    return false;
  int64_t fractal = 16 * b32, span = 0;
  if (shape[r] != 16 || shape[r + 1] != b32 || strides[r - 1] != fractal ||
      strides[r] != b32 || strides[r + 1] != 1 || isDynamicLeaf(shape[r - 1]))
    return false;
  int64_t outer = strides[r - 2];
  if (isDynamicLeaf(outer) || outer % b32 != 0 ||
      llvm::MulOverflow(fractal, shape[r - 1], span) || outer < span)
    return false;
  if (r == 3) {
    int64_t batch = strides[0];
    if (isDynamicLeaf(batch) || isDynamicLeaf(shape[1]) || batch % b32 != 0 ||
        llvm::MulOverflow(shape[1], strides[1], span) || batch < span)
      return false;
  }
  return true;
}

class RawGm2L1Lowering : IndexArithmetic {
public:
  RawGm2L1Lowering(DmaGM2L1Op op, PatternRewriter &rewriter,
                   KernelLoweringState &state)
      : IndexArithmetic(op.getLoc(), rewriter), op(op), rewriter(rewriter),
        state(state) {}

  LogicalResult lower();

private:
  /// Reports `message` on the copy while the kernel has no failure yet.
  LogicalResult fail(const Twine &message) {
    reportFirstLoweringError(state, op, message, LoweringErrorStyle::Plain);
    return failure();
  }
  /// The resolver (or the result-type inference) has reported.
  LogicalResult reported() {
    state.failed = true;
    return failure();
  }
  /// A typed address could not be formed. Where that was an error, its
  /// builder reported it and set the flag; otherwise (no allocation to stand
  /// for) the copy is left for the pass's survivor check.
  LogicalResult noAddress() { return failure(); }

  /// Once everything is checked: the typed addresses of both view roots
  /// into `burst` and the operand values of both views.
  LogicalResult materializeViews(ViewLayoutResolver &srcResolver,
                                 const ResolvedView &srcView,
                                 ViewLayoutResolver &dstResolver,
                                 const ResolvedView &dstView,
                                 GmToL1Burst &burst, CopyOperandView &srcValues,
                                 CopyOperandView &dstValues) {
    burst.dst = materializeTypedAddress(dstView.root, loc, rewriter, state);
    burst.src = materializeTypedAddress(srcView.root, loc, rewriter, state);
    if (!burst.dst || !burst.src)
      return noAddress();
    srcValues = resolveCopyOperandView(srcResolver, srcView, rewriter);
    dstValues = resolveCopyOperandView(dstResolver, dstView, rewriter);
    return success();
  }

  LogicalResult lowerIdentity();
  LogicalResult lowerFormatted(LayoutMapKind kind);
  LogicalResult lowerBounded();

  /// `elements` of the copy's element type as bytes, a last partial byte
  /// counted whole; none on overflow.
  std::optional<int64_t> bytesOf(int64_t elements) const {
    if (bits < 8)
      return llvm::divideCeil(elements, 8 / bits);
    int64_t bytes = 0;
    if (llvm::MulOverflow(elements, bits / 8, bytes))
      return std::nullopt;
    return bytes;
  }
  Value bytesOf(Value elements) {
    return elementsToBytes(elements, bits, loc, rewriter);
  }
  /// The bytes a burst of `elements` moves: a last partial byte counts.
  Value lengthBytesOf(Value elements) {
    if (bits < 8)
      elements = createRoundUp(elements, 8 / bits, loc, rewriter);
    return bytesOf(elements);
  }
  /// Leaf `leaf` of the shape or stride list `list` as an index.
  Value extractDimAsIndex(Value list, int64_t leaf) {
    Value dim = rewriter.create<ExtractDimOp>(
        loc, rewriter.getI64Type(), list, rewriter.getI64IntegerAttr(leaf));
    return rewriter.create<arith::IndexCastOp>(loc, rewriter.getIndexType(),
                                               dim);
  }

  DmaGM2L1Op op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Value dst, src;
  velkir::TensorType dstType, srcType;
  int64_t bits = 0;
  int64_t b32 = 0;
  int64_t rank = 0;
};

} // namespace

LogicalResult RawGm2L1Lowering::lower() {
  dst = op->getOperand(0);
  src = op->getOperand(1);
  dstType = getUnderlyingTensorType(dst.getType());
  srcType = getUnderlyingTensorType(src.getType());
  if (!dstType || !srcType || !dstType.getPointer() || !srcType.getPointer())
    return fail("raw GM->L1 requires memref operands");
  Type element = srcType.getPointer().getDtype();
  if (element != dstType.getPointer().getDtype())
    return fail("raw GM->L1 requires identical source/destination dtypes");
  bits = getElementBitWidth(element);
  if (bits == 0 || 256 % bits != 0)
    return fail("raw GM->L1 requires an element width dividing a 32-byte "
                "block");
  b32 = 256 / bits;
  LeafVector srcShape = logicalShape(srcType), dstShape = logicalShape(dstType);
  if (srcShape.size() != dstShape.size())
    return fail("raw GM->L1 requires equal source/destination logical ranks");
  rank = srcShape.size();
  for (auto [s, d] : llvm::zip_equal(srcShape, dstShape))
    if (!isDynamicLeaf(s) && !isDynamicLeaf(d) && d < s)
      return fail("raw GM->L1 destination extents must cover the source");

  ResolveRequest rootRequest;
  rootRequest.needRoot = true;
  rootRequest.wantRootLayoutMapKind = true;
  ViewLayoutResolver srcResolver(bits, loc, "raw GM->L1 source layout",
                                 /*reportFailures=*/true);
  ResolvedView srcRoot = srcResolver.resolvePhysicalLayout(src, rootRequest);
  if (!srcRoot.valid)
    return reported();
  ViewLayoutResolver dstResolver(bits, loc, "raw GM->L1 destination layout",
                                 /*reportFailures=*/true);
  ResolvedView dstRoot = dstResolver.resolvePhysicalLayout(dst, rootRequest);
  if (!dstRoot.valid)
    return reported();
  LayoutMapKind kind = srcRoot.rootLayoutMapKind;
  if (kind != dstRoot.rootLayoutMapKind)
    return fail("raw GM->L1 requires identical source/destination layout map "
                "kinds");
  if (kind == LayoutMapKind::identity)
    return lowerIdentity();
  if (kind == LayoutMapKind::nd2nz && isBoundedFractalNzSource(op))
    return lowerBounded();
  if (kind == LayoutMapKind::nd2nz || kind == LayoutMapKind::dn2nz)
    return lowerFormatted(kind);
  return fail("raw GM->L1 supports only Identity, ND2NZ, or DN2NZ layouts");
}

//===----------------------------------------------------------------------===//
// Identity views
//===----------------------------------------------------------------------===//

LogicalResult RawGm2L1Lowering::lowerIdentity() {
  if (rank < 1)
    return fail("raw Identity GM->L1 requires positive rank");
  LeafVector srcShape = logicalShape(srcType), dstShape = logicalShape(dstType);
  LeafVector srcStrides = logicalStrides(srcType);
  LeafVector dstStrides = logicalStrides(dstType);
  auto unitInner = [&](const LeafVector &shape, const LeafVector &strides) {
    return static_cast<int64_t>(strides.size()) == rank &&
           (shape.back() == 1 || strides.back() == 1);
  };
  if (!unitInner(srcShape, srcStrides) || !unitInner(dstShape, dstStrides))
    return fail("raw Identity GM->L1 requires unit innermost stride");
  const bool packed = hasPackedLogicalLayout(src) && hasPackedLogicalLayout(dst);
  if (rank >= 3 && !packed)
    return fail("raw Identity GM->L1 rank-3+ views must be statically packed");
  OperandRange left = operandGroup(op, 5), right = operandGroup(op, 6);
  const bool padded = !left.empty() || !right.empty();
  if (padded && rank != 2)
    return fail("GM-to-L1 alignment padding currently requires a rank-2 view");
  const bool rowMode = rank == 2 && (padded || !packed);

  ResolveRequest request;
  request.needRoot = true;
  request.wantOffset = true;
  request.extentAxes.resize(rank);
  request.extentAxes.set();
  request.strideAxes.resize(rank);
  if (rowMode && srcShape[0] != 1)
    request.strideAxes.set(0);
  ViewLayoutResolver srcResolver(bits, loc, "raw Identity GM->L1 source access",
                                 /*reportFailures=*/true);
  ResolvedView srcView = srcResolver.resolvePhysicalLayout(src, request);
  if (!srcView.valid)
    return reported();
  ViewLayoutResolver dstResolver(bits, loc,
                                 "raw Identity GM->L1 destination access",
                                 /*reportFailures=*/true);
  ResolvedView dstView = dstResolver.resolvePhysicalLayout(dst, request);
  if (!dstView.valid)
    return reported();
  const bool manyRows = rowMode && srcShape[0] != 1 &&
                        constantOf(srcView.extents.lookup(0)) != 1;

  std::optional<int64_t> dstOffset = constantOf(dstView.offset);
  if (dstOffset && *dstOffset % b32 != 0)
    return fail("raw Identity GM->L1 destination offset must be 32-byte "
                "aligned");
  // Offsets and pitches address bytes: a sub-byte element that starts
  // inside a byte cannot be addressed, and a run-time one must be proved to
  // start on a byte.
  if (bits < 8) {
    int64_t perByte = 8 / bits;
    auto inByte = [&](const ViewExprRef &expr) {
      return expr && !isViewExprMultipleOf(expr, perByte);
    };
    if (inByte(srcView.offset))
      return fail("raw Identity GM->L1 source offset is not a whole byte of " +
                  Twine(bits) + "-bit elements");
    if (manyRows &&
        (inByte(srcView.strides.lookup(0)) ||
         inByte(dstView.strides.lookup(0))))
      return fail("raw Identity GM->L1 row pitch is not a whole byte of " +
                  Twine(bits) + "-bit elements");
  }

  std::optional<int64_t> leftPad = std::optional<int64_t>(0);
  std::optional<int64_t> rightPad = std::optional<int64_t>(0);
  if (!left.empty())
    leftPad = constantOf(Value(left.front()));
  if (!right.empty())
    rightPad = constantOf(Value(right.front()));
  if (leftPad && rightPad) {
    for (int64_t axis = 0; axis < rank; ++axis) {
      std::optional<int64_t> s = constantOf(srcView.extents.lookup(axis));
      std::optional<int64_t> d = constantOf(dstView.extents.lookup(axis));
      if (!s || !d)
        continue;
      int64_t expected = *s;
      if (axis == rank - 1)
        expected += *leftPad + *rightPad;
      if (*d != expected)
        return fail("raw Identity GM->L1 destination extent does not include "
                    "alignment padding");
    }
  }
  if (manyRows) {
    if (std::optional<int64_t> row = constantOf(srcView.extents.lookup(1))) {
      std::optional<int64_t> srcPitch = constantOf(srcView.strides.lookup(0));
      std::optional<int64_t> dstPitch = constantOf(dstView.strides.lookup(0));
      if ((srcPitch && *srcPitch < *row) || (dstPitch && *dstPitch < *row))
        return fail("raw Identity GM->L1 row pitch is smaller than the row "
                    "payload");
    }
  }

  GmToL1Burst burst;
  CopyOperandView srcValues, dstValues;
  if (failed(materializeViews(srcResolver, srcView, dstResolver, dstView,
                              burst, srcValues, dstValues)))
    return failure();
  burst.srcOffset = srcValues.offset;
  burst.dstOffset = dstValues.offset;
  if (!burst.srcOffset || !burst.dstOffset)
    return failure();
  // A run-time source extent moves no more than the destination holds on
  // that axis: its static extent, else its own run-time one. So no burst
  // reaches past the slot, and the 32-bit count and length carry the
  // clipped values unchanged.
  // Where neither exists the copy is refused (reported here, none returned).
  auto heldExtent = [&](int64_t axis) -> Value {
    Value extent = srcValues.extents.lookup(axis);
    if (!extent || constantOf(extent))
      return extent;
    if (!isDynamicLeaf(dstShape[axis]))
      return clipRuntimeExtent(extent, dstShape[axis], loc, rewriter);
    if (Value bound = dstValues.extents.lookup(axis))
      return rewriter.create<arith::MinUIOp>(loc, extent, bound);
    (void)fail("raw Identity GM->L1 run-time extent of axis " + Twine(axis) +
               " has no destination extent to be held to");
    return Value();
  };

  if (rowMode) {
    burst.count = heldExtent(0);
    Value row = heldExtent(1);
    if (!burst.count || !row)
      return failure();
    burst.length = lengthBytesOf(row);
    if (manyRows) {
      Value srcPitch = srcValues.strides.lookup(0);
      Value dstPitch = dstValues.strides.lookup(0);
      if (!srcPitch || !dstPitch)
        return failure();
      burst.srcStride = bytesOf(srcPitch);
      burst.dstStride = bytesOf(dstPitch);
    } else {
      burst.srcStride = burst.dstStride = indexConstant(0);
    }
  } else {
    // One burst over the whole packed window, its length folded when every
    // extent is static.
    std::optional<int64_t> elements = 1;
    for (int64_t axis = 0; axis < rank && elements; ++axis) {
      std::optional<int64_t> extent = constantOf(srcView.extents.lookup(axis));
      if (!extent || llvm::MulOverflow(*elements, *extent, *elements))
        elements = std::nullopt;
    }
    if (elements) {
      std::optional<int64_t> bytes = bytesOf(*elements);
      if (!bytes || !fitsBurstField(*bytes))
        return fail(Twine("raw Identity GM->L1 burst of ") + Twine(*elements) +
                    " elements does not fit the copy's 32-bit length");
      burst.length = indexConstant(*bytes);
    } else {
      Value product = heldExtent(0);
      for (int64_t axis = 1; axis < rank && product; ++axis) {
        Value extent = heldExtent(axis);
        product = extent ? mul(product, extent) : Value();
      }
      if (!product)
        return failure();
      burst.length = lengthBytesOf(product);
    }
    burst.count = indexConstant(1);
    burst.srcStride = burst.dstStride = indexConstant(0);
  }

  // One 32-byte block of padding per row end at most.
  if (padded) {
    int64_t limit = bits == 8 ? 32 : bits == 16 ? 16 : bits == 32 ? 8 : 0;
    auto exceeds = [&](std::optional<int64_t> pad) {
      return pad && (*pad < 0 || *pad > limit);
    };
    if (limit == 0 || exceeds(leftPad) || exceeds(rightPad))
      return fail("GM-to-L1 alignment padding exceeds the dtype limit");
  }

  // The count, the length and the destination stride are 32-bit fields of
  // the copy (the source stride a 64-bit one): a static value past them is
  // refused, not cut.
  if (std::string overflow = checkBurstFields(
          "raw Identity GM->L1", {{"burst count", burst.count},
                                  {"burst length", burst.length},
                                  {"destination stride", burst.dstStride}});
      !overflow.empty())
    return fail(overflow);

  emitGuardedBurstCopy(op, burst, rewriter, state);
  rewriter.eraseOp(op);
  return success();
}

//===----------------------------------------------------------------------===//
// Fractal views
//===----------------------------------------------------------------------===//

LogicalResult RawGm2L1Lowering::lowerFormatted(LayoutMapKind kind) {
  if (rank != 2)
    return fail("raw formatted GM->L1 requires logical rank-2 operands");
  ResolveRequest rootRequest;
  rootRequest.needRoot = true;
  ViewLayoutResolver srcRootResolver(bits, loc,
                                     "raw formatted GM->L1 source access",
                                     /*reportFailures=*/true);
  ResolvedView srcRoot =
      srcRootResolver.resolvePhysicalLayout(src, rootRequest);
  if (!srcRoot.valid)
    return reported();
  const int64_t r = srcRoot.rootRank;
  if (r != 2 && r != 3)
    return fail("raw formatted GM->L1 requires a rank-2 matrix or a rank-2 "
                "tile of a rank-3 batched allocation");

  ResolveRequest srcRequest;
  srcRequest.needRoot = true;
  srcRequest.wantResidualOffset = true;
  srcRequest.wantRootPhysicalLayout = true;
  srcRequest.originAxes.resize(r);
  srcRequest.originAxes.set();
  srcRequest.extentAxes.resize(2);
  srcRequest.extentAxes.set();
  ViewLayoutResolver srcResolver(bits, loc,
                                 "raw formatted GM->L1 source access",
                                 /*reportFailures=*/true);
  ResolvedView srcView = srcResolver.resolvePhysicalLayout(src, srcRequest);
  if (!srcView.valid)
    return reported();
  ResolveRequest dstRequest = ResolveRequest::window(2);
  dstRequest.wantRootPhysicalLayout = true;
  ViewLayoutResolver dstResolver(bits, loc,
                                 "raw formatted GM->L1 destination access",
                                 /*reportFailures=*/true);
  ResolvedView dstView = dstResolver.resolvePhysicalLayout(dst, dstRequest);
  if (!dstView.valid)
    return reported();

  if (!isCanonicalFractalLayout(srcView.rootPhysicalLayout, r, b32) ||
      !isCanonicalFractalLayout(dstView.rootPhysicalLayout, 2, b32))
    return fail("raw formatted GM->L1 requires canonical typed physical "
                "layouts");
  const bool nz = kind == LayoutMapKind::nd2nz;
  // The fractal: R rows by C columns of the logical matrix.
  const int64_t fractalRows = nz ? 16 : b32, fractalCols = nz ? b32 : 16;
  std::optional<int64_t> e0 = constantOf(srcView.extents.lookup(0));
  std::optional<int64_t> e1 = constantOf(srcView.extents.lookup(1));
  if (!e0 || !e1 || constantOf(dstView.extents.lookup(0)) != e0 ||
      constantOf(dstView.extents.lookup(1)) != e1 || *e0 <= 0 || *e1 <= 0 ||
      *e0 % fractalRows != 0 || *e1 % fractalCols != 0)
    return fail("raw formatted GM->L1 requires equal static fractal-aligned "
                "extents");
  if (!isViewExprMultipleOf(srcView.origins.lookup(r - 2), fractalRows) ||
      !isViewExprMultipleOf(srcView.origins.lookup(r - 1), fractalCols) ||
      !isViewExprMultipleOf(dstView.origins.lookup(0), fractalRows) ||
      !isViewExprMultipleOf(dstView.origins.lookup(1), fractalCols))
    return fail("raw formatted GM->L1 origins must be fractal aligned");
  if (!isViewExprMultipleOf(dstView.residualOffset, b32))
    return fail("raw formatted GM->L1 destination residual offset must be "
                "32-byte aligned");

  // One burst per fractal stripe: a stripe is the whole extent of the other
  // axis, B32 elements wide.
  const int64_t count = nz ? *e1 / fractalCols : *e0 / fractalRows;
  int64_t length = 0;
  if (llvm::MulOverflow(nz ? *e0 : *e1, b32, length))
    return fail("raw formatted GM->L1 requires equal static fractal-aligned "
                "extents");
  LeafVector srcStrides = strideLeaves(srcView.rootPhysicalLayout);
  LeafVector dstStrides = strideLeaves(dstView.rootPhysicalLayout);
  const int64_t srcOuter = srcStrides[r - 2], dstOuter = dstStrides[0];
  if (srcOuter < length || dstOuter < length)
    return fail("raw formatted GM->L1 outer pitch is smaller than the "
                "payload");
  std::optional<int64_t> lengthBytes = bytesOf(length);
  std::optional<int64_t> srcOuterBytes = bytesOf(srcOuter);
  std::optional<int64_t> dstOuterBytes = bytesOf(dstOuter);
  if (!lengthBytes || !srcOuterBytes || !dstOuterBytes ||
      !fitsBurstField(count) || !fitsBurstField(*lengthBytes) ||
      !fitsBurstField(*dstOuterBytes))
    return fail("raw formatted GM->L1 burst geometry does not fit the copy's "
                "32-bit fields");

  GmToL1Burst burst;
  CopyOperandView srcValues, dstValues;
  if (failed(materializeViews(srcResolver, srcView, dstResolver, dstView,
                              burst, srcValues, dstValues)))
    return failure();
  // The element offset of a window origin in its root's fractals: whole
  // stripes along the stripe axis, whole fractals along the other.
  auto fractalOffset = [&](const CopyOperandView &values, int64_t rowAxis,
                           int64_t outerStride) -> Value {
    Value rowOrigin = values.origins.lookup(rowAxis);
    Value colOrigin = values.origins.lookup(rowAxis + 1);
    if (!values.residualOffset || !rowOrigin || !colOrigin)
      return Value();
    Value stripeOrigin = nz ? colOrigin : rowOrigin;
    Value otherOrigin = nz ? rowOrigin : colOrigin;
    Value offset = add(mul(div(stripeOrigin, b32), outerStride),
                       mul(div(otherOrigin, 16), 16 * b32));
    return add(values.residualOffset, offset);
  };
  burst.srcOffset = fractalOffset(srcValues, r - 2, srcOuter);
  burst.dstOffset = fractalOffset(dstValues, 0, dstOuter);
  if (!burst.srcOffset || !burst.dstOffset)
    return failure();
  if (r == 3) {
    Value batchOrigin = srcValues.origins.lookup(0);
    if (!batchOrigin)
      return failure();
    burst.srcOffset = add(burst.srcOffset, mul(batchOrigin, srcStrides[0]));
  }
  burst.count = indexConstant(count);
  burst.length = indexConstant(*lengthBytes);
  burst.srcStride = indexConstant(*srcOuterBytes);
  burst.dstStride = indexConstant(*dstOuterBytes);
  emitGuardedBurstCopy(op, burst, rewriter, state);
  rewriter.eraseOp(op);
  return success();
}

//===----------------------------------------------------------------------===//
// The bounded formatted storage of a kernel argument
//===----------------------------------------------------------------------===//

LogicalResult RawGm2L1Lowering::lowerBounded() {
  auto argument = cast<BlockArgument>(src);
  auto function = op->getParentOfType<func::FuncOp>();
  auto boundAttr = function.getArgAttrOfType<DenseI64ArrayAttr>(
      argument.getArgNumber(), "velkir.physical_shape_upper_bound");
  if (!boundAttr)
    return fail("full FRACTAL_NZ GM->L1 copy requires a finite "
                "velkir.physical_shape_upper_bound");
  ArrayRef<int64_t> bound = boundAttr.asArrayRef();
  const int64_t b = bound.size();
  if ((b != 4 && b != 5) || b != rank + 2)
    return fail("FRACTAL_NZ physical upper bound must have rank 4 or 5");
  if (bound[b - 2] != 16 || bound[b - 1] != b32)
    return fail("FRACTAL_NZ physical upper bound has non-canonical C0 axes");
  StringRef failedProduct;
  std::optional<FractalNzBoundProducts> products =
      computeFractalNzBoundProducts(bound, bits, failedProduct);
  if (!products)
    return fail("FRACTAL_NZ " + failedProduct +
                " upper bound is non-positive or overflows int64");
  if (std::optional<StringRef> broken = checkFractalNzBoundLimits(*products))
    return fail(*broken);

  Value dstAddress = materializeTypedAddress(dst, loc, rewriter, state);
  Value srcAddress = materializeTypedAddress(src, loc, rewriter, state);
  if (!dstAddress || !srcAddress)
    return noAddress();
  auto capacityType = dyn_cast<MemRefType>(dstAddress.getType());
  if (!capacityType || !capacityType.hasStaticShape() ||
      capacityType.getNumElements() < products->allocation)
    return fail("L1 destination capacity is smaller than the bounded "
                "FRACTAL_NZ physical allocation");
  const int64_t capacity = capacityType.getNumElements();

  // MX data is read in groups of 64 elements along K: a destination widened
  // to whole groups (K-outer: the 16-row axis to a multiple of 4 fractals;
  // otherwise the stripes to a multiple of G) gets the rest zero-filled.
  Type element = srcType.getPointer().getDtype();
  const bool mx = b == 4 && isMxDataElement(element);
  const int64_t g = 64 / b32;
  bool widened = false, kOuter = false;
  if (mx) {
    auto recorded = state.cubeLoadProducers.find(op);
    if (recorded != state.cubeLoadProducers.end()) {
      widened = true;
      kOuter = static_cast<int64_t>(recorded->second) != rank - 1;
    } else {
      LeafVector srcShape = logicalShape(srcType);
      LeafVector dstShape = logicalShape(dstType);
      int64_t s = srcShape[rank - 2], d = dstShape[rank - 2];
      LeafVector srcPhys = shapeLeaves(srcType.getPhysicalLayout());
      LeafVector dstPhys = shapeLeaves(dstType.getPhysicalLayout());
      if (rank > 1 && !isDynamicLeaf(s) && !isDynamicLeaf(d) && s >= 0 &&
          d != s && d == copy_rules::roundUp(s, 64)) {
        widened = kOuter = true;
      } else if (!srcPhys.empty() && !dstPhys.empty() &&
                 !isDynamicLeaf(srcPhys[0]) && !isDynamicLeaf(dstPhys[0]) &&
                 srcPhys[0] >= 0 && dstPhys[0] != srcPhys[0] &&
                 dstPhys[0] == copy_rules::roundUp(srcPhys[0], g)) {
        widened = true;
      }
    }
  }
  if (widened) {
    int64_t stripes = copy_rules::roundUp(bound[0], g);
    int64_t rows = kOuter ? copy_rules::roundUp(bound[1], 4) : bound[1];
    int64_t needed = 0;
    if (llvm::MulOverflow(stripes, rows, needed) ||
        llvm::MulOverflow(needed, 16 * b32, needed) || capacity < needed)
      return fail(Twine("L1 destination capacity is smaller than the "
                        "MX-group-widened FRACTAL_NZ destination: the bursts "
                        "land through the widened pitch and the missing "
                        "stripes are zero-filled, needing ") +
                  Twine(needed) + " elements where the buffer holds " +
                  Twine(capacity));
  }

  // The run-time geometry of the argument's storage.
  FailureOr<ExtractPhysicalLayoutOp> physical =
      createWithInferredResult<ExtractPhysicalLayoutOp>(rewriter, loc, src);
  if (failed(physical))
    return reported();
  FailureOr<ExtractShapeOp> shape =
      createWithInferredResult<ExtractShapeOp>(rewriter, loc, *physical);
  FailureOr<ExtractStrideOp> strides =
      createWithInferredResult<ExtractStrideOp>(rewriter, loc, *physical);
  if (failed(shape) || failed(strides))
    return reported();
  GmToL1Burst burst;
  burst.dst = dstAddress;
  burst.src = srcAddress;
  burst.dstOffset = burst.srcOffset = indexConstant(0);
  burst.count = indexConstant(1);
  for (int64_t i = 0; i <= b - 4; ++i)
    burst.count = mul(burst.count, extractDimAsIndex(*shape, i));
  Value burstLen = indexConstant(1);
  for (int64_t i = b - 3; i < b; ++i)
    burstLen = mul(burstLen, extractDimAsIndex(*shape, i));
  burst.length = bytesOf(burstLen);
  burst.srcStride = bytesOf(extractDimAsIndex(*strides, b - 4));
  burst.dstStride = burst.srcStride;

  if (widened) {
    Value stripes = extractDimAsIndex(*shape, 0);
    Value rows = extractDimAsIndex(*shape, 1);
    Value widenedRows = kOuter ? createRoundUp(rows, 4, loc, rewriter) : rows;
    Value pitch = mul(widenedRows, 16 * b32);
    burst.dstStride = bytesOf(pitch);
    auto fillWhen = [&](Value lhs, Value rhs, auto buildFill) {
      Value needed = rewriter.create<arith::CmpIOp>(
          loc, arith::CmpIPredicate::ugt, lhs, rhs);
      auto branch = rewriter.create<scf::IfOp>(loc, TypeRange(), needed,
                                               /*withElseRegion=*/false);
      OpBuilder::InsertionGuard guard(rewriter);
      rewriter.setInsertionPoint(branch.thenBlock()->getTerminator());
      buildFill();
    };
    // A static physical extent (its extraction folds to it) that is already
    // whole groups needs no fill.
    LeafVector srcPhys = shapeLeaves(srcType.getPhysicalLayout());
    auto wholeGroups = [&](size_t leaf, int64_t group) {
      return leaf < srcPhys.size() && !isDynamicLeaf(srcPhys[leaf]) &&
             srcPhys[leaf] % group == 0;
    };
    // The stripe past the last one of the group.
    if (g > 1 && !wholeGroups(0, g)) {
      Value groupStripes = createRoundUp(stripes, g, loc, rewriter);
      fillWhen(groupStripes, stripes, [&] {
        buildZeroFillL1(dstAddress, mul(stripes, pitch),
                        createI32Constant(loc, rewriter, 1),
                        castToI32(mul(widenedRows, 16), loc, rewriter),
                        createI32Constant(loc, rewriter, 0), loc, rewriter);
      });
    }
    // The rows past the last fractal row of every stripe.
    if (kOuter && !wholeGroups(1, 4)) {
      Value missing = rewriter.create<arith::SubIOp>(loc, widenedRows, rows);
      fillWhen(missing, indexConstant(0), [&] {
        buildZeroFillL1(dstAddress, mul(rows, 16 * b32),
                        castToI32(stripes, loc, rewriter),
                        castToI32(mul(missing, 16), loc, rewriter),
                        castToI32(mul(rows, 16), loc, rewriter), loc,
                        rewriter);
      });
    }
  }

  emitGuardedBurstCopy(op, burst, rewriter, state);
  rewriter.eraseOp(op);
  return success();
}

LogicalResult mlir::velkir::lowerRawDmaGm2L1(DmaGM2L1Op op,
                                             PatternRewriter &rewriter,
                                             KernelLoweringState &state) {
  return RawGm2L1Lowering(op, rewriter, state).lower();
}
