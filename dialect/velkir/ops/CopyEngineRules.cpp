//===- CopyEngineRules.cpp - copy engines and formatted copies ------------===//
//
// The implementation side of CopyRules.h: the copy capability table, the
// copy engine options, the resolved engine of `velkir.mem_copy`, and the
// formatted copy checks shared by the copies.
//
// Every rule reports one diagnostic on the copy and fails at once. Producers
// met on the way (views, buffers, memrefs, pointers, tilers, constants) may
// not have been verified yet: their operands and attributes are read only
// after checking that they are there, and walks over them are bounded.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/ops/CopySemantics.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/Interfaces/FunctionInterfaces.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::copy_rules;

//===----------------------------------------------------------------------===//
// Capability and engine options
//===----------------------------------------------------------------------===//

bool mlir::velkir::supportsCopyCapability(MemLoc src, MemLoc dst,
                                          CopyFormatTransform transform) {
  using F = CopyFormatTransform;
  bool identity = transform == F::identity;
  // Selects by source and then by destination; a pair that is not listed is refused for every
  // transform. Auto is refused in every row, so a caller has to pass a resolved format, such as
  // the one from MemCopyOp::getResolvedFormat.
  switch (src) {
  case MemLoc::gm:
    if (dst == MemLoc::ub)
      return identity;
    // Unlike the other rows this one is written as an exclusion. GM to L1 takes all remaining
    // transforms, among them nd2nz, dn2nz and the mx_scale group, and a newly added enumerator is
    // accepted here unless it is excluded.
    if (dst == MemLoc::l1)
      return transform != F::nz2nd && transform != F::transpose &&
             transform != F::Auto;
    return false;
  case MemLoc::ub:
    if (dst == MemLoc::gm || dst == MemLoc::ub)
      return identity;
    if (dst == MemLoc::l1)
      return identity || transform == F::nd2nz;
    return false;
  case MemLoc::l1:
    if (dst == MemLoc::l0a || dst == MemLoc::l0b || dst == MemLoc::l0b_mx)
      return identity || transform == F::transpose;
    if (dst == MemLoc::ub || dst == MemLoc::l0a_mx || dst == MemLoc::bias)
      return identity;
    return false;
  case MemLoc::l0c:
    if (dst == MemLoc::gm || dst == MemLoc::ub)
      return identity || transform == F::nz2nd;
    if (dst == MemLoc::l1)
      return identity;
    return false;
  default:
    return false;
  }
}

CopyEngineType mlir::velkir::getDefaultCopyEngine(MLIRContext *context) {
  // Each option is neutral or Auto. Axis -1 requests no split and comes with the alignment 1 that
  // verifyCopyEngineOptions demands, so this engine passes that verifier. getResolvedCopyEngine
  // uses it in place of a missing engine operand.
  return CopyEngineType::get(
      context, CopyFormatTransform::Auto, CopyLayoutTransform::none,
      /*split_axis=*/-1, /*split_alignment=*/1, CopyEngineKind::Auto,
      CopyTailAlignment::tiler, /*relu=*/false, CopyPaddingMode::constant,
      /*smallc0=*/false, /*block_mapping=*/{}, CopyDstNdArrangement::batched);
}

