//===- ActualShapes.cpp - actual shapes of accesses and tail views --------===//

#include "transforms/layout/ActualShapes.h"

#include "transforms/layout/VfGroups.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Dominance.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Shapes and state
//===----------------------------------------------------------------------===//

bool mlir::velkir::areStaticallyEqual(ArrayRef<ShapeLeaf> lhs,
                                      ArrayRef<ShapeLeaf> rhs) {
  // False means "not known to be equal" rather than "different": a dynamic extent on either side
  // fails the test, even when both leaves carry the same value. Two empty shapes are equal. The
  // size check has to come first because `zip_equal` requires ranges of equal length.
  if (lhs.size() != rhs.size())
    return false;
  for (auto [a, b] : llvm::zip_equal(lhs, rhs))
    if (isDynamicLeaf(a.extent) || isDynamicLeaf(b.extent) ||
        a.extent != b.extent)
      return false;
  return true;
}

// Only the leaf of `shape` is tested for being dynamic, since a static leaf can never equal a
// dynamic marker in `nominal`. For example (16, 32) against (16, 32) matches, while (16, dynamic)
// against (16, 32) does not. `viewForAccess` relies on a true result to leave the source without a
// view.
bool mlir::velkir::matchesStaticExtents(ArrayRef<ShapeLeaf> shape,
                                        ArrayRef<int64_t> nominal) {
  if (shape.size() != nominal.size())
    return false;
  for (auto [leaf, extent] : llvm::zip_equal(shape, nominal))
    if (isDynamicLeaf(leaf.extent) || leaf.extent != extent)
      return false;
  return true;
}

// `declaredSlots` memoizes answers derived from the IR, null ones included, so entries kept across
// an IR change would be stale. Resetting `failed` keeps an earlier error from carrying over into
// the next use of the state.
void LayoutInferenceState::clear() {
  vfGroupOps.clear();
  lhsMAxisSeeds.clear();
  valueActualShapes.clear();
  writerAccessShapes.clear();
  writerSourceShapes.clear();
  matmulTailRequests.clear();
  channelStyleRoots.clear();
  typedRootOps.clear();
  failed = false;
  openVfScopes.clear();
  vfModeAncestors.clear();
  declaredSlots.clear();
}

// No leaf gets a value here, so a dynamic marker in `extents` yields a leaf that
// `createActualShapeView` rejects.
ActualShape mlir::velkir::staticLeaves(ArrayRef<int64_t> extents) {
  ActualShape shape;
  for (int64_t extent : extents)
    shape.push_back({extent, Value()});
  return shape;
}

// A null value gives a null type instead of a crash, and the helpers built on this one depend on
// that when they test only the type.
velkir::TensorType mlir::velkir::getAccessedTensorType(Value value) {
  return value ? getUnderlyingTensorType(value.getType()) : velkir::TensorType();
}

std::optional<MemLoc> mlir::velkir::getAccessedMemLoc(Value value) {
  velkir::TensorType tensor = getAccessedTensorType(value);
  if (!tensor || !tensor.getPointer())
    return std::nullopt;
  return tensor.getPointer().getMemloc();
}

bool mlir::velkir::getLogicalShapeLeaves(Value value,
                                         SmallVectorImpl<int64_t> &leaves) {
  velkir::TensorType tensor = getAccessedTensorType(value);
  if (!tensor)
    return false;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves);
  return true;
}

/// A size or tile operand as a leaf: a constant through casts is static.
static ShapeLeaf foldedLeaf(Value operand, int64_t marker) {
  // A constant drops its operand, so a cast constant 32 becomes {32, null}. Otherwise `marker` is
  // stored next to the operand, and it must be a dynamic marker, or later code would take it for a
  // real extent.
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(operand))
    return {*constant, Value()};
  return {marker, operand};
}

