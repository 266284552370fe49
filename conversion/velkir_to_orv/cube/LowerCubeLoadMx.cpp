//===- LowerCubeLoadMx.cpp - MX scales of the L1 to L0 loads --------------===//
//
// An MX cube load carries, beside its data, an L1 tensor of fp8_e8m0
// exponents: 2 x ceil(K / 64) of them along the contraction axis K, stored
// as 16 x 2 fractals of 32 bytes. The cube reads them from the hidden
// companion of the destination slot (L0A_MX or L0B_MX, the slot's storage
// in a memory space of its own). This file checks the scale shape against
// the data, decides how the contraction axis shapes the data transfer, and
// resolves, checks and materializes the scale copy's parameters.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeLoadLowering.h"

#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"

#include "llvm/ADT/StringExtras.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// A scale fractal: 16 rows of 2 one-byte exponents.
constexpr int64_t kScaleRows = 16;
constexpr int64_t kScaleC0 = 2;
// Exponents are one byte each, so this 32 is both an element count and a byte count; the stride
// checks and the 32-byte alignment check below rely on that.
constexpr int64_t kScaleFractal = kScaleRows * kScaleC0;

// Returns an empty list for a null value, a type with no tensor behind it, or a tensor without a
// logical layout. The caller's rank check then refuses these cases together with real rank
// mismatches.
SmallVector<int64_t> logicalLeaves(Value value) {
  SmallVector<int64_t> leaves;
  velkir::TensorType tensor =
      value ? getUnderlyingTensorType(value.getType()) : velkir::TensorType();
  if (tensor && tensor.getLogicalLayout())
    collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves);
  return leaves;
}

/// Scale C0=2 storage: (outer fractals, K fractals, 16, 2) with strides
/// (leading, 32, 2, 1); the leading stride a static positive multiple of 32
/// whose fractal count fits the copy's 32-bit stride.
std::optional<int64_t> getCanonicalScaleLeadingStride(LayoutType layout) {
  if (!layout)
    return std::nullopt;
  SmallVector<int64_t, 6> shape, stride;
  collectShapeLeaves(layout.getShape(), shape);
  collectStrideLeaves(layout.getStride(), stride);
  // The sizes are tested first so that the indexing after them stays in range. The two outer
  // extents, shape[0] and shape[1], are left unchecked: only the fractal shape and the strides
  // decide whether the storage is canonical.
  if (shape.size() != 4 || stride.size() != 4 || shape[2] != kScaleRows ||
      shape[3] != kScaleC0 || stride[1] != kScaleFractal ||
      stride[2] != kScaleC0 || stride[3] != 1)
    return std::nullopt;
  int64_t leading = stride[0];
  // The multiple-of-32 test keeps the later division into fractals exact, and the upper bound
  // keeps the narrowing to int32_t in planMxScaleL1ToL0Load lossless. A leading stride of 128, for
  // example, is 4 fractals from one outer fractal row to the next.
  if (isDynamicLeaf(leading) || leading <= 0 || leading % kScaleFractal != 0 ||
      leading / kScaleFractal > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return leading;
}

} // namespace

// Compares the scale's logical shape with the data's, before any rounding to fractals. A dynamic
// extent on either side skips the comparison it takes part in, so success means that no mismatch
// is known statically, not that the shapes are proven equal.
LogicalResult mlir::velkir::validateMxActualShapes(
    Operation *op, Value source, Value scale, MxOperandKind kind,
    uint32_t sourceFormat, bool transpose, KernelLoweringState &state) {
  SmallVector<int64_t> data = logicalLeaves(source);
  SmallVector<int64_t> scales = logicalLeaves(scale);
  if (data.size() != 2 || scales.size() != 2) {
    reportPlainLoweringError(
        state, op,
        "MX data/scale actual-shape validation requires logical "
        "rank-2 operands");
    return failure();
  }
  bool zn = sourceFormat == kFormatZn;
  // Transposition and the Zn format each swap the roles of the two data axes, so together they
  // cancel out. With neither or both, axis 0 is the outer one and axis 1 is K; with exactly one of
  // them, axis 0 is K and axis 1 the outer one.
  int64_t dataOuter = data[transpose != zn ? 1 : 0];
  int64_t dataK = data[transpose == zn ? 1 : 0];
  bool isA = kind == MxOperandKind::A;
  // The scale's axes depend on the operand kind alone, not on format or transposition: ScaleA is
  // [outer, K] and ScaleB is [K, outer].
  int64_t scaleOuter = scales[isA ? 0 : 1];
  int64_t scaleK = scales[isA ? 1 : 0];
  StringRef label = isA ? "ScaleA" : "ScaleB";
  // Rendered into a std::string at once because a Twine refers to its temporaries and must not
  // outlive this statement; both errors below append the text.
  std::string shapes =
      ("(data shape=[" + Twine(data[0]) + ", " + Twine(data[1]) +
       "], scale shape=[" + Twine(scales[0]) + ", " + Twine(scales[1]) + "])")
          .str();

  if (!isDynamicLeaf(scaleOuter) && !isDynamicLeaf(dataOuter) &&
      scaleOuter != dataOuter) {
    reportPlainLoweringError(state, op,
                             label + " actual outer extent " +
                                 Twine(scaleOuter) +
                                 " does not match data actual outer extent " +
                                 Twine(dataOuter) + " " + shapes);
    return failure();
  }
  if (!isDynamicLeaf(scaleK) && !isDynamicLeaf(dataK)) {
    // 2 * ceil(K / 64), written so that no extent overflows.
    int64_t expected = 2 * (dataK / 64 + (dataK % 64 != 0 ? 1 : 0));
    // K = 100 gives 100 / 64 = 1 plus 1 for the remainder, so 4 exponents are expected; K = 128
    // leaves no remainder and also expects 4. The match is exact, so a longer scale is refused as
    // well.
    if (scaleK != expected) {
      reportPlainLoweringError(
          state, op,
          label + " actual K extent " + Twine(scaleK) +
              " does not match data actual K extent " + Twine(dataK) +
              "; expected 2 * ceil(K / 64) = " + Twine(expected) + " " +
              shapes);
      return failure();
    }
  }
  return success();
}

