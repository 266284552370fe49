//===- LowerDmaGm2L1.cpp - formatted velkir.dma_gm2l1 to orvcube copies ---===//
//
// A GM->L1 copy whose engine reformats the data on the way (ND to NZ, DN to
// NZ, or one of the MX scale forms) becomes one `orvcube.copy_gm2l1`. MX
// data (fp8 and packed fp4 elements) is followed by a zero fill of the
// contraction tail, because the cube unit reads K in groups of 64 elements.
//
// Every rule is checked on the resolved view expressions before anything
// but scratch is built. Only the first failure of a kernel is reported: once
// the kernel's failure flag is set, this pattern stops rewriting silently.
// Copies that move data unchanged (no engine, identity, nz2nd, transpose,
// auto) become burst copies (LowerDmaGm2L1Raw.cpp).
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/dma/LowerDmaGm2L1Raw.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/ops/CopySemantics.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/Support/FormatVariadic.h"
#include "llvm/Support/MathExtras.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// MX data pads its contraction axis to groups of this many elements.
constexpr int64_t kMxGroup = 64;

/// What an engine's format transform asks of the copy.
struct FormatPlan {
  bool formatted = false;
  /// The copy's transform flag: dn2nz when set, nd2nz otherwise.
  bool dn2nz = false;
  bool mxScale = false;
  /// MX scale forms only: the A side (M, Ks) rather than the B side (Ks, N).
  bool aSide = false;
  StringRef name;
  CopyFormatTransform transform = CopyFormatTransform::identity;
};

FormatPlan planFormat(CopyFormatTransform transform) {
  FormatPlan plan;
  plan.transform = transform;
  plan.formatted = true;
  switch (transform) {
  case CopyFormatTransform::nd2nz:
    break;
  case CopyFormatTransform::dn2nz:
    plan.dn2nz = true;
    break;
  case CopyFormatTransform::mx_scale_a:
    plan = {true, true, true, true, "mx_scale_a", transform};
    break;
  case CopyFormatTransform::mx_scale_b:
    plan = {true, false, true, false, "mx_scale_b", transform};
    break;
  case CopyFormatTransform::mx_scale_bnd:
    plan = {true, false, true, false, "mx_scale_bnd", transform};
    break;
  case CopyFormatTransform::mx_scale_bdn:
    plan = {true, true, true, false, "mx_scale_bdn", transform};
    break;
  case CopyFormatTransform::mx_scale_and:
    plan = {true, true, true, true, "mx_scale_and", transform};
    break;
  case CopyFormatTransform::mx_scale_adn:
    plan = {true, false, true, true, "mx_scale_adn", transform};
    break;
  default:
    plan.formatted = false;
    break;
  }
  return plan;
}

bool isStaticLeaf(int64_t leaf) { return !isDynamicLeaf(leaf); }

/// Two extents agree unless both are static and differ.
bool staticExtentsAgree(int64_t a, int64_t b) {
  return isDynamicLeaf(a) || isDynamicLeaf(b) || a == b;
}

int64_t roundUpTo(int64_t value, int64_t n) { return (value + n - 1) / n * n; }

/// `expr` is a constant that is not a multiple of `n`.
bool isConstantOffMultiple(const ViewExprRef &expr, int64_t n) {
  return ViewExpr::isConstant(expr) && expr->getConstant() % n != 0;
}

/// The element type a Tensor's pointer holds, or null.
Type getPointerElementType(velkir::TensorType tensor) {
  return tensor && tensor.getPointer() ? tensor.getPointer().getDtype()
                                       : Type();
}

/// The refusal of a static copy parameter outside its 32-bit field.
std::string fieldOverflow(StringRef name, int64_t value) {
  return describeBurstFieldOverflow("formatted GM->L1", name, value);
}

/// The twelve operands of the copy and its flags.
struct Gm2L1Copy {
  Value dst, dstOffset, src, srcOffset, l2CacheCtl;
  Value extent0, extent1;
  Value srcRowStride;
  Value matrixCount, srcMatrixStride, dstMatrixStride;
  Value dstC0Stride;
  bool nd2nz = false, dn2nz = false, mxScale = false, smallC0 = false;
};

void buildCopyGm2L1(const Gm2L1Copy &copy, Location loc, OpBuilder &builder) {
  builder.create<orvcube::CopyGM2L1Op>(
      loc, copy.dst, copy.dstOffset, copy.src, copy.srcOffset, copy.l2CacheCtl,
      copy.extent0, copy.extent1, copy.srcRowStride, copy.matrixCount,
      copy.srcMatrixStride, copy.dstMatrixStride, copy.dstC0Stride, copy.nd2nz,
      copy.dn2nz, copy.mxScale, /*dst_n_stride=*/1u, /*m_start=*/0u,
      /*k_start=*/0u, /*dst_stride=*/0u, copy.smallC0);
}

/// The two operands of the copy: their resolvers and resolved views, and
/// once materialized, their operand values. `label` names the copy in the
/// resolvers' reports.
struct Gm2L1Operands {
  Gm2L1Operands(int64_t elementBitWidth, Location loc, StringRef label)
      : srcResolver(elementBitWidth, loc, (label + " source access").str(),
                    /*reportFailures=*/true),
        dstResolver(elementBitWidth, loc, (label + " destination access").str(),
                    /*reportFailures=*/true) {}

  ViewLayoutResolver srcResolver, dstResolver;
  ResolvedView srcView, dstView;
  CopyOperandView srcValues, dstValues;
};

class Gm2L1Lowering : IndexArithmetic {
public:
  Gm2L1Lowering(DmaGM2L1Op op, PatternRewriter &rewriter,
                KernelLoweringState &state)
      : IndexArithmetic(op.getLoc(), rewriter), op(op), rewriter(rewriter),
        state(state) {}

