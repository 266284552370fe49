//===- LayoutIRWalks.cpp - layout questions answered from the IR ----------===//

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/MathExtras.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Constant leaves
//===----------------------------------------------------------------------===//

std::optional<APInt> mlir::velkir::getArithConstantAPInt(Value value) {
  // Callers in this file pass a null value when an operand is missing, and it is answered like any
  // value that is not a constant.
  if (!value)
    return std::nullopt;
  auto constant = value.getDefiningOp<arith::ConstantOp>();
  if (!constant)
    return std::nullopt;
  // Read the slot itself: verification follows block order and malformed IR
  // can use a value before its definition, so the constant may not have been
  // verified yet and may lack its value.
  auto attr = dyn_cast_or_null<IntegerAttr>(constant.getProperties().value);
  // A constant whose value is not an integer attribute, such as a float, gives nothing, just as a
  // non-constant value does.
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
  // Counts the dynamic leaves seen so far, which is also the position of the operand for the next
  // one. Leaves (4, -1, -1) with operands (constant 8, %x) become (4, 8, -1).
  size_t j = 0;
  for (int64_t &leaf : leaves) {
    if (!isDynamicLeaf(leaf))
      continue;
    // When the operands run out, the remaining leaves stay dynamic; a short list is not an error
    // here.
    if (j >= operands.size())
      return;
    if (std::optional<int64_t> constant = getArithConstantInt(operands[j]))
      leaf = *constant;
    // Must also advance when the operand was no constant, or later leaves would read the wrong
    // operand.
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
  // Operands exist only for dynamic entries, so the operand position is the number of dynamic
  // entries before this one. For entries (4, -1, 8, -1) and index 3, k is 1.
  size_t k = llvm::count_if(entries.take_front(index), isDynamicLeaf);
  if (k >= operands.size())
    return std::nullopt;
  Value value = operands[k];
  // The assume_positive may not have been verified yet; without its one
  // operand it gives no value.
  if (auto assume = value.getDefiningOp<AssumePositiveOp>())
    value = assume->getNumOperands() == 1 ? assume->getOperand(0) : Value();
  // Only one assume_positive is looked through; a second one below it is not a constant and gives
  // nothing.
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
  // `axis` counts the flattened leaves of the value's logical shape. The answer is an upper bound
  // for that extent, or nothing when none can be derived. The visited set is kept between calls,
  // so a walk object serves a single question.
  std::optional<int64_t> capacity(Value value, uint64_t axis);

private:
  static constexpr unsigned kMaxChainLength = 256;

  std::optional<int64_t> fromTile(Operation *view, Value source,
                                  uint64_t axis);
  std::optional<int64_t> fromDTypeView(Operation *view, velkir::TensorType result,
                                       size_t rank, uint64_t axis);
  std::optional<int64_t> fromMemRefSlice(Operation *view, uint64_t axis);

  // Shared by the recursive steps; its size doubles as the length of the chain walked so far.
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
  // A value of another type leaves the list empty, and a tree from another producer keeps its
  // dynamic leaves. Callers therefore have to test both the length and the leaf value.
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
  // Values are marked on entry and never unmarked. That is enough because each step continues into
  // at most one source, so meeting a value again means a definition cycle.
  if (!value || visited.size() >= kMaxChainLength ||
      !visited.insert(value).second)
    return std::nullopt;
  velkir::TensorType tensor = getUnderlyingTensorType(value.getType());
  if (!tensor || !tensor.getLogicalLayout())
    return std::nullopt;
  LeafVector logical;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), logical);
  // Repeated at each step because a source can have a different rank from its view. It also stops
  // a negative entry of a permutation, which the cast to unsigned has turned into a huge axis.
  if (axis >= logical.size())
    return std::nullopt;

  if (Operation *def = value.getDefiningOp()) {
    // A missing operand reads as a null value, which gives no capacity and an empty tile list, so
    // malformed operations need no separate handling below.
    auto operand = [def](unsigned i) -> Value {
      return i < def->getNumOperands() ? def->getOperand(i) : Value();
    };
    // The tile alone decides here. If its leaf is dynamic the bound is unknown and the source is
    // not asked, unlike in fromTile.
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
      // dims[axis] names the source axis that the result axis shows: with dims (2, 0, 1), axis 0
      // asks the source about its axis 2.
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

  // Reached by block arguments and by operations not handled above, for which the type is the only
  // information. The test for a positive value skips both dynamic forms.
  if (logical[axis] > 0)
    return logical[axis];
  // Under an identity map the same axis number is looked up in the physical shape, which may be
  // static where the logical leaf gives no positive extent. Other map kinds get no such answer.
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
  // Without a tile operand the leaf list is empty, and the rank test that follows returns no
  // bound.
  LeafVector tile = getFoldedTileLeaves(
      view->getNumOperands() > 1 ? view->getOperand(1) : Value());
  if (axis >= tile.size())
    return std::nullopt;
  // Has to come before the test for non-positive values, since both dynamic forms are negative. An
  // unknown tile extent is bounded by the source on the same axis.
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
  // A change of element width affects only the last axis, so the bound of any other axis is passed
  // on unchanged. `rank` is the leaf count of the result's logical shape.
  if (!bound || axis + 1 != rank)
    return bound;
  // The last axis counts elements of the new width.
  velkir::TensorType sourceTensor = getUnderlyingTensorType(source.getType());
  if (!sourceTensor || !sourceTensor.getPointer() || !result.getPointer())
    return std::nullopt;
  int64_t s = getElementBitWidth(sourceTensor.getPointer().getDtype());
  int64_t d = getElementBitWidth(result.getPointer().getDtype());
  // Both widths serve as divisors below, so a zero has to leave first.
  if (s == 0 || d == 0)
    return std::nullopt;
  if (s == d)
    return bound;
  // Narrower elements mean more of them: a bound of 16 elements of 32 bits becomes 64 elements of
  // 8 bits. Widths that do not divide evenly, or a product beyond int64, give no bound.
  if (s > d) {
    int64_t scaled;
    if (s % d != 0 || llvm::MulOverflow(*bound, s / d, scaled))
      return std::nullopt;
    return scaled;
  }
  // Wider elements mean fewer of them: from 8 to 32 bits a bound of 64 becomes 16, while 30 gives
  // nothing because it is no multiple of 4.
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
  // The source's shape and the coordinate type are matched into one marker per flat axis. A
  // mismatch gives no bound, and the length test guards the access to markers[axis].
  if (!collectSliceCoordMarkers(sourceTensor.getLogicalLayout().getShape(),
                                view->getOperand(1).getType(), markers) ||
      axis >= markers.size())
    return std::nullopt;
  // A kept axis is not cut by the slice, so the source's bound for it carries over.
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
  // The sizes are indexed by the same axis number as the source, so the list has to reach this
  // axis, counting the axes before it.
  if (axis >= sizeLeaves.size())
    return std::nullopt;
  // Stays empty unless the sizes come from a make_shape; a dynamic size then finds no operand and
  // counts as unknown.
  ValueRange dynamicSizes;
  if (auto make = sizes.getDefiningOp<MakeShapeOp>())
    dynamicSizes = make.getDynamicValues();
  if (std::optional<int64_t> size =
          getStaticOrConstantEntry(sizeLeaves, dynamicSizes, axis))
    return size;
  // A size that is not known statically falls back to what the source can hold on this axis.
  return capacity(source, axis);
}