LogicalResult mlir::velkir::verifyCopyEngineOptions(Operation *op,
                                                    CopyEngineType engine) {
  using F = CopyFormatTransform;
  // The descriptor is checked as written, before the tensor types are consulted. Auto is therefore
  // let through wherever a definite format is asked for; getResolvedFormat works out the actual
  // one.
  F format = engine.getFormatTransform();
  bool autoFormat = format == F::Auto;
  bool layoutNone = engine.getLayoutTransform() == CopyLayoutTransform::none;
  int32_t axis = engine.getSplitAxis();
  int32_t alignment = engine.getSplitAlignment();
  ArrayRef<int64_t> mapping = engine.getBlockMapping();

  // Axis -1 is no split, while 0 and 1 name an axis. An alignment above 1 belongs to axis 0: (0,
  // 16) passes, whereas (1, 16), (-1, 16) and (0, 0) are refused.
  if (axis < -1 || axis > 1 || alignment <= 0 || (axis != 0 && alignment != 1))
    return op->emitOpError("invalid split_axis/split_alignment");
  if (!mapping.empty()) {
    // The size test must come first, because take_front and drop_front need at least three
    // entries. Three positive values are followed by four non-negative ones: {2, 3, 1, 0, 0, 4, 4}
    // passes, {0, 3, 1, 0, 0, 4, 4} does not.
    bool valid = mapping.size() == 7 &&
                 llvm::all_of(mapping.take_front(3),
                              [](int64_t v) { return v > 0; }) &&
                 llvm::all_of(mapping.drop_front(3),
                              [](int64_t v) { return v >= 0; });
    if (!valid)
      return op->emitOpError("block_mapping requires positive block "
                             "shape/repeats and non-negative coordinate steps");
    if (axis >= 0 || !layoutNone || engine.getKind() == CopyEngineKind::nddma ||
        engine.getRelu() || engine.getSmallc0())
      return op->emitOpError("block_mapping cannot be combined with "
                             "split/layout/NDDMA/activation/SmallC0 options");
  }
  if (engine.getSmallc0() && !autoFormat && format != F::dn2nz)
    return op->emitOpError("smallc0 requires format=dn2nz");
  if (engine.getDstNdArrangement() == CopyDstNdArrangement::stack_m) {
    if (!autoFormat && format != F::nd2nz)
      return op->emitOpError("dst_nd_arrangement=stack_m requires format=nd2nz");
    if (engine.getKind() != CopyEngineKind::Auto || !layoutNone || axis >= 0 ||
        !mapping.empty() || engine.getSmallc0())
      return op->emitOpError(
          "dst_nd_arrangement=stack_m derives every addressing parameter from "
          "the source extents; it cannot be combined with a copy engine kind, "
          "copy-layout transform, partition, block_mapping or SmallC0");
  }
  bool identityOrAuto = autoFormat || format == F::identity;
  if (engine.getTailAlignment() == CopyTailAlignment::ub &&
      (engine.getKind() != CopyEngineKind::Auto || !identityOrAuto ||
       !layoutNone))
    return op->emitOpError("tail_alignment=ub requires kind=auto, "
                           "format=identity, and no copy-layout transform");
  if (!layoutNone && !identityOrAuto)
    return op->emitOpError("copy layout transform requires identity format");
  switch (engine.getKind()) {
  case CopyEngineKind::Auto:
    return success();
  case CopyEngineKind::nddma:
    if (!identityOrAuto || !layoutNone)
      return op->emitOpError(diag_text::kNddmaIdentityOnly);
    return success();
  }
  return op->emitOpError("unsupported copy engine kind");
}

LogicalResult mlir::velkir::verifyL2CacheCtl(Operation *op, Value value) {
  // A value that is not a known constant gives no number and passes. Among the constants, 3 is
  // refused although it lies between accepted ones.
  std::optional<int64_t> constant = matchConstantInt(value);
  if (constant && *constant != 0 && *constant != 1 && *constant != 2 &&
      *constant != 4)
    return op->emitOpError("l2_cache_ctl must be one of 0, 1, 2, or 4");
  return success();
}

std::optional<uint64_t> mlir::velkir::getElementByteSize(Type type) {
  if (isa<FP8E8M0Type, ZuFloat8Type, Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(
          type))
    return 1;
  if (!isa<IntegerType, FloatType>(type))
    return std::nullopt;
  unsigned width = type.getIntOrFloatBitWidth();
  if (width == 0)
    return std::nullopt;
  // Rounds up to whole bytes: i1 and i4 give 1, i12 gives (12 + 7) / 8 = 2, and i16 gives 23 / 8 =
  // 2.
  return (width + 7) / 8;
}

//===----------------------------------------------------------------------===//
// Resolved engine of mem_copy
//===----------------------------------------------------------------------===//

/// The engine operand's descriptor, null without one.
static CopyEngineType getEngineOperandType(MemCopyOp op) {
  Value engine = op.getEngine();
  return engine ? dyn_cast<CopyEngineType>(engine.getType()) : CopyEngineType();
}

