//===- CopySemantics.cpp - rules of the high-level copies -----------------===//
//
// The copy engine rules and the formatted copy checks shared by the copies
// (CopyRules.h), the resolved engine of `velkir.mem_copy`, and the
// verifiers of `velkir.mem_copy`, `velkir.dma_gm2l1`, the two multi copies
// and `velkir.make_copy_engine`.
//
// Every rule reports one diagnostic on the copy and fails at once. Producers
// met on the way (views, buffers, memrefs, pointers, tilers, constants) may
// not have been verified yet: their operands and attributes are read only
// after checking that they are there, and walks over them are bounded.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/CopyRules.h"

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/Interfaces/FunctionInterfaces.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Support/MathExtras.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Ceiling of the saturating helpers below. A product or sum that overflows becomes this huge value
// instead of wrapping to a negative one, so a later "required size exceeds capacity" test still
// reports the copy.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

/// a * b, saturating at INT64_MAX (both factors non-negative).
int64_t saturatingMul(int64_t a, int64_t b) {
  // MulOverflow writes the wrapped product into result and returns true on overflow, so result may
  // be used in the false branch alone. With a = 2^62 and b = 4 the wrapped product is 0, and the
  // clamp returns INT64_MAX instead.
  int64_t result;
  return llvm::MulOverflow(a, b, result) ? kInt64Max : result;
}

// a + b, clamped to INT64_MAX when the sum leaves the int64 range. The clamp is the same for
// overflow in either direction, so it makes sense as an upper bound for operands whose sum cannot
// fall below INT64_MIN.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t result;
  return llvm::AddOverflow(a, b, result) ? kInt64Max : result;
}

/// ceil(a / b) for a >= 0, b > 0.
int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0); }

/// a rounded up to a multiple of b > 0, saturating.
int64_t roundUp(int64_t a, int64_t b) { return saturatingMul(ceilDiv(a, b), b); }

/// The integer constant that defines `value`, when it fits 64 bits.
std::optional<int64_t> matchConstantInt(Value value) {
  // A value that is not a known constant gives none, which most rules here read as "cannot be
  // judged, let it pass". The significant-bit test must come before getSExtValue, which asserts on
  // numbers that need more than 64 bits; a small number held in a wider integer type still fits.
  std::optional<APInt> constant = getConstantIntValue(value);
  if (!constant || constant->getSignificantBits() > 64)
    return std::nullopt;
  return constant->getSExtValue();
}

// Memory space and element type both live on the pointer inside the tensor type, so the logical
// and physical layouts of one tensor share them.
MemLoc getMemLoc(velkir::TensorType tensor) { return tensor.getPointer().getMemloc(); }
Type getDtype(velkir::TensorType tensor) { return tensor.getPointer().getDtype(); }

// Flattens the layout's shape into one list of extents, outermost first. A null layout gives an
// empty list, so callers that test the rank before indexing reject a missing layout the same way
// as a wrong rank.
LeafVector shapeLeaves(LayoutType layout) {
  LeafVector leaves;
  if (layout)
    collectShapeLeaves(layout.getShape(), leaves);
  return leaves;
}

// Stride counterpart of shapeLeaves, with the same empty result for a null layout. The two lists
// are collected separately, so callers compare their sizes before they index both with one loop
// variable.
LeafVector strideLeaves(LayoutType layout) {
  LeafVector leaves;
  if (layout)
    collectStrideLeaves(layout.getStride(), leaves);
  return leaves;
}

// Accepts plain iN and refuses siN and uiN. The atomic rule in verifyFlags relies on this stricter
// test, while isIntOfWidth below disregards signedness.
bool isSignlessIntOfWidth(Type type, ArrayRef<unsigned> widths) {
  auto integer = dyn_cast<IntegerType>(type);
  return integer && integer.isSignless() &&
         llvm::is_contained(widths, integer.getWidth());
}

// Matches iN, siN and uiN alike, so one test such as width 8 covers both the int8 and uint8
// outputs of the fixpipe rules.
bool isIntOfWidth(Type type, unsigned width) {
  auto integer = dyn_cast<IntegerType>(type);
  return integer && integer.getWidth() == width;
}

bool isF16OrBF16(Type type) { return type.isF16() || type.isBF16(); }

/// The defining operation of `value` when it is an `OpT`. Its operands are
/// read through `getOperandIfPresent`: the producer may not be verified yet.
template <typename OpT>
Operation *getDefiningOpOf(Value value) {
  // Null for a missing value, for a block argument and for a producer of another kind. Lookups can
  // therefore be chained with getOperandIfPresent and tested once at the end.
  return value ? value.getDefiningOp<OpT>().getOperation() : nullptr;
}

/// The defining operation of `value` when it is named `name` (operations of
/// other dialects).
Operation *getDefiningOpNamed(Value value, StringRef name) {
  // Block arguments have no defining operation, hence the second null test before the name is
  // read.
  Operation *def = value ? value.getDefiningOp() : nullptr;
  return def && def->getName().getStringRef() == name ? def : nullptr;
}

/// Operand `index` of `op` when it exists.
Value getOperandIfPresent(Operation *op, unsigned index) {
  // Accepts a null op and an index past the end, returning a null Value for both. This is what
  // lets the rules step through producers whose operand lists have not been verified yet.
  return op && index < op->getNumOperands() ? op->getOperand(index) : Value();
}

/// The view root's tensor, or the value's own tensor type.
velkir::TensorType getRootOrOwnTensor(Value value) {
  // A view can be narrower than the storage it was cut from, so rules about storage ask for the
  // root's layouts first. The value's own type is the fallback when no root tensor is found.
  if (velkir::TensorType root = getViewRootTensorType(value))
    return root;
  return getUnderlyingTensorType(value.getType());
}

} // namespace

//===----------------------------------------------------------------------===//
// Capability and engine options
//===----------------------------------------------------------------------===//

