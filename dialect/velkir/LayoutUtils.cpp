//===- LayoutUtils.cpp - layout tree utilities ----------------------------===//

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Element types
//===----------------------------------------------------------------------===//

unsigned mlir::velkir::getElementBitWidth(Type elementType) {
  // A width of 0 stands for "no storage width known", so callers must not divide by the result
  // unchecked.
  return getStorageElementBitWidth(elementType).value_or(0);
}

bool mlir::velkir::isStorageScalarType(Type type) {
  if (!type)
    return false;
  // IndexType counts as a storage scalar here, although isByteSizedElementType refuses it.
  return isa<FP8E8M0Type, ZuFloat8Type, Fp4x2E2M1Type, Fp4x2E1M2Type,
             Int4x2Type, IntegerType, IndexType, FloatType>(type);
}

bool mlir::velkir::isByteSizedElementType(Type type) {
  if (!type || isa<IndexType>(type))
    return false;
  // These two are accepted by type and the paired types below are refused by type, so neither
  // group reaches the width test.
  if (isa<FP8E8M0Type, ZuFloat8Type>(type))
    return true;
  if (isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(type))
    return false;
  if (!isa<IntegerType, FloatType>(type))
    return false;
  // An unknown width comes back as 0 and fails the comparison below like any other unlisted width.
  unsigned width = getElementBitWidth(type);
  return width == 8 || width == 16 || width == 32 || width == 64;
}

velkir::TensorType mlir::velkir::getUnderlyingTensorType(Type type) {
  // Looks through one channel level only: a channel whose element is itself a channel gives null,
  // as does a null type.
  if (auto channel = dyn_cast_or_null<ChannelType>(type))
    return dyn_cast_or_null<velkir::TensorType>(channel.getElement());
  return dyn_cast_or_null<velkir::TensorType>(type);
}

Type mlir::velkir::getTensorElementType(Value value) {
  // Channels are not looked through here, unlike in getUnderlyingTensorType; a value of channel
  // type gives a null type.
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  return tensor ? tensor.getPointer().getDtype() : Type();
}

InFlightDiagnostic
mlir::velkir::emitLayoutInferenceError(std::optional<Location> location) {
  // A default-constructed diagnostic is inactive: text streamed into it is dropped, yet it still
  // converts to failure. Callers can therefore write the same return statement with or without a
  // location.
  if (!location)
    return InFlightDiagnostic();
  return mlir::emitError(*location) << "Failed to infer LayoutType: ";
}

//===----------------------------------------------------------------------===//
// Flattening
//===----------------------------------------------------------------------===//

void mlir::velkir::collectShapeLeaves(ShapeType shape,
                                      SmallVectorImpl<int64_t> &leaves) {
  // This collector and the three after it append to `leaves` without clearing it, and add nothing
  // for a null type.
  if (shape)
    getFlattenedLeaves(shape, leaves);
}

void mlir::velkir::collectStrideLeaves(StrideType stride,
                                       SmallVectorImpl<int64_t> &leaves) {
  if (stride)
    getFlattenedLeaves(stride, leaves);
}

void mlir::velkir::collectCoordLeaves(CoordType coord,
                                      SmallVectorImpl<int64_t> &leaves) {
  if (coord)
    getFlattenedLeaves(coord, leaves);
}

void mlir::velkir::collectTileLeaves(TileType tile,
                                     SmallVectorImpl<int64_t> &leaves) {
  if (tile)
    getFlattenedLeaves(tile, leaves);
}

/// Appends the children of a tuple of leaves; false for a nested tuple.
static bool appendFlatChildren(const IntTupleNode &node,
                               SmallVectorImpl<int64_t> &values) {
  // Children before a nested one have already been pushed when this returns false, so the caller
  // has to undo them.
  for (Attribute entry : node.elements) {
    std::optional<IntTupleNode> child =
        getIntTupleNode(getIntTupleChild(entry));
    if (!child || !child->isLeaf())
      return false;
    values.push_back(child->value);
  }
  return true;
}