CopyFormatTransform MemCopyOp::getResolvedFormat() {
  // An engine with a definite format wins over what the tensor types suggest. Every path below
  // returns a definite format too, so the result is not Auto.
  CopyEngineType engine = getEngineOperandType(*this);
  if (engine && engine.getFormatTransform() != CopyFormatTransform::Auto)
    return engine.getFormatTransform();
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  if (!dst || !src)
    return CopyFormatTransform::identity;
  // A GM source with an identity map going to L1 is the one case with an implied conversion, named
  // by the destination's layout map: an nd2nz map there gives nd2nz. Everything else is an
  // identity copy.
  if (getMemLoc(src) == MemLoc::gm &&
      src.getLayoutMapKind() == LayoutMapKind::identity &&
      getMemLoc(dst) == MemLoc::l1) {
    if (dst.getLayoutMapKind() == LayoutMapKind::nd2nz)
      return CopyFormatTransform::nd2nz;
    if (dst.getLayoutMapKind() == LayoutMapKind::dn2nz)
      return CopyFormatTransform::dn2nz;
  }
  return CopyFormatTransform::identity;
}

CopyEngineKind MemCopyOp::getResolvedCopyEngineKind() {
  CopyEngineType engine = getEngineOperandType(*this);
  // An explicit request is honoured before the memory spaces are looked at, so a wrong pair still
  // resolves to nddma and is then reported by verifyNddmaCopy.
  if (engine && engine.getKind() == CopyEngineKind::nddma)
    return CopyEngineKind::nddma;
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  if (!src || !dst || getMemLoc(src) != MemLoc::gm ||
      getMemLoc(dst) != MemLoc::ub)
    return CopyEngineKind::Auto;
  // Any sign of padding selects nddma: a pad value, a count on either side, even a constant zero,
  // or the nearest mode.
  if (getPadValue() || !getLeftPadding().empty() ||
      !getRightPadding().empty() ||
      (engine && engine.getPaddingMode() == CopyPaddingMode::nearest))
    return CopyEngineKind::nddma;
  // Without padding the innermost axis decides. Extents {4, 8} with strides {16, 2} skip elements
  // and give nddma; strides {16, 1} are contiguous there and stay Auto, and so does an innermost
  // extent of 1. The empty test guards `back()`. More than 5 axes, beyond what verifyNddmaCopy
  // accepts, stay Auto as well.
  LeafVector extents = shapeLeaves(src.getLogicalLayout());
  LeafVector strides = strideLeaves(src.getLogicalLayout());
  if (!extents.empty() && extents.size() <= 5 &&
      extents.size() == strides.size() && extents.back() != 1 &&
      strides.back() != 1)
    return CopyEngineKind::nddma;
  return CopyEngineKind::Auto;
}

CopyEngineType MemCopyOp::getResolvedCopyEngine() {
  CopyEngineType engine = getEngineOperandType(*this);
  if (!engine)
    engine = getDefaultCopyEngine(getContext());
  // Types are immutable, so a new descriptor is built: format and kind are replaced by their
  // resolved values and the other options are carried over. The kind may still be Auto, the format
  // may not.
  return CopyEngineType::get(
      getContext(), getResolvedFormat(), engine.getLayoutTransform(),
      engine.getSplitAxis(), engine.getSplitAlignment(),
      getResolvedCopyEngineKind(), engine.getTailAlignment(), engine.getRelu(),
      engine.getPaddingMode(), engine.getSmallc0(), engine.getBlockMapping(),
      engine.getDstNdArrangement());
}

