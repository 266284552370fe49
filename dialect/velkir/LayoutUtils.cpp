//===- LayoutUtils.cpp - layout tree utilities ----------------------------===//

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/MathExtras.h"

#include <limits>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

static Type childType(Attribute entry) { return getIntTupleChild(entry); }

static std::optional<IntTupleNode> nodeOf(Type type) {
  return getIntTupleNode(type);
}

//===----------------------------------------------------------------------===//
// Element types
//===----------------------------------------------------------------------===//

unsigned mlir::velkir::getElementBitWidth(Type elementType) {
  return getStorageElementBitWidth(elementType).value_or(0);
}

bool mlir::velkir::isStorageScalarType(Type type) {
  if (!type)
    return false;
  return isa<FP8E8M0Type, ZuFloat8Type, Fp4x2E2M1Type, Fp4x2E1M2Type,
             Int4x2Type, IntegerType, IndexType, FloatType>(type);
}

bool mlir::velkir::isByteSizedElementType(Type type) {
  if (!type || isa<IndexType>(type))
    return false;
  if (isa<FP8E8M0Type, ZuFloat8Type>(type))
    return true;
  if (isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(type))
    return false;
  if (!isa<IntegerType, FloatType>(type))
    return false;
  unsigned width = getElementBitWidth(type);
  return width == 8 || width == 16 || width == 32 || width == 64;
}

velkir::TensorType mlir::velkir::getUnderlyingTensorType(Type type) {
  if (auto channel = dyn_cast_or_null<ChannelType>(type))
    return dyn_cast_or_null<velkir::TensorType>(channel.getElement());
  return dyn_cast_or_null<velkir::TensorType>(type);
}

InFlightDiagnostic
mlir::velkir::emitLayoutInferenceError(std::optional<Location> location) {
  if (!location)
    return InFlightDiagnostic();
  return mlir::emitError(*location) << "Failed to infer LayoutType: ";
}

//===----------------------------------------------------------------------===//
// Flattening
//===----------------------------------------------------------------------===//

void mlir::velkir::collectShapeLeaves(ShapeType shape,
                                      SmallVectorImpl<int64_t> &leaves) {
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
  for (Attribute entry : node.elements) {
    std::optional<IntTupleNode> child = nodeOf(childType(entry));
    if (!child || !child->isLeaf())
      return false;
    values.push_back(child->value);
  }
  return true;
}

bool mlir::velkir::collectFlatLayoutLeaves(LayoutType layout,
                                           SmallVectorImpl<int64_t> &extents,
                                           SmallVectorImpl<int64_t> &strides) {
  if (!layout)
    return false;
  std::optional<IntTupleNode> shape = nodeOf(layout.getShape());
  std::optional<IntTupleNode> stride = nodeOf(layout.getStride());
  if (!shape || !stride)
    return false;
  if (shape->isLeaf() || stride->isLeaf())
    return shape->isLeaf() && stride->isLeaf() && shape->value == 0 &&
           stride->value == 0;
  if (shape->elements.size() != stride->elements.size())
    return false;
  size_t extentsBefore = extents.size(), stridesBefore = strides.size();
  if (appendFlatChildren(*shape, extents) &&
      appendFlatChildren(*stride, strides))
    return true;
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
  std::optional<IntTupleNode> node = nodeOf(nesting);
  if (!node)
    return {};
  if (node->isLeaf()) {
    std::optional<int64_t> value = next();
    if (!value)
      return {};
    return build(ArrayAttr::get(ctx, {}), *value);
  }
  SmallVector<Attribute> children;
  children.reserve(node->elements.size());
  for (Attribute entry : node->elements) {
    Type child = buildWithNesting(ctx, childType(entry), build, next);
    if (!child)
      return {};
    children.push_back(TypeAttr::get(child));
  }
  return build(ArrayAttr::get(ctx, children), 0);
}

/// Builds from a flat list with a running index.
static Type buildFromList(MLIRContext *ctx, Type nesting, IntTupleBuilder build,
                          ArrayRef<int64_t> leaves, size_t &index) {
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
  auto build = [ctx](ArrayAttr elements, int64_t value) -> Type {
    return TupleT::get(ctx, elements, value);
  };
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
  return rebuildAs<StrideType>(ctx, shape, leaves, index);
}

ShapeType mlir::velkir::buildShapeLikeTile(MLIRContext *ctx, TileType tile,
                                           ArrayRef<int64_t> leaves) {
  size_t index = 0;
  ShapeType shape = rebuildAs<ShapeType>(ctx, tile, leaves, index);
  if (!shape || !tile.isLeaf())
    return shape;
  return ShapeType::get(ctx, ArrayAttr::get(ctx, {TypeAttr::get(shape)}), 0);
}

