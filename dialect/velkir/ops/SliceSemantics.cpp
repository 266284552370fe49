//===- SliceSemantics.cpp - rules of the slices and reinterpretations -----===//
//
// Hand-written result-type inference and verifiers of the slices and
// reinterpretations: `velkir.tile_slice`, the window inference and verifier
// of `velkir.local_slice` (shared with same-type `velkir.reinterpret_view`),
// `velkir.reinterpret_view` and `velkir.storage_cast`.
//
// Inference reads an inherent attribute from the attribute dictionary first
// and from the properties second: while a custom form is parsed, and when a
// generic builder is given an attribute list, the values are in the
// dictionary. An entry of the wrong kind counts as absent.
//
// Verifiers run after the generated checks, so the kinds of their own
// operands and attributes are known; producers met on a walk may not have
// been verified yet and are read defensively.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewSemantics.h"

#include "llvm/Support/MathExtras.h"

#include <numeric>


using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::view_rules;

//===----------------------------------------------------------------------===//
// tile_slice
//===----------------------------------------------------------------------===//

namespace {
/// A tile leaf off the fractal grid of its tensor.
struct FractalStepViolation {
  // Index into the flattened logical shape counted from the outermost leaf, not an index into the
  // tile: for a rank-3 tensor and a two-leaf tile, tile leaf 0 is axis 1.
  int64_t axis;
  int64_t leaf;
  int64_t step;
};
} // namespace

// Guards the c0 computation in findFractalStepViolation, which divides by the element size in
// bytes: a zero width would make that divisor zero. A type outside the list counts as having no
// fractal grid, so the step rule is skipped for it rather than reported.
static bool hasFractalElementType(Type dtype) {
  return isa<FP8E8M0Type, ZuFloat8Type, Fp4x2E2M1Type, Fp4x2E1M2Type,
             Int4x2Type, IntegerType, IndexType, FloatType>(dtype) &&
         getElementBitWidth(dtype) != 0;
}

// Checks the last two tile leaves of an nd2nz or dn2nz tensor against the fractal steps and
// returns the first that is off the grid. Nothing is returned both when the tile fits and when the
// rule does not apply, so callers must not read an empty result as proof of matching ranks.
// Inference and the verifier of tile_slice both call it, which keeps their verdicts tied to one
// rule.
static std::optional<FractalStepViolation>
findFractalStepViolation(velkir::TensorType tensor, ArrayRef<int64_t> tile,
                         ArrayRef<int64_t> coord) {
  LayoutMapKind kind = tensor.getLayoutMapKind();
  if (kind != LayoutMapKind::nd2nz && kind != LayoutMapKind::dn2nz)
    return std::nullopt;
  Type dtype = getElementType(tensor);
  if (!hasFractalElementType(dtype))
    return std::nullopt;
  bool nd = kind == LayoutMapKind::nd2nz;
  int64_t innerStep, rowStep;
  // The scale layout has its own pair of steps, independent of the element width, so it must be
  // told apart before c0 is computed. The nd and dn forms use the same two numbers with the axes
  // exchanged.
  if (isMxScaleFractalLayout(tensor.getPointer(), tensor.getPhysicalLayout())) {
    innerStep = nd ? 16 : 2;
    rowStep = nd ? 2 : 16;
  } else {
    // Elements per 32 bytes, with the element size rounded up to whole bytes. f32 gives 32 / 4 =
    // 8, f16 gives 32 / 2 = 16, and a 4-bit type rounds up to one byte and gives 32.
    int64_t c0 = 32 / ((getElementBitWidth(dtype) + 7) / 8);
    innerStep = nd ? c0 : 16;
    rowStep = nd ? 16 : c0;
  }
  LeafVector logical;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), logical);
  size_t n = tile.size(), rank = logical.size();
  // The tile describes the trailing axes of the tensor, so it may be shorter than the logical rank
  // but never longer. The `rank < n` test also keeps the unsigned `rank - n` below from wrapping
  // around.
  if (n == 0 || n != coord.size() || rank < n)
    return std::nullopt;
  // A tile that takes the complete static axis from coordinate zero makes no cut inside it, so its
  // length need not be a multiple of the step. A dynamic extent cannot prove this and counts as
  // not covered.
  auto coversAxis = [&](size_t i) {
    int64_t extent = logical[rank - n + i];
    return !isDynamicLeaf(extent) && coord[i] == 0 && tile[i] == extent;
  };
  // Only the row axis (second last) and the inner axis (last) lie on the grid; outer tile leaves
  // are free. A tile with one leaf has no row axis, so the loop starts at the inner one.
  for (size_t i = n >= 2 ? n - 2 : n - 1; i < n; ++i) {
    bool rowAxis = i + 2 == n;
    int64_t step = rowAxis ? rowStep : innerStep;
    int64_t t = tile[i];
    int64_t axis = rank - n + i;
    // Dynamic and other non-positive leaves pass here, because the verifier deals with them
    // separately. For f16 under nd2nz both steps are 16: a row leaf of 24 leaves a remainder of 8
    // and goes on to the exemption below, while a row leaf of 32 is accepted at once.
    if (t <= 0 || t % step == 0 || coversAxis(i))
      continue;
    // The L1 exemption for the row axis. That axis is always `rank - 2`, so requiring axis 0 or 1
    // limits the exemption to tensors of rank 2 or 3. The inner axis never qualifies, since
    // `rowAxis` is false for it.
    bool rowCovered = nd && rowAxis && (axis == 0 || axis == 1) &&
                      isCanonicalL1NzTensor(tensor);
    for (size_t k = i + 1; rowCovered && k < n; ++k)
      rowCovered = coversAxis(k);
    if (!rowCovered)
      return FractalStepViolation{axis, t, step};
  }
  return std::nullopt;
}

