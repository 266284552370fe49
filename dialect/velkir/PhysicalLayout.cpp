//===- PhysicalLayout.cpp - physical layouts and footprints ---------------===//

#include "dialect/velkir/PhysicalLayout.h"

#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <limits>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Leaf arithmetic. A result that depends on a dynamic leaf is -1; an
// overflowing one has no value.
//===----------------------------------------------------------------------===//

static constexpr int64_t kComputedDynamic = -1;

/// ceil(x / d) for d > 0, truncating for x <= 0 like (x + d - 1) / d.
static int64_t ceilDivLeaf(int64_t x, int64_t d) {
  if (isDynamicLeaf(x))
    return kComputedDynamic;
  // Subtracting before dividing keeps the sum from overflowing for x near the int64 maximum. With
  // x = 33 and d = 16 this is 32 / 16 + 1 = 3.
  if (x > 0)
    return (x - 1) / d + 1;
  return (x + d - 1) / d;
}

/// The next multiple of 64 not below x (truncating for x <= 0).
static std::optional<int64_t> roundUp64(int64_t x) {
  if (isDynamicLeaf(x))
    return kComputedDynamic;
  // The addition below needs 63 of headroom; without this test it would overflow. For x = 65 the
  // result is 128 / 64 * 64 = 128.
  if (x > std::numeric_limits<int64_t>::max() - 63)
    return std::nullopt;
  return (x + 63) / 64 * 64;
}

static std::optional<int64_t> mulLeaf(int64_t a, int64_t b) {
  // Dynamic leaves are tested before multiplying, because the marker would otherwise be used as a
  // number: -1 * 16 would give -16, which no longer reads as dynamic. A zero times a dynamic leaf
  // is dynamic too.
  if (isDynamicLeaf(a) || isDynamicLeaf(b))
    return kComputedDynamic;
  int64_t result = 0;
  if (llvm::MulOverflow(a, b, result))
    return std::nullopt;
  return result;
}

// A null layout gives an empty list, so callers that test the leaf count reject it without a
// separate null check.
static SmallVector<int64_t> shapeLeaves(LayoutType layout) {
  return layout ? getFlattenedLeaves(layout.getShape()) : SmallVector<int64_t>();
}
static SmallVector<int64_t> strideLeaves(LayoutType layout) {
  return layout ? getFlattenedLeaves(layout.getStride())
                : SmallVector<int64_t>();
}

/// Compact row-major strides of `shape`: the last is 1, each outer one the
/// product of the next stride and extent.
static std::optional<SmallVector<int64_t>>
computeCompactStrides(ArrayRef<int64_t> shape) {
  SmallVector<int64_t> strides(shape.size(), 1);
  // The index is signed so that lists of zero or one extent skip the loop. Shape {3, 2, 16, 16}
  // gives strides {512, 256, 16, 1}; the outermost extent is never read.
  for (int64_t i = static_cast<int64_t>(shape.size()) - 2; i >= 0; --i) {
    std::optional<int64_t> stride = mulLeaf(strides[i + 1], shape[i + 1]);
    if (!stride)
      return std::nullopt;
    strides[i] = *stride;
  }
  return strides;
}

//===----------------------------------------------------------------------===//
// Element widths
//===----------------------------------------------------------------------===//

std::optional<unsigned> mlir::velkir::getStorageElementBitWidth(Type dtype) {
  // The null test must come first, since isa and dyn_cast may not be given a null type.
  if (!dtype)
    return std::nullopt;
  if (isa<FP8E8M0Type, ZuFloat8Type>(dtype))
    return 8;
  if (isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(dtype))
    return 4;
  if (auto intType = dyn_cast<IntegerType>(dtype))
    return intType.getWidth();
  if (auto floatType = dyn_cast<FloatType>(dtype))
    return floatType.getWidth();
  return std::nullopt;
}

// A one-bit integer takes a whole byte in memory here, while getStorageElementBitWidth reports 1
// for it. The footprint uses this width; the fractal block size uses the storage width.
std::optional<unsigned> mlir::velkir::getMemoryElementBitWidth(Type dtype) {
  if (dtype && dtype.isInteger(1))
    return 8;
  return getStorageElementBitWidth(dtype);
}