// Collects the leaves of a layout whose shape and stride are each one level deep. On failure both
// output lists are back at their original length, so a caller may go on using them.
bool mlir::velkir::collectFlatLayoutLeaves(LayoutType layout,
                                           SmallVectorImpl<int64_t> &extents,
                                           SmallVectorImpl<int64_t> &strides) {
  if (!layout)
    return false;
  std::optional<IntTupleNode> shape = getIntTupleNode(layout.getShape());
  std::optional<IntTupleNode> stride = getIntTupleNode(layout.getStride());
  if (!shape || !stride)
    return false;
  // A bare leaf is accepted only as the empty layout, where shape and stride are both 0; it
  // succeeds without adding entries. A leaf paired with a tuple, or a nonzero leaf, is refused.
  if (shape->isLeaf() || stride->isLeaf())
    return shape->isLeaf() && stride->isLeaf() && shape->value == 0 &&
           stride->value == 0;
  if (shape->elements.size() != stride->elements.size())
    return false;
  // The lists may hold earlier entries, so their lengths are remembered instead of clearing them
  // on failure.
  size_t extentsBefore = extents.size(), stridesBefore = strides.size();
  if (appendFlatChildren(*shape, extents) &&
      appendFlatChildren(*stride, strides))
    return true;
  // For shape (4, (2, 3)) the 4 has been appended by the time the nested child is found;
  // truncating removes it again.
  extents.truncate(extentsBefore);
  strides.truncate(stridesBefore);
  return false;
}

//===----------------------------------------------------------------------===//
// Building
//===----------------------------------------------------------------------===//

namespace {
/// Supplies the next leaf value, or nothing when the supply is exhausted.
using LeafSource = function_ref<std::optional<int64_t>()>;
} // namespace

/// Builds a tree with the nesting of `nesting` through `build`, taking the
/// leaves from `next`; null when `nesting` is not a tuple node or the leaf
/// supply runs out.
static Type buildWithNesting(MLIRContext *ctx, Type nesting,
                             IntTupleBuilder build, LeafSource next) {
  // Only the structure of `nesting` is read; its own leaf values are ignored. Leaves are taken
  // depth first, left to right, so the list has to be in that order.
  std::optional<IntTupleNode> node = getIntTupleNode(nesting);
  if (!node)
    return {};
  if (node->isLeaf()) {
    std::optional<int64_t> value = next();
    if (!value)
      return {};
    // An empty element array marks the node as a leaf, and only then does the value count.
    return build(ArrayAttr::get(ctx, {}), *value);
  }
  SmallVector<Attribute> children;
  children.reserve(node->elements.size());
  for (Attribute entry : node->elements) {
    Type child = buildWithNesting(ctx, getIntTupleChild(entry), build, next);
    // One missing leaf makes the whole tree null, so no partly filled tree gets out.
    if (!child)
      return {};
    children.push_back(TypeAttr::get(child));
  }
  // A tuple node carries its children; the 0 merely fills the value slot.
  return build(ArrayAttr::get(ctx, children), 0);
}

/// Builds from a flat list with a running index.
static Type buildFromList(MLIRContext *ctx, Type nesting, IntTupleBuilder build,
                          ArrayRef<int64_t> leaves, size_t &index) {
  // `index` belongs to the caller and moves past each leaf used, so several trees can be built in
  // turn from one list. Unused leaves are not an error here: a caller that needs an exact fit
  // compares `index` with the list size afterwards.
  auto next = [&]() -> std::optional<int64_t> {
    if (index >= leaves.size())
      return std::nullopt;
    return leaves[index++];
  };
  return buildWithNesting(ctx, nesting, build, next);
}

/// Builds a tree of class TupleT with the nesting of `nesting` from a flat
/// list with a running index.
template <typename TupleT>
static TupleT rebuildAs(MLIRContext *ctx, Type nesting, ArrayRef<int64_t> leaves,
                        size_t &index) {
  // The class of the result comes from TupleT alone, so `nesting` may be another tuple class, such
  // as a shape that serves as the pattern for a stride.
  auto build = [ctx](ArrayAttr elements, int64_t value) -> Type {
    return TupleT::get(ctx, elements, value);
  };
  // The cast holds because the lambda makes every node a TupleT; null from a short list or a
  // non-tuple node passes through.
  return cast_or_null<TupleT>(
      buildFromList(ctx, nesting, build, leaves, index));
}