// Takes the diagnostic by value so that the caller picks its origin: inference passes one at a
// bare location, the verifier passes an op error. The verifier returns the result directly, where
// it converts to failure; inference drops it, which emits the message, and returns failure itself.
static InFlightDiagnostic
reportFractalStepViolation(InFlightDiagnostic diag, velkir::TensorType tensor,
                           const FractalStepViolation &violation) {
  diag << "tile_slice on " << stringifyLayoutMapKind(tensor.getLayoutMapKind())
       << " memref requires logical-axis " << violation.axis << " tile leaf ("
       << violation.leaf << ") to be a multiple of fractal step "
       << violation.step
       << ", unless it covers that complete logical axis at coordinate zero "
          "or, on an L1 NZ parent, sits on the row axis with every trailing "
          "axis covered completely; use reinterpret(..., shape=...) for "
          "actual non-fractal-aligned sub-extents";
  return diag;
}

namespace {
/// A static tile coordinate that selects a tile outside its axis.
struct TileOutsideExtent {
  int64_t axis;
  // Counted in whole tiles, not elements: the tile begins at element `coord * leaf` of the axis.
  int64_t coord;
  int64_t extent;
  int64_t leaf;
};
} // namespace

/// The first tile axis of an on-chip `tensor` whose static coordinate
/// selects a tile outside the tiled logical extent: the tile would address
/// bytes past the tensor, which belong to whatever lies beyond it. GM
/// tensors and dynamic coordinates, leaves and extents are not checked.
static std::optional<TileOutsideExtent>
findTileOutsideExtent(velkir::TensorType tensor, ArrayRef<int64_t> tile,
                      ArrayRef<int64_t> coord) {
  if (getMemLoc(tensor) == MemLoc::gm || !tensor.getLogicalLayout())
    return std::nullopt;
  LeafVector logical;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), logical);
  size_t n = tile.size(), rank = logical.size();
  if (n == 0 || n != coord.size() || rank < n)
    return std::nullopt;
  for (size_t i = 0; i < n; ++i) {
    int64_t e = logical[rank - n + i], t = tile[i], c = coord[i];
    // Without a known extent, leaf and coordinate there is nothing to multiply out. The sentinel
    // kKeepCoord is no tile number either, so it must be skipped before the range test treats it
    // as one.
    if (isDynamicLeaf(e) || isDynamicLeaf(t) || isDynamicLeaf(c) ||
        c == kKeepCoord || t <= 0)
      continue;
    int64_t start;
    // Only the start of the tile is tested, so a short last tile is accepted. With extent 100 and
    // leaf 32, coordinate 3 starts at 96 and passes, while coordinate 4 starts at 128 and is
    // reported. A product that overflows int64 counts as outside too.
    if (c < 0 || llvm::MulOverflow(c, t, start) || start >= e)
      return TileOutsideExtent{static_cast<int64_t>(rank - n + i), c, e, t};
  }
  return std::nullopt;
}

static InFlightDiagnostic
reportTileOutsideExtent(InFlightDiagnostic diag,
                        const TileOutsideExtent &outside) {
  diag << "tile_slice coordinate " << outside.coord << " at logical-axis "
       << outside.axis << " selects a tile outside the on-chip extent "
       << outside.extent << " (tile leaf " << outside.leaf << ")";
  return diag;
}

/// The extent of one tile axis of the slice: `e` the source extent, `t` the
/// tile leaf, `c` the tile coordinate. Nothing for a partial tile at a
/// coordinate outside the axis.
static std::optional<int64_t> getTileSliceExtent(int64_t e, int64_t t,
                                                 int64_t c) {
  // An unknown extent or leaf makes the result extent dynamic, written as -1. This has to come
  // first, since the arithmetic below would treat the sentinel as a real length.
  if (isDynamicLeaf(e) || isDynamicLeaf(t))
    return -1;
  // The length left from the tile's start, capped at the tile. With `e` 100 and `t` 32, coordinate
  // 1 gives min(32, 68) = 32, coordinate 3 gives min(32, 4) = 4, and coordinate 4 starts at 128
  // and gives nothing. A dynamic coordinate might select either a full or a short tile, so the
  // extent becomes dynamic.
  auto partial = [&]() -> std::optional<int64_t> {
    if (isDynamicLeaf(c))
      return -1;
    int64_t start;
    if (c < 0 || llvm::MulOverflow(c, t, start) || start >= e)
      return std::nullopt;
    return std::min(t, e - start);
  };
  // Must precede the modulo below, which would divide by zero.
  if (t == 0)
    return e < 0 ? e : partial();
  // When the tiles divide the axis evenly, each one is full, so the extent is static even if the
  // coordinate is dynamic: 64 split by 16 gives 16. The coordinate is not read here; its range is
  // the business of findTileOutsideExtent.
  if (e % t == 0)
    return t;
  // A tile longer than the axis is clipped to it: extent 20 with leaf 32 gives 20, again without
  // reading the coordinate.
  if (e < t)
    return e;
  return partial();
}