//===----------------------------------------------------------------------===//
// Leaves of tree operands
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::coordinateLeaves(Value coord, ActualShape &out) {
  // Static leaves come from the coordinate's type and dynamic ones from the operands of its
  // `MakeCoordOp`. Leaves are pushed to `out` as they are found, so after a failure `out` may hold
  // a partial shape and must not be used.
  auto type = coord ? dyn_cast<CoordType>(coord.getType()) : CoordType();
  if (!type)
    return failure();
  LeafVector leaves;
  collectCoordLeaves(type, leaves);
  ValueRange dynamic;
  if (auto make = coord.getDefiningOp<MakeCoordOp>())
    dynamic = make.getDynamicValues();
  // `next` counts dynamic leaves only. For a type (0, ?, 5, ?) with operands (a, b), leaf 1 takes
  // a and leaf 3 takes b.
  size_t next = 0;
  for (int64_t leaf : leaves) {
    if (!isDynamicLeaf(leaf)) {
      out.push_back({leaf, Value()});
      continue;
    }
    // This also catches a coordinate with no `MakeCoordOp` producer: `dynamic` is then empty and
    // the first dynamic leaf fails.
    if (next >= dynamic.size())
      return failure();
    Value operand = dynamic[next++];
    // Folding matters to `actualExtents`, which recognizes a zero offset by extent 0 without a
    // value, even if the zero was passed as an operand.
    if (std::optional<int64_t> constant = getConstantIntThroughCasts(operand))
      out.push_back({*constant, Value()});
    else
      out.push_back({-1, operand});
  }
  return success();
}

// With `foldConstants`, constant operands become static leaves; without it, each dynamic leaf
// keeps its marker and operand. `requireProducer` decides what a dynamic leaf means when no
// `MakeTileOp` defines the tile: failure if set, otherwise a dynamic leaf without a value.
LogicalResult mlir::velkir::tileOperandLeaves(Value tile, bool foldConstants,
                                              ActualShape &out,
                                              bool requireProducer) {
  auto type = tile ? dyn_cast<TileType>(tile.getType()) : TileType();
  if (!type)
    return failure();
  LeafVector leaves;
  collectTileLeaves(type, leaves);
  auto make = tile.getDefiningOp<MakeTileOp>();
  ValueRange dynamic;
  if (make)
    dynamic = make.getDynamicValues();
  size_t next = 0;
  // Leaves are gathered here and appended only on success, so a failure leaves `out` unchanged.
  ActualShape result;
  for (int64_t leaf : leaves) {
    if (!isDynamicLeaf(leaf) || (!make && !requireProducer)) {
      result.push_back({leaf, Value()});
      continue;
    }
    if (next >= dynamic.size())
      return failure();
    Value operand = dynamic[next++];
    result.push_back(foldConstants ? foldedLeaf(operand, -1)
                                   : ShapeLeaf{leaf, operand});
  }
  out.append(result.begin(), result.end());
  return success();
}

/// The capacity leaves of a tile slice's tile: dynamic leaves become the
/// constant `velkir.make_tile` operand they take, when it is one.
static LogicalResult tileCapacityLeaves(TileSliceOp slice,
                                        SmallVectorImpl<int64_t> &out) {
  ActualShape leaves;
  if (failed(tileOperandLeaves(slice.getTile(), /*foldConstants=*/true,
                               leaves)))
    return failure();
  // Only extents survive. A tile (32, ?) whose operand is the constant 16 gives 32, 16; with a
  // non-constant operand the second entry stays dynamic and can never match in
  // `matchesStaticExtents`.
  for (const ShapeLeaf &leaf : leaves)
    out.push_back(leaf.extent);
  return success();
}

//===----------------------------------------------------------------------===//
// Actual extents
//===----------------------------------------------------------------------===//