// An empty list is the empty shape (the leaf 0), not an empty tuple.
ShapeType mlir::velkir::buildFlatShape(MLIRContext *ctx,
                                       ArrayRef<int64_t> values) {
  if (values.empty())
    return ShapeType::get(ctx, ArrayAttr::get(ctx, {}), 0);
  return makeFlatShape(ctx, values);
}

StrideType mlir::velkir::buildFlatStride(MLIRContext *ctx,
                                         ArrayRef<int64_t> values) {
  // As with the empty shape, an empty list becomes the leaf 0, giving the pair that
  // collectFlatLayoutLeaves recognizes as the empty layout.
  if (values.empty())
    return StrideType::get(ctx, ArrayAttr::get(ctx, {}), 0);
  return makeFlatStride(ctx, values);
}

ShapeType mlir::velkir::rebuildShapeTree(MLIRContext *ctx, ShapeType nesting,
                                         ArrayRef<int64_t> leaves,
                                         size_t &index) {
  return rebuildAs<ShapeType>(ctx, nesting, leaves, index);
}

StrideType mlir::velkir::rebuildStrideTree(MLIRContext *ctx, StrideType nesting,
                                           ArrayRef<int64_t> leaves,
                                           size_t &index) {
  return rebuildAs<StrideType>(ctx, nesting, leaves, index);
}

StrideType mlir::velkir::buildStrideLikeShape(MLIRContext *ctx, ShapeType shape,
                                              ArrayRef<int64_t> leaves,
                                              size_t &index) {
  // With shape (4, (2, 3)) and leaves [1, 4, 8] the result is the stride (1, (4, 8)), and `index`
  // has moved on by 3.
  return rebuildAs<StrideType>(ctx, shape, leaves, index);
}

CoordType mlir::velkir::buildCoordLikeShape(MLIRContext *ctx, ShapeType shape,
                                            ArrayRef<int64_t> leaves,
                                            size_t &index) {
  return rebuildAs<CoordType>(ctx, shape, leaves, index);
}

ShapeType mlir::velkir::buildShapeLikeTile(MLIRContext *ctx, TileType tile,
                                           ArrayRef<int64_t> leaves) {
  // The index is local, so leaves beyond those the tile needs go unnoticed.
  size_t index = 0;
  ShapeType shape = rebuildAs<ShapeType>(ctx, tile, leaves, index);
  // A leaf tile still yields a tuple shape: tile 8 with leaves [5] gives the one-element shape
  // (5), not the bare leaf 5. A null shape is returned before the wrapping could use it.
  if (!shape || !tile.isLeaf())
    return shape;
  return ShapeType::get(ctx, ArrayAttr::get(ctx, {TypeAttr::get(shape)}), 0);
}

CoordType mlir::velkir::buildDynamicCoordLikeShape(MLIRContext *ctx,
                                                   ShapeType shape) {
  auto build = [ctx](ArrayAttr elements, int64_t value) -> Type {
    return CoordType::get(ctx, elements, value);
  };
  // This supply never runs out, so each shape leaf becomes the dynamic marker -1, and null can
  // only come from a node that is not a tuple node.
  auto next = []() -> std::optional<int64_t> { return -1; };
  return cast_or_null<CoordType>(buildWithNesting(ctx, shape, build, next));
}

//===----------------------------------------------------------------------===//
// Nesting comparisons
//===----------------------------------------------------------------------===//

static bool sameNesting(Type lhs, Type rhs) {
  // A null on either side counts as a mismatch, even when both are null.
  return lhs && rhs && haveSameNesting(lhs, rhs);
}

bool mlir::velkir::areShapesCongruent(ShapeType lhs, ShapeType rhs) {
  return sameNesting(lhs, rhs);
}

bool mlir::velkir::isShapeCongruentToCoord(ShapeType shape, CoordType coord) {
  return sameNesting(shape, coord);
}

bool mlir::velkir::isCoordCongruentToShape(CoordType coord, ShapeType shape) {
  return sameNesting(coord, shape);
}