// Builds the slice type from the source, tile and coordinate types. The result has the rank of the
// tile: each extent comes from getTileSliceExtent, while the strides are those of the source's
// trailing axes, so the slice still walks the source's memory. The fractal and range rules run
// first because they have messages of their own; most other failures are silent.
LogicalResult TileSliceOp::inferReturnTypes(MLIRContext *context,
                                            std::optional<Location> location,
                                            ValueRange operands, DictionaryAttr,
                                            OpaqueProperties, RegionRange,
                                            SmallVectorImpl<Type> &inferred) {
  if (operands.size() < 3 || llvm::is_contained(operands, Value()))
    return failure();
  // A channel is looked through here and put back around the result at the end, with its depth and
  // kind unchanged.
  auto channel = dyn_cast<ChannelType>(operands[0].getType());
  velkir::TensorType source = getUnderlyingTensorType(operands[0].getType());
  auto tile = dyn_cast<TileType>(operands[1].getType());
  auto coordType = dyn_cast<CoordType>(operands[2].getType());
  if (!source || !tile || !coordType)
    return failure();
  LeafVector logical, strides, coord;
  collectShapeLeaves(source.getLogicalLayout().getShape(), logical);
  collectStrideLeaves(source.getLogicalLayout().getStride(), strides);
  collectCoordLeaves(coordType, coord);
  LeafVector leaves = getFoldedTileLeaves(operands[1]);
  size_t n = leaves.size(), rank = logical.size();
  // Establishes what the loops below index by: one coordinate per tile leaf, one stride per shape
  // leaf, and a tile no longer than the logical shape.
  if (n == 0 || n != coord.size() || rank != strides.size() || rank < n)
    return failure();
  if (std::optional<FractalStepViolation> violation =
          findFractalStepViolation(source, leaves, coord)) {
    if (location)
      reportFractalStepViolation(mlir::emitError(*location), source,
                                 *violation);
    return failure();
  }
  if (std::optional<TileOutsideExtent> outside =
          findTileOutsideExtent(source, leaves, coord)) {
    if (location)
      reportTileOutsideExtent(mlir::emitError(*location), *outside);
    return failure();
  }
  LeafVector extents;
  for (size_t i = 0; i < n; ++i) {
    std::optional<int64_t> extent =
        getTileSliceExtent(logical[rank - n + i], leaves[i], coord[i]);
    if (!extent)
      return failure();
    extents.push_back(*extent);
  }
  // The extents are arranged in the nesting of the tile type, and the strides then follow the
  // nesting of that shape. Only the last `n` source strides are kept, since the leading axes
  // vanish from the result. `index` counts the strides used, so a value other than `n` means that
  // shape and strides do not correspond.
  ShapeType shape = buildShapeLikeTile(context, tile, extents);
  size_t index = 0;
  StrideType stride = buildStrideLikeShape(
      context, shape, ArrayRef(strides).take_back(n), index);
  if (!shape || !stride || index != n)
    return failure();
  LayoutType layout = LayoutType::getChecked(
      [] { return emitLayoutInferenceError(std::nullopt); }, context, shape,
      stride);
  if (!layout)
    return failure();
  // The physical layout is derived again from the new logical one, with the source's map kind and
  // physical layout as guidance, because a mapped tensor's storage shape is not simply its logical
  // shape.
  LayoutType physical = derivePhysicalLayout(context, source.getPointer(),
                                             layout, source.getLayoutMapKind(),
                                             source.getPhysicalLayout(), 0);
  if (!physical)
    return failure();
  // Pointer type and map kind are carried over unchanged. The type does not record where the slice
  // starts; that is known only from the coordinate operand.
  Type result = velkir::TensorType::get(context, source.getPointer(), layout,
                                        physical, source.getLayoutMapKind());
  if (channel)
    result = ChannelType::get(context, result, channel.getDepth(),
                              channel.getKind());
  inferred.push_back(result);
  return success();
}

// MLIR calls this to compare the inferred type with the one written on the op. The shared rule is
// used in place of plain equality, so a declared type may differ from the inferred one as far as
// that rule allows.
bool TileSliceOp::isCompatibleReturnTypes(TypeRange inferred,
                                          TypeRange declared) {
  return isTileSliceTypeCompatible(inferred, declared);
}

// Checks the tile leaves first, then the fractal and range rules that inference also applies. They
// are repeated because an op can be created with a result type given explicitly, and because the
// tile and coordinate values may fold differently once the IR has changed.
LogicalResult TileSliceOp::verify() {
  auto tile = dyn_cast<TileType>(getTile().getType());
  if (!tile)
    return emitOpError("requires a TileType tile operand");
  LeafVector leaves = getFoldedTileLeaves(getTile());
  bool dynamic = false;
  for (auto [i, leaf] : llvm::enumerate(leaves)) {
    if (isDynamicLeaf(leaf)) {
      // Alignment declarations are matched to leaves by flat position: dynamic leaf 2 needs at
      // least three entries. Only the presence of an entry is tested here, not its value.
      if (tile.getAlignment().size() <= i)
        return emitOpError("tile leaf ")
               << i
               << " must be a positive compile-time constant or carry a "
                  "TileType alignment declaration";
      dynamic = true;
    } else if (leaf <= 0) {
      return emitOpError("tile leaf ")
             << i << " must be positive, got " << leaf;
    }
  }
  velkir::TensorType source = getUnderlyingTensorType(getSource().getType());
  if (!source)
    return success();
  // A dynamic leaf cannot be tested against a fractal step or an on-chip extent, since both
  // helpers skip it. Restricting it to identity-mapped GM keeps it away from tensors where those
  // rules matter.
  if (dynamic && (getMemLoc(source) != MemLoc::gm ||
                  source.getLayoutMapKind() != LayoutMapKind::identity))
    return emitOpError(
        "dynamic tile leaves currently require an Identity/ND GM input");
  // The two rules read the coordinate from different places. The fractal rule takes leaves folded
  // from the value, whereas inference takes them from the type.
  LeafVector coord = getFoldedCoordLeaves(getCoord());
  if (std::optional<FractalStepViolation> violation =
          findFractalStepViolation(source, leaves, coord))
    return reportFractalStepViolation(emitOpError(), source, *violation);
  // The range rule uses the leaves of the coordinate type, as inference does. If the operand has
  // another type the list stays empty, its size differs from the tile's, and the rule reports
  // nothing.
  LeafVector staticCoord;
  if (auto coordType = dyn_cast<CoordType>(getCoord().getType()))
    collectCoordLeaves(coordType, staticCoord);
  if (std::optional<TileOutsideExtent> outside =
          findTileOutsideExtent(source, leaves, staticCoord))
    return reportTileOutsideExtent(emitOpError(), *outside);
  return success();
}

//===----------------------------------------------------------------------===//
// local_slice: the window inference
//===----------------------------------------------------------------------===//