/// The generic actual shape: static leaves of `leaves` as they are, dynamic
/// ones read back from the tensor with extract operations.
static void appendGenericExtents(OpBuilder &builder, Location loc, Value value,
                                 velkir::TensorType tensor, ArrayRef<int64_t> leaves,
                                 ActualShape &out) {
  Value shape;
  for (auto [index, leaf] : llvm::enumerate(leaves)) {
    if (!isDynamicLeaf(leaf)) {
      out.push_back({leaf, Value()});
      continue;
    }
    // The layout and shape are extracted at most once, at the first dynamic leaf, so a fully
    // static shape creates no operations.
    if (!shape) {
      LayoutType layout = tensor.getLogicalLayout();
      Value extracted = builder.create<ExtractLayoutOp>(loc, layout, value);
      shape = builder.create<ExtractShapeOp>(loc, layout.getShape(), extracted);
    }
    // `index` is the position among all leaves, static ones included, not a count of the dynamic
    // ones.
    Value dim = builder.create<ExtractDimOp>(loc, builder.getI64Type(), shape,
                                             builder.getI64IntegerAttr(index));
    out.push_back({leaf, dim});
  }
}

/// The actual shape of a `velkir.memref_slice` whose coordinate has one leaf
/// per logical leaf.
static LogicalResult memrefSliceExtents(OpBuilder &builder, Location loc,
                                        MemRefSliceOp slice,
                                        ArrayRef<int64_t> coordLeaves,
                                        size_t rank, ActualShape &out) {
  ActualShape source;
  // The source is resolved recursively, so chains of slices work. Its rank must match because kept
  // dimensions below copy `source[j]` by position.
  if (failed(actualExtents(builder, loc, slice.getMemref(), source)) ||
      source.size() != rank)
    return failure();
  Value sizes = slice.getSizes();
  LeafVector sizeLeaves;
  ValueRange dynamic;
  if (sizes) {
    auto type = dyn_cast<ShapeType>(sizes.getType());
    if (!type)
      return failure();
    collectShapeLeaves(type, sizeLeaves);
    if (sizeLeaves.size() != rank)
      return failure();
    if (auto make = sizes.getDefiningOp<MakeShapeOp>())
      dynamic = make.getDynamicValues();
  }
  size_t next = 0;
  for (size_t j = 0; j < rank; ++j) {
    // Without a sizes operand, a dimension that is not kept has extent 1, because the coordinate
    // selects a single position in it.
    ShapeLeaf leaf{1, Value()};
    if (sizes) {
      int64_t size = sizeLeaves[j];
      if (!isDynamicLeaf(size)) {
        leaf = {size, Value()};
      } else {
        Value operand;
        // Dynamic sizes take the `MakeShapeOp` operands in order. If the sizes come from
        // elsewhere, `dynamic` is empty and the extent is read back from the shape value at leaf
        // `j`.
        if (next < dynamic.size())
          operand = dynamic[next++];
        else
          operand = builder.create<ExtractDimOp>(
              loc, builder.getI64Type(), sizes, builder.getI64IntegerAttr(j));
        leaf = foldedLeaf(operand, size);
      }
    }
    // A kept dimension overrides its size only after that size has consumed its operand. Testing
    // this earlier would shift the operands: with sizes (?, ?) from (a, b) and coordinate (keep,
    // 0), leaf 1 must get b, not a.
    if (coordLeaves[j] == kKeepCoord)
      leaf = source[j];
    out.push_back(leaf);
  }
  return success();
}