std::optional<unsigned> mlir::velkir::getElementsPerByte(Type dtype) {
  std::optional<unsigned> width = getMemoryElementBitWidth(dtype);
  if (!width || *width == 0)
    return std::nullopt;
  return *width < 8 && 8 % *width == 0 ? 8 / *width : 1;
}

bool mlir::velkir::isL0cAccumulatorElementType(Type dtype) {
  if (!dtype)
    return false;
  if (dtype.isF32())
    return true;
  auto intType = dyn_cast<IntegerType>(dtype);
  // Signless and signed 32-bit integers both pass; only an explicitly unsigned one is refused.
  return intType && intType.getWidth() == 32 && !intType.isUnsigned();
}

/// The width that qualifies for the SmallC0 layout: 8, 16 or 32 bits.
static std::optional<int64_t> getSmallC0Width(PointerType pointer) {
  if (!pointer || pointer.getMemloc() != MemLoc::l1)
    return std::nullopt;
  std::optional<unsigned> width = getStorageElementBitWidth(pointer.getDtype());
  // The accepted widths divide 64 into a C0 of 8, 4 or 2 elements, which both SmallC0 functions
  // rely on.
  if (!width || (*width != 8 && *width != 16 && *width != 32))
    return std::nullopt;
  return *width;
}

//===----------------------------------------------------------------------===//
// Fractal shapes
//===----------------------------------------------------------------------===//

std::optional<FractalShapes>
mlir::velkir::computeFractalPhysicalLayout(PointerType pointer,
                                           LayoutType logical,
                                           LayoutMapKind kind) {
  if (kind != LayoutMapKind::nd2nz && kind != LayoutMapKind::dn2nz)
    return std::nullopt;
  SmallVector<int64_t> leaves = shapeLeaves(logical);
  // Two leaves are rows and columns; a third one in front is a leading dimension that is carried
  // over unchanged.
  if (!pointer || !pointer.getDtype() ||
      (leaves.size() != 2 && leaves.size() != 3))
    return std::nullopt;

  Type dtype = pointer.getDtype();
  int64_t c0 = 0;
  if (isa<FP8E8M0Type, ZuFloat8Type>(dtype)) {
    c0 = 32;
  } else if (isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(dtype)) {
    c0 = 64;
  } else if (isa<IntegerType, FloatType>(dtype)) {
    unsigned width = *getStorageElementBitWidth(dtype);
    // Zero would divide by zero on the next line, and a width above 256 would make c0 zero and
    // break the block divisions further down.
    if (width == 0 || width > 256)
      return std::nullopt;
    // A C0 row holds 256 bits, so f16 gives 16 and f32 gives 8. The fixed values 32 and 64 above
    // follow the same rule for 8-bit and 4-bit elements. The accumulator case below replaces the 8
    // of f32 with 16.
    c0 = 256 / width;
    // The L0C accumulator fractal is 16 by 16.
    if (kind == LayoutMapKind::nd2nz && pointer.getMemloc() == MemLoc::l0c &&
        isL0cAccumulatorElementType(dtype))
      c0 = 16;
  } else {
    return std::nullopt;
  }

  ArrayRef<int64_t> prefix = ArrayRef<int64_t>(leaves).drop_back(2);
  int64_t rows = leaves[leaves.size() - 2];
  int64_t cols = leaves.back();
  // nd2nz puts the columns on the C0 side, dn2nz the rows.
  bool nd2nz = kind == LayoutMapKind::nd2nz;
  int64_t c0Side = nd2nz ? cols : rows;
  int64_t otherSide = nd2nz ? rows : cols;

  int64_t roundedC0Side = c0Side;
  // For these two types the C0 side is first padded to a multiple of 64, which makes the block
  // count even. With c0 = 32, a side of 20 becomes 64 and gives 2 blocks in primary, but 1 in
  // unrounded.
  if (isa<Float8E5M2Type, Float8E4M3FNType>(dtype)) {
    std::optional<int64_t> rounded = roundUp64(c0Side);
    if (!rounded)
      return std::nullopt;
    roundedC0Side = *rounded;
  }

  auto withPrefix = [&](std::initializer_list<int64_t> tail) {
    SmallVector<int64_t> list(prefix.begin(), prefix.end());
    list.append(tail.begin(), tail.end());
    return list;
  };
  FractalShapes shapes;
  // For an f16 nd2nz tensor outside the accumulator case, logical {20, 40} gives {3, 2, 16, 16}:
  // 40 columns need 3 blocks of 16, and 20 rows need 2. With dn2nz the first two extents swap to
  // {2, 3}.
  shapes.primary = withPrefix({ceilDivLeaf(roundedC0Side, c0),
                               ceilDivLeaf(otherSide, 16), 16, c0});
  shapes.unrounded = withPrefix(
      {ceilDivLeaf(c0Side, c0), ceilDivLeaf(otherSide, 16), 16, c0});
  // For other element types mxScale stays empty, and derivePhysicalLayout uses that to tell
  // whether the scale form exists. Logical {20, 40} with nd2nz gives {3, 10, 16, 2}.
  if (isa<FP8E8M0Type>(dtype))
    shapes.mxScale = withPrefix(
        {ceilDivLeaf(c0Side, 16), ceilDivLeaf(otherSide, 2), 16, 2});
  return shapes;
}