//===----------------------------------------------------------------------===//
// Matching with wildcards
//===----------------------------------------------------------------------===//

static bool treeMatchesExpected(Type actual, Type expected) {
  // Wildcards work in one direction only: a dynamic leaf in `expected` accepts any leaf, but a
  // dynamic leaf in `actual` does not satisfy a static one. Expected (-1, 8) accepts (4, 8), while
  // expected (4, 8) refuses (-1, 8).
  std::optional<IntTupleNode> a = getIntTupleNode(actual);
  std::optional<IntTupleNode> e = getIntTupleNode(expected);
  if (!a || !e)
    return false;
  // Tested before the wildcard, so a dynamic leaf stands for a single leaf and never for a nested
  // tuple.
  if (a->isLeaf() != e->isLeaf())
    return false;
  if (e->isLeaf()) {
    if (isDynamicLeaf(e->value))
      return true;
    return !isDynamicLeaf(a->value) && a->value == e->value;
  }
  // The tuple sizes have to agree before zip_equal walks the children in pairs.
  if (a->elements.size() != e->elements.size())
    return false;
  for (auto [ac, ec] : llvm::zip_equal(a->elements, e->elements))
    if (!treeMatchesExpected(getIntTupleChild(ac), getIntTupleChild(ec)))
      return false;
  return true;
}

bool mlir::velkir::shapeMatchesExpected(ShapeType actual, ShapeType expected) {
  return treeMatchesExpected(actual, expected);
}

bool mlir::velkir::strideMatchesExpected(StrideType actual,
                                         StrideType expected) {
  return treeMatchesExpected(actual, expected);
}

bool mlir::velkir::layoutMatchesExpected(LayoutType actual,
                                         LayoutType expected) {
  // Null layouts do not match, not even each other.
  return actual && expected &&
         shapeMatchesExpected(actual.getShape(), expected.getShape()) &&
         strideMatchesExpected(actual.getStride(), expected.getStride());
}

bool mlir::velkir::layoutMatchesWithExactStride(LayoutType actual,
                                                LayoutType expected) {
  // Types are uniqued in the context, so == compares the whole stride tree. A dynamic stride in
  // `expected` is then no wildcard and matches only the same dynamic stride, while the shape keeps
  // its wildcards.
  return actual && expected &&
         shapeMatchesExpected(actual.getShape(), expected.getShape()) &&
         actual.getStride() == expected.getStride();
}

//===----------------------------------------------------------------------===//
// Result-type compatibility
//===----------------------------------------------------------------------===//

static bool isTypeCompatible(Type inferred, Type declared, bool exactStride) {
  // Identical types need no structural comparison. This is also the only way for types other than
  // channels and tensors to be compatible.
  if (inferred == declared)
    return true;
  auto inferredChannel = dyn_cast_or_null<ChannelType>(inferred);
  auto declaredChannel = dyn_cast_or_null<ChannelType>(declared);
  // Depth and kind have to be equal, and the elements are compared by the same rules. If just one
  // side is a channel, control falls through to the tensor casts, where that side becomes null and
  // the answer is false.
  if (inferredChannel && declaredChannel)
    return inferredChannel.getDepth() == declaredChannel.getDepth() &&
           inferredChannel.getKind() == declaredChannel.getKind() &&
           isTypeCompatible(inferredChannel.getElement(),
                            declaredChannel.getElement(), exactStride);
  auto inferredTensor = dyn_cast_or_null<velkir::TensorType>(inferred);
  auto declaredTensor = dyn_cast_or_null<velkir::TensorType>(declared);
  if (!inferredTensor || !declaredTensor)
    return false;
  // Pointer and layout map kind get no wildcards; only the layouts below may differ.
  if (inferredTensor.getPointer() != declaredTensor.getPointer() ||
      inferredTensor.getLayoutMapKind() != declaredTensor.getLayoutMapKind())
    return false;
  // Both comparisons take the inferred layout first and the declared one second, so only the
  // declared type can leave leaves open.
  auto layoutMatches = exactStride ? layoutMatchesWithExactStride
                                   : layoutMatchesExpected;
  return layoutMatches(inferredTensor.getLogicalLayout(),
                       declaredTensor.getLogicalLayout()) &&
         layoutMatches(inferredTensor.getPhysicalLayout(),
                       declaredTensor.getPhysicalLayout());
}