// Slices are resolved from their operands where possible, and other values fall back to the type,
// with dynamic leaves extracted from the tensor. Operations may be created at the builder's
// insertion point, so `value` must be available there.
LogicalResult mlir::velkir::actualExtents(OpBuilder &builder, Location loc,
                                          Value value, ActualShape &out) {
  velkir::TensorType tensor = getAccessedTensorType(value);
  if (!tensor)
    return failure();
  LeafVector leaves;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves);
  Operation *def = value.getDefiningOp();

  if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def)) {
    auto coordType = dyn_cast_or_null<CoordType>(
        slice.getCoord() ? slice.getCoord().getType() : Type());
    LeafVector coord;
    if (coordType)
      collectCoordLeaves(coordType, coord);
    // A coordinate with a different number of leaves cannot be matched dimension by dimension, so
    // such a slice takes the generic path at the end.
    if (coordType && coord.size() == leaves.size())
      return memrefSliceExtents(builder, loc, slice, coord, leaves.size(),
                                out);
  }

  if (auto slice = dyn_cast_or_null<TileSliceOp>(def)) {
    // A tile slice over a memref slice can reach past the end of a smaller source, so its static
    // extents are tightened here. If any of the conditions below fails, the leaves of the type
    // stay as they are.
    if (slice.getSource().getDefiningOp<MemRefSliceOp>()) {
      ActualShape source, tile, coord;
      if (succeeded(actualExtents(builder, loc, slice.getSource(), source)) &&
          succeeded(tileOperandLeaves(slice.getTile(), /*foldConstants=*/true,
                                      tile)) &&
          succeeded(coordinateLeaves(slice.getCoord(), coord)) &&
          tile.size() == leaves.size() && coord.size() == leaves.size() &&
          source.size() >= leaves.size()) {
        // Source and tile are aligned at their last dimensions. With source (1, 64, 20), tile (32,
        // 32) and coordinate (0, 0), the shift is 1 and the leaves become min(32, 64) = 32 and
        // min(32, 20) = 20.
        size_t shift = source.size() - leaves.size();
        for (size_t j = 0; j < leaves.size(); ++j) {
          const ShapeLeaf &from = source[j + shift];
          // The minimum holds only for a tile that starts at offset 0 with both extents known. At
          // another offset less of the source remains, so the leaf keeps the extent from the type.
          if (coord[j].value || coord[j].extent != 0 ||
              isDynamicLeaf(tile[j].extent) || isDynamicLeaf(from.extent))
            continue;
          leaves[j] = std::min(tile[j].extent, from.extent);
        }
      }
    }
  }

  // The tile of a local slice states its actual shape directly. Without a `MakeTileOp` for a
  // dynamic leaf this fails rather than falling back to extraction.
  if (auto slice = dyn_cast_or_null<LocalSliceOp>(def))
    return tileOperandLeaves(slice.getTile(), /*foldConstants=*/false, out,
                             /*requireProducer=*/true);

  appendGenericExtents(builder, loc, value, tensor, leaves, out);
  return success();
}

//===----------------------------------------------------------------------===//
// Capacities and declared slots
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::nominalExtents(Value value,
                                           SmallVectorImpl<int64_t> &out) {
  // The capacity of a tile slice is its tile, not the logical shape of its result, which may be
  // smaller at the edge of the source.
  if (auto slice = value.getDefiningOp<TileSliceOp>())
    return tileCapacityLeaves(slice, out);
  if (!getLogicalShapeLeaves(value, out))
    return failure();
  return success();
}

LogicalResult mlir::velkir::slotNominalExtents(Value value,
                                               SmallVectorImpl<int64_t> &out) {
  if (auto slice = value.getDefiningOp<TileSliceOp>())
    return tileCapacityLeaves(slice, out);
  // After tile slices, a declared slot has priority. Only when there is none does the walk below
  // look through permutes, tile slices and local slices and take the logical shape of the value
  // where it stops.
  velkir::TensorType tensor = declaredSlotTensorType(value);
  if (!tensor) {
    Value current = value;
    // Each step moves to an operand defined earlier, so the walk ends on
    // verified IR; the bound keeps malformed cycles finite.
    for (unsigned steps = 0; current && steps < 1024; ++steps) {
      Operation *def = current.getDefiningOp();
      if (isa_and_nonnull<PermuteViewOp, TileSliceOp>(def))
        current = def->getOperand(0);
      else if (auto slice = dyn_cast_or_null<LocalSliceOp>(def))
        current = slice.getSource();
      else
        break;
    }
    tensor = getAccessedTensorType(current);
    if (!tensor)
      return failure();
  }
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), out);
  return success();
}

static bool declaresSlotLayout(Operation *op) {
  return op && op->getAttr(attr::kDeclaredSlotLayout);
}