//===----------------------------------------------------------------------===//
// SmallC0 and MX scale layouts
//===----------------------------------------------------------------------===//

bool mlir::velkir::isSmallC0Layout(PointerType pointer, LayoutType layout) {
  std::optional<int64_t> width = getSmallC0Width(pointer);
  if (!width || !layout)
    return false;
  SmallVector<int64_t> leaves = shapeLeaves(layout);
  // Only the two innermost extents identify the form, for example {8, 4} for an 8-bit type; the
  // outer extents and the strides are not looked at.
  return leaves.size() == 4 && leaves[2] == 64 / *width && leaves[3] == 4;
}

LayoutType mlir::velkir::computeSmallC0Layout(PointerType pointer,
                                              LayoutType logical) {
  std::optional<int64_t> width = getSmallC0Width(pointer);
  if (!width || !logical)
    return {};
  SmallVector<int64_t> leaves = shapeLeaves(logical);
  if (leaves.size() != 2)
    return {};
  int64_t rows = leaves[0], cols = leaves[1];
  // Dynamic leaves are negative, so they are refused here as well and the arithmetic below sees
  // only positive values.
  if (rows < 1 || rows > 4 || cols <= 0)
    return {};
  int64_t c0 = 64 / *width;
  int64_t blocks = ceilDivLeaf(cols, c0);
  // 4 * c0 * blocks cannot overflow: it is at most about 4 * cols.
  int64_t blockStride = 4 * c0;
  std::optional<int64_t> outerStride = mulLeaf(blockStride, blocks);
  if (!outerStride)
    return {};
  MLIRContext *ctx = pointer.getContext();
  // The row extent is fixed at 4 even when fewer rows are used. For a 16-bit type and logical {3,
  // 10}, c0 is 4 and blocks is 3, giving shape {1, 3, 4, 4} and strides {48, 16, 4, 1}.
  return LayoutType::get(
      ctx, makeFlatShape(ctx, {1, blocks, c0, 4}),
      makeFlatStride(ctx, {*outerStride, blockStride, 4, 1}));
}

bool mlir::velkir::isMxScaleFractalLayout(PointerType pointer,
                                          LayoutType layout) {
  if (!pointer || !layout || !isa_and_nonnull<FP8E8M0Type>(pointer.getDtype()))
    return false;
  SmallVector<int64_t> leaves = shapeLeaves(layout);
  // The innermost extent of 2 separates this form from the primary fractal of the same element
  // type, which ends in {16, 32}. Five leaves occur when the logical shape has a leading
  // dimension.
  return (leaves.size() == 4 || leaves.size() == 5) &&
         leaves[leaves.size() - 2] == 16 && leaves.back() == 2;
}