CoordType mlir::velkir::buildDynamicCoordLikeShape(MLIRContext *ctx,
                                                   ShapeType shape) {
  auto build = [ctx](ArrayAttr elements, int64_t value) -> Type {
    return CoordType::get(ctx, elements, value);
  };
  auto next = []() -> std::optional<int64_t> { return -1; };
  return cast_or_null<CoordType>(buildWithNesting(ctx, shape, build, next));
}

//===----------------------------------------------------------------------===//
// Nesting comparisons
//===----------------------------------------------------------------------===//

static bool sameNesting(Type lhs, Type rhs) {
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
  std::optional<IntTupleNode> a = nodeOf(actual);
  std::optional<IntTupleNode> e = nodeOf(expected);
  if (!a || !e)
    return false;
  if (a->isLeaf() != e->isLeaf())
    return false;
  if (e->isLeaf()) {
    if (isDynamicLeaf(e->value))
      return true;
    return !isDynamicLeaf(a->value) && a->value == e->value;
  }
  if (a->elements.size() != e->elements.size())
    return false;
  for (auto [ac, ec] : llvm::zip_equal(a->elements, e->elements))
    if (!treeMatchesExpected(childType(ac), childType(ec)))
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
  return actual && expected &&
         shapeMatchesExpected(actual.getShape(), expected.getShape()) &&
         strideMatchesExpected(actual.getStride(), expected.getStride());
}

bool mlir::velkir::layoutMatchesWithExactStride(LayoutType actual,
                                                LayoutType expected) {
  return actual && expected &&
         shapeMatchesExpected(actual.getShape(), expected.getShape()) &&
         actual.getStride() == expected.getStride();
}

//===----------------------------------------------------------------------===//
// Result-type compatibility
//===----------------------------------------------------------------------===//

static bool isTypeCompatible(Type inferred, Type declared, bool exactStride) {
  if (inferred == declared)
    return true;
  auto inferredChannel = dyn_cast_or_null<ChannelType>(inferred);
  auto declaredChannel = dyn_cast_or_null<ChannelType>(declared);
  if (inferredChannel && declaredChannel)
    return inferredChannel.getDepth() == declaredChannel.getDepth() &&
           inferredChannel.getKind() == declaredChannel.getKind() &&
           isTypeCompatible(inferredChannel.getElement(),
                            declaredChannel.getElement(), exactStride);
  auto inferredTensor = dyn_cast_or_null<velkir::TensorType>(inferred);
  auto declaredTensor = dyn_cast_or_null<velkir::TensorType>(declared);
  if (!inferredTensor || !declaredTensor)
    return false;
  if (inferredTensor.getPointer() != declaredTensor.getPointer() ||
      inferredTensor.getLayoutMapKind() != declaredTensor.getLayoutMapKind())
    return false;
  auto layoutMatches = exactStride ? layoutMatchesWithExactStride
                                   : layoutMatchesExpected;
  return layoutMatches(inferredTensor.getLogicalLayout(),
                       declaredTensor.getLogicalLayout()) &&
         layoutMatches(inferredTensor.getPhysicalLayout(),
                       declaredTensor.getPhysicalLayout());
}

static bool areTypesCompatible(TypeRange inferred, TypeRange declared,
                               bool exactStride) {
  if (inferred.size() != declared.size())
    return false;
  for (auto [i, d] : llvm::zip_equal(inferred, declared))
    if (!isTypeCompatible(i, d, exactStride))
      return false;
  return true;
}

bool mlir::velkir::isTileSliceTypeCompatible(TypeRange inferred,
                                             TypeRange declared) {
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
  LeafVector strides(extents.size(), 0);
  int64_t product = 1;
  bool dynamicSeen = false;
  for (size_t i = extents.size(); i-- > 0;) {
    strides[i] = dynamicSeen ? -1 : product;
    int64_t extent = extents[i];
    if (isDynamicLeaf(extent)) {
      dynamicSeen = true;
      continue;
    }
    if (extent <= 0)
      return std::nullopt;
    if (dynamicSeen)
      continue;
    if (llvm::MulOverflow(product, extent, product))
      return std::nullopt;
  }
  return strides;
}