  LogicalResult lower(CopyEngineType engine, const FormatPlan &plan);

private:
  /// Reports `message` on the copy while the kernel has no failure yet.
  LogicalResult fail(const Twine &message) {
    if (!state.failed)
      reportLoweringError(state, op, message, LoweringErrorStyle::Plain);
    return failure();
  }
  /// The resolver has reported why the view could not be resolved.
  LogicalResult resolutionFailed() {
    state.failed = true;
    return failure();
  }

  LogicalResult lowerNdDn(CopyEngineType engine, const FormatPlan &plan);
  LogicalResult lowerMxScale(const FormatPlan &plan);

  /// Resolves the source as `srcRequest` asks, then the destination's root,
  /// residual offset, layout map kind, physical layout and its origins on
  /// all `dstRank` axes.
  LogicalResult resolveOperands(Gm2L1Operands &operands,
                                const ResolveRequest &srcRequest,
                                int64_t dstRank) {
    operands.srcView =
        operands.srcResolver.resolvePhysicalLayout(op.getSrc(), srcRequest);
    if (!operands.srcView.valid)
      return resolutionFailed();
    ResolveRequest dstRequest;
    dstRequest.needRoot = true;
    dstRequest.wantResidualOffset = true;
    dstRequest.wantRootLayoutMapKind = true;
    dstRequest.wantRootPhysicalLayout = true;
    dstRequest.originAxes.resize(dstRank);
    dstRequest.originAxes.set();
    operands.dstView =
        operands.dstResolver.resolvePhysicalLayout(op.getDst(), dstRequest);
    if (!operands.dstView.valid)
      return resolutionFailed();
    return success();
  }

  /// Once everything is checked: the typed addresses of both roots into
  /// `copy`, and the operand values of both views.
  LogicalResult materializeOperands(Gm2L1Operands &operands, Gm2L1Copy &copy) {
    copy.dst =
        materializeTypedAddress(operands.dstView.root, loc, rewriter, state);
    copy.src =
        materializeTypedAddress(operands.srcView.root, loc, rewriter, state);
    if (!copy.dst || !copy.src)
      return failure();
    operands.srcValues = resolveCopyOperandView(operands.srcResolver,
                                                operands.srcView, rewriter);
    operands.dstValues = resolveCopyOperandView(operands.dstResolver,
                                                operands.dstView, rewriter);
    return success();
  }

  /// One matrix: no matrix strides.
  void setSingleMatrix(Gm2L1Copy &copy) {
    copy.matrixCount = createI32Constant(loc, rewriter, 1);
    copy.srcMatrixStride = createI64Constant(0, loc, rewriter);
    copy.dstMatrixStride = createI64Constant(0, loc, rewriter);
  }

  /// The format flags of `plan` and the destination C0 stride; fails when
  /// a stride could not be formed, and otherwise builds the copy, guarded
  /// by its extents being positive.
  LogicalResult buildCopy(Gm2L1Copy &copy, const FormatPlan &plan,
                          int64_t dstC0Stride) {
    copy.dstC0Stride = createI32Constant(loc, rewriter, dstC0Stride);
    copy.nd2nz = !plan.dn2nz;
    copy.dn2nz = plan.dn2nz;
    copy.mxScale = plan.mxScale;
    if (!copy.srcRowStride || !copy.srcMatrixStride || !copy.dstMatrixStride)
      return failure();
    emitGuarded({copy.extent0, copy.extent1}, loc, rewriter, state,
                [&] { buildCopyGm2L1(copy, loc, rewriter); });
    return success();
  }


  DmaGM2L1Op op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  velkir::TensorType srcType, dstType;
};

} // namespace

LogicalResult Gm2L1Lowering::lower(CopyEngineType engine,
                                   const FormatPlan &plan) {
  srcType = getUnderlyingTensorType(op.getSrc().getType());
  dstType = getUnderlyingTensorType(op.getDst().getType());
  if (!srcType || !dstType)
    return fail("formatted GM->L1 requires memref operands");
  if (std::string outside =
          describeGmTileOutsideExtent("formatted GM->L1", op.getSrc());
      !outside.empty())
    return fail(outside);
  // Every size below divides by the element width (32 bytes, 256 bits, 8
  // bits): an element without a width, such as index, has no geometry.
  Type srcElement = getPointerElementType(srcType);
  unsigned bits = srcElement ? getElementBitWidth(srcElement) : 0;
  if (bits != 4 && bits != 8 && bits != 16 && bits != 32 && bits != 64)
    return fail(Twine("formatted GM->L1 cannot size the source element: its "
                      "width of ") +
                Twine(bits) + " bits is not 4, 8, 16, 32 or 64");
  if (plan.mxScale)
    return lowerMxScale(plan);
  return lowerNdDn(engine, plan);
}

//===----------------------------------------------------------------------===//
// ND2NZ and DN2NZ
//===----------------------------------------------------------------------===//