std::optional<int64_t> mlir::velkir::getViewCapacity(Value value,
                                                     uint64_t axis) {
  // Uses a fresh walk for each question, so that values visited for one axis do not block the
  // next.
  return ViewCapacityWalk().capacity(value, axis);
}

//===----------------------------------------------------------------------===//
// Coordinate checks
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::verifyCoordAgainstShapeTree(Operation *op,
                                                        Type shape, Type coord,
                                                        StringRef path) {
  std::optional<IntTupleNode> s = getIntTupleNode(shape);
  std::optional<IntTupleNode> c = getIntTupleNode(coord);
  // A leaf on one side against a list on the other is a mismatch, and so is a child that is no
  // tuple node at all.
  if (!s || !c || s->isLeaf() != c->isLeaf())
    return op->emitOpError()
           << path << " does not match the Tensor logical shape tree";

  if (!c->isLeaf()) {
    // Must precede zip_equal, which requires equal lengths, and it gives a message with both
    // counts.
    if (c->elements.size() != s->elements.size())
      return op->emitOpError()
             << path << " has " << c->elements.size()
             << " children but the logical shape subtree has "
             << s->elements.size();
    for (auto [i, pair] :
         llvm::enumerate(llvm::zip_equal(s->elements, c->elements))) {
      // Extends the path for messages, so the first child of the second child of the root reads
      // coord[1][0]. The Twine refers to temporaries and has to become a string within this
      // statement.
      std::string childPath = (path + "[" + Twine(i) + "]").str();
      if (failed(verifyCoordAgainstShapeTree(
              op, getIntTupleChild(std::get<0>(pair)),
              getIntTupleChild(std::get<1>(pair)), childPath)))
        return failure();
    }
    return success();
  }

  int64_t coordValue = c->value;
  int64_t extent = s->value;
  // Tested before the numeric checks, so that a keep marker gets its own message and is not judged
  // as an index.
  if (coordValue == kKeepCoord)
    return op->emitOpError()
           << path
           << " is a keep marker; a point coordinate cannot keep a shape leaf";
  if (coordValue == -1) {
    // A run-time coordinate can be accepted for any extent except a static 0, where no coordinate
    // would be in range.
    if (extent == 0)
      return op->emitOpError()
             << path << " has a dynamic coordinate outside [0, 0)";
    return success();
  }
  if (coordValue < 0)
    return op->emitOpError()
           << path << " has negative static coordinate " << coordValue;
  // With an unknown extent, any static coordinate that is not negative passes. With extent 8, the
  // coordinate 7 passes and 8 is reported.
  if (isDynamicLeaf(extent) || coordValue < extent)
    return success();
  return op->emitOpError() << path << " has static coordinate " << coordValue
                           << " outside [0, " << extent << ")";
}

LogicalResult mlir::velkir::verifyCoordAgainstLogicalShape(Operation *op,
                                                           ShapeType shape,
                                                           CoordType coord) {
  Type shapeRoot = shape;
  std::optional<IntTupleNode> s = getIntTupleNode(shape);
  std::optional<IntTupleNode> c = getIntTupleNode(coord);
  // Lets a bare coordinate address a shape with a single leaf: 3 against (8) is checked as 3
  // against 8. Just one level is unwrapped, so 3 against ((8)) is still reported as a mismatch,
  // while (3) against (8) takes the ordinary path.
  if (s && c && c->isLeaf() && !s->isLeaf() && s->elements.size() == 1) {
    Type only = getIntTupleChild(s->elements[0]);
    std::optional<IntTupleNode> onlyNode = getIntTupleNode(only);
    if (onlyNode && onlyNode->isLeaf())
      shapeRoot = only;
  }
  return verifyCoordAgainstShapeTree(op, shapeRoot, coord, "coord");
}