/// The re-anchoring rule of `layout_map` on a local access window of
/// `tileRank` flat leaves over a parent with layout map `inputKind`: the
/// message of the first violation, or none.
static std::optional<std::string>
checkLayoutMapReanchoring(IntegerAttr layoutMap, LayoutMapKind inputKind,
                          bool hasUserStride, size_t tileRank) {
  // Compared as a raw integer because the attribute can hold any value. Inference casts the same
  // value to LayoutMapKind afterwards and relies on this test having passed.
  int64_t value = layoutMap.getValue().getSExtValue();
  if (value != static_cast<int64_t>(LayoutMapKind::nd2nz) &&
      value != static_cast<int64_t>(LayoutMapKind::dn2nz))
    return std::string("layout_map must be nd2nz or dn2nz");
  // Only a parent without a mapping can be given one. An nd2nz parent is refused even when the
  // requested map is nd2nz as well.
  if (inputKind != LayoutMapKind::identity)
    return ("layout_map re-anchoring requires an Identity layout map input, "
            "got " +
            stringifyLayoutMapKind(inputKind))
        .str();
  if (hasUserStride)
    return std::string("layout_map re-anchoring does not accept user_stride");
  // The count is of flat leaves, so a nested tile is judged by how many numbers it holds and not
  // by its top-level length.
  if (tileRank != 2 && tileRank != 3)
    return ("layout_map re-anchoring requires a flat tile rank of 2 or 3, "
            "got " +
            Twine(tileRank))
        .str();
  return std::nullopt;
}

/// The refusal of a static `offset_bytes` that does not hold whole
/// elements of `bits`, naming the element size.
static std::string describeOffsetInsideElement(int64_t offset, unsigned bits) {
  // Only words the refusal; callers do the divisibility test. Inference and the window verifier
  // share it, so the same mistake reads the same from either.
  std::string text;
  llvm::raw_string_ostream os(text);
  os << "offset_bytes (" << offset << ") must be a whole number of elements ("
     << bits << " bits each): a multiple of " << getWholeElementBytes(bits)
     << " bytes";
  return text;
}

namespace {
/// What the window inference reads besides the operands.
struct WindowRequest {
  // Consulted for the preserve-layout and compact-permutation marks. It may be null, which is why
  // the later lookup tests it first.
  DictionaryAttr attributes;
  // Has no influence on the bounds check when `runtimeOffset` is set, because the real start is
  // then unknown.
  int64_t offsetBytes = 0;
  // Null when no strides were given; the window then takes the parent's strides or compact ones.
  ArrayAttr userStride;
  Value runtimeOffset;
  // Null keeps the parent's map kind. Same-type reinterpret_view never fills in this field or
  // `runtimeOffset`.
  IntegerAttr layoutMap;
};
} // namespace