//===----------------------------------------------------------------------===//
// Formatted copy checks
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::verifyFractalFormatTransform(
    Operation *op, velkir::TensorType dst, velkir::TensorType src,
    CopyFormatTransform transform) {
  using F = CopyFormatTransform;
  PhysicalFormat s = getPhysicalFormat(src);
  PhysicalFormat d = getPhysicalFormat(dst);
  auto requireDst = [&](PhysicalFormat wanted) -> LogicalResult {
    if (d == wanted)
      return success();
    return op->emitOpError()
           << stringifyCopyFormatTransform(transform)
           << " requires dst physical format "
           << stringifyPhysicalFormat(wanted) << ", got "
           << stringifyPhysicalFormat(d);
  };
  switch (transform) {
  case F::nd2nz:
  case F::mx_scale_b:
  case F::mx_scale_bnd:
  case F::mx_scale_bdn:
    return requireDst(PhysicalFormat::nz);
  case F::dn2nz:
  case F::mx_scale_a:
  case F::mx_scale_and:
  case F::mx_scale_adn:
    return requireDst(PhysicalFormat::zn);
  case F::nz2nd:
    if (!isFractalFormat(s))
      return op->emitOpError()
             << "nz2nd requires src physical format to be fractal, got "
             << stringifyPhysicalFormat(s);
    return requireDst(PhysicalFormat::nd);
  case F::transpose:
    if (!isFractalFormat(s) || !isFractalFormat(d))
      return op->emitOpError()
             << "transpose requires src/dst physical formats to be fractal, "
                "got src="
             << stringifyPhysicalFormat(s)
             << ", dst=" << stringifyPhysicalFormat(d);
    return success();
  default:
    return success();
  }
}

LogicalResult mlir::velkir::verifyGmToL1PaddingCounts(Operation *op,
                                                      velkir::TensorType src,
                                                      ValueRange values) {
  if (values.size() > 1)
    return op->emitOpError(
        "GM -> L1 padding expects one innermost count per side");
  // A DataBlock of 32 bytes has 256 bits, so the largest count is 256 / width: 32 for 8-bit, 16
  // for 16-bit and 8 for 32-bit elements. A zero width has to be tested ahead of that division.
  unsigned width = getElementBitWidth(getDtype(src));
  for (Value value : values) {
    std::optional<int64_t> count = matchConstantInt(value);
    if (!count)
      continue;
    // An element without a width has no DataBlock to fit a count in.
    if (width == 0 || *count < 0 || *count > 256 / width)
      return op->emitOpError(
          "GM -> L1 padding count exceeds one 32-byte DataBlock");
  }
  return success();
}

LogicalResult
mlir::velkir::verifyAlignedFormattedCopy(MemCopyOp op,
                                         CopyFormatTransform transform) {
  using F = CopyFormatTransform;
  if (transform != F::nd2nz && transform != F::dn2nz)
    return success();
  // The alignment is found on the tile operand of the slice that defines the source. When the
  // source has another producer, the operand is missing or not a tile, or the tile states no
  // alignment, there is nothing to hold the copy to and it passes.
  Operation *slice = getDefiningOpOf<TileSliceOp>(op.getSrc());
  Value tileValue = getOperandIfPresent(slice, 1);
  auto tile = tileValue ? dyn_cast<TileType>(tileValue.getType()) : TileType();
  if (!tile || tile.getAlignment().empty())
    return success();
  velkir::TensorType src = getUnderlyingTensorType(op.getSrc().getType());
  if (!src)
    return op.emitOpError("aligned formatted copy requires a typed GM source");
  int64_t bytes = getElementBitWidth(getDtype(src)) / 8;
  if (bytes == 0 || 32 % bytes != 0)
    return op.emitOpError(
        "aligned formatted copy requires an element width dividing 32 bytes");
  ArrayRef<int64_t> alignment = tile.getAlignment();
  if (alignment.size() < 2)
    return op.emitOpError(
        "aligned ND2NZ/DN2NZ copy requires a rank of at least two");
  // One side is 16 elements, the other as many as fill 32 bytes, and dn2nz swaps the two. With f32
  // (4 bytes) nd2nz wants (16, 8) and dn2nz (8, 16); with i8 they want (16, 32) and (32, 16).
  int64_t rows = transform == F::nd2nz ? 16 : 32 / bytes;
  int64_t cols = transform == F::nd2nz ? 32 / bytes : 16;
  // Leading axes are not looked at. For nd2nz of f32, an alignment of (1, 32, 24) passes, since 32
  // % 16 and 24 % 8 are both 0, while (1, 8, 24) fails on the rows.
  int64_t a = alignment[alignment.size() - 2], b = alignment.back();
  if (a % rows != 0 || b % cols != 0)
    return op.emitOpError()
           << "aligned " << stringifyCopyFormatTransform(transform)
           << " tile alignment on the trailing matrix axes must be a multiple "
              "of ("
           << rows << ", " << cols << "), got (" << a << ", " << b << ")";
  return success();
}