//===----------------------------------------------------------------------===//
// Derivation
//===----------------------------------------------------------------------===//

LayoutType mlir::velkir::derivePhysicalLayout(MLIRContext *context,
                                              PointerType pointer,
                                              LayoutType logical,
                                              LayoutMapKind kind,
                                              LayoutType explicitLayout,
                                              int64_t n1Pad) {
  if (kind == LayoutMapKind::identity)
    return logical;
  // Padding after the N1 blocks exists only for a derived nd2nz layout; a
  // request that cannot be honoured gets no layout rather than an unpadded
  // one.
  if (n1Pad != 0 &&
      (kind != LayoutMapKind::nd2nz || n1Pad < 0 || explicitLayout))
    return {};
  // The explicit layout only selects the SmallC0 form here. Shape and strides are recomputed from
  // the logical layout, so the result is null when that has more than 4 rows.
  if (kind == LayoutMapKind::dn2nz && explicitLayout &&
      isSmallC0Layout(pointer, explicitLayout))
    return computeSmallC0Layout(pointer, logical);

  LayoutType fallback = explicitLayout ? explicitLayout : logical;
  SmallVector<int64_t> shape;
  bool mxScaleChosen = false;
  switch (kind) {
  case LayoutMapKind::nd2nz:
  case LayoutMapKind::dn2nz: {
    std::optional<FractalShapes> shapes =
        computeFractalPhysicalLayout(pointer, logical, kind);
    // The fallback carries no padding, so a padded request must fail here instead of returning it.
    if (!shapes)
      return n1Pad != 0 ? LayoutType() : fallback;
    // An explicit layout decides by its own form. Without one, the scale form wins whenever it was
    // computed.
    mxScaleChosen = explicitLayout
                        ? isMxScaleFractalLayout(pointer, explicitLayout)
                        : !shapes->mxScale.empty();
    shape = mxScaleChosen ? shapes->mxScale : shapes->primary;
    break;
  }
  case LayoutMapKind::nz2nd:
  case LayoutMapKind::zn2nd: {
    SmallVector<int64_t> leaves = shapeLeaves(logical);
    if (leaves.size() != 4)
      return fallback;
    // The block extents are multiplied back into a plain matrix. Logical {3, 2, 16, 16} gives
    // outer 32 and inner 48, so nz2nd yields {32, 48} and zn2nd {48, 32}. These are the
    // block-padded sizes.
    std::optional<int64_t> outer = mulLeaf(leaves[1], leaves[2]);
    std::optional<int64_t> inner = mulLeaf(leaves[0], leaves[3]);
    if (!outer || !inner)
      return {};
    if (kind == LayoutMapKind::nz2nd)
      shape = {*outer, *inner};
    else
      shape = {*inner, *outer};
    break;
  }
  default:
    return fallback;
  }

  SmallVector<int64_t> strides = strideLeaves(explicitLayout);
  // Explicit strides are kept only if there is one for each derived extent. The explicit extents
  // are not used: the shape is always the derived one.
  if (!explicitLayout || strides.size() != shape.size()) {
    std::optional<SmallVector<int64_t>> compact = computeCompactStrides(shape);
    if (!compact)
      return {};
    strides = std::move(*compact);
  }

  if (n1Pad != 0) {
    if (mxScaleChosen || shape.size() < 4)
      return {};
    size_t m = shape.size();
    // The N1 stride skips one N1 block plus the gap.
    std::optional<int64_t> block = mulLeaf(shape[m - 3], strides[m - 3]);
    if (!block)
      return {};
    // The dynamic case is handled apart because adding the pad to the marker would produce an
    // ordinary number, such as -1 + 32 = 31. For shape {3, 2, 16, 16} the block is 2 * 256 = 512,
    // and a pad of 32 elements makes the N1 stride 544.
    if (*block == kComputedDynamic) {
      strides[m - 4] = kComputedDynamic;
    } else if (llvm::AddOverflow(*block, n1Pad, strides[m - 4])) {
      return {};
    }
    // Strides outside N1 were computed from the unpadded value and must be rebuilt. With four
    // leaves the loop does not run; with five, the outermost stride in the example becomes 3 * 544
    // = 1632.
    for (int64_t i = static_cast<int64_t>(m) - 5; i >= 0; --i) {
      std::optional<int64_t> stride = mulLeaf(strides[i + 1], shape[i + 1]);
      if (!stride)
        return {};
      strides[i] = *stride;
    }
  }

  if (!context)
    return {};
  return LayoutType::get(context, makeFlatShape(context, shape),
                         makeFlatStride(context, strides));
}