SpanResult mlir::velkir::getLayoutSpan(ArrayRef<int64_t> extents,
                                       ArrayRef<int64_t> strides) {
  if (extents.size() != strides.size() || extents.empty())
    return SpanResult::none();
  int64_t span = 1;
  for (auto [extent, stride] : llvm::zip_equal(extents, strides)) {
    if (extent <= 0 || stride < 0)
      return SpanResult::none();
    int64_t step;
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
  if (n < 4 || strides.size() != n)
    return false;
  int64_t c0 = shape[n - 1];
  int64_t blockStride;
  if (llvm::MulOverflow(int64_t(16), c0, blockStride))
    return false;
  return shape[n - 2] == 16 && strides[n - 1] == 1 && strides[n - 2] == c0 &&
         strides[n - 3] == blockStride;
}

bool mlir::velkir::isLeafTile(TileType tile) { return tile && tile.isLeaf(); }

std::optional<APInt> mlir::velkir::getArithConstantAPInt(Value value) {
  if (!value)
    return std::nullopt;
  auto constant = value.getDefiningOp<arith::ConstantOp>();
  if (!constant)
    return std::nullopt;
  // Read the slot itself: verification follows block order and malformed IR
  // can use a value before its definition, so the constant may not have been
  // verified yet and may lack its value.
  auto attr = dyn_cast_or_null<IntegerAttr>(constant.getProperties().value);
  if (!attr)
    return std::nullopt;
  return attr.getValue();
}

std::optional<int64_t> mlir::velkir::getArithConstantInt(Value value) {
  std::optional<APInt> constant = getArithConstantAPInt(value);
  // A value wider than 64 bits (an unverified constant's attribute need not
  // match its result type) is no 64-bit constant.
  if (!constant || constant->getSignificantBits() > 64)
    return std::nullopt;
  // An i1 `true` reads as -1 like every other signed read of its bits.
  return constant->getSExtValue();
}

void mlir::velkir::foldConstantLeafOperands(SmallVectorImpl<int64_t> &leaves,
                                            ValueRange operands) {
  size_t j = 0;
  for (int64_t &leaf : leaves) {
    if (!isDynamicLeaf(leaf))
      continue;
    if (j >= operands.size())
      return;
    if (std::optional<int64_t> constant = getArithConstantInt(operands[j]))
      leaf = *constant;
    ++j;
  }
}

std::optional<int64_t>
mlir::velkir::getStaticOrConstantEntry(ArrayRef<int64_t> entries,
                                       ValueRange operands, size_t index) {
  if (index >= entries.size())
    return std::nullopt;
  if (!isDynamicLeaf(entries[index]))
    return entries[index];
  size_t k = llvm::count_if(entries.take_front(index), isDynamicLeaf);
  if (k >= operands.size())
    return std::nullopt;
  Value value = operands[k];
  // The assume_positive may not have been verified yet; without its one
  // operand it gives no value.
  if (auto assume = value.getDefiningOp<AssumePositiveOp>())
    value = assume->getNumOperands() == 1 ? assume->getOperand(0) : Value();
  return getArithConstantInt(value);
}

//===----------------------------------------------------------------------===//
// View capacity
//===----------------------------------------------------------------------===//

namespace {
/// One walk up a view chain. Definitions are followed through operands only,
/// but the verifier runs before dominance is checked, so malformed IR can
/// hold definition cycles: every value is visited at most once and the
/// chain length is bounded (an unknown bound is an ordinary answer).
class ViewCapacityWalk {
public:
  std::optional<int64_t> capacity(Value value, uint64_t axis);

private:
  static constexpr unsigned kMaxChainLength = 256;

  std::optional<int64_t> fromTile(Operation *view, Value source,
                                  uint64_t axis);
  std::optional<int64_t> fromDTypeView(Operation *view, velkir::TensorType result,
                                       size_t rank, uint64_t axis);
  std::optional<int64_t> fromMemRefSlice(Operation *view, uint64_t axis);

  llvm::DenseSet<Value> visited;
};
} // namespace

/// The leaves of `value`, a tree of type `TreeT` made by `MakeOpT`, with the
/// constant operands of that producer folded in.
template <typename TreeT, typename MakeOpT>
static LeafVector getFoldedLeaves(Value value) {
  LeafVector leaves;
  if (!value)
    return leaves;
  if (auto tree = dyn_cast<TreeT>(value.getType()))
    getFlattenedLeaves(tree, leaves);
  if (auto make = value.getDefiningOp<MakeOpT>())
    foldConstantLeafOperands(leaves, make.getDynamicValues());
  return leaves;
}

LeafVector mlir::velkir::getFoldedTileLeaves(Value tile) {
  return getFoldedLeaves<TileType, MakeTileOp>(tile);
}

LeafVector mlir::velkir::getFoldedCoordLeaves(Value coord) {
  return getFoldedLeaves<CoordType, MakeCoordOp>(coord);
}

std::optional<int64_t> ViewCapacityWalk::capacity(Value value, uint64_t axis) {
  if (!value || visited.size() >= kMaxChainLength ||
      !visited.insert(value).second)
    return std::nullopt;
  velkir::TensorType tensor = getUnderlyingTensorType(value.getType());
  if (!tensor || !tensor.getLogicalLayout())
    return std::nullopt;
  LeafVector logical;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), logical);
  if (axis >= logical.size())
    return std::nullopt;

  if (Operation *def = value.getDefiningOp()) {
    auto operand = [def](unsigned i) -> Value {
      return i < def->getNumOperands() ? def->getOperand(i) : Value();
    };
    if (isa<TileSliceOp>(def)) {
      LeafVector tile = getFoldedTileLeaves(operand(1));
      if (axis < tile.size() && tile[axis] > 0)
        return tile[axis];
      return std::nullopt;
    }
    if (isa<PermuteViewOp>(def)) {
      auto dims = dyn_cast_or_null<DenseI64ArrayAttr>(def->getAttr("dims"));
      if (!dims || axis >= static_cast<uint64_t>(dims.size()))
        return std::nullopt;
      return capacity(operand(0), static_cast<uint64_t>(dims[axis]));
    }
    if (isa<DTypeViewOp>(def))
      return fromDTypeView(def, tensor, logical.size(), axis);
    if (isa<LocalSliceOp, ReinterpretViewOp>(def))
      return fromTile(def, operand(0), axis);
    if (isa<MemRefSliceOp>(def))
      return fromMemRefSlice(def, axis);
    if (isa<MakeBufOp, ChannelSlotOp>(def))
      return capacity(operand(0), axis);
  }

  if (logical[axis] > 0)
    return logical[axis];
  if (tensor.getLayoutMapKind() == LayoutMapKind::identity &&
      tensor.getPhysicalLayout()) {
    LeafVector physical;
    collectShapeLeaves(tensor.getPhysicalLayout().getShape(), physical);
    if (axis < physical.size() && physical[axis] > 0)
      return physical[axis];
  }
  return std::nullopt;
}