LogicalResult mlir::velkir::verifyNddmaPaddingList(Operation *op, int64_t rank,
                                                   ValueRange values,
                                                   StringRef name) {
  if (values.empty())
    return success();
  // A list has one count per axis or is left out altogether; verifyNddmaCopy depends on this when
  // it indexes the list by axis.
  if (static_cast<int64_t>(values.size()) != rank)
    return op->emitOpError()
           << name << " rank must match NDDMA copy rank " << rank;
  for (Value value : values) {
    std::optional<int64_t> constant = matchConstantInt(value);
    // The cast turns a negative count into a huge unsigned one, so one comparison covers both
    // ends: -1 and 256 fail, 0 and 255 pass.
    if (constant && static_cast<uint64_t>(*constant) > 255)
      return op->emitOpError() << name << " values must be in [0, 255]";
  }
  return success();
}

LogicalResult mlir::velkir::verifyNddmaCopy(MemCopyOp op, velkir::TensorType src,
                                            velkir::TensorType dst) {
  // Works on the resolved engine, so a copy for which nddma was picked from its padding or strides
  // meets the same rules as one that asked for it. Copies with another engine kind pass at once.
  CopyEngineType engine = op.getResolvedCopyEngine();
  if (engine.getKind() != CopyEngineKind::nddma)
    return success();
  if (getMemLoc(src) != MemLoc::gm || getMemLoc(dst) != MemLoc::ub)
    return op.emitOpError("NDDMA copy engine is supported only for GM -> UB");
  if (engine.getFormatTransform() != CopyFormatTransform::identity ||
      engine.getLayoutTransform() != CopyLayoutTransform::none)
    return op.emitOpError(diag_text::kNddmaIdentityOnly);
  if (engine.getSplitAxis() >= 0 || !engine.getBlockMapping().empty())
    return op.emitOpError("NDDMA cannot be combined with FIXPIPE, "
                          "formatted-copy, or strided-copy engine options");
  if (op.getMxScale() || op.getDeqScale() || op.getPartition() ||
      op.isAtomic() ||
      engine.getFormatTransform() == CopyFormatTransform::transpose)
    return op.emitOpError("NDDMA cannot be combined with "
                          "mx/dequant/partition/atomic/transpose copy options");
  Type s = getDtype(src);
  auto integer = dyn_cast<IntegerType>(s);
  if (!(s.isF16() || s.isBF16() || s.isF32() ||
        (integer && (integer.getWidth() == 8 || integer.getWidth() == 16 ||
                     integer.getWidth() == 32))))
    return op.emitOpError() << "NDDMA supports 8/16/32-bit integer, float16, "
                               "bfloat16, or float32 elements, got "
                            << s;
  if (s != getDtype(dst))
    return op.emitOpError(
        "NDDMA GM source and UB destination dtypes must match");
  LeafVector srcExtents = shapeLeaves(src.getLogicalLayout());
  LeafVector srcStrides = strideLeaves(src.getLogicalLayout());
  LeafVector dstExtents = shapeLeaves(dst.getLogicalLayout());
  LeafVector dstStrides = strideLeaves(dst.getLogicalLayout());
  int64_t n = srcExtents.size();
  if (n < 1 || n > 5)
    return op.emitOpError() << "NDDMA rank must be in [1, 5], got " << n;
  if (static_cast<int64_t>(dstExtents.size()) != n)
    return op.emitOpError()
           << "NDDMA source and destination ranks must match, got " << n
           << " and " << dstExtents.size();
  if (failed(verifyNddmaPaddingList(op, n, op.getLeftPadding(),
                                    "left_padding")) ||
      failed(verifyNddmaPaddingList(op, n, op.getRightPadding(),
                                    "right_padding")))
    return failure();
  if (static_cast<int64_t>(srcStrides.size()) != n ||
      static_cast<int64_t>(dstStrides.size()) != n)
    return op.emitOpError("NDDMA requires flat logical rank-1 to rank-5 "
                          "layouts");
  // An omitted list means zero padding. A count that is not constant gives no value, which turns
  // off the extent comparison for its axis. The list checks above keep `values[i]` in range.
  auto paddingAt = [](ValueRange values, int64_t i) {
    return values.empty() ? std::optional<int64_t>(0)
                          : matchConstantInt(values[i]);
  };
  for (int64_t i = 0; i < n; ++i) {
    int64_t e = srcExtents[i], f = dstExtents[i];
    if (!isDynamicLeaf(e) && e > 1048575)
      return op.emitOpError() << "NDDMA loop size at axis " << i
                              << " must be less than 2^20, got " << e;
    std::optional<int64_t> l = paddingAt(op.getLeftPadding(), i);
    std::optional<int64_t> r = paddingAt(op.getRightPadding(), i);
    // Compared when all four numbers are known: a source extent of 10 with 2 on the left and 3 on
    // the right needs a destination extent of 15.
    if (!isDynamicLeaf(e) && !isDynamicLeaf(f) && l && r) {
      int64_t expected = saturatingAdd(saturatingAdd(e, *l), *r);
      if (expected != f)
        return op.emitOpError()
               << "NDDMA destination extent at axis " << i << " must be "
               << expected << " (source + padding), got " << f;
    }
    // Strides are bounded even on an axis whose extent is dynamic. The source may step much wider
    // than the destination, and a stride of zero is accepted on both sides.
    int64_t ss = srcStrides[i], ds = dstStrides[i];
    if (!isDynamicLeaf(ss) && (ss < 0 || ss >= (int64_t(1) << 40)))
      return op.emitOpError() << "NDDMA source stride at axis " << i
                              << " must be in [0, 2^40), got " << ss;
    if (!isDynamicLeaf(ds) && (ds < 0 || ds >= (int64_t(1) << 20)))
      return op.emitOpError() << "NDDMA destination stride at axis " << i
                              << " must be in [0, 2^20), got " << ds;
  }
  return success();
}