//===----------------------------------------------------------------------===//
// Footprint
//===----------------------------------------------------------------------===//

std::optional<StaticFootprint>
mlir::velkir::computeStaticTensorFootprint(TensorType tensor) {
  if (!tensor || !tensor.getPointer() || !tensor.getPhysicalLayout())
    return std::nullopt;
  SmallVector<int64_t> shape = shapeLeaves(tensor.getPhysicalLayout());
  SmallVector<int64_t> strides = strideLeaves(tensor.getPhysicalLayout());
  if (shape.empty() || shape.size() != strides.size())
    return std::nullopt;

  // The span is one plus the distance to the last addressed element. Shape {3, 2, 16, 16} with
  // strides {544, 256, 16, 1} gives 1 + 1088 + 256 + 240 + 15 = 1600.
  int64_t span = 1;
  for (auto [extent, stride] : llvm::zip_equal(shape, strides)) {
    // Dynamic leaves are negative and fail here too.
    if (extent <= 0 || stride <= 0)
      return std::nullopt;
    int64_t reach = 0;
    if (llvm::MulOverflow(extent - 1, stride, reach) ||
        llvm::AddOverflow(span, reach, span))
      return std::nullopt;
  }
  int64_t outer = 0;
  if (llvm::MulOverflow(shape[0], strides[0], outer))
    return std::nullopt;

  std::optional<unsigned> width =
      getMemoryElementBitWidth(tensor.getPointer().getDtype());
  if (!width || *width == 0)
    return std::nullopt;
  int64_t bits = *width;
  // Neither size is enough alone. In the example, outer is 3 * 544 = 1632 and so includes the gap
  // after the last N1 block. For shape {2, 8} with strides {1, 2}, outer is only 2 while the span
  // is 16.
  int64_t elements = std::max(outer, span);
  // Dividing the limit first guarantees that the bit count plus 7 below fits in int64. The bytes
  // round up, so 5 elements of 4 bits take 3 bytes.
  if (elements > (std::numeric_limits<int64_t>::max() - 7) / bits)
    return std::nullopt;
  return StaticFootprint{elements, (bits * elements + 7) / 8};
}

//===----------------------------------------------------------------------===//
// Flat trees
//===----------------------------------------------------------------------===//

template <typename TupleT>
static TupleT makeFlatTuple(MLIRContext *context, ArrayRef<int64_t> values) {
  ArrayAttr noChildren = ArrayAttr::get(context, {});
  SmallVector<Attribute> children;
  children.reserve(values.size());
  // Each leaf is itself a tuple type with no children that holds the value, wrapped in a TypeAttr
  // because children are stored as an attribute array.
  for (int64_t value : values)
    children.push_back(TypeAttr::get(TupleT::get(context, noChildren, value)));
  // The enclosing node holds 0. An empty list therefore gives the same type as a leaf of value 0.
  return TupleT::get(context, ArrayAttr::get(context, children), 0);
}

ShapeType mlir::velkir::makeFlatShape(MLIRContext *context,
                                      ArrayRef<int64_t> extents) {
  return makeFlatTuple<ShapeType>(context, extents);
}

StrideType mlir::velkir::makeFlatStride(MLIRContext *context,
                                        ArrayRef<int64_t> strides) {
  return makeFlatTuple<StrideType>(context, strides);
}