/// The result type of a local access window. Rule violations are reported
/// at `location` when one is given; other failures are silent.
static LogicalResult inferLocalSliceType(MLIRContext *context,
                                         std::optional<Location> location,
                                         ValueRange operands,
                                         const WindowRequest &request,
                                         SmallVectorImpl<Type> &inferred) {
  // Lets a rule be refused in one statement: the result is failure whether or not there is a
  // location to report at.
  auto report = [&](const Twine &message) {
    if (location)
      mlir::emitError(*location) << message;
    return failure();
  };
  if (operands.size() < 2 || !operands[0] || !operands[1])
    return failure();
  Value source = operands[0];
  auto channel = dyn_cast<ChannelType>(source.getType());
  velkir::TensorType parent = getUnderlyingTensorType(source.getType());
  if (!parent)
    return failure();
  MemLoc memloc = getMemLoc(parent);
  if (memloc == MemLoc::gm)
    return report("an explicit-shape access window requires an on-chip "
                  "tensor; reshape a GM view with Tensor.view or interval "
                  "slicing instead");
  auto tile = dyn_cast<TileType>(operands[1].getType());
  if (!tile)
    return failure();
  LeafVector parentShape, parentStrides;
  collectShapeLeaves(parent.getLogicalLayout().getShape(), parentShape);
  collectStrideLeaves(parent.getLogicalLayout().getStride(), parentStrides);
  LeafVector leaves = getFoldedTileLeaves(operands[1]);
  if (leaves.empty() || leaves.size() > parentShape.size())
    return failure();

  unsigned bits = getElementBitWidth(getElementType(parent));
  // Two sets of extents run through the rest of the function. `leaves` are the requested sizes and
  // shape the logical window; `aligned` are the sizes after the memory's alignment rule and
  // determine the compact strides, the storage shape and the measured span. Swapping them would
  // either change the visible shape or understate the bytes touched.
  LeafVector aligned = alignLocalTileExtents(parent, memloc, bits, leaves);
  bool preserve = preservesLayout(request.attributes);
  ShapeType storageShape = preserve
                               ? parent.getPhysicalLayout().getShape()
                               : buildShapeLikeTile(context, tile, aligned);
  LayoutMapKind kind = parent.getLayoutMapKind();

  bool reanchored = false;
  // Re-anchoring replaces the map kind for everything that follows. `reanchored` remembers this,
  // because the parent's identity layout must then not guide the mapped one.
  if (IntegerAttr layoutMap = request.layoutMap) {
    if (std::optional<std::string> violation = checkLayoutMapReanchoring(
            layoutMap, kind, bool(request.userStride), leaves.size()))
      return report(*violation);
    kind = static_cast<LayoutMapKind>(layoutMap.getValue().getSExtValue());
    reanchored = true;
  }

  // Strides are chosen in a fixed order: explicit ones win, then the parent's when the layout is
  // preserved, then compact strides of the aligned extents.
  LeafVector strides;
  if (ArrayAttr userStride = request.userStride) {
    if (userStride.size() != (preserve ? leaves.size() : aligned.size()))
      return failure();
    for (Attribute entry : userStride) {
      auto integer = dyn_cast<IntegerAttr>(entry);
      if (!integer)
        return failure();
      // The sign is not tested here; entries below -1 are refused by verifyLocalViewWindow.
      strides.push_back(integer.getValue().getSExtValue());
    }
  } else if (preserve) {
    strides = parentStrides;
  } else {
    strides = computeCompactStrides(aligned);
  }

  int64_t offset = request.offsetBytes;
  // A runtime offset replaces all tests of the static one. What is required instead is evidence
  // that the value is positive, since its size and alignment cannot be computed here.
  if (Value runtimeOffset = request.runtimeOffset) {
    if (!isAssumedPositive(runtimeOffset))
      return report(diag_text::kRuntimeOffsetWitness);
  } else {
    // Negative, overflowing and misaligned offsets fail without a message; verifyLocalViewWindow
    // has a separate diagnostic for each. The offset is also judged together with the offsets
    // already accumulated behind `source`, so a small offset can still be refused.
    if (offset < 0 || hasInvalidStaticProvenanceOffset(source, offset))
      return failure();
    if (bits > 0 && offset % getWholeElementBytes(bits) != 0)
      return report(describeOffsetInsideElement(offset, bits));
    if (offset % getWindowOffsetAlignment(parent) != 0)
      return failure();
  }

  // The logical window has the requested, unaligned extents but the strides chosen above, so
  // padding shows up in the strides and not in the shape. Every stride must be used: a preserved
  // layout whose stride list is longer than the tile fails here.
  ShapeType windowShape = buildShapeLikeTile(context, tile, leaves);
  size_t index = 0;
  StrideType windowStride =
      buildStrideLikeShape(context, windowShape, strides, index);
  if (!windowShape || !windowStride || index != strides.size())
    return failure();
  LayoutType logical =
      LayoutType::getChecked([&] { return emitLayoutInferenceError(location); },
                             context, windowShape, windowStride);
  if (!logical)
    return failure();

  // The physical layout comes from one of three sources. An identity map pairs the storage shape
  // with the window's own strides, a preserved mapped layout is the parent's as it stands, and any
  // other mapped window is derived from the logical layout.
  LayoutType physical;
  if (kind == LayoutMapKind::identity) {
    // The logical build above advanced the counter, so it must start again from zero for the
    // storage strides.
    index = 0;
    StrideType storageStride =
        buildStrideLikeShape(context, storageShape, strides, index);
    if (!storageShape || !storageStride || index != strides.size())
      return failure();
    physical = LayoutType::getChecked(
        [&] {
          // An empty diagnostic lets the layout check fail quietly when the caller gave no
          // location.
          if (!location)
            return InFlightDiagnostic();
          return mlir::emitError(*location)
                 << "Failed to infer physical LayoutType: ";
        },
        context, storageShape, storageStride);
  } else if (preserve) {
    physical = parent.getPhysicalLayout();
  } else {
    // The parent's physical layout guides the derivation only if it describes the same mapping and
    // axis order. After re-anchoring or a full permutation it does not, so a null layout is passed
    // instead.
    bool explicitLayout =
        !reanchored && !(request.attributes &&
                         request.attributes.get(kCompactFullPermutation));
    physical = derivePhysicalLayout(
        context, parent.getPointer(), logical, kind,
        explicitLayout ? parent.getPhysicalLayout() : LayoutType(), 0);
  }
  if (!physical)
    return failure();

  // Compares the window with the buffer behind `source`, in bytes. For example, an f32 window of
  // 16 elements at offset 64 ends at 64 + 64 = 128 bytes; a parent of 24 elements has only 96, so
  // it is refused. An unknown span or capacity, or a runtime offset, skips the comparison, but an
  // overflow while measuring fails in any case.
  if (bits > 0) {
    ViewQuery query;
    SpanResult window = query.accessWindowElements(
        source, physical, aligned, request.userStride || preserve,
        isL0CFloat32OrInt32Tensor(parent.getPointer(),
                                  parent.getLayoutMapKind()));
    SpanResult capacity =
        query.staticBufferSpan(source, parent.getPhysicalLayout());
    if (window.overflowed || capacity.overflowed)
      return failure();
    if (!request.runtimeOffset && window.hasValue && capacity.hasValue) {
      ByteRange range =
          elementRangeToByteRange(offset, bits, window.value, capacity.value);
      if (!range.valid)
        return report(diag_text::kPhysicalBoundsOverflow);
      if (range.exceeds) {
        if (location)
          mlir::emitError(*location)
              << "local access window " << windowShape << " at byte offset "
              << offset << " has physical span " << range.windowBytes
              << " bytes, exceeding parent extent " << range.capacityBytes
              << " bytes; parent logical layout: " << parent.getLogicalLayout()
              << "; parent physical layout: " << parent.getPhysicalLayout()
              << "; window physical layout: " << physical;
        return failure();
      }
    }
  }

  // The offset leaves no trace in the type: pointer, layouts and map kind are all that is stored.
  // Later checks have to recover it from the op, which is why spans are queried through `source`.
  Type result = velkir::TensorType::get(context, parent.getPointer(), logical,
                                        physical, kind);
  if (channel)
    result = ChannelType::get(context, result, channel.getDepth(),
                              channel.getKind());
  inferred.push_back(result);
  return success();
}

// Gathers the attributes and the optional offset into a WindowRequest and leaves every rule to
// inferLocalSliceType. A third operand, if present, is the runtime offset and takes precedence
// over `offset_bytes`.
LogicalResult LocalSliceOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location> location, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  WindowRequest request;
  request.attributes = attributes;
  if (auto offset = getInferenceAttr(attributes, properties, "offset_bytes",
                                     &LocalSliceOp::Properties::offset_bytes))
    request.offsetBytes = offset.getValue().getSExtValue();
  request.userStride = getInferenceAttr(attributes, properties, "user_stride",
                                        &LocalSliceOp::Properties::user_stride);
  request.layoutMap = getInferenceAttr(attributes, properties, "layout_map",
                                       &LocalSliceOp::Properties::layout_map);
  if (operands.size() == 3)
    request.runtimeOffset = operands[2];
  return inferLocalSliceType(context, location, operands, request, inferred);
}