std::optional<int64_t> ViewCapacityWalk::fromTile(Operation *view, Value source,
                                                  uint64_t axis) {
  LeafVector tile = getFoldedTileLeaves(
      view->getNumOperands() > 1 ? view->getOperand(1) : Value());
  if (axis >= tile.size())
    return std::nullopt;
  if (isDynamicLeaf(tile[axis]))
    return capacity(source, axis);
  if (tile[axis] <= 0)
    return std::nullopt;
  return tile[axis];
}

std::optional<int64_t> ViewCapacityWalk::fromDTypeView(Operation *view,
                                                       velkir::TensorType result,
                                                       size_t rank,
                                                       uint64_t axis) {
  if (view->getNumOperands() < 1)
    return std::nullopt;
  Value source = view->getOperand(0);
  std::optional<int64_t> bound = capacity(source, axis);
  if (!bound || axis + 1 != rank)
    return bound;
  // The last axis counts elements of the new width.
  velkir::TensorType sourceTensor = getUnderlyingTensorType(source.getType());
  if (!sourceTensor || !sourceTensor.getPointer() || !result.getPointer())
    return std::nullopt;
  int64_t s = getElementBitWidth(sourceTensor.getPointer().getDtype());
  int64_t d = getElementBitWidth(result.getPointer().getDtype());
  if (s == 0 || d == 0)
    return std::nullopt;
  if (s == d)
    return bound;
  if (s > d) {
    int64_t scaled;
    if (s % d != 0 || llvm::MulOverflow(*bound, s / d, scaled))
      return std::nullopt;
    return scaled;
  }
  if (d % s != 0 || *bound % (d / s) != 0)
    return std::nullopt;
  return *bound / (d / s);
}