std::optional<int64_t>
mlir::velkir::getPhysicalElementOffset(velkir::TensorType tensor, int64_t row,
                                       int64_t col) {
  // The result counts elements, not bytes. The coordinate is not compared with the tensor's
  // extents, so keeping it inside them is left to the caller.
  if (!tensor || row < 0 || col < 0)
    return std::nullopt;
  LeafVector coords, strides;
  switch (tensor.getLayoutMapKind()) {
  case LayoutMapKind::identity:
    // The offset is row times the first stride plus column times the second: strides {8, 1} put
    // (2, 3) at 19.
    strides = strideLeaves(tensor.getLogicalLayout());
    if (strides.size() != 2)
      return std::nullopt;
    coords = {row, col};
    break;
  case LayoutMapKind::nd2nz:
  case LayoutMapKind::dn2nz: {
    LeafVector shape = shapeLeaves(tensor.getPhysicalLayout());
    strides = strideLeaves(tensor.getPhysicalLayout());
    // The last two extents are divisors below, so zero and negative ones are refused, along with
    // any rank other than four.
    if (shape.size() != 4 || shape[2] <= 0 || shape[3] <= 0 ||
        strides.size() != 4)
      return std::nullopt;
    bool nz = tensor.getLayoutMapKind() == LayoutMapKind::nd2nz;
    // The outermost and innermost coordinates come from `a`, the middle two from `b`. For nd2nz
    // with shape {2, 2, 16, 8} and strides {256, 128, 8, 1}, row 20 and column 10 give a = 10, b =
    // 20 and the coordinates {1, 1, 4, 2}, hence 256 + 128 + 32 + 2 = 418. For dn2nz row and
    // column change places.
    int64_t a = nz ? col : row, b = nz ? row : col;
    int64_t b2 = shape[2], b3 = shape[3];
    coords = {a / b3, b / b2, b % b2, a % b3};
    break;
  }
  default:
    return std::nullopt;
  }
  int64_t offset = 0;
  // Both lists have the same length on each path to here, as zip_equal requires. A negative stride
  // or an overflow gives no offset rather than a wrapped one.
  for (auto [coord, stride] : llvm::zip_equal(coords, strides)) {
    int64_t term;
    if (stride < 0 || llvm::MulOverflow(coord, stride, term) ||
        llvm::AddOverflow(offset, term, offset))
      return std::nullopt;
  }
  return offset;
}