LogicalResult Gm2L1Lowering::lowerNdDn(CopyEngineType engine,
                                       const FormatPlan &plan) {
  Type srcElement = getPointerElementType(srcType);
  const int64_t bits = getElementBitWidth(srcElement);
  const int64_t elementsPerByte = bits < 8 ? 8 / bits : 1;
  const int64_t elementBytes = bits < 8 ? 1 : bits / 8;
  const int64_t c0 = 256 / bits;
  const bool stackM =
      engine.getDstNdArrangement() == CopyDstNdArrangement::stack_m;

  LeafVector srcShape = copy_rules::shapeLeaves(srcType.getLogicalLayout());
  LeafVector srcStrides = copy_rules::strideLeaves(srcType.getLogicalLayout());
  LeafVector dstShape = copy_rules::shapeLeaves(dstType.getLogicalLayout());
  const int64_t srcRank = srcShape.size();
  const int64_t dstRank = dstShape.size();
  if ((srcRank != 2 && srcRank != 3) || srcStrides.size() != srcShape.size() ||
      (srcShape.back() != 1 && srcStrides.back() != 1))
    return fail("ND2NZ/DN2NZ GM->L1 requires a rank-2 or rank-3 source with "
                "unit innermost stride");
  if (stackM) {
    if (srcRank != 3)
      return fail("dst_nd_arrangement='stack_m' requires a rank-3 (B, M, K) "
                  "source");
    if (plan.dn2nz)
      return fail("dst_nd_arrangement='stack_m' requires an nd2nz "
                  "destination");
    if (bits < 8)
      return fail("dst_nd_arrangement='stack_m' does not support packed "
                  "sub-byte dtypes");
    if (dstRank != 2)
      return fail("dst_nd_arrangement='stack_m' requires a rank-2 "
                  "destination access covering the assembled (b*m, k) NZ "
                  "matrix");
  } else if (dstRank != srcRank) {
    return fail("ND2NZ/DN2NZ GM->L1 requires equal source/destination "
                "logical ranks");
  }
  const int64_t rowAxis = srcRank - 2, colAxis = srcRank - 1;
  const bool batched = srcRank == 3 && !stackM;

  Gm2L1Operands operands(8 * elementBytes, loc, "ND2NZ/DN2NZ GM->L1");
  ResolveRequest srcRequest;
  srcRequest.needRoot = true;
  srcRequest.wantOffset = true;
  srcRequest.wantRootLayoutMapKind = true;
  srcRequest.extentAxes.resize(srcRank);
  srcRequest.extentAxes.set();
  srcRequest.strideAxes.resize(srcRank);
  srcRequest.strideAxes.set(rowAxis);
  if (srcRank == 3)
    srcRequest.strideAxes.set(0);
  if (failed(resolveOperands(operands, srcRequest, dstRank)))
    return failure();
  const ResolvedView &srcView = operands.srcView;
  const ResolvedView &dstView = operands.dstView;

  if (srcView.rootLayoutMapKind != LayoutMapKind::identity)
    return fail("ND2NZ/DN2NZ GM->L1 requires an Identity source layout");
  LayoutMapKind wantedKind =
      plan.dn2nz ? LayoutMapKind::dn2nz : LayoutMapKind::nd2nz;
  if (dstView.rootLayoutMapKind != wantedKind)
    return fail(Twine(plan.dn2nz ? "DN2NZ" : "ND2NZ") +
                " GM->L1 destination root has incompatible layout map kind");

  velkir::TensorType dstRootType =
      dstView.root ? getUnderlyingTensorType(dstView.root.getType())
                   : velkir::TensorType();
  const bool smallC0 =
      engine.getSmallc0() ||
      (dstRootType && dstRootType.getPointer() &&
       isSmallC0Layout(dstRootType.getPointer(), dstView.rootPhysicalLayout));
  // The fractal the engine writes: R rows of C elements.
  const int64_t fractalRows = plan.dn2nz && smallC0 ? 64 / bits : 16;
  const int64_t fractalCols = smallC0 ? 4 : c0;

  // The destination root holds (outer..., R, C) fractals; r counts its
  // physical leaves.
  LeafVector physShape = copy_rules::shapeLeaves(dstView.rootPhysicalLayout);
  LeafVector physStrides = copy_rules::strideLeaves(dstView.rootPhysicalLayout);
  const int64_t r = (stackM ? dstRank : srcRank) + 2;
  bool canonical = static_cast<int64_t>(physShape.size()) == r &&
                   static_cast<int64_t>(physStrides.size()) == r &&
                   physShape[r - 2] == fractalRows &&
                   physShape[r - 1] == fractalCols &&
                   physStrides[r - 3] == fractalRows * fractalCols &&
                   physStrides[r - 2] == fractalCols && physStrides[r - 1] == 1;
  if (canonical && srcRank == 3) {
    int64_t batchStride = physStrides[0];
    int64_t alignment = smallC0 ? 4 : c0;
    int64_t span = 0;
    canonical = isStaticLeaf(batchStride) && batchStride > 0 &&
                batchStride % alignment == 0 && isStaticLeaf(physShape[1]) &&
                isStaticLeaf(physStrides[1]) &&
                !llvm::MulOverflow(physShape[1], physStrides[1], span) &&
                batchStride >= span;
  }
  if (!canonical)
    return fail("ND2NZ/DN2NZ GM->L1 requires a canonical typed destination "
                "physical layout");
  const int64_t outerStride = physStrides[r - 4];
  if (!isStaticLeaf(outerStride) || outerStride < 1 ||
      outerStride % fractalCols != 0)
    return fail("ND2NZ/DN2NZ GM->L1 destination outer physical stride must "
                "be an integral C0 stride");
  const int64_t dstC0Stride = outerStride / fractalCols;

  // Block mapping: block rows, block columns, repeats, then the source and
  // destination coordinate steps between repeats.
  ArrayRef<int64_t> blockMapping = engine.getBlockMapping();
  const bool blockMapped = !blockMapping.empty();
  // The source matrices land at the destination view's origin: each of
  // their static extents must fit the view's. A block mapping moves its own
  // blocks, the stack_m arrangement its assembled rows (checked below).
  if (!blockMapped && !stackM)
    if (std::string overrun = describeOnChipOverrun(
            "ND2NZ/DN2NZ GM->L1", "L1", srcShape, dstShape);
        !overrun.empty())
      return fail(overrun);
  int64_t repeats = 1, srcStep = 0, dstStep = 0;
  if (blockMapped) {
    std::optional<int64_t> srcOffset, dstOffset;
    if (blockMapping.size() == 7) {
      srcOffset =
          getPhysicalElementOffset(srcType, blockMapping[3], blockMapping[4]);
      dstOffset =
          getPhysicalElementOffset(dstType, blockMapping[5], blockMapping[6]);
    }
    if (!srcOffset || !dstOffset)
      return fail("block_mapping requires static matrix offsets");
    repeats = blockMapping[2];
    srcStep = *srcOffset;
    dstStep = *dstOffset;
  }

  const ViewExprRef &rowOrigin = dstView.origins.lookup(dstRank - 2);
  const ViewExprRef &colOrigin = dstView.origins.lookup(dstRank - 1);
  bool aligned = plan.dn2nz ? isViewExprMultipleOf(rowOrigin, fractalCols) &&
                                  isViewExprMultipleOf(colOrigin, fractalRows)
                            : isViewExprMultipleOf(colOrigin, fractalCols);
  if (!aligned ||
      !isViewExprMultipleOf(dstView.residualOffset, 32 / elementBytes))
    return fail("ND2NZ/DN2NZ GM->L1 destination view origin must be fractal "
                "and 32-byte aligned");

  if (elementsPerByte > 1 &&
      (isConstantOffMultiple(srcView.extents.lookup(colAxis),
                             elementsPerByte) ||
       isConstantOffMultiple(srcView.strides.lookup(rowAxis),
                             elementsPerByte) ||
       isConstantOffMultiple(srcView.offset, elementsPerByte)))
    return fail(Twine("packed sub-byte GM->L1 requires the contiguous axis to "
                      "carry whole bytes: its extent, row stride and start "
                      "offset must each be a multiple of ") +
                Twine(elementsPerByte) +
                " elements, because a window that starts or ends mid-byte "
                "has no address and would silently drop an element");

  // The static parameters become 32-bit fields of the copy; a value that
  // does not fit would be cut silently.
  if (blockMapped) {
    if (!fitsBurstField(blockMapping[0]))
      return fail(fieldOverflow("block rows", blockMapping[0]));
    if (!fitsBurstField(blockMapping[1]))
      return fail(fieldOverflow("block columns", blockMapping[1]));
    if (!fitsBurstField(repeats))
      return fail(fieldOverflow("repeats", repeats));
  }
  if (!fitsBurstField(dstC0Stride))
    return fail(fieldOverflow("destination C0 stride", dstC0Stride));

  // Element counts that a byte-addressed parameter must carry in whole
  // bytes; the first one that does not is reported after the stride rules.
  std::optional<int64_t> truncated;
  auto recordWholeBytes = [&](int64_t elements) {
    if (!truncated && elements % elementsPerByte != 0)
      truncated = elements;
  };
  if (blockMapped && !plan.dn2nz)
    recordWholeBytes(blockMapping[1]);
  if (blockMapped) {
    recordWholeBytes(srcStep);
    recordWholeBytes(dstStep);
    int64_t dstStepBytes = dstStep / elementsPerByte * elementBytes;
    if (dstStep != 0 && dstStepBytes % 32 != 0)
      return fail(Twine("dst_nd_stride for GM->L1 NZ copy must be 32-byte "
                        "aligned; got ") +
                  Twine(dstStep) + " elements of " + Twine(elementBytes) +
                  " bytes");
  } else if (batched) {
    if (physStrides[0] / elementsPerByte * elementBytes % 32 != 0)
      return fail("rank-3 ND2NZ/DN2NZ destination matrix stride must be "
                  "32-byte aligned");
  } else if (stackM) {
    const ViewExprRef &batchExtent = srcView.extents.lookup(0);
    const ViewExprRef &rowExtent = srcView.extents.lookup(1);
    if (!batchExtent || !rowExtent || !srcView.strides.lookup(0))
      return fail("dst_nd_arrangement='stack_m' requires runtime b and m "
                  "source extents");
    int64_t slotRows = dstShape[0];
    if (ViewExpr::isConstant(batchExtent) && ViewExpr::isConstant(rowExtent) &&
        isStaticLeaf(slotRows)) {
      int64_t b = batchExtent->getConstant(), m = rowExtent->getConstant();
      int64_t rows = 0;
      if (llvm::MulOverflow(b, m, rows) || slotRows < rows)
        return fail(Twine("dst_nd_arrangement='stack_m' assembles ") +
                    Twine(b) + " x " + Twine(m) + " = " + Twine(b * m) +
                    " rows, past the destination slot's declared extent of " +
                    Twine(slotRows) +
                    "; declare the L1 slot at its main-block capacity");
    }
  }
  if (truncated)
    return fail(Twine("packed sub-byte GM->L1 cannot express ") +
                Twine(*truncated) + " elements: a byte carries " +
                Twine(elementsPerByte) +
                " of them, so this extent or stride has no whole-carrier "
                "form and the conversion would silently truncate it");

  // MX data feeding a load that reads K along the destination's outer axis
  // is zero-filled up to the next 64-element group inside each stripe, which
  // the stripe pitch must hold.
  Type dstElement = getPointerElementType(dstType);
  const bool mxData = isMxDataElement(dstElement);
  const int64_t outerAxis = plan.dn2nz ? 1 : 0;
  auto recorded = state.cubeLoadProducers.find(op);
  const bool outerTail = mxData && recorded != state.cubeLoadProducers.end() &&
                         static_cast<int64_t>(recorded->second) == outerAxis;
  // The source axes carrying the destination's outer and C0 axes.
  const int64_t outerSrcAxis = plan.dn2nz ? colAxis : rowAxis;
  const int64_t c0SrcAxis = plan.dn2nz ? rowAxis : colAxis;
  if (outerTail) {
    const ViewExprRef &k = srcView.extents.lookup(outerSrcAxis);
    if (ViewExpr::isConstant(k)) {
      if (roundUpTo(k->getConstant(), kMxGroup) > dstC0Stride)
        return fail("MX K tail exceeds the declared L1 stripe pitch after "
                    "64-element alignment");
    } else if (dstC0Stride % kMxGroup != 0) {
      return fail("dynamic MX K on the outer axis requires a declared L1 "
                  "stripe pitch aligned to 64 elements");
    }
    if (stackM)
      return fail("dst_nd_arrangement='stack_m' cannot be combined with MX "
                  "data whose contraction axis is the destination's outer "
                  "(non-C0) axis: K-tail zero-fill for the assembled "
                  "contraction extent is not supported");
  }

  // Everything is checked; build.
  Gm2L1Copy copy;
  if (failed(materializeOperands(operands, copy)))
    return failure();
  const CopyOperandView &srcValues = operands.srcValues;
  const CopyOperandView &dstValues = operands.dstValues;
  Value rowExtent = srcValues.extents.lookup(rowAxis);
  Value colExtent = srcValues.extents.lookup(colAxis);
  Value rowStride = srcValues.strides.lookup(rowAxis);
  Value rowOriginValue = dstValues.origins.lookup(dstRank - 2);
  Value colOriginValue = dstValues.origins.lookup(dstRank - 1);
  if (!srcValues.offset || !dstValues.residualOffset || !rowExtent ||
      !colExtent || !rowStride || !rowOriginValue || !colOriginValue)
    return failure();
  // Run-time rows and columns (ND or DN) move no more than the destination
  // holds, axis by axis (a static one that does not fit was refused
  // before): unclipped, a DN2NZ copy would write fractals past its L1
  // tensor, and a count past 32 bits would wrap in its field.
  if (!blockMapped && !stackM) {
    rowExtent = clipRuntimeExtent(rowExtent, dstShape[dstRank - 2], loc,
                                  rewriter);
    colExtent = clipRuntimeExtent(colExtent, dstShape[dstRank - 1], loc,
                                  rewriter);
  }
  Value batchExtent, batchStride;
  if (srcRank == 3) {
    batchExtent = srcValues.extents.lookup(0);
    batchStride = srcValues.strides.lookup(0);
    if (!batchExtent || !batchStride)
      return failure();
  }
  Value batchOrigin;
  if (batched) {
    batchOrigin = dstValues.origins.lookup(0);
    if (!batchOrigin)
      return failure();
  }
  auto perByte = [&](Value elements) {
    return elementsPerByte > 1 ? div(elements, elementsPerByte) : elements;
  };

  copy.l2CacheCtl = op.getL2CacheCtl();
  copy.srcOffset = srcValues.offset;
  copy.srcRowStride = materializeScaledOffsetI64(perByte(rowStride),
                                                 elementBytes, loc, rewriter);

  Value fractalOffset;
  if (!plan.dn2nz)
    fractalOffset =
        add(mul(rowOriginValue, physStrides[r - 2]),
            mul(div(colOriginValue, fractalCols), physStrides[r - 4]));
  else
    fractalOffset =
        add(mul(div(colOriginValue, fractalRows), physStrides[r - 3]),
            mul(div(rowOriginValue, fractalCols), physStrides[r - 4]));
  if (batched)
    fractalOffset = add(fractalOffset, mul(batchOrigin, physStrides[0]));
  copy.dstOffset = add(dstValues.residualOffset, fractalOffset);

  if (blockMapped && !plan.dn2nz) {
    copy.extent0 = createI32Constant(loc, rewriter, blockMapping[0]);
    copy.extent1 =
        createI32Constant(loc, rewriter, blockMapping[1] / elementsPerByte);
  } else if (!plan.dn2nz) {
    copy.extent0 = castToI32(rowExtent, loc, rewriter);
    copy.extent1 = castToI32(perByte(colExtent), loc, rewriter);
  } else {
    copy.extent0 = castToI32(perByte(colExtent), loc, rewriter);
    copy.extent1 = castToI32(rowExtent, loc, rewriter);
  }

  // Byte strides of the source count whole bytes: a packed sub-byte stride
  // is divided by the elements a byte carries, as the row stride is.
  if (blockMapped) {
    copy.matrixCount = createI32Constant(loc, rewriter, repeats);
    copy.srcMatrixStride = createI64Constant(
        srcStep / elementsPerByte * elementBytes, loc, rewriter);
    copy.dstMatrixStride = createI64Constant(
        dstStep / elementsPerByte * elementBytes / 32, loc, rewriter);
  } else if (stackM) {
    // The matrices follow one another every M rows of the destination.
    copy.matrixCount = castToI32(batchExtent, loc, rewriter);
    copy.srcMatrixStride =
        materializeScaledOffsetI64(batchStride, elementBytes, loc, rewriter);
    copy.dstMatrixStride =
        materializeScaledOffsetI64(rowExtent, 1, loc, rewriter);
  } else if (batched) {
    copy.matrixCount = castToI32(batchExtent, loc, rewriter);
    copy.srcMatrixStride = materializeScaledOffsetI64(
        perByte(batchStride), elementBytes, loc, rewriter);
    copy.dstMatrixStride = createI64Constant(
        physStrides[0] / elementsPerByte * elementBytes / 32, loc, rewriter);
  } else {
    setSingleMatrix(copy);
  }
  copy.smallC0 = smallC0;
  if (failed(buildCopy(copy, plan, dstC0Stride)))
    return failure();

  if (mxData) {
    const int64_t dstC0 = 256 / getElementBitWidth(dstElement);
    Value one32 = createI32Constant(loc, rewriter, 1);
    Value zero32 = createI32Constant(loc, rewriter, 0);
    if (outerTail) {
      // Rows K..roundUp(K, 64) of every column stripe.
      Value k = srcValues.extents.lookup(outerSrcAxis);
      Value other = srcValues.extents.lookup(c0SrcAxis);
      Value padded = createRoundUp(k, kMxGroup, loc, rewriter);
      Value needed = rewriter.create<arith::CmpIOp>(
          loc, arith::CmpIPredicate::ugt, padded, k);
      auto branch = rewriter.create<scf::IfOp>(loc, TypeRange(), needed,
                                               /*withElseRegion=*/false);
      OpBuilder::InsertionGuard guard(rewriter);
      rewriter.setInsertionPoint(branch.thenBlock()->getTerminator());
      Value start = add(copy.dstOffset, mul(k, dstC0));
      Value tail = rewriter.create<arith::SubIOp>(loc, padded, k);
      Value gap =
          rewriter.create<arith::SubIOp>(loc, indexConstant(dstC0Stride), tail);
      buildZeroFillL1(copy.dst, start, ceilDivToI32(other, dstC0, loc, rewriter),
                    castToI32(tail, loc, rewriter),
                    castToI32(gap, loc, rewriter), loc, rewriter);
    } else {
      // The column stripes between roundUp(K, C0) and roundUp(K, 64).
      Value k = srcValues.extents.lookup(c0SrcAxis);
      Value other = srcValues.extents.lookup(outerSrcAxis);
      Value stripeEnd = createRoundUp(k, dstC0, loc, rewriter);
      Value groupEnd = createRoundUp(k, kMxGroup, loc, rewriter);
      Value needed = rewriter.create<arith::CmpIOp>(
          loc, arith::CmpIPredicate::ugt, groupEnd, stripeEnd);
      auto branch = rewriter.create<scf::IfOp>(loc, TypeRange(), needed,
                                               /*withElseRegion=*/false);
      OpBuilder::InsertionGuard guard(rewriter);
      rewriter.setInsertionPoint(branch.thenBlock()->getTerminator());
      Value start = add(copy.dstOffset, mul(stripeEnd, dstC0Stride));
      Value rows = stackM
                       ? rewriter.create<arith::MulIOp>(loc, batchExtent, other)
                       : other;
      Value blockLength =
          castToI32(createRoundUp(rows, 16, loc, rewriter), loc, rewriter);
      if (batched) {
        auto loop = rewriter.create<scf::ForOp>(loc, indexConstant(0),
                                                batchExtent, indexConstant(1));
        rewriter.setInsertionPoint(loop.getBody()->getTerminator());
        start = add(start, mul(loop.getInductionVar(), physStrides[0]));
      }
      buildZeroFillL1(copy.dst, start, one32, blockLength, zero32, loc, rewriter);
    }
  }
  rewriter.eraseOp(op);
  return success();
}