bool mlir::velkir::supportsCopyCapability(MemLoc src, MemLoc dst,
                                          CopyFormatTransform transform) {
  using F = CopyFormatTransform;
  // Most directions in the table allow the plain copy, so its test is computed once. Auto is not
  // identity and no direction accepts it: callers have to resolve the format before asking, as
  // MemCopyOp::getResolvedFormat does.
  bool identity = transform == F::identity;
  switch (src) {
  case MemLoc::gm:
    if (dst == MemLoc::ub)
      return identity;
    // Written as exclusions, so each transform other than these three is accepted for GM -> L1,
    // the dn2nz and mx_scale_* forms included. A newly added transform would be accepted here too
    // until it is excluded.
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
    // This table also admits the hidden MX destinations. A mem_copy that names one directly is
    // turned down later, in verifyPartitionTransposeAndScales.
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
  // Stands in for a missing engine operand in MemCopyOp::getResolvedCopyEngine. Format and kind
  // are left at Auto for the resolver to fill in, split_axis -1 means no partition, and
  // split_alignment 1 is the value verifyCopyEngineOptions demands when axis 0 is not split.
  return CopyEngineType::get(
      context, CopyFormatTransform::Auto, CopyLayoutTransform::none,
      /*split_axis=*/-1, /*split_alignment=*/1, CopyEngineKind::Auto,
      CopyTailAlignment::tiler, /*relu=*/false, CopyPaddingMode::constant,
      /*smallc0=*/false, /*block_mapping=*/{}, CopyDstNdArrangement::batched);
}

// Checks the options of an engine against each other without looking at the copy's operands. It
// runs on make_copy_engine's result, where the format may still be Auto, and again from mem_copy
// on the resolved engine. The Auto exemptions below let an undecided format through the first
// time; once resolved, a format that conflicts with an option is caught the second time.
LogicalResult mlir::velkir::verifyCopyEngineOptions(Operation *op,
                                                    CopyEngineType engine) {
  using F = CopyFormatTransform;
  F format = engine.getFormatTransform();
  bool autoFormat = format == F::Auto;
  bool layoutNone = engine.getLayoutTransform() == CopyLayoutTransform::none;
  int32_t axis = engine.getSplitAxis();
  int32_t alignment = engine.getSplitAlignment();
  ArrayRef<int64_t> mapping = engine.getBlockMapping();

  // The axis is -1 (no split), 0 or 1, and an alignment other than 1 belongs to axis 0 alone. So
  // axis=0 with alignment=16 is accepted, while axis=1 or axis=-1 with alignment=16 is rejected.
  if (axis < -1 || axis > 1 || alignment <= 0 || (axis != 0 && alignment != 1))
    return op->emitOpError("invalid split_axis/split_alignment");
  if (!mapping.empty()) {
    // The seven entries are block rows, block columns, repeats, then source row and column step
    // and destination row and column step; verifyBlockMapping reads them by these positions. The
    // size test comes first because take_front and drop_front need at least three entries. A zero
    // step is legal and repeats the same coordinate.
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
  // An engine with smallc0 and an Auto format passes here, but on a mem_copy whose format resolves
  // to identity the second run of this check rejects it.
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
  // On a mem_copy this sees the resolved kind. A GM -> UB copy that was switched to NDDMA by
  // padding or a strided innermost axis therefore fails with tail_alignment=ub although its engine
  // operand says kind=auto.
  if (engine.getTailAlignment() == CopyTailAlignment::ub &&
      (engine.getKind() != CopyEngineKind::Auto || !identityOrAuto ||
       !layoutNone))
    return op->emitOpError("tail_alignment=ub requires kind=auto, "
                           "format=identity, and no copy-layout transform");
  if (!layoutNone && !identityOrAuto)
    return op->emitOpError("copy layout transform requires identity format");
  // Each supported kind returns from inside the switch, so the diagnostic after it is reached for
  // any other kind value.
  switch (engine.getKind()) {
  case CopyEngineKind::Auto:
    return success();
  case CopyEngineKind::nddma:
    if (!identityOrAuto || !layoutNone)
      return op->emitOpError(
          "NDDMA requires identity format and no copy-layout transform");
    return success();
  }
  return op->emitOpError("unsupported copy engine kind");
}

LogicalResult mlir::velkir::verifyL2CacheCtl(Operation *op, Value value) {
  // A control value that is not constant passes here. Whether a dynamic one is allowed for the
  // direction of the copy is decided by the op, see verifyFlags and MultiSrcCopyOp::verify.
  std::optional<int64_t> constant = matchConstantInt(value);
  if (constant && *constant != 0 && *constant != 1 && *constant != 2 &&
      *constant != 4)
    return op->emitOpError("l2_cache_ctl must be one of 0, 1, 2, or 4");
  return success();
}

std::optional<uint64_t> mlir::velkir::getElementByteSize(Type type) {
  // These dialect element types occupy one byte of storage, including the ones that pack two 4-bit
  // values. They are answered first because the integer and float path below asks for a builtin
  // bit width.
  if (isa<FP8E8M0Type, ZuFloat8Type, Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(
          type))
    return 1;
  if (!isa<IntegerType, FloatType>(type))
    return std::nullopt;
  unsigned width = type.getIntOrFloatBitWidth();
  if (width == 0)
    return std::nullopt;
  // Rounds up to whole bytes: i1 and i4 take 1 byte, i12 takes 2 and f32 takes 4.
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

// An explicit format on the engine wins. Otherwise the format is inferred from the types: an ND
// source in GM and an L1 destination with an nd2nz or dn2nz layout give that conversion, and the
// remaining combinations are plain copies. The result is never Auto, which supportsCopyCapability
// depends on.
CopyFormatTransform MemCopyOp::getResolvedFormat() {
  CopyEngineType engine = getEngineOperandType(*this);
  if (engine && engine.getFormatTransform() != CopyFormatTransform::Auto)
    return engine.getFormatTransform();
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  // The resolvers can run on an op whose operand types are still unchecked, so a missing tensor
  // type yields identity here instead of a crash. MemCopyChecker::verify reports the bad type
  // itself.
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  if (!dst || !src)
    return CopyFormatTransform::identity;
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

// Chooses NDDMA when the engine asks for it, or when a GM -> UB copy needs padding or a strided
// innermost axis. An explicit request is returned for any direction, and verifyNddmaCopy then
// reports the ones NDDMA does not support.
CopyEngineKind MemCopyOp::getResolvedCopyEngineKind() {
  CopyEngineType engine = getEngineOperandType(*this);
  if (engine && engine.getKind() == CopyEngineKind::nddma)
    return CopyEngineKind::nddma;
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  if (!src || !dst || getMemLoc(src) != MemLoc::gm ||
      getMemLoc(dst) != MemLoc::ub)
    return CopyEngineKind::Auto;
  // A pad value, a padding list on either side or nearest mode is enough to select NDDMA, even
  // when the padding counts are all zero.
  if (getPadValue() || !getLeftPadding().empty() ||
      !getRightPadding().empty() ||
      (engine && engine.getPaddingMode() == CopyPaddingMode::nearest))
    return CopyEngineKind::nddma;
  LeafVector extents = shapeLeaves(src.getLogicalLayout());
  LeafVector strides = strideLeaves(src.getLogicalLayout());
  // An innermost stride other than 1 means the elements of a row are not adjacent. Extents {8, 16}
  // with strides {64, 2} select NDDMA, whereas strides {64, 1} stay Auto. With an innermost extent
  // of 1 the stride has no effect, so that case stays Auto as well. Sources above rank 5 are left
  // out because verifyNddmaCopy would refuse them.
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
  // Copies each option of the operand, or of the default engine, and replaces just format and kind
  // by their resolved values. An option added to the engine type must be forwarded here too, or it
  // would be lost between the operand and the rules.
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
  // Shared by the conversions whose source format is free and whose result has one fixed fractal
  // or ND format.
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
    // Any fractal source will do, since unpacking to ND is possible from NZ as well as ZN; the
    // destination is then held to ND.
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
  // The two sides are passed in separate calls. An empty list means no padding on that side, and
  // one count refers to the innermost axis.
  if (values.size() > 1)
    return op->emitOpError(
        "GM -> L1 padding expects one innermost count per side");
  unsigned width = getElementBitWidth(getDtype(src));
  for (Value value : values) {
    std::optional<int64_t> count = matchConstantInt(value);
    // A dynamic count cannot be compared with the block size, so it is let through. For a constant
    // the limit is 256 bits divided by the element width: 16 elements of f16 or 8 of f32.
    if (!count)
      continue;
    // An element without a width has no DataBlock to fit a count in.
    if (width == 0 || *count < 0 || *count > 256 / width)
      return op->emitOpError(
          "GM -> L1 padding count exceeds one 32-byte DataBlock");
  }
  return success();
}

// Applies to nd2nz and dn2nz copies whose source comes straight from a tile_slice with a declared
// tile alignment. Each tile has to start on a fractal boundary, since a tile that begins inside a
// fractal has no whole block to be written to. Copies without such a slice or alignment pass
// untouched.
LogicalResult
mlir::velkir::verifyAlignedFormattedCopy(MemCopyOp op,
                                         CopyFormatTransform transform) {
  using F = CopyFormatTransform;
  if (transform != F::nd2nz && transform != F::dn2nz)
    return success();
  Operation *slice = getDefiningOpOf<TileSliceOp>(op.getSrc());
  // Operand 1 of the slice is its tile. The operand is looked up defensively because the slice may
  // not have been verified yet, and an absent or differently typed tile ends the check.
  Value tileValue = getOperandIfPresent(slice, 1);
  auto tile = tileValue ? dyn_cast<TileType>(tileValue.getType()) : TileType();
  if (!tile || tile.getAlignment().empty())
    return success();
  velkir::TensorType src = getUnderlyingTensorType(op.getSrc().getType());
  if (!src)
    return op.emitOpError("aligned formatted copy requires a typed GM source");
  // Elements narrower than a byte give 0 here, so the zero test has to come before the modulo.
  int64_t bytes = getElementBitWidth(getDtype(src)) / 8;
  if (bytes == 0 || 32 % bytes != 0)
    return op.emitOpError(
        "aligned formatted copy requires an element width dividing 32 bytes");
  ArrayRef<int64_t> alignment = tile.getAlignment();
  if (alignment.size() < 2)
    return op.emitOpError(
        "aligned ND2NZ/DN2NZ copy requires a rank of at least two");
  // A fractal has 16 lines along one axis and 32 bytes of elements along the other; dn2nz swaps
  // the two. For f32 that is (16, 8) with nd2nz and (8, 16) with dn2nz, while f16 gives (16, 16)
  // both ways.
  int64_t rows = transform == F::nd2nz ? 16 : 32 / bytes;
  int64_t cols = transform == F::nd2nz ? 32 / bytes : 16;
  // Just the last two alignment entries describe the matrix, so alignments of leading batch axes
  // are not constrained. The rank test above makes both reads valid.
  int64_t a = alignment[alignment.size() - 2], b = alignment.back();
  if (a % rows != 0 || b % cols != 0)
    return op.emitOpError()
           << "aligned " << stringifyCopyFormatTransform(transform)
           << " tile alignment on the trailing matrix axes must be a multiple "
              "of ("
           << rows << ", " << cols << "), got (" << a << ", " << b << ")";
  return success();
}

// An empty list stands for no padding on that side. A list that is present needs one entry per
// axis, which is what lets verifyNddmaCopy index it by axis afterwards. Entries that are not
// constant are accepted.
LogicalResult mlir::velkir::verifyNddmaPaddingList(Operation *op, int64_t rank,
                                                   ValueRange values,
                                                   StringRef name) {
  if (values.empty())
    return success();
  if (static_cast<int64_t>(values.size()) != rank)
    return op->emitOpError()
           << name << " rank must match NDDMA copy rank " << rank;
  for (Value value : values) {
    std::optional<int64_t> constant = matchConstantInt(value);
    // The cast turns a negative count into a huge unsigned number, so one comparison enforces both
    // ends of the range: -1 fails just like 256.
    if (constant && static_cast<uint64_t>(*constant) > 255)
      return op->emitOpError() << name << " values must be in [0, 255]";
  }
  return success();
}

LogicalResult mlir::velkir::verifyNddmaCopy(MemCopyOp op, velkir::TensorType src,
                                            velkir::TensorType dst) {
  // Works on the resolved engine, so a copy that was switched to NDDMA implicitly has to obey the
  // same limits as one that asked for it by name.
  CopyEngineType engine = op.getResolvedCopyEngine();
  if (engine.getKind() != CopyEngineKind::nddma)
    return success();
  if (getMemLoc(src) != MemLoc::gm || getMemLoc(dst) != MemLoc::ub)
    return op.emitOpError("NDDMA copy engine is supported only for GM -> UB");
  if (engine.getFormatTransform() != CopyFormatTransform::identity ||
      engine.getLayoutTransform() != CopyLayoutTransform::none)
    return op.emitOpError(
        "NDDMA requires identity format and no copy-layout transform");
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
  // The integer width is read without regard to signedness, so si8 and ui8 count as 8-bit integers
  // here.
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
  // The source's logical rank sets the number of loops. The destination extents, both padding
  // lists and both stride lists are then held to the same n, because the loop below indexes all of
  // them with i.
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
  // An absent list counts as a constant zero. A padding entry that is not constant returns none,
  // which switches off the extent equation for that axis but leaves the stride and loop-size
  // limits in force.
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
    if (!isDynamicLeaf(e) && !isDynamicLeaf(f) && l && r) {
      // The destination must be exactly as large as the padded source: extent 100 with left 2 and
      // right 6 needs 108, and 112 would be rejected. Saturation keeps extreme extents from
      // wrapping round to a matching number.
      int64_t expected = saturatingAdd(saturatingAdd(e, *l), *r);
      if (expected != f)
        return op.emitOpError()
               << "NDDMA destination extent at axis " << i << " must be "
               << expected << " (source + padding), got " << f;
    }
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

// Maps a logical (row, col) to an element offset in storage by splitting it into storage
// coordinates and summing coordinate times stride. Returns none for a null tensor, negative
// coordinates, an unsupported layout or rank, a negative stride or an int64 overflow.
// verifyBlockMappingSide uses it to learn whether a step has a static offset.
std::optional<int64_t>
mlir::velkir::getPhysicalElementOffset(velkir::TensorType tensor, int64_t row,
                                       int64_t col) {
  if (!tensor || row < 0 || col < 0)
    return std::nullopt;
  LeafVector coords, strides;
  switch (tensor.getLayoutMapKind()) {
  case LayoutMapKind::identity:
    // Without a layout mapping the logical strides already describe the storage, so the two
    // coordinates are used as they are.
    strides = strideLeaves(tensor.getLogicalLayout());
    if (strides.size() != 2)
      return std::nullopt;
    coords = {row, col};
    break;
  case LayoutMapKind::nd2nz:
  case LayoutMapKind::dn2nz: {
    LeafVector shape = shapeLeaves(tensor.getPhysicalLayout());
    strides = strideLeaves(tensor.getPhysicalLayout());
    // The two inner extents are divisors below, so they must be positive; the outer two are not
    // needed for the offset.
    if (shape.size() != 4 || shape[2] <= 0 || shape[3] <= 0 ||
        strides.size() != 4)
      return std::nullopt;
    bool nz = tensor.getLayoutMapKind() == LayoutMapKind::nd2nz;
    int64_t a = nz ? col : row, b = nz ? row : col;
    int64_t b2 = shape[2], b3 = shape[3];
    coords = {a / b3, b / b2, b % b2, a % b3};
    break;
  }
  default:
    return std::nullopt;
  }
  int64_t offset = 0;
  // zip_equal asserts equal lengths, which the size tests in each case above have established.
  for (auto [coord, stride] : llvm::zip_equal(coords, strides)) {
    int64_t term;
    if (stride < 0 || llvm::MulOverflow(coord, stride, term) ||
        llvm::AddOverflow(offset, term, offset))
      return std::nullopt;
  }
  return offset;
}

//===----------------------------------------------------------------------===//
// mem_copy
//===----------------------------------------------------------------------===//

namespace {

/// The state one verification of a mem_copy shares between its rules.
struct MemCopyChecker {
  // The one member given at construction. The remaining ones start value-initialized and are
  // filled at the top of verify(), so the rule methods and is() must not be called before that.
  MemCopyOp op;
  velkir::TensorType src, dst;
  MemLoc sl, dl;
  Type s, d;
  CopyFormatTransform fmt;
  CopyEngineKind kind;
  // Kept apart from the resolved engine because some rules ask whether the user supplied an engine
  // at all, for example L1 -> UB, which refuses one even if its options are the defaults.
  CopyEngineType engineOperand; // null without an engine operand
  CopyEngineType engine;        // resolved

  bool is(MemLoc from, MemLoc to) const { return sl == from && dl == to; }
  // True as soon as a padding operand is present, whatever its value. An explicit zero count is
  // still explicit padding.
  bool hasPadding() {
    return op.getPadValue() || !op.getLeftPadding().empty() ||
           !op.getRightPadding().empty();
  }
  bool hasScaleOrPadding() {
    return op.getMxScale() || op.getDeqScale() || hasPadding();
  }

  LogicalResult verify();
  LogicalResult verifyPadding();
  LogicalResult verifyBlockMapping();
  LogicalResult verifyBlockMappingSide(velkir::TensorType tensor, StringRef side,
                                       int64_t rowStep, int64_t colStep);
  LogicalResult verifyNzFold();
  LogicalResult verifyFlags();
  LogicalResult verifyL1ToUB();
  LogicalResult verifyL1ToBias();
  LogicalResult verifySinglePartition(PartitionTilerType partition);
  LogicalResult verifyDualPartition(PartitionTilerType partition);
  LogicalResult verifyMxScale();
  LogicalResult verifyTensorDeqScale(velkir::TensorType table);
  LogicalResult verifyScalarDeqScale();
  LogicalResult verifyPartitionTransposeAndScales();
};

// Runs the rules in a fixed order and stops at the first failure. The shared state comes first,
// followed by the engine and partition agreement, the options, and then the rules of each
// direction. Later rules lean on earlier ones: verifyPadding, for instance, skips NDDMA copies
// because verifyNddmaCopy has already examined their lists.
LogicalResult MemCopyChecker::verify() {
  dst = getUnderlyingTensorType(op.getDst().getType());
  src = getUnderlyingTensorType(op.getSrc().getType());
  if (!dst || !src)
    return op.emitOpError(
        "requires dst/src to be !velkir.tensor or !velkir.channel types");
  sl = getMemLoc(src);
  dl = getMemLoc(dst);
  s = getDtype(src);
  d = getDtype(dst);
  // All three are derived from the same operand, so fmt and kind equal the matching options of
  // engine. Rules may use either form.
  fmt = op.getResolvedFormat();
  kind = op.getResolvedCopyEngineKind();
  engine = op.getResolvedCopyEngine();
  if (Value value = op.getEngine())
    engineOperand = dyn_cast<CopyEngineType>(value.getType());

  // Partition against engine.
  auto partition = op.getPartition()
                       ? dyn_cast<PartitionTilerType>(op.getPartition().getType())
                       : PartitionTilerType();
  // A partition operand and an engine split_axis of 0 or 1 must come together and agree on axis
  // and alignment. An engine left at split_axis -1 next to an axis 0 partition is a mismatch, and
  // either one without the other is refused by the two branches below.
  if (partition && engineOperand) {
    if (engineOperand.getSplitAxis() != partition.getAxis() ||
        engineOperand.getSplitAlignment() != partition.getAlignment())
      return op.emitOpError("partition axis/alignment must match the copy "
                            "engine");
  } else if (partition) {
    return op.emitOpError("partition requires an engine with split_axis");
  } else if (engineOperand && engineOperand.getSplitAxis() >= 0) {
    return op.emitOpError("engine split_axis requires a materialized "
                          "partition");
  }
  // The operand decides whether to check, but the resolved engine is what gets checked, so
  // conflicts that arise from an inferred format or kind are caught here.
  if (engineOperand && failed(verifyCopyEngineOptions(op, engine)))
    return failure();
  if (failed(verifyNddmaCopy(op, src, dst)))
    return failure();
  if (engineOperand &&
      engineOperand.getTailAlignment() == CopyTailAlignment::ub &&
      !is(MemLoc::gm, MemLoc::ub))
    return op.emitOpError(
        "engine.tail_alignment=ub requires an Identity GM -> UB copy");
  if (failed(verifyPadding()))
    return failure();
  // A GM -> UB copy with nearest padding has already resolved to NDDMA, so this rule catches the
  // other directions.
  if (engine.getPaddingMode() == CopyPaddingMode::nearest &&
      kind != CopyEngineKind::nddma)
    return op.emitOpError("nearest padding requires a GM -> UB NDDMA copy");
  if (engine.getSmallc0() &&
      !(is(MemLoc::gm, MemLoc::l1) && fmt == CopyFormatTransform::dn2nz))
    return op.emitOpError("smallc0 requires a DN2NZ GM -> L1 copy");
  if (failed(verifyAlignedFormattedCopy(op, fmt)))
    return failure();
  // Block mappings are examined when there is no layout transform; verifyCopyEngineOptions has
  // already refused an engine that carries both.
  switch (engine.getLayoutTransform()) {
  case CopyLayoutTransform::none:
    if (failed(verifyBlockMapping()))
      return failure();
    break;
  case CopyLayoutTransform::nz_fold_n_to_m:
    if (failed(verifyNzFold()))
      return failure();
    break;
  }
  if (failed(verifyFlags()))
    return failure();
  // Atomic copies skip the capability table because verifyFlags has just limited them to UB -> GM
  // and L0C -> GM. It therefore has to run before this point.
  if (!op.isAtomic()) {
    // Tested ahead of the table so that a UB -> UB conversion gets the more helpful message. It
    // also catches source and destination layout kinds that differ under an identity format, which
    // the table cannot see.
    if (is(MemLoc::ub, MemLoc::ub) &&
        (fmt != CopyFormatTransform::identity ||
         src.getLayoutMapKind() != dst.getLayoutMapKind()))
      return op.emitOpError("unsupported copy capability: UB -> UB format "
                            "conversion requires a user-written raw VF");
    if (!supportsCopyCapability(sl, dl, fmt))
      return op.emitOpError()
             << "unsupported copy capability: src memloc="
             << static_cast<uint32_t>(sl)
             << ", dst memloc=" << static_cast<uint32_t>(dl)
             << ", transform=" << stringifyCopyFormatTransform(fmt);
  }
  if (failed(verifyFractalFormatTransform(op, dst, src, fmt)))
    return failure();
  if (is(MemLoc::l1, MemLoc::ub) && failed(verifyL1ToUB()))
    return failure();
  if (is(MemLoc::l1, MemLoc::bias) && failed(verifyL1ToBias()))
    return failure();
  return verifyPartitionTransposeAndScales();
}

LogicalResult MemCopyChecker::verifyPadding() {
  // NDDMA padding has been checked per axis in verifyNddmaCopy. What remains is GM -> L1, where
  // one innermost count per side is allowed.
  if (kind == CopyEngineKind::nddma || !hasPadding())
    return success();
  if (!(is(MemLoc::gm, MemLoc::l1) && fmt == CopyFormatTransform::identity))
    return op.emitOpError(
        "explicit padding requires NDDMA GM -> UB or identity GM -> L1");
  if (failed(verifyGmToL1PaddingCounts(op, src, op.getLeftPadding())) ||
      failed(verifyGmToL1PaddingCounts(op, src, op.getRightPadding())))
    return failure();
  // The comparison is between optionals, so a pad value that is not constant is unequal to zero
  // and is rejected along with nonzero constants.
  if (getElementBitWidth(s) == 64 && op.getPadValue() &&
      matchConstantInt(op.getPadValue()) != std::optional<int64_t>(0))
    return op.emitOpError("64-bit GM -> L1 padding only supports zero");
  return success();
}

LogicalResult MemCopyChecker::verifyBlockMapping() {
  ArrayRef<int64_t> mapping = engine.getBlockMapping();
  if (mapping.empty())
    return success();
  // For this rule L1 -> L0 means the two data buffers; the MX views are not included.
  bool toL0 = sl == MemLoc::l1 && (dl == MemLoc::l0a || dl == MemLoc::l0b);
  if (!(is(MemLoc::gm, MemLoc::l1) && fmt == CopyFormatTransform::nd2nz) &&
      !toL0)
    return op.emitOpError("block_mapping supports ND2NZ GM -> L1 and L1 -> "
                          "L0A/L0B copies");
  if (hasScaleOrPadding())
    return op.emitOpError(
        "block_mapping cannot be combined with scale or padding operands");
  if (toL0 && (mapping[0] != 16 || mapping[1] != 16 ||
               getElementBitWidth(s) != 16))
    return op.emitOpError("L1 -> L0 block_mapping currently requires a 16x16 "
                          "block of 16-bit elements");
  // Entries 3 and 4 step through the source and entries 5 and 6 through the destination. Block
  // shape and repeats are common to both, so each side is checked by the same method with its own
  // pair of steps.
  if (failed(verifyBlockMappingSide(src, "source", mapping[3], mapping[4])))
    return failure();
  return verifyBlockMappingSide(dst, "destination", mapping[5], mapping[6]);
}

LogicalResult MemCopyChecker::verifyBlockMappingSide(velkir::TensorType tensor,
                                                     StringRef side,
                                                     int64_t rowStep,
                                                     int64_t colStep) {
  ArrayRef<int64_t> mapping = engine.getBlockMapping();
  LeafVector extents = shapeLeaves(tensor.getLogicalLayout());
  if (extents.size() != 2)
    return op.emitOpError("block_mapping requires rank-2 tensor operands");
  // Options with fewer than one repeat were refused by verifyCopyEngineOptions, so repeats - 1
  // below is at least 0.
  int64_t repeats = mapping[2];
  for (int axis = 0; axis < 2; ++axis) {
    int64_t block = mapping[axis];
    int64_t step = axis == 0 ? rowStep : colStep;
    // Rearranged form of block + (repeats - 1) * step > INT64_MAX that cannot overflow itself.
    // Doing it first makes the plain arithmetic in the extent test valid, and the step != 0 test
    // keeps the division defined.
    if (step != 0 && (kInt64Max - block) / step < repeats - 1)
      return op.emitOpError("block_mapping extent overflows int64");
    int64_t extent = extents[axis];
    // The last block starts (repeats - 1) steps in and still needs its full size. A 16-row block
    // repeated 3 times with a row step of 32 needs 16 + 2 * 32 = 80 rows. Dynamic extents are not
    // judged.
    if (!isDynamicLeaf(extent) && extent < block + (repeats - 1) * step)
      return op.emitOpError() << "block_mapping exceeds " << side
                              << " extent on axis " << axis;
  }
  if (tensor.getLayoutMapKind() != LayoutMapKind::identity) {
    unsigned width = getElementBitWidth(getDtype(tensor));
    bool dn = tensor.getLayoutMapKind() == LayoutMapKind::dn2nz;
    // An element without a width (or wider than 32 bytes) has no fractal
    // to align to.
    int64_t q = width == 0 ? 0 : 256 / width;
    // Each step has to land on the start of a fractal. For f32, q is 8: nd2nz then wants row steps
    // in multiples of 16 and column steps in multiples of 8, and dn2nz the reverse. The q != 0
    // test guards both modulos.
    bool aligned = q != 0 && rowStep % (dn ? q : 16) == 0 &&
                   colStep % (dn ? 16 : q) == 0;
    if (!aligned)
      return op.emitOpError("block_mapping coordinate steps must align to "
                            "the tensor's fractal dimensions");
  }
  // The offset value itself is dropped; what matters is that one exists, meaning that the layout's
  // strides allow a step to be turned into a fixed distance in storage.
  if (!getPhysicalElementOffset(tensor, rowStep, colStep))
    return op.emitOpError(
        "block_mapping requires statically known physical matrix strides");
  return success();
}

LogicalResult MemCopyChecker::verifyNzFold() {
  if (!is(MemLoc::ub, MemLoc::l1))
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "a UB -> L1 copy");
  if (engine.getFormatTransform() != CopyFormatTransform::identity)
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "format_transform=identity");
  // Both operands are needed: the partition gives the N split and part_id picks the half to fold.
  // Having part_id also sends the copy to verifySinglePartition later on.
  if (!op.getPartition() || !op.getPartId())
    return op.emitOpError(
        "engine.layout_transform='nz_fold_n_to_m' requires a partition with "
        "part_id selecting the folded N half");
  auto partition = dyn_cast<PartitionTilerType>(op.getPartition().getType());
  if (!partition || partition.getAxis() != 1)
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "an axis=1 partition");
  if (op.getMxScale() || op.getDeqScale() ||
      fmt == CopyFormatTransform::transpose ||
      !engine.getBlockMapping().empty())
    return op.emitOpError(
        "engine.layout_transform='nz_fold_n_to_m' cannot be combined with "
        "mx_scale, deq_scale, transpose, FIXPIPE, or strided-copy options");
  if (s != d)
    return op.emitOpError("engine.layout_transform='nz_fold_n_to_m' requires "
                          "matching source and destination dtypes");
  return success();
}

LogicalResult MemCopyChecker::verifyFlags() {
  bool fromL0C = sl == MemLoc::l0c;
  // Outside L0C the flag has to be a constant 0, so a dynamic flag is refused there, while an L0C
  // store may carry one. Constants are held to the range for every source.
  std::optional<int64_t> unitFlag = matchConstantInt(op.getUnitFlag());
  if (unitFlag && (*unitFlag < 0 || *unitFlag > 3))
    return op.emitOpError("unit_flag must be in [0, 3]");
  if (!fromL0C && (!unitFlag || *unitFlag != 0))
    return op.emitOpError("unit_flag is only supported for L0C stores");

  if (Value subblock = op.getDstSubblock()) {
    if (!((sl == MemLoc::l0c || sl == MemLoc::l1) && dl == MemLoc::ub))
      return op.emitOpError("dst_subblock is only supported for "
                            "single-destination L0C -> UB and L1 -> UB");
    if (op.getPartition())
      return op.emitOpError(
          "dst_subblock cannot be combined with a dual-destination partition");
    // A subblock index known only at run time passes; a constant has to name one of the two.
    std::optional<int64_t> value = matchConstantInt(subblock);
    if (value && *value != 0 && *value != 1)
      return op.emitOpError("dst_subblock must be 0 or 1");
  }

  if (failed(verifyL2CacheCtl(op, op.getL2CacheCtl())))
    return failure();
  // Comparing optionals makes a control value that is not constant count as nonzero. It is then
  // allowed just for the four directions that touch GM.
  if (matchConstantInt(op.getL2CacheCtl()) != std::optional<int64_t>(0) &&
      !is(MemLoc::gm, MemLoc::ub) && !is(MemLoc::gm, MemLoc::l1) &&
      !is(MemLoc::ub, MemLoc::gm) && !is(MemLoc::l0c, MemLoc::gm))
    return op.emitOpError(
        "nonzero or dynamic l2_cache_ctl is only supported for GM -> UB, UB "
        "-> GM, GM -> L1 and L0C -> GM copies");

  bool relu = engineOperand && engine.getRelu();
  if (relu && !(fromL0C && (dl == MemLoc::gm || dl == MemLoc::ub ||
                            dl == MemLoc::l1)))
    return op.emitOpError("relu is only supported for L0C -> GM, L0C -> UB "
                          "and L0C -> L1 fixpipe copies");
  const char *atomicDirection =
      "atomic_add is only supported for UB -> GM and L0C -> GM copies";
  // For L0C -> UB the dual-destination conflict is reported before the atomic one. The other relu
  // directions fall through to the general atomic rule below.
  if (relu && is(MemLoc::l0c, MemLoc::ub)) {
    if (engine.getSplitAxis() >= 0)
      return op.emitOpError(
          "relu cannot be combined with the dual-destination FIXPIPE mode "
          "(engine dual_dst_ctl != 0): hardware dual destination requires all "
          "other fixpipe functions to be bypassed");
    if (op.isAtomic())
      return op.emitOpError(atomicDirection);
  }
  if (op.isAtomic()) {
    if (!is(MemLoc::ub, MemLoc::gm) && !is(MemLoc::l0c, MemLoc::gm))
      return op.emitOpError(atomicDirection);
    // si32 and ui32 are refused here because the helper wants signless integers.
    if (!isSignlessIntOfWidth(d, {8, 16, 32}) && !d.isF32() && !d.isF16() &&
        !d.isBF16())
      return op.emitOpError() << "atomic_add requires an "
                                 "int8/int16/int32/bfloat16/float16/float32 "
                                 "GM destination, got "
                              << d;
  }
  return success();
}

LogicalResult MemCopyChecker::verifyL1ToUB() {
  if (engineOperand)
    return op.emitOpError("L1 -> UB does not take a copy engine");
  if (hasScaleOrPadding())
    return op.emitOpError("L1 -> UB does not support scale or padding "
                          "operands");
  if (s != d)
    return op.emitOpError("L1 -> UB requires matching source/destination "
                          "dtypes");
  // Compares storage spans, not logical extents, because this path moves whole DataBlocks. Both
  // footprints must be computable from the types, so a dynamic physical layout ends the check with
  // an error.
  std::optional<StaticFootprint> dstSpan = computeStaticTensorFootprint(dst);
  std::optional<StaticFootprint> srcSpan = computeStaticTensorFootprint(src);
  if (!dstSpan || !srcSpan)
    return op.emitOpError("L1 -> UB requires static physical layouts");
  int64_t dBytes = dstSpan->bytes, sBytes = srcSpan->bytes;
  if (dBytes == 0 || dBytes % 32 != 0)
    return op.emitOpError() << "L1 -> UB requires a positive 32-byte aligned "
                               "destination physical span, got "
                            << dBytes << " bytes";
  if (dBytes > sBytes)
    return op.emitOpError() << "L1 -> UB destination physical span of "
                            << dBytes << " bytes exceeds the source span of "
                            << sBytes << " bytes";
  // The span is already a multiple of 32, so the largest one accepted is 2097120 bytes, which is
  // 65535 blocks of 32 bytes. The next multiple, 2097152, would be block 65536.
  if (dBytes >= 2097152)
    return op.emitOpError() << "L1 -> UB destination physical span of "
                            << dBytes
                            << " bytes exceeds the 65535-DataBlock burst limit";
  return success();
}

// Checks in three stages: element types and rank-1 extents, then contiguous root storage, then
// whether the whole blocks that are read and written fit. The sizes come from view capacities
// rather than logical extents, because an extent may be dynamic while its capacity is still
// bounded.
LogicalResult MemCopyChecker::verifyL1ToBias() {
  bool floatToF32 = (s.isF16() || s.isBF16() || s.isF32()) && d.isF32();
  bool intToInt = isIntOfWidth(s, 32) && isIntOfWidth(d, 32);
  if (!floatToF32 && !intToInt)
    return op.emitOpError("L1 -> BIAS supports float16/bfloat16/float32 -> "
                          "float32 or int32 -> int32");
  // Logical shapes are taken from the views and physical ones from their roots, since the
  // rounded-up transfer may run past the view and has to stay within the storage underneath it.
  velkir::TensorType srcRoot = getRootOrOwnTensor(op.getSrc());
  velkir::TensorType dstRoot = getRootOrOwnTensor(op.getDst());
  LeafVector srcPhys = shapeLeaves(srcRoot.getPhysicalLayout());
  LeafVector srcPhysStride = strideLeaves(srcRoot.getPhysicalLayout());
  LeafVector dstPhys = shapeLeaves(dstRoot.getPhysicalLayout());
  LeafVector dstPhysStride = strideLeaves(dstRoot.getPhysicalLayout());
  LeafVector srcLogical = shapeLeaves(src.getLogicalLayout());
  LeafVector dstLogical = shapeLeaves(dst.getLogicalLayout());
  if (srcLogical.size() != 1 || dstLogical.size() != 1)
    return op.emitOpError("L1 -> BIAS requires rank-1 logical shapes");
  int64_t a = srcLogical[0], b = dstLogical[0];
  if ((!isDynamicLeaf(a) && a < 1) || (!isDynamicLeaf(b) && b < 1))
    return op.emitOpError("L1 -> BIAS requires positive logical shapes");
  if (!isDynamicLeaf(a) && !isDynamicLeaf(b) && a > b)
    return op.emitOpError() << "L1 -> BIAS source extent " << a
                            << " exceeds the BIAS destination extent " << b;
  if (srcPhys.size() != 1 || srcPhysStride.size() != 1 ||
      dstPhys.size() != 1 || dstPhysStride.size() != 1 ||
      srcPhysStride[0] != 1 || dstPhysStride[0] != 1)
    return op.emitOpError(
        "L1 -> BIAS requires contiguous rank-1 physical layouts");
  // Uses the capacity of axis 0 when the view has one and falls back to a static extent. A dynamic
  // extent without a capacity becomes 0, which the positivity tests below reject.
  auto capacityOf = [](Value value, int64_t extent) -> int64_t {
    if (std::optional<int64_t> capacity = getViewCapacity(value, 0))
      return *capacity;
    return isDynamicLeaf(extent) ? 0 : extent;
  };
  int64_t cs = capacityOf(op.getSrc(), a);
  if (cs <= 0)
    return op.emitOpError(
        "L1 -> BIAS requires a positive static source view capacity");
  int64_t cd = capacityOf(op.getDst(), b);
  if (cd < 1)
    return op.emitOpError(
        "L1 -> BIAS requires a positive static destination view capacity");
  if (cd < cs)
    return op.emitOpError() << "BIAS destination view capacity must cover the "
                               "L1 source view capacity of "
                            << cs << " elements, got " << cd;
  // Elements per 32-byte block: 16 for f16 and bf16, 8 for 32-bit types. The dtype rule at the top
  // leaves just these widths, so neither division can meet a zero.
  int64_t epb = 32 / (getElementBitWidth(s) / 8);
  int64_t blocks = ceilDiv(cs, epb);
  // 32-bit sources are read in pairs of blocks. A capacity of 20 elements needs ceil(20 / 8) = 3
  // blocks, raised to 4, so the source storage must hold 32 elements.
  if (getElementBitWidth(s) == 32 && blocks % 2 != 0)
    ++blocks;
  int64_t srcNeed = saturatingMul(epb, blocks);
  if (srcPhys[0] <= 0 || srcPhys[0] < srcNeed)
    return op.emitOpError() << "L1 source physical storage must cover "
                            << srcNeed << " elements";
  // The destination is filled in groups of 16 elements: a capacity of 20 needs room for 32.
  int64_t dstNeed = roundUp(cs, 16);
  if (dstPhys[0] <= 0 || dstPhys[0] < dstNeed)
    return op.emitOpError() << "BIAS destination physical storage must cover "
                            << dstNeed << " elements";
  // Each group of 16 entries of 4 bytes takes 64 bytes of output. A capacity of 1024 gives exactly
  // 4096 and passes; 1025 gives 4160 and fails.
  int64_t size = saturatingMul(ceilDiv(cs, 16), 64);
  if (size > 4096)
    return op.emitOpError() << "L1 -> BIAS output must be at most 4096 "
                               "bytes, got "
                            << size;
  return success();
}

/// The shape leaves of the `velkir.make_partition_tiler` that defines
/// `partition`, dynamic leaves replaced by the constants of the
/// `velkir.make_shape` behind it; none for any other producer.
static std::optional<LeafVector> getActualPartitionExtents(Value partition) {
  // A partition from any other producer has no recorded extents. The callers then rely on the
  // bounds in the partition type alone.
  Operation *tiler =
      getDefiningOpOf<MakePartitionTilerOp>(partition);
  Value shapeValue = getOperandIfPresent(tiler, 0);
  auto shape = shapeValue ? dyn_cast<ShapeType>(shapeValue.getType())
                          : ShapeType();
  if (!shape)
    return std::nullopt;
  LeafVector leaves;
  collectShapeLeaves(shape, leaves);
  // The type may hold dynamic leaves although the op that made the shape was fed constants.
  // Folding those in lets the extent checks judge more copies; leaves that stay dynamic are
  // skipped by the callers.
  if (Operation *makeShape = getDefiningOpOf<MakeShapeOp>(shapeValue))
    foldConstantLeafOperands(leaves, makeShape->getOperands());
  return leaves;
}

// Checks a copy that moves one part, chosen by part_id, between a full tensor and a local one. The
// full side must have storage for the whole partitioned shape, and the local side must hold the
// largest part.
LogicalResult
MemCopyChecker::verifySinglePartition(PartitionTilerType partition) {
  int64_t parts = partition.getParts();
  // The range is tested when part_id comes straight from arith.constant. An index from any other
  // producer, a loop variable for instance, is not range-checked here.
  if (getDefiningOpNamed(op.getPartId(), "arith.constant")) {
    std::optional<int64_t> v = matchConstantInt(op.getPartId());
    if (v && (*v < 0 || *v >= parts))
      return op.emitOpError() << "part_id must be in [0, " << parts
                              << "), got " << *v;
  }
  bool gmToUb = is(MemLoc::gm, MemLoc::ub);
  if (!gmToUb && !is(MemLoc::ub, MemLoc::gm) && !is(MemLoc::ub, MemLoc::l1))
    return op.emitOpError(
        "partition with part_id supports GM -> UB, UB -> GM, and UB -> L1 "
        "copies only; L0C -> UB uses the dual-destination fixpipe partition "
        "without part_id");
  // Reading from GM the full tensor is the source; writing to GM or L1 it is the destination. The
  // names below follow that choice so that one set of rules and messages serves all three
  // directions.
  Value fullValue = gmToUb ? op.getSrc() : op.getDst();
  velkir::TensorType full = gmToUb ? src : dst;
  velkir::TensorType local = gmToUb ? dst : src;
  StringRef fullSide = gmToUb ? "source" : "destination";
  StringRef localSide = gmToUb ? "destination" : "source";
  LeafVector fullExtents = shapeLeaves(full.getLogicalLayout());
  LeafVector localExtents = shapeLeaves(local.getLogicalLayout());
  if (fullExtents.size() != 2 || localExtents.size() != 2)
    return op.emitOpError("single-partition copies require rank-2 operands");
  ArrayRef<int64_t> fullShape = partition.getFullShape();
  velkir::TensorType root = getViewRootTensorType(fullValue);
  LeafVector rootExtents =
      root ? shapeLeaves(root.getLogicalLayout()) : LeafVector();
  // full_shape is an upper bound, so it is compared with what the full view can hold rather than
  // with its current extents. Each axis needs a static bound from the view or its root.
  for (unsigned i = 0; i < 2 && i < fullShape.size(); ++i) {
    std::optional<int64_t> known = getViewCapacity(fullValue, i);
    // A permutation on the way to the root moves the axis: the root's extent
    // on another axis bounds nothing here.
    std::optional<uint64_t> rootAxis = getViewRootAxis(fullValue, i);
    bool rootUsable = rootExtents.size() == fullExtents.size() && rootAxis &&
                      *rootAxis < rootExtents.size() &&
                      rootExtents[*rootAxis] > 0;
    int64_t rootExtent = rootUsable ? rootExtents[*rootAxis] : 0;
    std::optional<int64_t> capacity;
    // With both bounds at hand the larger one is taken, or the root's when the view's is dynamic.
    // For a view capacity of 48 over a root extent of 64 the capacity is 64. With no static bound
    // from either source the copy is rejected below.
    if (known && rootUsable)
      capacity = isDynamicLeaf(*known) ? rootExtent
                                       : std::max(*known, rootExtent);
    else if (known && !isDynamicLeaf(*known))
      capacity = *known;
    else if (!known && rootUsable)
      capacity = rootExtent;
    if (!capacity)
      return op.emitOpError() << "single-partition copy requires a statically "
                                 "bounded "
                              << fullSide << " view capacity at axis " << i;
    if (fullShape[i] > *capacity)
      return op.emitOpError() << "partition full_shape[" << i
                              << "]=" << fullShape[i] << " exceeds the "
                              << fullSide << " storage capacity " << *capacity;
  }
  if (std::optional<LeafVector> actual =
          getActualPartitionExtents(op.getPartition())) {
    // Catches a partition made from a shape larger than the tensor it splits. Just pairs with two
    // static extents are compared, and the shorter of the lists limits the loop.
    for (size_t i = 0; i < actual->size() && i < fullExtents.size(); ++i) {
      int64_t fullExtent = fullExtents[i], actualExtent = (*actual)[i];
      if (!isDynamicLeaf(fullExtent) && !isDynamicLeaf(actualExtent) &&
          fullExtent < actualExtent)
        return op.emitOpError()
               << "partitioned " << fullSide << " shape dim " << i << " ("
               << fullExtent << ") is smaller than actual partition extent "
               << actualExtent;
    }
  }
  // The local buffer is sized for the largest part, because the part actually moved may not be
  // known until run time. A dynamic local extent cannot be compared and passes.
  int64_t axis = partition.getAxis();
  int64_t span = partition.getMaxSpan();
  if (axis >= 0 && axis < 2 && !isDynamicLeaf(localExtents[axis]) &&
      localExtents[axis] < span)
    return op.emitOpError() << "partition axis extent of the " << localSide
                            << " (" << localExtents[axis]
                            << ") is smaller than max partition span " << span;
  return success();
}

// Checks an L0C -> UB copy that writes both parts at once, without a part_id. Axis 1 has its own
// block of rules that returns early; the code after it covers a split along M, where the program
// is rounded up and the L0C storage must hold the rounded size.
LogicalResult MemCopyChecker::verifyDualPartition(PartitionTilerType partition) {
  if (!is(MemLoc::l0c, MemLoc::ub))
    return op.emitOpError("partition is only supported for L0C -> UB copies");
  if (!engineOperand)
    return op.emitOpError("partitioned L0C -> UB copy requires a copy engine");
  // Capacities come from the roots, because the store works on the storage behind the views.
  velkir::TensorType srcRoot = getRootOrOwnTensor(op.getSrc());
  velkir::TensorType dstRoot = getRootOrOwnTensor(op.getDst());
  LeafVector srcLogical = shapeLeaves(srcRoot.getLogicalLayout());
  LeafVector dstLogical = shapeLeaves(dstRoot.getLogicalLayout());
  if (srcLogical.size() != 2 || dstLogical.size() != 2)
    return op.emitOpError("partitioned L0C -> UB copy requires rank-2 tensors");
  ArrayRef<int64_t> fullShape = partition.getFullShape();
  if (fullShape.size() != 2)
    return op.emitOpError("partitioned L0C -> UB copy requires rank-2 tensors");
  int64_t axis = partition.getAxis(), parts = partition.getParts();
  int64_t span = partition.getMaxSpan();
  // Starts as the largest part the type permits and is replaced by a size computed from the real
  // extents when those are known.
  int64_t hwSpan = span;
  if (std::optional<LeafVector> actual =
          getActualPartitionExtents(op.getPartition())) {
    if (axis >= 0 && axis < static_cast<int64_t>(actual->size()) &&
        !isDynamicLeaf((*actual)[axis]) && (*actual)[axis] >= 0 && parts > 0 &&
        partition.getAlignment() > 0) {
      int64_t extent = (*actual)[axis];
      // For a split along axis 0 the extent is divided by the parts and rounded up to the
      // alignment. An extent of 100 in 2 parts aligned to 16 gives 50, then 64, and the hardware M
      // below becomes 2 * 64 = 128.
      hwSpan = axis == 1 ? saturatingMul(ceilDiv(extent, 32), 16)
                         : roundUp(ceilDiv(extent, parts),
                                   partition.getAlignment());
    }
  }
  // L0C capacities from the source root's physical shape; none = dynamic.
  LeafVector phys = shapeLeaves(srcRoot.getPhysicalLayout());
  // None stands for an unknown capacity, and each comparison that uses it is then skipped rather
  // than failed.
  auto product = [](int64_t a, int64_t b) -> std::optional<int64_t> {
    if (isDynamicLeaf(a) || isDynamicLeaf(b))
      return std::nullopt;
    return saturatingMul(a, b);
  };
  std::optional<int64_t> mCap, nCap;
  LayoutMapKind rootKind = srcRoot.getLayoutMapKind();
  // In an nd2nz shape the two middle extents multiply to the M capacity and the outer two to N;
  // dn2nz swaps them. A physical shape {4, 8, 16, 16} holds 128 by 64 in nd2nz and 64 by 128 in
  // dn2nz. This matches the coordinate order in getPhysicalElementOffset.
  if (rootKind == LayoutMapKind::nd2nz && phys.size() == 4) {
    mCap = product(phys[1], phys[2]);
    nCap = product(phys[0], phys[3]);
  } else if (rootKind == LayoutMapKind::dn2nz && phys.size() == 4) {
    mCap = product(phys[0], phys[3]);
    nCap = product(phys[1], phys[2]);
  } else if (rootKind != LayoutMapKind::nd2nz &&
             rootKind != LayoutMapKind::dn2nz && !phys.empty() &&
             !isDynamicLeaf(phys[0])) {
    mCap = phys[0];
    if (phys.size() > 1 && !isDynamicLeaf(phys[1]))
      nCap = phys[1];
  }
  int64_t fullM = fullShape[0], fullN = fullShape[1];
  // A dynamic extent is not reported as too small.
  auto below = [](int64_t extent, int64_t bound) {
    return !isDynamicLeaf(extent) && extent < bound;
  };
  if (axis == 1) {
    // Both parts are programmed at the maximum span, so the columns read from L0C can exceed
    // full_shape's N. The N capacity of the source storage is therefore compared with this
    // product, not with fullN.
    int64_t programN = saturatingMul(span, parts);
    if (rootKind != LayoutMapKind::nd2nz)
      return op.emitOpError(
          "partitioned split-N L0C -> UB copy requires NZ source storage");
    if (dstRoot.getLayoutMapKind() != LayoutMapKind::identity)
      return op.emitOpError(
          "partitioned split-N L0C -> UB copy requires an ND destination");
    CopyFormatTransform format = engineOperand.getFormatTransform();
    if (format != CopyFormatTransform::identity &&
        format != CopyFormatTransform::nz2nd)
      return op.emitOpError("partitioned split-N only supports identity or "
                            "nz2nd format transform");
    if (getDtype(srcRoot) != getDtype(dstRoot) || op.getDeqScale())
      return op.emitOpError("partitioned split-N requires matching "
                            "source/destination dtypes with no quantization");
    if (!engine.getBlockMapping().empty())
      return op.emitOpError("partitioned split-N does not support sub-block "
                            "select or strided-copy options");
    if (programN > 4064)
      return op.emitOpError() << "partitioned split-N FIXPIPE program N "
                              << programN
                              << " exceeds the supported maximum 4064";
    if (fullM > 65535)
      return op.emitOpError("partitioned split-N FIXPIPE M exceeds uint16 "
                            "range");
    if (mCap && *mCap < fullM)
      return op.emitOpError() << "source L0C physical M capacity " << *mCap
                              << " is smaller than partition full_shape M "
                              << fullM;
    if (nCap && *nCap < programN)
      return op.emitOpError() << "source L0C physical N capacity " << *nCap
                              << " is smaller than split-N program capacity "
                              << programN;
    if (below(srcLogical[0], fullM))
      return op.emitOpError(
          "source L0C M capacity is smaller than partition full_shape M");
    if (below(srcLogical[1], fullN))
      return op.emitOpError(
          "source L0C N capacity is smaller than partition full_shape N");
    if (below(dstLogical[0], fullM))
      return op.emitOpError(
          "destination UB M capacity is smaller than partition full_shape M");
    if (below(dstLogical[1], span))
      return op.emitOpError() << "destination UB N capacity " << dstLogical[1]
                              << " is smaller than max partition span " << span;
    LeafVector dstStrides = strideLeaves(dstRoot.getPhysicalLayout());
    std::optional<uint64_t> bytes = getElementByteSize(getDtype(dstRoot));
    // Rows have to start on 32-byte boundaries and leave room for the largest part. For f16 a
    // stride of 24 elements is 48 bytes and fails, while 32 elements is 64 bytes and passes. A
    // product clamped to INT64_MAX is odd, so it fails the modulo too.
    bool rowStrideOk = dstStrides.size() == 2 &&
                       !isDynamicLeaf(dstStrides[0]) &&
                       dstStrides[0] >= span && bytes &&
                       saturatingMul(dstStrides[0], *bytes) % 32 == 0;
    if (!rowStrideOk)
      return op.emitOpError("partitioned split-N destination UB requires a "
                            "static row stride covering max_span and aligned "
                            "to 32 bytes");
    return success();
  }
  // All parts are programmed with the same height, so the source must cover parts times the
  // rounded span even when the last part is shorter.
  int64_t hwM = saturatingMul(parts, hwSpan);
  if (mCap && *mCap < hwM)
    return op.emitOpError() << "source L0C physical M capacity " << *mCap
                            << " is smaller than hardware M " << hwM;
  if (hwM > 65535)
    return op.emitOpError("partitioned FIXPIPE hardware M exceeds uint16 range");
  if (below(dstLogical[0], span))
    return op.emitOpError() << "destination UB M capacity " << dstLogical[0]
                            << " is smaller than max partition span " << span;
  if (below(srcLogical[1], fullN))
    return op.emitOpError(
        "source L0C N capacity is smaller than partition full_shape N");
  if (below(dstLogical[1], fullN))
    return op.emitOpError(
        "destination UB N capacity is smaller than partition full_shape N");
  return success();
}

// Checks the scale table that accompanies an L1 -> L0A/L0B data copy: where it lives, its element
// type and format, and whether its extents fit the data. Callers have made sure that the source is
// L1 and the destination one of the two data buffers, which is why the choices below test for L0A
// alone.
LogicalResult MemCopyChecker::verifyMxScale() {
  StringRef name = dl == MemLoc::l0a ? "ScaleA" : "ScaleB";
  velkir::TensorType scale = getUnderlyingTensorType(op.getMxScale().getType());
  if (!scale || getMemLoc(scale) != MemLoc::l1)
    return op.emitOpError("mx_scale must be an L1 memref or channel");
  if (!isa<FP8E8M0Type>(getDtype(scale)))
    return op.emitOpError()
           << "mx_scale must use the fp8_e8m0 storage type, got "
           << getDtype(scale);
  if (!isa<Float8E5M2Type, Float8E4M3FNType, Fp4x2E2M1Type>(d))
    return op.emitOpError() << "mx_scale requires an fp8 e4m3fn/e5m2 or "
                               "fp4x2_e2m1 L0A/L0B destination, got "
                            << d;
  LeafVector data = shapeLeaves(src.getLogicalLayout());
  LeafVector scaleExtents = shapeLeaves(scale.getLogicalLayout());
  if (data.size() != 2 || scaleExtents.size() != 2)
    return op.emitOpError(
        "MX data/scale L1 -> L0 copies require logical rank-2 operands");
  PhysicalFormat wanted =
      dl == MemLoc::l0a ? PhysicalFormat::zn : PhysicalFormat::nz;
  PhysicalFormat actual = getPhysicalFormat(scale);
  if (actual != wanted)
    return op.emitOpError() << name << " requires L1 physical format "
                            << stringifyPhysicalFormat(wanted) << ", got "
                            << stringifyPhysicalFormat(actual);
  // The source format tells which logical axis is K: axis 0 for ZN, axis 1 otherwise. A
  // transposing copy swaps the axes on the way, so the answer is flipped.
  bool z = getPhysicalFormat(src) == PhysicalFormat::zn;
  if (fmt == CopyFormatTransform::transpose)
    z = !z;
  int64_t dataOuter = z ? data[1] : data[0];
  int64_t dataK = z ? data[0] : data[1];
  bool scaleA = dl == MemLoc::l0a;
  // ScaleA keeps K on its second axis and ScaleB on its first, which mirrors the two sides of a
  // matrix product.
  int64_t scaleOuter = scaleA ? scaleExtents[0] : scaleExtents[1];
  int64_t scaleK = scaleA ? scaleExtents[1] : scaleExtents[0];
  if (!isDynamicLeaf(dataOuter) && !isDynamicLeaf(scaleOuter) &&
      dataOuter != scaleOuter)
    return op.emitOpError() << name << " outer extent " << scaleOuter
                            << " does not match data outer extent "
                            << dataOuter;
  if (!isDynamicLeaf(dataK) && !isDynamicLeaf(scaleK) && dataK >= 0) {
    // One pair of scale entries serves 64 elements along K, and a partial group needs a full pair.
    // A K of 64 gives 2, and a K of 100 gives 2 * ceil(100 / 64) = 4.
    int64_t expected = saturatingMul(2, ceilDiv(dataK, 64));
    if (scaleK != expected)
      return op.emitOpError()
             << name << " K extent " << scaleK << " does not match data K "
             << "extent " << dataK << "; expected 2 * ceil(K / 64) = "
             << expected;
  }
  return success();
}

// Checks a per-channel scale table in three steps: direction and types, then the table's shape and
// size, then its place in memory. The last step is best effort, since it depends on finding the
// allocation behind the operand. A null table is refused after the type rules.
LogicalResult MemCopyChecker::verifyTensorDeqScale(velkir::TensorType table) {
  if (!is(MemLoc::l0c, MemLoc::gm) && !is(MemLoc::l0c, MemLoc::ub))
    return op.emitOpError(
        "Tensor deq_scale is only supported for L0C -> GM/UB stores");
  if (!isIntOfWidth(s, 32))
    return op.emitOpError()
           << "Tensor deq_scale (vector dequant) requires an int32 L0C "
              "source, got "
           << s;
  if (!isF16OrBF16(d))
    return op.emitOpError("Tensor deq_scale supports fp16/bf16 output only");
  if (!table)
    return op.emitOpError("Tensor deq_scale must be a !velkir.tensor");
  MemLoc where = getMemLoc(table);
  if (where != MemLoc::l1 && where != MemLoc::fbuf)
    return op.emitOpError("Tensor deq_scale must reside in L1 or FBUF");
  Type entry = getDtype(table);
  if (!isIntOfWidth(entry, 64) && !isIntOfWidth(entry, 32))
    return op.emitOpError()
           << "Tensor deq_scale must be an int64[N] or int32[2N] table "
              "(uint64 deq entries, fp32 scale bits in the low 32), got "
           << entry;
  LeafVector extents = shapeLeaves(table.getLogicalLayout());
  LeafVector strides = strideLeaves(table.getLogicalLayout());
  // Equal logical and physical layouts together with a stride of 1 mean that the entries lie next
  // to each other, so the byte count below is also the storage span. The positive extent is needed
  // for the size arithmetic.
  if (table.getLogicalLayout() != table.getPhysicalLayout() ||
      extents.size() != 1 || strides.size() != 1 || strides[0] != 1 ||
      extents[0] <= 0)
    return op.emitOpError(
        "Tensor deq_scale requires a static contiguous rank-1 table");
  int64_t entryBytes = entry.getIntOrFloatBitWidth() / 8;
  int64_t size;
  if (llvm::MulOverflow(extents[0], entryBytes, size))
    return op.emitOpError("Tensor deq_scale table size overflows int64");
  // An entry is 8 bytes whether the table is typed int64[N] or int32[2N]. For 20 channels an int32
  // table has 40 elements, or 160 bytes; in FBUF that will do, while in L1 it has to be padded to
  // 192 bytes, which is 48 elements.
  if (size % 8 != 0 || (where == MemLoc::l1 && size % 64 != 0))
    return op.emitOpError("Tensor deq_scale must contain whole 64-bit "
                          "entries; L1 staging requires a 64-byte padded "
                          "table");
  LeafVector srcExtents = shapeLeaves(src.getLogicalLayout());
  // Counts 64-bit entries against the source's N extent. A dynamic or non-rank-2 source gives
  // nothing to compare, so the rule is skipped.
  if (srcExtents.size() == 2 && srcExtents[1] > 0 && size / 8 < srcExtents[1])
    return op.emitOpError(
        "Tensor deq_scale table has fewer entries than the output N extent");
  std::optional<AddressRootRanges> ranges =
      collectAddressRootRanges(op.getDeqScale());
  // Without a known set of roots the placement cannot be judged, and the table is accepted on its
  // type alone.
  if (!ranges)
    return success();
  int64_t alignment = where == MemLoc::fbuf ? 128 : 32;
  for (const AddressRootRange &range : *ranges) {
    // The operand can stem from several allocations, and the table has to fit in each of them.
    // Testing the order of offset and size first keeps the subtraction from going negative.
    if (range.offset < 0 || range.size < range.offset ||
        range.size - range.offset < size)
      return op.emitOpError("Tensor deq_scale table exceeds its allocation "
                            "capacity");
    // Starts from the offset inside the allocation and adds the allocation's base when that is a
    // constant pointer. If the base is not known, the alignment test covers the offset alone.
    int64_t address = range.offset;
    Operation *memref = getDefiningOpOf<MakeMemRefOp>(range.root);
    Value pointer = getOperandIfPresent(memref, 0);
    Operation *makePointer = getDefiningOpOf<MakePointerOp>(pointer);
    if (std::optional<int64_t> base =
            matchConstantInt(getOperandIfPresent(makePointer, 0)))
      address = saturatingAdd(address, *base);
    if (address % alignment != 0)
      return op.emitOpError() << "Tensor deq_scale address must be "
                              << alignment << "-byte aligned";
  }
  return success();
}

LogicalResult MemCopyChecker::verifyScalarDeqScale() {
  if (sl != MemLoc::l0c)
    return op.emitOpError("scalar deq_scale requires an L0C source");
  if (dl != MemLoc::gm && dl != MemLoc::ub && dl != MemLoc::l1)
    return op.emitOpError("scalar deq_scale is only supported for L0C -> "
                          "GM/UB/L1 fixpipe stores");
  // Tighter than the general fixpipe rule: int32 -> int32 is a legal store without a scale, but
  // with one there is no mode that applies it. fp32 -> fp32 is accepted in both cases.
  bool accepted = false;
  if (isIntOfWidth(s, 32))
    accepted = isF16OrBF16(d) || isIntOfWidth(d, 8);
  else if (s.isF32())
    accepted = d.isF32() || isF16OrBF16(d) || isIntOfWidth(d, 8) ||
               isa<ZuFloat8Type, Float8E4M3FNType>(d);
  if (!accepted)
    return op.emitOpError()
           << "scalar deq_scale has no fixpipe dequant mode for " << s
           << " L0C -> " << d
           << " (supported: int32 -> fp16/bf16/int8/uint8, fp32 -> "
              "fp32/fp16/bf16/int8/uint8/fp8_e4m3fn/zufloat8); the scale "
              "would be silently dropped at runtime";
  return success();
}

LogicalResult MemCopyChecker::verifyPartitionTransposeAndScales() {
  auto partition = op.getPartition()
                       ? dyn_cast<PartitionTilerType>(op.getPartition().getType())
                       : PartitionTilerType();
  // part_id separates the two partition modes: with it one part is moved, and without it an L0C ->
  // UB store writes both destinations. A part_id on its own has no partition to refer to and is
  // refused in the other branch.
  if (partition && op.getPartId()) {
    if (failed(verifySinglePartition(partition)))
      return failure();
  } else {
    if (partition && failed(verifyDualPartition(partition)))
      return failure();
    if (!partition && op.getPartId())
      return op.emitOpError("part_id requires a partition");
    // Repeats the no-conversion demand for both split axes; the matching rule in
    // verifyDualPartition covers axis 1 alone.
    if (is(MemLoc::l0c, MemLoc::ub) && engineOperand &&
        engine.getSplitAxis() >= 0 && (s != d || op.getDeqScale()))
      return op.emitOpError()
             << "split_axis=" << engine.getSplitAxis()
             << " fixpipe supports plain same-dtype passthrough (NoQuant) "
                "only; dequant/narrowing modes (deq_scale, F322*/DEQ*/QF322*) "
                "cannot be combined with dual destination (hardware errcode "
                "169)";
  }

  const char *mxDirection = "mx_scale is only supported for L1 -> L0A/L0B "
                            "copies";
  bool toL0 = dl == MemLoc::l0a || dl == MemLoc::l0b;
  // Transposing copies may carry an mx_scale, but they skip the fixpipe dtype rule because they
  // cannot start from L0C and end in GM, UB or L1.
  if (fmt == CopyFormatTransform::transpose) {
    if (!toL0)
      return op.emitOpError(
          "transpose is only supported for L1 -> L0A/L0B copies");
    if (op.getMxScale()) {
      if (sl != MemLoc::l1)
        return op.emitOpError(mxDirection);
      if (failed(verifyMxScale()))
        return failure();
    }
  } else {
    // supportsCopyCapability accepts L1 -> L0A_MX and L0B_MX, so this is the rule that keeps users
    // from naming them as destinations.
    if (dl == MemLoc::l0a_mx || dl == MemLoc::l0b_mx)
      return op.emitOpError(
          "L0A_MX/L0B_MX are hidden views; load scale with "
          "mem_copy(l0_data, l1_data, mx_scale=l1_scale)");
    if (op.getMxScale()) {
      if (sl != MemLoc::l1 || !toL0)
        return op.emitOpError(mxDirection);
      if (failed(verifyMxScale()))
        return failure();
    } else if (sl == MemLoc::l0c &&
               (dl == MemLoc::gm || dl == MemLoc::ub || dl == MemLoc::l1)) {
      // Lists the conversions the L0C store can perform, with or without a scale. An f32 or int32
      // source may stay as it is or narrow to a 16-bit float or an 8-bit integer, and f32 may also
      // become zufloat8 or fp8 e4m3fn.
      bool accepted =
          (s.isF32() || isIntOfWidth(s, 32)) &&
          (d == s || isF16OrBF16(d) || isIntOfWidth(d, 8) ||
           (s.isF32() && isa<ZuFloat8Type, Float8E4M3FNType>(d)));
      if (!accepted)
        return op.emitOpError() << "illegal fixpipe dtype conversion " << s
                                << " -> " << d;
    }
  }

  // The operand's own type picks the rule set: a tensor is a per-channel table, and anything else
  // is treated as one scalar scale.
  if (Value deqScale = op.getDeqScale()) {
    if (auto table = dyn_cast<velkir::TensorType>(deqScale.getType()))
      return verifyTensorDeqScale(table);
    return verifyScalarDeqScale();
  }
  return success();
}

} // namespace

// Aggregate initialization sets op and value-initializes the rest, so engineOperand is null until
// verify() finds an engine operand.
LogicalResult MemCopyOp::verify() { return MemCopyChecker{*this}.verify(); }

//===----------------------------------------------------------------------===//
// dma_gm2l1: formatted GM sources
//===----------------------------------------------------------------------===//

/// fp8 e4m3fn, fp8 e5m2 and fp4x2_e2m1 carry MX block scales.
static bool isBlockScaledElement(Type type) {
  return isa<Float8E4M3FNType, Float8E5M2Type, Fp4x2E2M1Type>(type);
}

/// Follows `value` back through `velkir.make_buf` results to the first value
/// that is not one; stops (null) on a revisit.
static Value getBufferRoot(Value value) {
  // Unverified IR may contain a chain of buffers that leads back to itself. Remembering the
  // visited operations ends such a walk, and the null result makes the caller report a missing L1
  // root.
  llvm::SmallPtrSet<Operation *, 8> visited;
  while (Operation *buf = getDefiningOpOf<MakeBufOp>(value)) {
    if (!visited.insert(buf).second)
      return {};
    value = getOperandIfPresent(buf, 0);
  }
  return value;
}

// Guards the raw copy of an already fractal GM tensor into L1. Copies between unformatted tensors
// leave early. For a formatted function argument the checks go from types and engine to the L1
// allocation, the destination layouts and the size derived from the argument's declared upper
// bound. Later steps reuse values established earlier, such as cap, g and k.
LogicalResult DmaGM2L1Op::verify() {
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  if (!src || !dst)
    return success();
  auto isFormattedGM = [](velkir::TensorType tensor) {
    return getMemLoc(tensor) == MemLoc::gm &&
           tensor.getLayoutMapKind() != LayoutMapKind::identity;
  };
  if (isFormattedGM(dst))
    return emitOpError("formatted GM storage may appear only as the source "
                       "operand");
  if (!isFormattedGM(src))
    return success();
  auto argument = dyn_cast<BlockArgument>(getSrc());
  if (!argument)
    return success();
  FunctionOpInterface func;
  // Stops at the nearest enclosing func.func, so a block argument of a loop or region inside the
  // function is not mistaken for a function argument; its owner is not the entry block.
  for (Operation *parent = (*this)->getParentOp(); parent;
       parent = parent->getParentOp())
    if (parent->getName().getStringRef() == "func.func") {
      func = dyn_cast<FunctionOpInterface>(parent);
      break;
    }
  if (!func || func->getNumRegions() == 0 || func->getRegion(0).empty() ||
      argument.getOwner() != &func->getRegion(0).front())
    return emitOpError("formatted GM source must be an allocation-root "
                       "func.func entry block argument");
  if (src.getLayoutMapKind() != LayoutMapKind::nd2nz)
    return emitOpError(
        "formatted GM source supports only FRACTAL_NZ/ND2NZ encoding");
  if (getMemLoc(dst) != MemLoc::l1)
    return emitOpError("formatted GM source may be copied only to L1");
  Type dtype = getDtype(src);
  if (dtype != getDtype(dst) || src.getLayoutMapKind() != dst.getLayoutMapKind())
    return emitOpError("formatted GM->L1 raw copy requires matching dtype and "
                       "ND2NZ encoding");
  bool blockScaled = isBlockScaledElement(dtype);
  unsigned width = getElementBitWidth(dtype);
  // g is the number of 32-byte C0 groups that make up 64 elements. For an 8-bit element a group
  // has 256 / 8 = 32 elements, so g is 2. k is the same unit counted in 16-line fractals: 4 * 16 =
  // 64. Other element types use 1, which makes the rounding a no-op.
  int64_t g = blockScaled && width != 0 ? 64 / (256 / width) : 1;
  int64_t k = blockScaled ? 4 : 1;

  if (Value engineValue = getEngine()) {
    auto engine = dyn_cast<CopyEngineType>(engineValue.getType());
    // This reads the engine operand as written, so a format of Auto is refused here instead of
    // being resolved as mem_copy would do.
    if (!engine ||
        engine.getFormatTransform() != CopyFormatTransform::identity ||
        engine.getLayoutTransform() != CopyLayoutTransform::none ||
        engine.getSplitAxis() >= 0 || !engine.getBlockMapping().empty())
      return emitOpError("formatted GM->L1 raw copy accepts only the "
                         "dtype-matched identity engine with default "
                         "addressing and quantization parameters");
  }

  Operation *memref =
      getDefiningOpOf<MakeMemRefOp>(getBufferRoot(getDst()));
  Operation *pointer =
      getDefiningOpOf<MakePointerOp>(getOperandIfPresent(memref, 0));
  // A missing memref also leaves pointer null, so this single test covers both lookups and makes
  // the attribute access below valid.
  if (!pointer)
    return emitOpError("formatted GM->L1 raw copy requires a statically "
                       "addressed layout-declared L1 make_memref destination");
  std::optional<Attribute> sizeAttr =
      memref->getInherentAttr("storage_size_bytes");
  auto capAttr = sizeAttr ? dyn_cast_or_null<IntegerAttr>(*sizeAttr)
                          : IntegerAttr();
  // The width test precedes getSExtValue, which asserts on numbers beyond 64 bits. A zero or
  // negative capacity could not bound the copy and counts as missing.
  if (!capAttr || capAttr.getValue().getSignificantBits() > 64 ||
      capAttr.getValue().getSExtValue() <= 0)
    return emitOpError("formatted GM->L1 raw copy requires a layout-declared "
                       "L1 destination with a positive static capacity bound");
  int64_t cap = capAttr.getValue().getSExtValue();

  LeafVector dstExtents = shapeLeaves(dst.getLogicalLayout());
  LeafVector srcExtents = shapeLeaves(src.getLogicalLayout());
  // The destination must repeat the source's logical strides leaf by leaf; the loop below then
  // compares the extents and permits one exception.
  bool inherits = dstExtents.size() == srcExtents.size() &&
                  dstExtents.size() > 1 &&
                  strideLeaves(dst.getLogicalLayout()) ==
                      strideLeaves(src.getLogicalLayout());
  for (size_t i = 0; inherits && i < dstExtents.size(); ++i) {
    int64_t a = dstExtents[i], b = srcExtents[i];
    if (a == b)
      continue;
    // For block-scaled elements the second-to-last axis may be padded to a multiple of 64. A
    // source extent of 100 may appear as 128 in the destination, but not as 112 or 192. The source
    // extent must be static for this.
    inherits = blockScaled && i + 2 == dstExtents.size() &&
               !isDynamicLeaf(b) && b >= 0 && a == roundUp(b, 64);
  }
  if (!inherits)
    return emitOpError("formatted GM->L1 raw copy destination must inherit "
                       "the source logical layout (a K-outer MX destination "
                       "may widen the first matrix axis to the 64-element MX "
                       "group)");

  // Recomputes the physical layout from the destination's own logical layout, so a hand-written
  // layout that addresses the fractals differently is caught.
  LayoutType canonical = derivePhysicalLayout(
      getContext(), dst.getPointer(), dst.getLogicalLayout(),
      dst.getLayoutMapKind(), dst.getPhysicalLayout());
  // Leaves agree when they are equal or when either one is dynamic, so unknown extents do not
  // cause a mismatch. The size test is needed first because zip_equal asserts equal lengths.
  auto matches = [](ArrayRef<int64_t> lhs, ArrayRef<int64_t> rhs) {
    if (lhs.size() != rhs.size())
      return false;
    for (auto [a, b] : llvm::zip_equal(lhs, rhs))
      if (a != b && !isDynamicLeaf(a) && !isDynamicLeaf(b))
        return false;
    return true;
  };
  if (!canonical ||
      !matches(shapeLeaves(canonical), shapeLeaves(dst.getPhysicalLayout())) ||
      !matches(strideLeaves(canonical), strideLeaves(dst.getPhysicalLayout())))
    return emitOpError("formatted GM->L1 raw copy destination physical layout "
                       "must be the canonical FRACTAL_NZ derivation of its "
                       "own logical layout");

  std::optional<int64_t> address =
      matchConstantInt(getOperandIfPresent(pointer, 0));
  if (!address)
    return emitOpError("formatted GM->L1 destination requires a statically "
                       "addressed L1 capacity root");
  constexpr uint64_t kL1Bytes = 524288;
  // The unsigned cast turns a negative address into a huge one, which the first half of the test
  // below rejects.
  uint64_t base = static_cast<uint64_t>(*address);
  // Subtracting after the comparison avoids computing base + cap, which could wrap. With base
  // 500000 there are 24288 bytes left, so a capacity of 30000 fails.
  if (base > kL1Bytes || kL1Bytes - base < static_cast<uint64_t>(cap))
    return emitOpError("formatted GM->L1 destination allocation exceeds the "
                       "512 KiB L1 address space");

  // The source extents may be dynamic, so the size of the copy is taken from the bound declared on
  // the function argument. Without it nothing limits what would be written to L1.
  auto bound = func.getArgAttrOfType<DenseI64ArrayAttr>(
      argument.getArgNumber(), "velkir.physical_shape_upper_bound");
  if (!bound)
    return emitOpError("full FRACTAL_NZ GM->L1 copy requires a finite "
                       "velkir.physical_shape_upper_bound");
  SmallVector<int64_t> o(bound.asArrayRef());
  int64_t h = o.size();
  int64_t n = srcExtents.size();
  // The bound has two more axes than the logical shape: a matrix has 4 and a batched matrix 5. The
  // width tests come before the division below, and requiring a divisor of 256 means that a
  // 32-byte group holds a whole number of elements.
  if (width < 4 || 256 % width != 0 || (h != 4 && h != 5) || h != n + 2)
    return emitOpError(
        "FRACTAL_NZ physical upper bound has an invalid dtype or rank");
  int64_t f = 256 / width;
  // The last two axes are the inner fractal, 16 lines of f elements. For f16 that is 16 by 16, and
  // for an 8-bit type 16 by 32.
  if (o[n] != 16 || o[n + 1] != f)
    return emitOpError(
        "FRACTAL_NZ physical upper bound has non-canonical C0 axes");
  // A batched bound is refused when K is not a multiple of 64 elements, whereas the unbatched case
  // below rounds up. Padding inside a batch would shift the batches that follow it.
  if (h == 5 && blockScaled) {
    if (!isDynamicLeaf(o[1]) && o[1] % g != 0)
      return emitOpError() << "batched formatted GM->L1 with a block-scaled "
                              "element requires a 64-element-aligned K "
                              "extent, got K1 upper bound "
                           << o[1];
    if (!isDynamicLeaf(o[2]) && o[2] % k != 0)
      return emitOpError() << "batched formatted GM->L1 with a block-scaled "
                              "element requires a 64-element-aligned K extent "
                              "(16-axis upper bound "
                           << o[2] << " is not a multiple of 4 fractals)";
  } else if (h == 4 && blockScaled) {
    // Mirrors the padding of the MX group in the size estimate: with g = 2 an upper bound of 3
    // column groups is counted as 4.
    if (!isDynamicLeaf(o[0]) && o[0] >= 0)
      o[0] = roundUp(o[0], g);
    LeafVector dstPhys = shapeLeaves(dst.getPhysicalLayout());
    // The 16-line axis is rounded just when the destination was widened beyond the bound. With 5
    // fractals declared and 8 in the destination the bound becomes 8.
    if (dstPhys.size() == 4 && !isDynamicLeaf(o[1]) && o[1] >= 0 &&
        o[1] < dstPhys[1])
      o[1] = roundUp(o[1], k);
  }

  // Checked products of positive factors.
  bool overflowed = false;
  // A factor of zero or less is treated like an overflow, so an unknown or empty bound cannot
  // yield a small product that passes the budget tests. The flag must be read after each call,
  // because the returned 0 is not an answer.
  auto product = [&](ArrayRef<int64_t> factors) -> int64_t {
    int64_t result = 1;
    for (int64_t factor : factors)
      if (factor <= 0 || llvm::MulOverflow(result, factor, result)) {
        overflowed = true;
        return 0;
      }
    return result;
  };
  auto overflowError = [&](StringRef name) {
    return emitOpError() << "FRACTAL_NZ " << name
                         << " upper bound is non-positive or overflows int64";
  };
  // Everything outside the last three axes counts bursts, and the last three form one contiguous
  // burst. For f16 and a bound of {4, 8, 16, 16} that is 4 bursts of 8 * 16 * 16 = 2048 elements,
  // 8192 elements or 16384 bytes in total.
  int64_t nBurst = product(ArrayRef<int64_t>(o).take_front(h - 3));
  if (overflowed)
    return overflowError("nBurst");
  int64_t burstLen = product(ArrayRef<int64_t>(o).take_back(3));
  if (overflowed)
    return overflowError("burstLen");
  int64_t allocation = product({nBurst, burstLen});
  if (overflowed)
    return overflowError("allocation");
  // Sizes are kept in bits until here because an element may be narrower than a byte. The
  // remainder test that follows makes the division by 8 exact.
  int64_t allocationBits = product({allocation, static_cast<int64_t>(width)});
  if (overflowed)
    return overflowError("allocation bits");
  if (allocationBits % 8 != 0)
    return emitOpError(
        "FRACTAL_NZ physical upper bound is not a whole number of bytes");
  int64_t burstBits = product({burstLen, static_cast<int64_t>(width)});
  if (overflowed)
    return overflowError("burstLen bits");
  if (burstBits % 8 != 0)
    return emitOpError("FRACTAL_NZ burst length is not a whole number of "
                       "bytes");
  int64_t allocationBytes = allocationBits / 8;
  if (allocationBytes > 524288)
    return emitOpError(
        "FRACTAL_NZ physical upper bound exceeds the 512 KiB L1 budget");
  // The L1 budget test above limits the bound itself; this one makes sure that the particular
  // destination allocation can take it.
  if (cap < allocationBytes)
    return emitOpError() << "L1 destination capacity " << cap
                         << " bytes is smaller than the bounded FRACTAL_NZ "
                            "physical allocation of "
                         << allocationBytes << " bytes";
  if (nBurst > 2147483647 || burstBits > 17179869183)
    return emitOpError(
        "FRACTAL_NZ physical upper bound exceeds i32 DMA parameters");
  return success();
}

//===----------------------------------------------------------------------===//
// Multi copies and the copy engine
//===----------------------------------------------------------------------===//

/// The destination is NZ (an nd2nz tensor in L1); otherwise it must be ND.
static FailureOr<bool> isNzDestination(Operation *op, velkir::TensorType dst) {
  // The result separates three cases: true for an NZ destination, false for a plain ND one, and
  // failure for any other layout, already reported. The callers test for failure before they read
  // the flag.
  if (getMemLoc(dst) == MemLoc::l1 &&
      dst.getLayoutMapKind() == LayoutMapKind::nd2nz)
    return true;
  if (dst.getLayoutMapKind() != LayoutMapKind::identity)
    return op->emitOpError(
        "requires an ND destination or an NZ L1 destination");
  return false;
}

/// The element-width rules of a multi copy into `dst`.
static LogicalResult verifyMultiCopyElement(Operation *op, velkir::TensorType dst,
                                            bool nz, StringRef nzMessage) {
  unsigned width = getElementBitWidth(getDtype(dst));
  // An element type without a width gives 0 and fails the first comparison. Types narrower than a
  // byte are refused for ND and NZ alike, and the caller supplies the message for the stricter NZ
  // rule.
  if (width < 8 || width % 8 != 0)
    return op->emitOpError("requires byte-addressable elements");
  if (nz && width != 8 && width != 16 && width != 32)
    return op->emitOpError(nzMessage);
  return success();
}

/// The engine of a multi copy may only restate the destination's layout.
static bool isLayoutMatchedDefaultEngine(CopyEngineType engine, bool nz) {
  // An Auto format is accepted because it leaves the choice to the destination. An explicit one
  // has to name the conversion that the destination implies: nd2nz for NZ, identity for ND.
  CopyFormatTransform format = engine.getFormatTransform();
  CopyFormatTransform matching =
      nz ? CopyFormatTransform::nd2nz : CopyFormatTransform::identity;
  return engine.getKind() == CopyEngineKind::Auto &&
         (format == CopyFormatTransform::Auto || format == matching) &&
         engine.getLayoutTransform() == CopyLayoutTransform::none &&
         engine.getSplitAxis() < 0 && engine.getBlockMapping().empty();
}

// Collects the options that change the data or fill gaps. Both multi copies refuse them after
// verifyCopyEngineOptions has checked the engine for internal conflicts.
static bool hasEpilogueOrPadding(CopyEngineType engine) {
  return engine.getSmallc0() || engine.getRelu() ||
         engine.getPaddingMode() == CopyPaddingMode::nearest;
}

// Checks several sources copied into one destination. The first source fixes the memory space, GM
// or UB, and the loop at the end holds each source to it and to the destination's dtype. UB
// sources carry extra limits, tested first.
LogicalResult MultiSrcCopyOp::verify() {
  velkir::TensorType dst = getUnderlyingTensorType(getDst().getType());
  if (!dst || (getMemLoc(dst) != MemLoc::ub && getMemLoc(dst) != MemLoc::l1))
    return emitOpError("requires a UB or L1 destination");
  if (getSrcs().empty())
    return emitOpError("requires at least one GM or UB source");
  if (failed(verifyL2CacheCtl(*this, getL2CacheCtl())))
    return failure();
  velkir::TensorType first = getUnderlyingTensorType(getSrcs()[0].getType());
  // A first source without a tensor type gets a space that is neither GM nor UB, so the next test
  // reports it without a separate null check.
  MemLoc m = first ? getMemLoc(first) : MemLoc::reg;
  if (m != MemLoc::gm && m != MemLoc::ub)
    return emitOpError("requires GM or UB sources");
  if (m == MemLoc::ub) {
    if (getMemLoc(dst) != MemLoc::l1 ||
        dst.getLayoutMapKind() != LayoutMapKind::identity)
      return emitOpError(
          "UB sources require an ND L1 destination (no format conversion)");
    // A dynamic control value is unequal to the optional 0, so it is refused together with nonzero
    // constants.
    if (matchConstantInt(getL2CacheCtl()) != std::optional<int64_t>(0))
      return emitOpError("UB-to-L1 multi-source copy requires l2_cache_ctl=0");
  }
  FailureOr<bool> nz = isNzDestination(*this, dst);
  if (failed(nz) ||
      failed(verifyMultiCopyElement(*this, dst, *nz,
                                    "ND2NZ multi-source copy requires 8-, "
                                    "16-, or 32-bit elements")))
    return failure();
  if (Value engineValue = getEngine()) {
    auto engine = cast<CopyEngineType>(engineValue.getType());
    if (!isLayoutMatchedDefaultEngine(engine, *nz))
      return emitOpError("multi-source copy requires a layout-matched default "
                         "engine without addressing overrides");
    if (engine.getDstNdArrangement() != CopyDstNdArrangement::batched)
      return emitOpError("multi-source copy assembles its destination from "
                         "the ordered sources; it cannot also carry an engine "
                         "dst_nd_arrangement");
    if (failed(verifyCopyEngineOptions(*this, engine)))
      return failure();
    // The tail option is restricted for UB sources alone; GM sources keep the choice as long as
    // the general engine rules accept it.
    if (m == MemLoc::ub && engine.getTailAlignment() != CopyTailAlignment::tiler)
      return emitOpError(
          "UB-to-L1 multi-source copy requires default tail alignment");
    if (hasEpilogueOrPadding(engine))
      return emitOpError("multi-source copy requires default padding and no "
                         "epilogue");
  }
  for (Value source : getSrcs()) {
    velkir::TensorType tensor = getUnderlyingTensorType(source.getType());
    if (!tensor || getMemLoc(tensor) != m)
      return emitOpError("requires all sources in the same memory space");
    if (getDtype(tensor) != getDtype(dst) ||
        tensor.getLayoutMapKind() != LayoutMapKind::identity)
      return emitOpError("requires same-dtype ND GM or UB sources");
  }
  return success();
}

// Checks one GM source broadcast to several destinations. The first destination is examined in
// full, and the others must have identical memory space, dtype and layouts, so its results hold
// for all of them.
LogicalResult MultiDstCopyOp::verify() {
  if (getDsts().empty())
    return emitOpError("requires at least one destination");
  velkir::TensorType src = getUnderlyingTensorType(getSrc().getType());
  if (!src || getMemLoc(src) != MemLoc::gm ||
      src.getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError("requires an ND GM source");
  velkir::TensorType first = getUnderlyingTensorType(getDsts()[0].getType());
  if (!first ||
      (getMemLoc(first) != MemLoc::ub && getMemLoc(first) != MemLoc::l1))
    return emitOpError("requires UB or L1 Tensor destinations");
  if (failed(verifyL2CacheCtl(*this, getL2CacheCtl())))
    return failure();
  // This runs before the dtype comparison, so an unsupported destination layout is the error
  // reported when both are wrong.
  FailureOr<bool> nz = isNzDestination(*this, first);
  if (failed(nz))
    return failure();
  if (getDtype(src) != getDtype(first))
    return emitOpError("requires source and destinations to have the same "
                       "dtype");
  if (failed(verifyMultiCopyElement(*this, first, *nz,
                                    "ND2NZ broadcast copy requires 8-, 16-, "
                                    "or 32-bit elements")))
    return failure();
  // Every destination is checked, the first included.
  for (Value destination : getDsts()) {
    velkir::TensorType tensor = getUnderlyingTensorType(destination.getType());
    // Compares logical and physical layouts as whole types, so destinations that differ in a
    // single stride do not match even if their shapes are equal.
    if (!tensor || getMemLoc(tensor) != getMemLoc(first) ||
        getDtype(tensor) != getDtype(first) ||
        tensor.getLayoutMapKind() != first.getLayoutMapKind() ||
        tensor.getLogicalLayout() != first.getLogicalLayout() ||
        tensor.getPhysicalLayout() != first.getPhysicalLayout())
      return emitOpError("requires destinations with matching memory space, "
                         "dtype, and layouts");
  }
  if (Value engineValue = getEngine()) {
    auto engine = cast<CopyEngineType>(engineValue.getType());
    if (!isLayoutMatchedDefaultEngine(engine, *nz))
      return emitOpError("broadcast copy requires a layout-matched default "
                         "engine without addressing overrides");
    if (failed(verifyCopyEngineOptions(*this, engine)))
      return failure();
    if (hasEpilogueOrPadding(engine))
      return emitOpError("broadcast copy requires default padding and no "
                         "epilogue");
  }
  return success();
}

// Applies the option rules at the place where the engine is built. Conflicts that depend on the
// operands of a copy, or on how Auto is resolved, show up later in the verifier of the copy that
// uses it.
LogicalResult MakeCopyEngineOp::verify() {
  return verifyCopyEngineOptions(*this, getResult().getType());
}