static bool areTypesCompatible(TypeRange inferred, TypeRange declared,
                               bool exactStride) {
  // A different number of types is incompatible, and the check also guards zip_equal.
  if (inferred.size() != declared.size())
    return false;
  for (auto [i, d] : llvm::zip_equal(inferred, declared))
    if (!isTypeCompatible(i, d, exactStride))
      return false;
  return true;
}

bool mlir::velkir::isTileSliceTypeCompatible(TypeRange inferred,
                                             TypeRange declared) {
  // Slices have to reproduce the declared strides exactly, so a dynamic declared stride does not
  // accept a static inferred one, as it would in isViewTypeCompatible.
  return areTypesCompatible(inferred, declared, /*exactStride=*/true);
}

bool mlir::velkir::isViewTypeCompatible(TypeRange inferred,
                                        TypeRange declared) {
  return areTypesCompatible(inferred, declared, /*exactStride=*/false);
}

//===----------------------------------------------------------------------===//
// Scalar queries
//===----------------------------------------------------------------------===//

std::optional<LeafVector>
mlir::velkir::computeRowMajorStrides(ArrayRef<int64_t> extents) {
  if (extents.empty())
    return std::nullopt;
  // Strides are filled from the last axis to the first, each being the product of the extents
  // after it: (2, 3, 4) gives (12, 4, 1).
  LeafVector strides(extents.size(), 0);
  int64_t product = 1;
  bool dynamicSeen = false;
  // The decrement sits in the condition because `i` is unsigned and could never test as negative.
  for (size_t i = extents.size(); i-- > 0;) {
    // The stride of a dynamic axis is itself still known, as it depends only on the axes after it;
    // those before it become -1. Extents (2, -1, 4) give (-1, 4, 1).
    strides[i] = dynamicSeen ? -1 : product;
    int64_t extent = extents[i];
    // Has to come before the sign test, which would otherwise refuse the negative dynamic markers.
    if (isDynamicLeaf(extent)) {
      dynamicSeen = true;
      continue;
    }
    // A static zero or negative extent voids the result even when a dynamic axis has already been
    // seen.
    if (extent <= 0)
      return std::nullopt;
    if (dynamicSeen)
      continue;
    // The outermost extent is multiplied in as well, though no stride uses that product, so a
    // total element count beyond int64_t also gives nothing.
    if (llvm::MulOverflow(product, extent, product))
      return std::nullopt;
  }
  return strides;
}

SpanResult mlir::velkir::getLayoutSpan(ArrayRef<int64_t> extents,
                                       ArrayRef<int64_t> strides) {
  if (extents.size() != strides.size() || extents.empty())
    return SpanResult::none();
  // The span is the offset of the last element plus one. Extents (2, 3) with strides (8, 1) give 1
  // + 1 * 8 + 2 * 1 = 11, gaps included.
  int64_t span = 1;
  for (auto [extent, stride] : llvm::zip_equal(extents, strides)) {
    // Dynamic markers are negative, so they end up here as "none" too. A stride of 0 is allowed
    // and adds nothing to the span.
    if (extent <= 0 || stride < 0)
      return SpanResult::none();
    int64_t step;
    // `extent - 1` cannot underflow after the check above. Overflow has its own result, so a
    // caller can tell a span that is too large from one that is unknown.
    if (llvm::MulOverflow(stride, extent - 1, step) ||
        llvm::AddOverflow(span, step, span))
      return SpanResult::overflow();
  }
  return SpanResult::of(span);
}

SpanResult mlir::velkir::getLayoutSpan(LayoutType layout) {
  if (!layout)
    return SpanResult::none();
  LeafVector extents, strides;
  // Nested trees are flattened and paired by position; differing leaf counts come out as "none"
  // from the overload above.
  collectShapeLeaves(layout.getShape(), extents);
  collectStrideLeaves(layout.getStride(), strides);
  return getLayoutSpan(extents, strides);
}