bool LocalSliceOp::isCompatibleReturnTypes(TypeRange inferred,
                                           TypeRange declared) {
  return isViewTypeCompatible(inferred, declared);
}

//===----------------------------------------------------------------------===//
// local_slice and same-type reinterpret_view: the window verifier
//===----------------------------------------------------------------------===//

/// The rules of an access window of `op` on `source` shaped by `tileValue`.
static LogicalResult verifyLocalViewWindow(Operation *op, Value source,
                                           Value tileValue, Value result,
                                           int64_t offset, ArrayAttr userStride,
                                           Value runtimeOffset) {
  // Repeats the window rules on the finished op, where the declared result type may differ from
  // the inferred one, and gives most refusals a message that inference lacks. Offset rules come
  // first, then the compact permutation, the bounds, `layout_map` and the strides. A source with
  // no underlying tensor type is accepted unchecked.
  velkir::TensorType parent = getUnderlyingTensorType(source.getType());
  if (!parent)
    return success();
  velkir::TensorType window = getUnderlyingTensorType(result.getType());
  MemLoc memloc = getMemLoc(parent);
  if (memloc == MemLoc::gm)
    return op->emitOpError("local_slice operates only on on-chip buffers (UB "
                           "/ L1 / L0A / L0B / L0C / BIAS); use "
                           "velkir.tile_slice for GM");
  LeafVector parentShape;
  collectShapeLeaves(parent.getLogicalLayout().getShape(), parentShape);
  LeafVector leaves = getFoldedTileLeaves(tileValue);
  size_t n = leaves.size(), rank = parentShape.size();
  if (n == 0)
    return op->emitOpError("tile must have at least one leaf");
  if (rank < n)
    return op->emitOpError("buffer rank (")
           << rank << ") is smaller than tile rank (" << n << ")";
  // Dynamic leaves are let through; only a known value can be called non-positive.
  for (auto [i, leaf] : llvm::enumerate(leaves))
    if (!isDynamicLeaf(leaf) && leaf <= 0)
      return op->emitOpError("tile[") << i << "] must be positive: " << leaf;
  unsigned bits = getElementBitWidth(getElementType(parent));
  // Stops here because the element size in bytes is the divisor of the offset test below.
  if (bits == 0)
    return op->emitOpError("element type has zero bit width");

  // Mirrors the offset branch of inferLocalSliceType. With a runtime offset the static attribute
  // is not examined at all.
  if (runtimeOffset) {
    if (!isAssumedPositive(runtimeOffset))
      return op->emitOpError(diag_text::kRuntimeOffsetWitness);
  } else {
    if (offset < 0)
      return op->emitOpError("offset_bytes must be non-negative: ") << offset;
    if (hasInvalidStaticProvenanceOffset(source, offset))
      return op->emitOpError(diag_text::kAccumulatedOffsetOverflow);
    if (offset % getWholeElementBytes(bits) != 0)
      return op->emitOpError(describeOffsetInsideElement(offset, bits));
    int64_t alignment = getWindowOffsetAlignment(parent);
    if (offset % alignment != 0) {
      // The BIAS text spells out 128 instead of printing `alignment`, so it has to agree with what
      // getWindowOffsetAlignment returns for that memory.
      if (memloc == MemLoc::bias)
        return op->emitOpError("offset_bytes (")
               << offset << ") on BIAS must be a multiple of 128 bytes";
      return op->emitOpError("offset_bytes (")
             << offset << ") on " << stringifyMemLoc(memloc)
             << " must be a multiple of " << alignment << " bytes";
    }
  }

  ViewQuery query;
  bool compactPermutation = op->hasAttr(kCompactFullPermutation);
  // A compact full permutation views a whole rank-2 L0A matrix with its axes exchanged. The order
  // of the tests matters: the rank test guards the indexing of both lists and the use of `window`,
  // and the static test makes the comparison of extents meaningful.
  if (compactPermutation) {
    LayoutMapKind kind = parent.getLayoutMapKind();
    if (memloc != MemLoc::l0a ||
        (kind != LayoutMapKind::nd2nz && kind != LayoutMapKind::dn2nz))
      return op->emitOpError(
          "compact full permutation requires an L0A mapped memref");
    if (runtimeOffset || offset != 0)
      return op->emitOpError(
          "compact full permutation requires zero offset_bytes");
    if (userStride)
      return op->emitOpError(
          "compact full permutation does not accept user_stride");
    if (!window || rank != 2 || n != 2)
      return op->emitOpError(
          "compact full permutation requires rank-2 parent and result "
          "layouts");
    if (llvm::any_of(parentShape, isDynamicLeaf) ||
        llvm::any_of(leaves, isDynamicLeaf))
      return op->emitOpError(
          "compact full permutation requires fully static shapes");
    // A parent of shape (32, 64) accepts only the tile (64, 32).
    if (leaves[0] != parentShape[1] || leaves[1] != parentShape[0])
      return op->emitOpError("compact full permutation tile must exactly "
                             "swap the parent logical axes");
    LeafVector windowShape;
    collectShapeLeaves(window.getLogicalLayout().getShape(), windowShape);
    if (ArrayRef<int64_t>(windowShape) != ArrayRef<int64_t>(leaves))
      return op->emitOpError("compact full permutation result logical shape "
                             "must equal its tile");
    // Derived without the parent's physical layout, so the result must be packed as if it were a
    // fresh tensor. Strides or padding inherited from the parent would not match.
    if (window.getPhysicalLayout() !=
        derivePhysicalLayout(op->getContext(), parent.getPointer(),
                             window.getLogicalLayout(), kind))
      return op->emitOpError("compact full permutation result physical "
                             "layout must be canonical packed");
    SpanResult span = getLayoutSpan(window.getPhysicalLayout());
    SpanResult capacity =
        query.staticBufferSpan(source, parent.getPhysicalLayout());
    if (span.overflowed || capacity.overflowed)
      return op->emitOpError(
          "compact full permutation physical extent overflows int64");
    // Stricter than the general bounds check below: here an unknown span or capacity is itself a
    // refusal.
    if (!span.hasValue || !capacity.hasValue || span.value > capacity.value)
      return op->emitOpError(
          "compact full permutation exceeds the parent physical capacity");
  }

  LeafVector aligned = alignLocalTileExtents(parent, memloc, bits, leaves);
  if (window) {
    bool preserve = userStride || preservesLayout(op);
    // Measures the declared physical layout, not one derived again, with the same query that
    // inference uses. Explicit strides count as a preserved layout, as they do there.
    SpanResult windowSpan = query.accessWindowElements(
        source, window.getPhysicalLayout(), aligned, preserve,
        isL0CFloat32OrInt32Tensor(parent.getPointer(),
                                  parent.getLayoutMapKind()));
    SpanResult capacity =
        query.staticBufferSpan(source, parent.getPhysicalLayout());
    if (windowSpan.overflowed)
      return op->emitOpError("physical result span overflows int64");
    if (capacity.overflowed)
      return op->emitOpError("parent physical extent overflows int64");
    // Unknown sizes are not an error: the bounds are enforced only when offset, span and capacity
    // are all static.
    if (!runtimeOffset && windowSpan.hasValue && capacity.hasValue) {
      ByteRange range = elementRangeToByteRange(offset, bits, windowSpan.value,
                                                capacity.value);
      if (!range.valid)
        return op->emitOpError(diag_text::kPhysicalBoundsOverflow);
      if (range.exceeds)
        return op->emitOpError("offset_bytes(")
               << offset << ") + physical_result_bytes(" << range.windowBytes
               << ") exceeds parent extent bytes(" << range.capacityBytes
               << ")";
    }
  }

  // Looked up by name because this function also serves reinterpret_view; an op without the
  // attribute simply skips the rule.
  if (auto layoutMap = op->getAttrOfType<IntegerAttr>("layout_map")) {
    if (std::optional<std::string> violation = checkLayoutMapReanchoring(
            layoutMap, parent.getLayoutMapKind(), bool(userStride), n))
      return op->emitOpError(*violation);
  }

  if (userStride) {
    if (userStride.size() != aligned.size())
      return op->emitOpError("user_stride rank (")
             << userStride.size() << ") must equal aligned flat rank ("
             << aligned.size() << ")";
    for (Attribute entry : userStride) {
      auto integer = dyn_cast<IntegerAttr>(entry);
      if (!integer)
        return op->emitOpError("user_stride entries must be I64IntegerAttr");
      int64_t value = integer.getValue().getSExtValue();
      // Zero is accepted, and -1 stands for a stride known only at run time.
      if (value < -1)
        return op->emitOpError(
                   "user_stride entry must be non-negative or kDynamic: ")
               << value;
    }
  }
  return success();
}