// Decides whether scale groups are counted along the rows and whether the row extent has to be
// rounded. The axis recorded for this load in cubeLoadProducers takes precedence; without an
// entry, transposition decides, and fails where rounding would be needed.
FailureOr<MxRowHandling>
mlir::velkir::resolveMxContractionAxis(Operation *op, bool transpose, bool zn,
                                       const ViewExprRef &rowExtent,
                                       KernelLoweringState &state) {
  // A row extent that is not constant counts as unaligned, even if it turns out to be a multiple
  // of 64 at run time. The constant test must come first, since getConstant is read only after it.
  bool rowsAligned =
      ViewExpr::isConstant(rowExtent) && rowExtent->getConstant() % 64 == 0;
  uint64_t columnAxis = zn ? 0 : 1;
  MxRowHandling handling;
  auto entry = state.cubeLoadProducers.find(op);
  if (entry != state.cubeLoadProducers.end()) {
    // K runs along the columns here, so the rows need no rounding, whatever their extent.
    if (entry->second == columnAxis) {
      handling.groupsFromRows = transpose;
      return handling;
    }
    // K runs along the fractal row axis: whole scale groups of rows are
    // moved, and the groups are counted along the rows, whether or not the
    // row extent needed rounding.
    handling.roundRows = !rowsAligned;
    handling.groupsFromRows = true;
    return handling;
  }
  if (!transpose)
    return handling;
  handling.groupsFromRows = true;
  // With 128 rows the groups are already whole and the missing producer does not matter. With 100
  // rows the load would have to move 128, and nothing shows that the 28 extra rows were written,
  // hence the error below.
  if (rowsAligned)
    return handling;
  reportPlainLoweringError(
      state, op,
      "transposed MX L1->L0 load cannot resolve the MX contraction axis of "
      "its L1 source: no GM->L1 producer sharing a traceable allocation root "
      "was paired with this load -- not in its block, and not as a "
      "dominating DMA ahead of its enclosing region in an ancestor block "
      "(producer in a non-dominating block, untraceable view chain, or "
      "disagreeing mx_scale consumers) -- the padded K range is not "
      "guaranteed to be initialized");
  return failure();
}