// Walks from a view towards its storage and returns the nearest value whose operation carries the
// slot attribute. Permutes are not looked through, so they end the walk. The result is null when
// no slot is found.
Value mlir::velkir::declaredSlotValue(Value value) {
  Value current = value;
  for (unsigned steps = 0; current && steps < 1024; ++steps) {
    Operation *def = current.getDefiningOp();
    if (!def)
      break;
    // The attribute is checked before the operation is looked through, so a slice or cast that
    // declares a slot is itself the slot.
    if (declaresSlotLayout(def))
      return current;
    if (auto slice = dyn_cast<MemRefSliceOp>(def))
      current = slice.getMemref();
    else if (auto slice = dyn_cast<LocalSliceOp>(def))
      current = slice.getSource();
    else if (isa<ReinterpretViewOp, StorageCastOp, TileSliceOp>(def) &&
             def->getNumOperands() > 0)
      current = def->getOperand(0);
    else
      break;
  }
  // The walk may also stop at a value without the attribute, such as a block argument. It still
  // counts as a slot if it is a merged tensor value.
  if (current && isMergedTensorValue(current))
    return current;
  return Value();
}

// Null answers are cached too, so values without a slot are not walked again. The cache is valid
// only while the defining chain of `value` is unchanged.
Value mlir::velkir::declaredSlotValue(LayoutInferenceState &state,
                                      Value value) {
  auto it = state.declaredSlots.find(value);
  if (it != state.declaredSlots.end())
    return it->second;
  Value slot = declaredSlotValue(value);
  state.declaredSlots.try_emplace(value, slot);
  return slot;
}

velkir::TensorType mlir::velkir::declaredSlotTensorType(Value value) {
  // A reinterpreting or casting view answers with its own type. The walk in `declaredSlotValue`
  // would pass through it and return the shape from before the cast.
  if (isa_and_nonnull<ReinterpretViewOp, StorageCastOp>(value.getDefiningOp()))
    return getAccessedTensorType(value);
  return getAccessedTensorType(declaredSlotValue(value));
}

// An operation that declares a slot is not a view of one, even if its kind is listed below. Block
// arguments are not views either.
bool mlir::velkir::isSlotView(Value value) {
  Operation *def = value.getDefiningOp();
  if (!def || declaresSlotLayout(def))
    return false;
  return isa<ReinterpretViewOp, StorageCastOp, TileSliceOp, LocalSliceOp,
             MemRefSliceOp>(def);
}

//===----------------------------------------------------------------------===//
// Copies and reads
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::copyDestinationExtents(OpBuilder &builder,
                                                   Location loc,
                                                   Operation *copy,
                                                   Value value,
                                                   ActualShape &out) {
  Value destination;
  if (auto memCopy = dyn_cast<MemCopyOp>(copy))
    destination = memCopy.getDst();
  else if (auto ubCopy = dyn_cast<UBCopyOp>(copy))
    destination = ubCopy.getDst();
  // Fails for operations other than the two copies above, whose destination stays null, and when
  // `value` is the destination itself, since there is then no other side to take a shape from.
  if (!destination || destination == value)
    return failure();
  return actualExtents(builder, loc, destination, out);
}

// Turns failure into `nullopt` and so discards the leaves `actualExtents` may have written before
// failing.
static std::optional<ActualShape> actualExtentsIfAny(OpBuilder &builder,
                                                     Location loc,
                                                     Value value) {
  ActualShape shape;
  if (failed(actualExtents(builder, loc, value, shape)))
    return std::nullopt;
  return shape;
}