LogicalResult LocalSliceOp::verify() {
  return verifyLocalViewWindow(*this, getSource(), getTile(), getResult(),
                               getOffsetBytes(), getUserStrideAttr(),
                               getOffset());
}

//===----------------------------------------------------------------------===//
// reinterpret_view
//===----------------------------------------------------------------------===//

/// The compact typed view of a dtype-changing reinterpretation of `parent`.
static velkir::TensorType
inferRetypedView(MLIRContext *context, velkir::TensorType parent, Type dtype,
                 Value tileValue, ArrayAttr userStride, bool preserve) {
  // Returns a null type for every refusal and emits nothing itself. Shape and strides are taken as
  // counts of the new element type; they are not rescaled from the old one. Whether the result
  // fits the source's allocation is left to verifyDTypeReinterpretation.
  Type from = getElementType(parent);
  if (!isByteGranularElementType(dtype) || !isByteGranularElementType(from))
    return {};
  auto tile = dyn_cast<TileType>(tileValue.getType());
  if (!tile || !isStaticPositiveLayout(parent.getLogicalLayout()) ||
      !isStaticPositiveLayout(parent.getPhysicalLayout()))
    return {};
  LeafVector leaves = getFoldedTileLeaves(tileValue);
  if (leaves.empty() || llvm::any_of(leaves, [](int64_t v) { return v <= 0; }))
    return {};
  // The tile may be a single leaf or a flat tuple of leaves. Deeper nesting is refused because the
  // result layout is built flat and could not reproduce it.
  if (!tile.isLeaf())
    for (Attribute child : tile.getElements())
      if (!isLeafTile(dyn_cast_or_null<TileType>(getIntTupleChild(child))))
        return {};
  LeafVector strides;
  if (userStride) {
    if (userStride.size() != leaves.size())
      return {};
    for (Attribute entry : userStride) {
      auto integer = dyn_cast<IntegerAttr>(entry);
      // Tighter than for a same-type window: zero and dynamic strides are refused too.
      if (!integer || integer.getValue().getSExtValue() <= 0)
        return {};
      strides.push_back(integer.getValue().getSExtValue());
    }
  } else if (preserve) {
    collectStrideLeaves(parent.getLogicalLayout().getStride(), strides);
  } else {
    strides = computeCompactStrides(leaves);
  }
  // A stride list longer than the tile, possible when the layout is preserved, is cut to its
  // leading entries; a shorter one cannot describe the window.
  if (strides.size() < leaves.size())
    return {};
  strides.resize(leaves.size());
  LayoutType logical = LayoutType::get(context, buildFlatShape(context, leaves),
                                       buildFlatStride(context, strides));
  PointerType pointer = PointerType::get(context, getMemLoc(parent), dtype);

  // Padding is the gap between one outer step and the block it spans, counted in elements. With
  // trailing physical extents 4, 16, 16 the block is 1024; an outer stride of 1088 leaves 64.
  // Other map kinds keep zero.
  int64_t padding = 0;
  if (parent.getLayoutMapKind() == LayoutMapKind::nd2nz) {
    LeafVector shape, stride;
    collectShapeLeaves(parent.getPhysicalLayout().getShape(), shape);
    collectStrideLeaves(parent.getPhysicalLayout().getStride(), stride);
    size_t m = shape.size();
    int64_t block;
    // The size test must come first, since `m - 4` would wrap for fewer than four axes. An outer
    // stride smaller than its block gives negative padding and is refused.
    if (m < 4 || stride.size() != m ||
        llvm::MulOverflow(shape[m - 3], shape[m - 2], block) ||
        llvm::MulOverflow(block, shape[m - 1], block) ||
        llvm::SubOverflow(stride[m - 4], block, padding) || padding < 0)
      return {};
    unsigned fromBits = getElementBitWidth(from);
    unsigned toBits = getElementBitWidth(dtype);
    // The gap keeps its size in bits while its element count changes: 64 elements of f32 become 64
    // * 32 / 16 = 128 of f16. Three elements of f16 make 48 bits, which is no whole number of f32,
    // so that view is refused.
    if (padding != 0 && fromBits != toBits) {
      int64_t scaled;
      if (toBits == 0 ||
          llvm::MulOverflow(padding, int64_t(fromBits), scaled) ||
          scaled % toBits != 0)
        return {};
      padding = scaled / toBits;
    }
  }
  LayoutType physical =
      derivePhysicalLayout(context, pointer, logical, parent.getLayoutMapKind(),
                           LayoutType(), padding);
  if (!physical)
    return {};
  return velkir::TensorType::get(context, pointer, logical, physical,
                                 parent.getLayoutMapKind());
}