// Checks everything planMxScaleL1ToL0Load depends on, without a rewriter, so a refused scale costs
// no new operations here. An empty result means that the error has been reported.
std::optional<MxScaleSource>
mlir::velkir::checkMxScaleSource(Operation *op, Value scale, MxOperandKind kind,
                                 KernelLoweringState &state) {
  if (getLogicalLeafCount(scale) != 2) {
    reportPlainLoweringError(
        state, op, "MX scale L1->L0 lowering requires a logical rank-2 source");
    return std::nullopt;
  }
  velkir::TensorType tensor = getUnderlyingTensorType(scale.getType());
  if (!tensor || !tensor.getPointer() ||
      !isa<FP8E8M0Type>(tensor.getPointer().getDtype())) {
    reportPlainLoweringError(
        state, op, "MX scale L1->L0 lowering requires an fp8_e8m0 source");
    return std::nullopt;
  }

  MxScaleSource source;
  // The same axis convention as in validateMxActualShapes: K is axis 1 for A and axis 0 for B.
  source.kAxis = kind == MxOperandKind::A ? 1 : 0;
  source.outerAxis = 1 - source.kAxis;
  ViewLayoutResolver resolver(/*elementBitWidth=*/8, op->getLoc(),
                              "MX scale L1->L0 source engine plan",
                              /*reportFailures=*/true);
  ResolveRequest request;
  request.needRoot = true;
  request.wantResidualOffset = true;
  request.originAxes.resize(2, true);
  request.extentAxes.resize(2, true);
  request.wantRootLayoutMapKind = true;
  request.wantRootPhysicalLayout = true;
  source.view = resolver.resolvePhysicalLayout(scale, request);
  if (!source.view.valid) {
    // The resolver has reported why.
    state.failed = true;
    // The resolver reports on its own, so the failure is recorded by hand here, unlike in the
    // branches that go through reportPlainLoweringError.
    state.reportedOps.insert(op);
    return std::nullopt;
  }
  const ResolvedView &view = source.view;
  if (view.rootLayoutMapKind == LayoutMapKind::identity) {
    reportPlainLoweringError(
        state, op, "MX scale L1->L0 lowering requires typed formatted storage");
    return std::nullopt;
  }
  std::optional<int64_t> leading =
      getCanonicalScaleLeadingStride(view.rootPhysicalLayout);
  if (!leading) {
    reportPlainLoweringError(
        state, op,
        "MX scale L1->L0 lowering requires canonical C0=2 physical "
        "storage with a static leading stride");
    return std::nullopt;
  }
  source.leadingStride = *leading;
  // The plan divides these origins by 16 and 2, and the division must be exact. An outer origin of
  // 48 is fractal row 3, but 40 would truncate to 2 and start the copy 8 rows early.
  if (!isViewExprMultipleOf(view.origins.lookup(source.outerAxis),
                            kScaleRows) ||
      !isViewExprMultipleOf(view.origins.lookup(source.kAxis), kScaleC0)) {
    reportPlainLoweringError(
        state, op,
        "MX scale L1->L0 source origin crosses a scale fractal "
        "boundary");
    return std::nullopt;
  }
  if (!isViewExprMultipleOf(view.residualOffset, kScaleFractal)) {
    reportPlainLoweringError(
        state, op,
        "MX scale L1->L0 source residual offset must be 32-byte "
        "aligned");
    return std::nullopt;
  }
  return source;
}

// Turns a source accepted by checkMxScaleSource into operand values, counted in fractals except
// for the byte offset srcOffset. The caller must test valid, because an early return hands back a
// partly filled plan.
MxScaleLoadPlan
mlir::velkir::planMxScaleL1ToL0Load(MxScaleSource &source, Location loc,
                                    RewriterBase &rewriter,
                                    KernelLoweringState &state) {
  MxScaleLoadPlan plan;
  const ResolvedView &view = source.view;
  // This is the address of the root allocation, not of the view; the view's position is carried
  // separately by rowStart, colStart and srcOffset.
  plan.srcAddress = materializeTypedAddress(view.root, loc, rewriter, state);
  if (!plan.srcAddress)
    return plan;
  IndexExprMaterializer materializer(loc, rewriter);
  Value outerOrigin =
      materializer.materializeIndexExpr(view.origins.lookup(source.outerAxis));
  Value kOrigin =
      materializer.materializeIndexExpr(view.origins.lookup(source.kAxis));
  Value outerExtent =
      materializer.materializeIndexExpr(view.extents.lookup(source.outerAxis));
  Value kExtent =
      materializer.materializeIndexExpr(view.extents.lookup(source.kAxis));
  Value residual = materializer.materializeIndexExpr(view.residualOffset);
  if (!outerOrigin || !kOrigin || !outerExtent || !kExtent || !residual)
    return plan;

  plan.rowStart =
      castToI32(createDivByConstant(outerOrigin, kScaleRows, loc, rewriter),
                loc, rewriter);
  plan.colStart = castToI32(
      createDivByConstant(kOrigin, kScaleC0, loc, rewriter), loc, rewriter);
  // Unlike the origins, the extents may end inside a fractal and are rounded up: 20 outer rows
  // become 32, so 2 fractals, and a K extent of 5 becomes 3.
  plan.rowCount = castToI32(
      createDivByConstant(createRoundUp(outerExtent, kScaleRows, loc, rewriter),
                          kScaleRows, loc, rewriter),
      loc, rewriter);
  plan.colCount = ceilDivToI32(kExtent, kScaleC0, loc, rewriter);
  plan.srcStride = createI32Constant(
      loc, rewriter,
      static_cast<int32_t>(source.leadingStride / kScaleFractal));
  // The destination is packed: its rows of fractals follow one another at the width being copied,
  // while the source keeps the pitch of its root storage.
  plan.dstStride = plan.colCount;
  plan.srcOffset = residual;
  plan.valid = true;
  return plan;
}