//===----------------------------------------------------------------------===//
// MX scales
//===----------------------------------------------------------------------===//

LogicalResult Gm2L1Lowering::lowerMxScale(const FormatPlan &plan) {
  Type srcElement = getPointerElementType(srcType);
  Type dstElement = getPointerElementType(dstType);
  if (getElementBitWidth(srcElement) != 8 || !dstElement ||
      getElementBitWidth(dstElement) != 8)
    return fail("mx scale GM->L1 expects 1-byte e8m0 source and destination "
                "storage");
  LeafVector srcShape = copy_rules::shapeLeaves(srcType.getLogicalLayout());
  LeafVector srcStrides = copy_rules::strideLeaves(srcType.getLogicalLayout());
  LeafVector dstShape = copy_rules::shapeLeaves(dstType.getLogicalLayout());
  const int64_t d = dstShape.size();
  const int64_t n = srcShape.size();
  if ((d != 2 && d != 3) || srcStrides.size() != srcShape.size())
    return fail("mx scale GM->L1 requires a logical rank-2 or rank-3 "
                "destination and a complete source stride");
  const bool packed = n == d + 1;
  const bool batchesDiffer =
      d == 3 && n >= 1 && !staticExtentsAgree(srcShape[0], dstShape[0]);
  constexpr StringLiteral kBatchMessage =
      "mx scale GM->L1 source and destination batch extents must match";
  // Two source rows of the legacy B form make one 16-bit carrier row.
  int64_t rowStrideBytes = 1;
  const bool legacyA = plan.transform == CopyFormatTransform::mx_scale_a;
  const bool legacyB =
      plan.transform == CopyFormatTransform::mx_scale_b && !packed;
  if (legacyA) {
    if (n != d || (srcStrides[n - 1] != 1 && srcShape[n - 1] != 1))
      return fail("mx_scale_a requires an Identity (M, Ks) or (B, M, Ks) "
                  "source with unit inner stride");
    if (isStaticLeaf(srcShape[n - 1]) && srcShape[n - 1] % 2 != 0)
      return fail("mx_scale_a requires an even Ks extent");
    if (batchesDiffer)
      return fail(kBatchMessage);
    if (!staticExtentsAgree(dstShape[d - 2], srcShape[n - 2]) ||
        !staticExtentsAgree(dstShape[d - 1], srcShape[n - 1]))
      return fail("mx_scale_a source shape does not match destination "
                  "logical (M, Ks) shape");
  } else if (legacyB) {
    if (d != 2 || n != 2)
      return fail("rank-3 mx_scale_b requires a packed (B, Ks/2, N, 2) "
                  "source");
    if (srcStrides[1] != 1 && srcShape[1] != 1)
      return fail("legacy mx_scale_b requires an Identity rank-2 (Ks, N) "
                  "source with unit inner stride");
    if (isStaticLeaf(srcShape[0]) && srcShape[0] % 2 != 0)
      return fail("mx_scale_b requires an even Ks extent");
    if (!staticExtentsAgree(dstShape[0], srcShape[0]) ||
        !staticExtentsAgree(dstShape[1], srcShape[1]))
      return fail("mx_scale_b source shape does not match destination "
                  "logical (Ks, N) shape");
    rowStrideBytes = 2;
  } else {
    if (!packed) {
      StringRef expected;
      switch (plan.transform) {
      case CopyFormatTransform::mx_scale_and:
        expected = " requires a packed (M, Ks/2, 2) or (B, M, Ks/2, 2) source";
        break;
      case CopyFormatTransform::mx_scale_adn:
        expected = " requires a packed (Ks/2, M, 2) or (B, Ks/2, M, 2) source";
        break;
      case CopyFormatTransform::mx_scale_bnd:
        expected = " requires a packed (Ks/2, N, 2) or (B, Ks/2, N, 2) source";
        break;
      default:
        expected = " requires a packed (N, Ks/2, 2) or (B, N, Ks/2, 2) source";
        break;
      }
      return fail(Twine(plan.name) + expected);
    }
    if (srcShape[n - 1] != 2 || srcStrides[n - 1] != 1 ||
        (srcStrides[n - 2] != 2 && srcShape[n - 2] != 1))
      return fail(Twine(plan.name) +
                  " packed source must end in shape 2 with trailing stride "
                  "(2, 1)");
    if (batchesDiffer)
      return fail(kBatchMessage);
    auto twice = [](int64_t v) { return isDynamicLeaf(v) ? v : 2 * v; };
    const int64_t p = srcShape[n - 3], q = srcShape[n - 2];
    int64_t first = 0, second = 0;
    switch (plan.transform) {
    case CopyFormatTransform::mx_scale_and:
      first = p, second = twice(q);
      break;
    case CopyFormatTransform::mx_scale_adn:
      first = q, second = twice(p);
      break;
    case CopyFormatTransform::mx_scale_bdn:
      first = twice(q), second = p;
      break;
    default: // mx_scale_b, mx_scale_bnd
      first = twice(p), second = q;
      break;
    }
    if (!staticExtentsAgree(dstShape[d - 2], first) ||
        !staticExtentsAgree(dstShape[d - 1], second))
      return fail(Twine(plan.name) +
                  (plan.aSide ? " packed source shape does not match the "
                                "destination logical (M, Ks) shape"
                              : " packed source shape does not match the "
                                "destination logical (Ks, N) shape"));
  }

  // The matrix axes of the source: the two before the pair axis when packed.
  const int64_t axis0 = d - 2, axis1 = d - 1;
  Gm2L1Operands operands(8, loc, "MX scale GM->L1");
  ResolveRequest srcRequest;
  srcRequest.needRoot = true;
  srcRequest.wantOffset = true;
  srcRequest.wantRootLayoutMapKind = true;
  srcRequest.extentAxes.resize(n);
  srcRequest.extentAxes.set(axis0);
  srcRequest.extentAxes.set(axis1);
  srcRequest.strideAxes.resize(n);
  srcRequest.strideAxes.set(0);
  if (d == 3) {
    srcRequest.extentAxes.set(0);
    srcRequest.strideAxes.set(1);
  }
  if (failed(resolveOperands(operands, srcRequest, d)))
    return failure();
  const ResolvedView &srcView = operands.srcView;
  const ResolvedView &dstView = operands.dstView;

  if (srcView.rootLayoutMapKind != LayoutMapKind::identity)
    return fail("mx scale GM->L1 requires an Identity source layout");
  if (isConstantOffMultiple(srcView.offset, 2))
    return fail("mx scale GM->L1 source byte offset must be b16 aligned");
  if (dstView.rootLayoutMapKind !=
      (plan.aSide ? LayoutMapKind::dn2nz : LayoutMapKind::nd2nz))
    return fail("mx scale GM->L1 destination has incompatible layout map "
                "kind");

  // The scale-only fractal: 16 rows of 2 scales (32 bytes).
  LeafVector physShape = copy_rules::shapeLeaves(dstView.rootPhysicalLayout);
  LeafVector physStrides = copy_rules::strideLeaves(dstView.rootPhysicalLayout);
  int64_t pitch = 0;
  bool canonical = static_cast<int64_t>(physShape.size()) == d + 2 &&
                   static_cast<int64_t>(physStrides.size()) == d + 2 &&
                   physShape[d] == 16 && physShape[d + 1] == 2 &&
                   physStrides[d - 1] == 32 && physStrides[d] == 2 &&
                   physStrides[d + 1] == 1 && isStaticLeaf(physShape[d - 1]) &&
                   !llvm::MulOverflow(int64_t(32), physShape[d - 1], pitch) &&
                   physStrides[d - 2] == pitch;
  if (canonical && d == 3) {
    int64_t span = 0;
    canonical = isStaticLeaf(physShape[1]) && isStaticLeaf(physStrides[0]) &&
                physStrides[0] > 0 && physStrides[0] % 32 == 0 &&
                !llvm::MulOverflow(physShape[1], physStrides[1], span) &&
                physStrides[0] >= span;
  }
  if (!canonical)
    return fail("mx scale GM->L1 requires a canonical scale-only typed "
                "destination physical layout");
  const int64_t dstC0Stride = physStrides[d - 2] / 32;
  if (!fitsBurstField(dstC0Stride))
    return fail(fieldOverflow("destination C0 stride", dstC0Stride));

  const ViewExprRef &origin0 = dstView.origins.lookup(d - 2);
  const ViewExprRef &origin1 = dstView.origins.lookup(d - 1);
  const int64_t align0 = plan.aSide ? 16 : 2, align1 = plan.aSide ? 2 : 16;
  if (!isViewExprMultipleOf(origin0, align0) ||
      !isViewExprMultipleOf(origin1, align1) ||
      !isViewExprMultipleOf(dstView.residualOffset, 32))
    return fail("mx scale GM->L1 destination origin must be scale-fractal and "
                "32-byte aligned");

  // Everything is checked; build.
  Gm2L1Copy copy;
  if (failed(materializeOperands(operands, copy)))
    return failure();
  const CopyOperandView &srcValues = operands.srcValues;
  const CopyOperandView &dstValues = operands.dstValues;
  Value extent0 = srcValues.extents.lookup(axis0);
  Value extent1 = srcValues.extents.lookup(axis1);
  Value rowStride = srcValues.strides.lookup(axis0);
  Value o0 = dstValues.origins.lookup(d - 2);
  Value o1 = dstValues.origins.lookup(d - 1);
  if (!srcValues.offset || !dstValues.residualOffset || !extent0 || !extent1 ||
      !rowStride || !o0 || !o1)
    return failure();

  copy.l2CacheCtl = op.getL2CacheCtl();
  copy.srcOffset = srcValues.offset;
  copy.srcRowStride =
      materializeScaledOffsetI64(rowStride, rowStrideBytes, loc, rewriter);
  // The origin aligned to 16 selects the fractal, the one aligned to 2 the
  // scale pair inside it.
  Value o16 = plan.aSide ? o0 : o1;
  Value o2 = plan.aSide ? o1 : o0;
  Value fractalOffset = add(mul(div(o16, 16), physStrides[d - 2]),
                            mul(div(o2, 2), physStrides[d - 1]));
  if (d == 3) {
    Value batchOrigin = dstValues.origins.lookup(0);
    if (!batchOrigin)
      return failure();
    fractalOffset = add(fractalOffset, mul(batchOrigin, physStrides[0]));
  }
  copy.dstOffset = add(dstValues.residualOffset, fractalOffset);

  auto halved = [&](Value extent) {
    Value carriers = castToI32(extent, loc, rewriter);
    Value two = createI32Constant(loc, rewriter, 2);
    return Value(rewriter.create<arith::DivUIOp>(loc, carriers, two));
  };
  if (legacyA) {
    copy.extent0 = halved(extent1);
    copy.extent1 = castToI32(extent0, loc, rewriter);
  } else if (legacyB) {
    copy.extent0 = halved(extent0);
    copy.extent1 = castToI32(extent1, loc, rewriter);
  } else if (plan.transform == CopyFormatTransform::mx_scale_adn) {
    copy.extent0 = castToI32(extent0, loc, rewriter);
    copy.extent1 = castToI32(extent1, loc, rewriter);
  } else {
    copy.extent0 = castToI32(extent1, loc, rewriter);
    copy.extent1 = castToI32(extent0, loc, rewriter);
  }

  if (d == 3) {
    Value batchExtent = srcValues.extents.lookup(0);
    Value batchStride = srcValues.strides.lookup(0);
    if (!batchExtent || !batchStride)
      return failure();
    copy.matrixCount = castToI32(batchExtent, loc, rewriter);
    copy.srcMatrixStride =
        materializeScaledOffsetI64(batchStride, 1, loc, rewriter);
    copy.dstMatrixStride =
        createI64Constant(physStrides[0] / 32, loc, rewriter);
  } else {
    setSingleMatrix(copy);
  }
  if (failed(buildCopy(copy, plan, dstC0Stride)))
    return failure();
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerDmaGm2L1::matchAndRewrite(DmaGM2L1Op op,
                                             PatternRewriter &rewriter) const {
  // After the first failure of the kernel the copy is left alone.
  if (state->failed || isLoweringReported(*state, op))
    return failure();
  // The engine is read as a plain operand: an earlier rewrite may have
  // retyped it.
  OperandRange engineGroup = op.getODSOperands(3);
  auto engine = engineGroup.empty()
                    ? CopyEngineType()
                    : dyn_cast<CopyEngineType>(engineGroup.front().getType());
  FormatPlan plan =
      engine ? planFormat(engine.getFormatTransform()) : FormatPlan();

  // A builtin integer or float narrower than a byte (i1 takes a byte of its
  // own) has no addressable storage: sub-byte values travel in the packed
  // types.
  if (auto srcType = getUnderlyingTensorType(op.getSrc().getType()))
    if (Type element = getPointerElementType(srcType);
        element && isa<IntegerType, FloatType>(element) &&
        element.getIntOrFloatBitWidth() > 1 &&
        element.getIntOrFloatBitWidth() % 8 != 0) {
      reportLoweringError(*state, op,
                          Twine("GM->L1 cannot address elements of type ") +
                              llvm::formatv("{0}", element).str() +
                              ": sub-byte values are copied as a packed "
                              "type such as !velkir.int4x2",
                          LoweringErrorStyle::OpError);
      state->reportedOps.insert(op);
      return failure();
    }

  LoweringScratch scratch(rewriter);
  // Copies that move data unchanged (no engine, identity, nz2nd, transpose,
  // auto) become burst copies.
  LogicalResult lowered =
      plan.formatted ? Gm2L1Lowering(op, rewriter, *state).lower(engine, plan)
                     : lowerRawDmaGm2L1(op, rewriter, *state);
  if (succeeded(lowered)) {
    scratch.commit();
    return success();
  }
  // Reported here or by a helper: the copy is not tried again.
  state->reportedOps.insert(op);
  return failure();
}