// Takes one of two routes, chosen by whether `dtype` equals the source's element type. An
// unchanged type is an ordinary local window and follows inferLocalSliceType; a changed one goes
// to inferRetypedView. The verifier makes the same choice, and the two must stay in step.
LogicalResult ReinterpretViewOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location> location, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  if (operands.size() != 2 || !operands[0] || !operands[1])
    return failure();
  velkir::TensorType parent = getUnderlyingTensorType(operands[0].getType());
  if (!parent)
    return failure();
  auto dtype = getInferenceAttr(attributes, properties, "dtype",
                                &ReinterpretViewOp::Properties::dtype);
  if (!dtype)
    return failure();
  WindowRequest request;
  if (auto offset =
          getInferenceAttr(attributes, properties, "offset_bytes",
                           &ReinterpretViewOp::Properties::offset_bytes))
    request.offsetBytes = offset.getValue().getSExtValue();
  request.userStride =
      getInferenceAttr(attributes, properties, "user_stride",
                       &ReinterpretViewOp::Properties::user_stride);
  // A unit attribute, so its presence is the whole value; it may be found in the dictionary or in
  // the properties.
  bool preserve =
      getInferenceAttr(attributes, properties, "preserve_layout",
                       &ReinterpretViewOp::Properties::preserve_layout) !=
      nullptr;
  if (dtype.getValue() == getElementType(parent)) {
    // inferLocalSliceType sees only a dictionary, so the mark is written into a copy even if it
    // was found in the properties. Erasing it first also removes an entry of the wrong kind, which
    // would otherwise still be present.
    NamedAttrList window;
    if (attributes)
      window.append(attributes.getValue());
    window.erase(attr::kReinterpretPreserveLayout);
    if (preserve)
      window.set(attr::kReinterpretPreserveLayout, UnitAttr::get(context));
    request.attributes = window.getDictionary(context);
    return inferLocalSliceType(context, location, operands, request, inferred);
  }
  return appendInferred(inferRetypedView(context, parent, dtype.getValue(),
                                         operands[1], request.userStride,
                                         preserve),
                        inferred);
}

bool ReinterpretViewOp::isCompatibleReturnTypes(TypeRange inferred,
                                                TypeRange declared) {
  return isViewTypeCompatible(inferred, declared);
}

// A dtype-changing reinterpretation is a typed window: checked against every
// allocation its source may address.
LogicalResult ReinterpretViewOp::verify() {
  // Settles what holds for both routes, then hands over to the verifier for the one taken. An
  // operand or result with no underlying tensor type is accepted as it is.
  velkir::TensorType parent = getUnderlyingTensorType(getSource().getType());
  velkir::TensorType window = getUnderlyingTensorType(getResult().getType());
  if (!parent || !window)
    return success();
  if (getDtype() != getElementType(window))
    return emitOpError("dtype must equal result element type");
  // Types are uniqued in the MLIR context, so this comparison covers the nesting of the shape as
  // well as its extents.
  if (getPreserveLayout() && window.getLogicalLayout().getShape() !=
                                 parent.getLogicalLayout().getShape())
    return emitOpError("omitted shape must preserve the input logical shape");
  // This op has no runtime offset operand, so a null value is passed and the static offset is
  // always examined.
  if (getDtype() == getElementType(parent))
    return verifyLocalViewWindow(*this, getSource(), getShape(), getResult(),
                                 getOffsetBytes(), getUserStrideAttr(),
                                 Value());
  return verifyDTypeReinterpretation(*this, getSource(), getResult().getType(),
                                     getDtype(), getOffsetBytes());
}

//===----------------------------------------------------------------------===//
// storage_cast
//===----------------------------------------------------------------------===//

// A typed window, checked against every allocation its source may address.
LogicalResult StorageCastOp::verify() {
  // The same check as a dtype-changing reinterpret_view, so altering verifyDTypeReinterpretation
  // changes the rules of both ops.
  return verifyDTypeReinterpretation(*this, getSource(), getResult().getType(),
                                     getDtype(), getOffsetBytes());
}