static std::optional<ActualShape>
readExtentsImpl(LayoutInferenceState &state, OpBuilder &builder, Location loc,
                Value value, unsigned depth) {
  // Bounds the recursion through view chains; a deeper chain counts as having no known shape.
  if (depth > 256)
    return std::nullopt;
  // A recorded shape wins over anything derived from the defining operation. Since this runs at
  // each recursive step, a view also picks up the shape recorded for its source.
  auto known = state.valueActualShapes.find(value);
  if (known != state.valueActualShapes.end())
    return known->second;
  Operation *def = value.getDefiningOp();
  if (!def)
    return std::nullopt;
  if (isa<MemRefSliceOp>(def))
    return actualExtentsIfAny(builder, loc, value);
  if (auto permute = dyn_cast<PermuteViewOp>(def)) {
    std::optional<ActualShape> source =
        readExtentsImpl(state, builder, loc, permute.getSource(), depth + 1);
    if (!source)
      return std::nullopt;
    ActualShape result;
    // Result dimension i takes source dimension `dims[i]`: source (16, 32, 8) with dims (2, 0, 1)
    // reads as (8, 16, 32). An index outside the source makes the shape unknown.
    for (int64_t dim : permute.getDims()) {
      if (dim < 0 || static_cast<uint64_t>(dim) >= source->size())
        return std::nullopt;
      result.push_back((*source)[dim]);
    }
    return result;
  }
  // Casts and reinterpretations are measured on their own result, because their extents need not
  // be those of the source.
  if (isa<DTypeViewOp, StorageCastOp, ReinterpretViewOp>(def))
    if (std::optional<ActualShape> shape =
            actualExtentsIfAny(builder, loc, value))
      return shape;
  // A read through a local slice reports the shape of the slice's source, not the slice's own
  // tile.
  if (auto slice = dyn_cast<LocalSliceOp>(def))
    if (std::optional<ActualShape> shape =
            readExtentsImpl(state, builder, loc, slice.getSource(), depth + 1))
      return shape;
  if (auto slice = dyn_cast<TileSliceOp>(def)) {
    Value source = slice.getSource();
    // Only `actualExtents` on the slice itself applies the tightening against a memref slice, so
    // the source must not be asked instead.
    if (source.getDefiningOp<MemRefSliceOp>())
      return actualExtentsIfAny(builder, loc, value);
    // For nested tile slices the inner slice is measured directly, without consulting a shape
    // recorded for it. Other sources go through the recursion, and the slice's own extents are the
    // last resort.
    if (source.getDefiningOp<TileSliceOp>())
      if (std::optional<ActualShape> shape =
              actualExtentsIfAny(builder, loc, source))
        return shape;
    if (std::optional<ActualShape> shape =
            readExtentsImpl(state, builder, loc, source, depth + 1))
      return shape;
    return actualExtentsIfAny(builder, loc, value);
  }
  return std::nullopt;
}

std::optional<ActualShape> mlir::velkir::readExtents(
    LayoutInferenceState &state, OpBuilder &builder, Location loc,
    Value value) {
  return readExtentsImpl(state, builder, loc, value, 0);
}