//===----------------------------------------------------------------------===//
// Bounded FRACTAL_NZ copies
//===----------------------------------------------------------------------===//

std::optional<int64_t> mlir::velkir::checkedMulUpperBound(int64_t accumulator,
                                                          int64_t factor) {
  int64_t product = 0;
  // A factor of zero or less gives the same empty result as an overflow, so callers cannot tell
  // the two apart. The sign of the accumulator is not tested.
  if (factor <= 0 || llvm::MulOverflow(accumulator, factor, product))
    return std::nullopt;
  return product;
}

std::optional<FractalNzBoundProducts>
mlir::velkir::computeFractalNzBoundProducts(ArrayRef<int64_t> bound,
                                            int64_t bitWidth,
                                            StringRef &failedProduct) {
  if (bound.size() < 3) {
    failedProduct = "burstLen";
    return std::nullopt;
  }
  // Multiplies onto `start`, so an empty factor list returns it unchanged: a bound of exactly
  // three entries has nBurst = 1.
  auto product = [](int64_t start,
                    ArrayRef<int64_t> factors) -> std::optional<int64_t> {
    std::optional<int64_t> result = start;
    for (int64_t factor : factors)
      if (!(result = checkedMulUpperBound(*result, factor)))
        return std::nullopt;
    return result;
  };
  FractalNzBoundProducts products;
  std::optional<int64_t> value;
  // The last three entries form one burst and those before them count the bursts. For {4, 5, 16,
  // 8} at 32 bits, nBurst is 4, burstLen 5 * 16 * 8 = 640, allocation 2560, allocationBits 81920
  // and burstLenBits 20480.
  if (!(value = product(1, bound.drop_back(3)))) {
    failedProduct = "nBurst";
    return std::nullopt;
  }
  products.nBurst = *value;
  if (!(value = product(1, bound.take_back(3)))) {
    failedProduct = "burstLen";
    return std::nullopt;
  }
  products.burstLen = *value;
  if (!(value = product(products.nBurst, products.burstLen))) {
    failedProduct = "allocation";
    return std::nullopt;
  }
  products.allocation = *value;
  if (!(value = product(products.allocation, bitWidth))) {
    failedProduct = "allocation bits";
    return std::nullopt;
  }
  products.allocationBits = *value;
  if (!(value = product(products.burstLen, bitWidth))) {
    failedProduct = "burstLen bits";
    return std::nullopt;
  }
  products.burstLenBits = *value;
  return products;
}

std::optional<StringRef>
mlir::velkir::checkFractalNzBoundLimits(const FractalNzBoundProducts &products) {
  if (products.allocationBits % 8 != 0)
    return StringRef(
        "FRACTAL_NZ physical upper bound is not a whole number of bytes");
  // Not implied by the check of the total: the bound {2, 1, 3, 5} at 4 bits has 120 bits, a whole
  // 15 bytes, but each burst has 60 bits and would end inside a byte.
  if (products.burstLenBits % 8 != 0)
    return StringRef("FRACTAL_NZ burst length is not a whole number of bytes");
  // 524288 bytes: the bits of one byte more would reach 4194312.
  if (products.allocationBits > 4194311)
    return StringRef(
        "FRACTAL_NZ physical upper bound exceeds the 512 KiB L1 budget");
  // A burst of 2^31 bytes or more does not fit the signed 32-bit length.
  if (products.nBurst > 2147483647 || products.burstLenBits > 17179869183)
    return StringRef(
        "FRACTAL_NZ physical upper bound exceeds i32 DMA parameters");
  return std::nullopt;
}