std::optional<int64_t> ViewCapacityWalk::fromMemRefSlice(Operation *view,
                                                         uint64_t axis) {
  if (view->getNumOperands() < 2)
    return std::nullopt;
  Value source = view->getOperand(0);
  velkir::TensorType sourceTensor = getUnderlyingTensorType(source.getType());
  if (!sourceTensor || !sourceTensor.getLogicalLayout())
    return std::nullopt;
  SmallVector<int64_t> markers;
  if (!collectSliceCoordMarkers(sourceTensor.getLogicalLayout().getShape(),
                                view->getOperand(1).getType(), markers) ||
      axis >= markers.size())
    return std::nullopt;
  if (markers[axis] == kKeepCoord)
    return capacity(source, axis);
  // A point axis: one element, or the interval the sizes give.
  if (view->getNumOperands() < 3)
    return 1;
  Value sizes = view->getOperand(2);
  auto sizesType = dyn_cast<ShapeType>(sizes.getType());
  if (!sizesType)
    return std::nullopt;
  LeafVector sizeLeaves;
  collectShapeLeaves(sizesType, sizeLeaves);
  if (axis >= sizeLeaves.size())
    return std::nullopt;
  ValueRange dynamicSizes;
  if (auto make = sizes.getDefiningOp<MakeShapeOp>())
    dynamicSizes = make.getDynamicValues();
  if (std::optional<int64_t> size =
          getStaticOrConstantEntry(sizeLeaves, dynamicSizes, axis))
    return size;
  return capacity(source, axis);
}

std::optional<int64_t> mlir::velkir::getViewCapacity(Value value,
                                                     uint64_t axis) {
  return ViewCapacityWalk().capacity(value, axis);
}

static bool collectMarkers(Type shape, Type coord,
                           SmallVectorImpl<int64_t> &markers) {
  std::optional<IntTupleNode> s = nodeOf(shape);
  std::optional<IntTupleNode> c = nodeOf(coord);
  if (!s || !c)
    return false;
  if (!c->isLeaf()) {
    if (s->isLeaf() || s->elements.size() != c->elements.size())
      return false;
    for (auto [sc, cc] : llvm::zip_equal(s->elements, c->elements))
      if (!collectMarkers(childType(sc), childType(cc), markers))
        return false;
    return true;
  }
  if (c->value == kKeepCoord) {
    size_t before = markers.size();
    getFlattenedLeaves(shape, markers);
    for (size_t i = before; i < markers.size(); ++i)
      markers[i] = kKeepCoord;
    return true;
  }
  if (!s->isLeaf())
    return false;
  markers.push_back(c->value);
  return true;
}

bool mlir::velkir::collectSliceCoordMarkers(Type shape, Type coord,
                                            SmallVectorImpl<int64_t> &markers) {
  return collectMarkers(shape, coord, markers);
}

//===----------------------------------------------------------------------===//
// Coordinate checks
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::verifyCoordAgainstShapeTree(Operation *op,
                                                        Type shape, Type coord,
                                                        StringRef path) {
  std::optional<IntTupleNode> s = nodeOf(shape);
  std::optional<IntTupleNode> c = nodeOf(coord);
  if (!s || !c || s->isLeaf() != c->isLeaf())
    return op->emitOpError()
           << path << " does not match the Tensor logical shape tree";

  if (!c->isLeaf()) {
    if (c->elements.size() != s->elements.size())
      return op->emitOpError()
             << path << " has " << c->elements.size()
             << " children but the logical shape subtree has "
             << s->elements.size();
    for (auto [i, pair] :
         llvm::enumerate(llvm::zip_equal(s->elements, c->elements))) {
      std::string childPath = (path + "[" + Twine(i) + "]").str();
      if (failed(verifyCoordAgainstShapeTree(op, childType(std::get<0>(pair)),
                                             childType(std::get<1>(pair)),
                                             childPath)))
        return failure();
    }
    return success();
  }

  int64_t coordValue = c->value;
  int64_t extent = s->value;
  if (coordValue == kKeepCoord)
    return op->emitOpError()
           << path
           << " is a keep marker; a point coordinate cannot keep a shape leaf";
  if (coordValue == -1) {
    if (extent == 0)
      return op->emitOpError()
             << path << " has a dynamic coordinate outside [0, 0)";
    return success();
  }
  if (coordValue < 0)
    return op->emitOpError()
           << path << " has negative static coordinate " << coordValue;
  if (isDynamicLeaf(extent) || coordValue < extent)
    return success();
  return op->emitOpError() << path << " has static coordinate " << coordValue
                           << " outside [0, " << extent << ")";
}

LogicalResult mlir::velkir::verifyCoordAgainstLogicalShape(Operation *op,
                                                           ShapeType shape,
                                                           CoordType coord) {
  Type shapeRoot = shape;
  std::optional<IntTupleNode> s = nodeOf(shape);
  std::optional<IntTupleNode> c = nodeOf(coord);
  if (s && c && c->isLeaf() && !s->isLeaf() && s->elements.size() == 1) {
    Type only = childType(s->elements[0]);
    std::optional<IntTupleNode> onlyNode = nodeOf(only);
    if (onlyNode && onlyNode->isLeaf())
      shapeRoot = only;
  }
  return verifyCoordAgainstShapeTree(op, shapeRoot, coord, "coord");
}