bool mlir::velkir::leavesAvailableAt(ArrayRef<ShapeLeaf> shape,
                                     Operation *op) {
  // Built only when a leaf needs it, so a fully static shape costs no dominance analysis.
  std::optional<DominanceInfo> dominance;
  for (const ShapeLeaf &leaf : shape) {
    // Dynamic leaves without a value are skipped as well, so a true result does not promise that
    // `createActualShapeView` can build the shape.
    if (!isDynamicLeaf(leaf.extent) || !leaf.value)
      continue;
    Value value = leaf.value;
    Region *region = value.getParentRegion();
    // A value is visible only inside the region that holds it, so that region must enclose `op`.
    if (!region || !region->isAncestor(op->getParentRegion()))
      return false;
    // `op` may be nested deeper than the value. Dominance is therefore asked for the operation in
    // the value's own region that contains `op`.
    Operation *ancestor = region->findAncestorOpInRegion(*op);
    if (!ancestor)
      return false;
    // A result of `op` itself counts as available, although it does not properly dominate its own
    // definition. A result of an operation that merely encloses `op` gets no such exception.
    if (ancestor == value.getDefiningOp() && ancestor == op)
      continue;
    if (!dominance)
      dominance.emplace(ancestor);
    if (!dominance->properlyDominates(value, ancestor))
      return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Actual-shape views
//===----------------------------------------------------------------------===//

Value mlir::velkir::createActualShapeView(LayoutInferenceState &state,
                                          OpBuilder &builder, Location loc,
                                          Value source,
                                          ArrayRef<ShapeLeaf> shape,
                                          bool keepStride) {
  // Each failure emits one error, sets `failed` and returns a null value, so callers have to
  // handle null.
  auto reportFailure = [&]() -> Value {
    mlir::emitError(loc) << "cannot materialize inferred actual-shape view for "
                         << source;
    state.failed = true;
    return Value();
  };
  MLIRContext *context = builder.getContext();
  SmallVector<Attribute> children;
  SmallVector<Value> dynamic;
  // Each leaf becomes one child tile, and dynamic leaves also add an operand. Operands must follow
  // the order of the dynamic children, since they are matched by position: (16, n) gives children
  // 16 and dynamic, with the single operand n.
  for (const ShapeLeaf &leaf : shape) {
    children.push_back(TypeAttr::get(
        TileType::get(context, ArrayAttr::get(context, {}), leaf.extent, {})));
    if (!isDynamicLeaf(leaf.extent))
      continue;
    // The tile's operands are i64; an index extent is cast on the way.
    Value extent = leaf.value ? leafToI64(builder, loc, leaf) : Value();
    if (!extent)
      return reportFailure();
    dynamic.push_back(extent);
  }
  auto tileType =
      TileType::get(context, ArrayAttr::get(context, children), 0, {});
  Value tile = builder.create<MakeTileOp>(loc, tileType, dynamic);

  ArrayAttr userStride;
  // The source's strides are passed on only if there is exactly one per leaf and all are static,
  // as the attribute holds plain integers. Otherwise the slice is built without a user stride, and
  // no error is raised.
  if (keepStride && !shape.empty()) {
    if (velkir::TensorType tensor = getAccessedTensorType(source)) {
      LeafVector strides;
      collectStrideLeaves(tensor.getPhysicalLayout().getStride(), strides);
      if (strides.size() == shape.size() &&
          llvm::none_of(strides, isDynamicLeaf))
        userStride = builder.getI64ArrayAttr(strides);
    }
  }

  // The operation state is filled first with a null result type, which is then replaced by the
  // inferred one. A shape the slice cannot take thus ends in `reportFailure` before the slice is
  // created, though the tile operation already exists by then.
  OperationState opState(loc, LocalSliceOp::getOperationName());
  LocalSliceOp::build(builder, opState, Type(), source, tile,
                      builder.getI64IntegerAttr(0), Value(), userStride,
                      IntegerAttr());
  opState.types.clear();
  SmallVector<Type> inferred;
  LogicalResult inferredOk = failure();
  {
    // Without a location the inference stays silent; the report below is
    // the only one.
    inferredOk = LocalSliceOp::inferReturnTypes(
        context, std::nullopt, opState.operands,
        opState.attributes.getDictionary(context), opState.getRawProperties(),
        opState.regions, inferred);
  }
  if (failed(inferredOk) || inferred.size() != 1)
    return reportFailure();
  opState.addTypes(inferred);
  return builder.create(opState)->getResult(0);
}

// Returns what `op` should access in place of `source`: the source itself if its nominal shape
// already fits, otherwise a view with the inferred shape, or null if that view cannot be built.
Value mlir::velkir::viewForAccess(LayoutInferenceState &state, Operation *op,
                                  Value source, ArrayRef<ShapeLeaf> shape,
                                  llvm::DenseMap<int64_t, Value> &groupCache,
                                  ArrayRef<int64_t> nominal, bool keepStride) {
  auto makeView = [&](Operation *before) -> Value {
    if (matchesStaticExtents(shape, nominal))
      return source;
    OpBuilder builder(before);
    return createActualShapeView(state, builder, op->getLoc(), source, shape,
                                 keepStride);
  };
  // Accesses in one VF group share a view. The cache key is the group alone, and a hit ignores
  // `source` and `shape`, so a `groupCache` must serve only one combination of the two.
  if (std::optional<int64_t> group = vfGroupOf(state, op)) {
    auto cached = groupCache.find(*group);
    if (cached != groupCache.end())
      return cached->second;
    // The view goes before the group's anchor rather than before `op`, so the dynamic extents in
    // `shape` must already be available at the anchor.
    Value view = makeView(vfGroupAnchor(state, op));
    // A null view is cached as well, so a failing group reports its error once and not again for
    // each access.
    groupCache[*group] = view;
    return view;
  }
  return makeView(op);
}