bool mlir::velkir::isStaticPositiveLayout(LayoutType layout) {
  if (!layout)
    return false;
  LeafVector extents, strides;
  collectShapeLeaves(layout.getShape(), extents);
  collectStrideLeaves(layout.getStride(), strides);
  // The empty case needs its own test, since all_of is true for an empty list. Note that a zero
  // stride fails here, although getLayoutSpan accepts it.
  if (extents.empty() || extents.size() != strides.size())
    return false;
  auto positive = [](int64_t v) { return v > 0; };
  return llvm::all_of(extents, positive) && llvm::all_of(strides, positive);
}

bool mlir::velkir::isCanonicalL1NzTensor(TensorType tensor) {
  if (!tensor || tensor.getLayoutMapKind() != LayoutMapKind::nd2nz)
    return false;
  PointerType pointer = tensor.getPointer();
  LayoutType physical = tensor.getPhysicalLayout();
  if (!pointer || !physical || pointer.getMemloc() != MemLoc::l1)
    return false;
  if (isMxScaleFractalLayout(pointer, physical))
    return false;
  LeafVector shape, strides;
  collectShapeLeaves(physical.getShape(), shape);
  collectStrideLeaves(physical.getStride(), strides);
  size_t n = shape.size();
  // The tests below index back to the third entry from the end, and a physical shape with fewer
  // than four leaves does not qualify.
  if (n < 4 || strides.size() != n)
    return false;
  // The innermost extent is taken from the shape, not assumed, and the two strides outside it are
  // checked against it.
  int64_t c0 = shape[n - 1];
  int64_t blockStride;
  if (llvm::MulOverflow(int64_t(16), c0, blockStride))
    return false;
  // With an innermost extent of 32, the shape has to end in (16, 32) and the strides in (512, 32,
  // 1). Extents and strides further out are not looked at.
  return shape[n - 2] == 16 && strides[n - 1] == 1 && strides[n - 2] == c0 &&
         strides[n - 3] == blockStride;
}

bool mlir::velkir::isLeafTile(TileType tile) { return tile && tile.isLeaf(); }

//===----------------------------------------------------------------------===//
// Slice markers
//===----------------------------------------------------------------------===//

static bool collectMarkers(Type shape, Type coord,
                           SmallVectorImpl<int64_t> &markers) {
  // The coordinate drives the walk, and on success each leaf of `shape` has received one marker,
  // in flattened order. Shape (4, (2, 3)) with a coordinate of 1 followed by a single kKeepCoord
  // gives 1, kKeepCoord, kKeepCoord.
  std::optional<IntTupleNode> s = getIntTupleNode(shape);
  std::optional<IntTupleNode> c = getIntTupleNode(coord);
  if (!s || !c)
    return false;
  if (!c->isLeaf()) {
    if (s->isLeaf() || s->elements.size() != c->elements.size())
      return false;
    for (auto [sc, cc] : llvm::zip_equal(s->elements, c->elements))
      if (!collectMarkers(getIntTupleChild(sc), getIntTupleChild(cc), markers))
        return false;
    return true;
  }
  // One keep leaf may cover a whole subtree of the shape, so this case comes before the test that
  // demands a shape leaf.
  if (c->value == kKeepCoord) {
    size_t before = markers.size();
    // The flattening serves only to add the right number of entries; the extents it writes are
    // overwritten at once. Starting at `before` leaves the markers of earlier siblings alone.
    getFlattenedLeaves(shape, markers);
    for (size_t i = before; i < markers.size(); ++i)
      markers[i] = kKeepCoord;
    return true;
  }
  // Any other coordinate value selects within a single axis and cannot stand for a nested tuple.
  if (!s->isLeaf())
    return false;
  markers.push_back(c->value);
  return true;
}

bool mlir::velkir::collectSliceCoordMarkers(Type shape, Type coord,
                                            SmallVectorImpl<int64_t> &markers) {
  // When this returns false, markers appended before the mismatch stay in the list, as there is no
  // rollback like the one in collectFlatLayoutLeaves; callers should use `markers` only on
  // success.
  return collectMarkers(shape, coord, markers);
}
