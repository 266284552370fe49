//===- LayoutAlgebraSemantics.cpp - layout-algebra rules ------------------===//
//
// Hand-written verifiers and result-type inference of the layout-algebra
// operations (ops/LayoutAlgebraOps.td): tree constructors, extractors,
// coordinate arithmetic, partition tilers, assume_positive and int_select.
//
// Inference fails without a diagnostic of its own; its callers (parser,
// builder, the shared result-type check) report the failure.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Matchers.h"
#include "llvm/Support/MathExtras.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Tree constructors
//===----------------------------------------------------------------------===//

/// One operand per leaf equal to -1; a leaf holding INT64_MIN is dynamic but
/// is not supplied by an operand.
static LogicalResult verifyDynamicValueCount(Operation *op) {
  SmallVector<int64_t> leaves;
  getFlattenedLeaves(op->getResult(0).getType(), leaves);
  // For a result type (4, -1, (-1, 8)) two operands are expected, wherever the -1 leaves are
  // nested.
  size_t expected = llvm::count(leaves, -1);
  // Counts the whole operand list, so this helper suits only operations whose operands are all
  // dynamic values.
  size_t got = op->getNumOperands();
  if (expected != got)
    return op->emitOpError() << "dynamic_values count mismatch: expected "
                             << expected << " but got " << got;
  return success();
}

LogicalResult MakeShapeOp::verify() {
  return verifyDynamicValueCount(getOperation());
}
LogicalResult MakeStrideOp::verify() {
  return verifyDynamicValueCount(getOperation());
}
LogicalResult MakeTileOp::verify() {
  return verifyDynamicValueCount(getOperation());
}
LogicalResult MakeCoordOp::verify() {
  return verifyDynamicValueCount(getOperation());
}

//===----------------------------------------------------------------------===//
// Extractors
//===----------------------------------------------------------------------===//

static LayoutType getLayoutOperand(ValueRange operands) {
  // Inference can be handed an operand list that no verifier has checked, so a missing or null
  // operand gives a null layout instead of being read.
  if (operands.empty() || !operands[0])
    return {};
  return dyn_cast<LayoutType>(operands[0].getType());
}

static LogicalResult inferLayoutShape(ValueRange operands,
                                      SmallVectorImpl<Type> &inferred) {
  LayoutType layout = getLayoutOperand(operands);
  // A layout without a shape fails here, so a null type is never appended to the inferred list.
  if (!layout || !layout.getShape())
    return failure();
  inferred.push_back(layout.getShape());
  return success();
}

static LogicalResult inferLayoutStride(ValueRange operands,
                                       SmallVectorImpl<Type> &inferred) {
  LayoutType layout = getLayoutOperand(operands);
  if (!layout || !layout.getStride())
    return failure();
  inferred.push_back(layout.getStride());
  return success();
}

LogicalResult ExtractShapeOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  return inferLayoutShape(operands, inferred);
}

// Follows the same rule as ExtractShapeOp: the result is the shape of the layout the operand
// carries, and the inference does not ask whether that layout is physical.
LogicalResult ExtractPhysicalShapeOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  return inferLayoutShape(operands, inferred);
}

LogicalResult ExtractStrideOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  return inferLayoutStride(operands, inferred);
}

// Shares the stride rule of ExtractStrideOp in the same way.
LogicalResult ExtractPhysicalStrideOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  return inferLayoutStride(operands, inferred);
}

/// The tensor of operand 0: a tensor, or the tensor element of a channel.
static velkir::TensorType getTensorOperand(ValueRange operands) {
  if (operands.empty() || !operands[0])
    return {};
  return getUnderlyingTensorType(operands[0].getType());
}

LogicalResult ExtractLayoutOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  velkir::TensorType tensor = getTensorOperand(operands);
  // A null tensor covers both a missing operand and one whose type holds no tensor; a tensor
  // without a logical layout fails as well.
  if (!tensor || !tensor.getLogicalLayout())
    return failure();
  inferred.push_back(tensor.getLogicalLayout());
  return success();
}

LogicalResult ExtractPhysicalLayoutOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  velkir::TensorType tensor = getTensorOperand(operands);
  if (!tensor || !tensor.getPhysicalLayout())
    return failure();
  inferred.push_back(tensor.getPhysicalLayout());
  return success();
}

LogicalResult ExtractDimOp::verify() {
  Type sourceType = getSource().getType();
  // A TileType is also a tuple tree and would flatten below, but it is not accepted as a source.
  if (!isa<ShapeType, StrideType, CoordType>(sourceType))
    return emitOpError("operand must be ShapeType, StrideType, or CoordType");
  SmallVector<int64_t> leaves;
  getFlattenedLeaves(sourceType, leaves);
  // The index counts leaves depth-first, not top-level children: in (2, (3, 4)) index 2 names the
  // 4, and index 3 is out of range although there are only two children.
  int64_t index = getIndexAttr().getValue().getSExtValue();
  // The negative test has to come before the cast, which would turn a negative index into a huge
  // unsigned one.
  if (index < 0 || static_cast<uint64_t>(index) >= leaves.size())
    return emitOpError() << "index " << index << " out of range [0, "
                         << leaves.size() << ")";
  return success();
}

//===----------------------------------------------------------------------===//
// Coordinate arithmetic
//===----------------------------------------------------------------------===//

LogicalResult Crd2IdxOp::verify() {
  auto coord = dyn_cast<CoordType>(getCoord().getType());
  auto layout = dyn_cast<LayoutType>(getLayout().getType());
  // An operand of the wrong type gets the same message as a tree mismatch. The short-circuit order
  // also keeps layout.getShape() from being called on a null layout.
  if (!coord || !layout || !isCoordCongruentToShape(coord, layout.getShape()))
    return emitOpError(
        "coord tree structure must match layout shape tree structure");
  return success();
}

LogicalResult Idx2CrdOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  // Operand 0 must be present but is not looked at; the result type follows from the shape in
  // operand 1 alone.
  if (operands.size() < 2 || !operands[1])
    return failure();
  auto shape = dyn_cast<ShapeType>(operands[1].getType());
  if (!shape)
    return failure();
  CoordType coord = buildDynamicCoordLikeShape(context, shape);
  if (!coord)
    return failure();
  inferred.push_back(coord);
  return success();
}

LogicalResult CeilDivOp::verify() {
  SmallVector<int64_t> shapeLeaves, tileLeaves;
  getFlattenedLeaves(getInput().getType(), shapeLeaves);
  getFlattenedLeaves(getTiler().getType(), tileLeaves);
  // Ranks here are counts of flattened leaves. A tiler with fewer leaves than the input is
  // accepted, because inferReturnTypes applies it to the trailing ones.
  if (shapeLeaves.size() < tileLeaves.size())
    return emitOpError() << "tiler rank (" << tileLeaves.size()
                         << ") exceeds input rank (" << shapeLeaves.size()
                         << ")";
  // Rejects a zero even opposite a dynamic input leaf, where inferReturnTypes goes on with a
  // result of -1 without looking at the divisor.
  for (auto [i, leaf] : llvm::enumerate(tileLeaves))
    if (leaf == 0)
      return emitOpError() << "tiler shape at flat index " << i << " is zero";
  return success();
}

/// (s + t - 1) / t with the quotient truncated toward zero, s and t static
/// and t non-zero; nothing when the intermediate sum leaves int64. For the
/// usual s >= 0, t > 0 it is ceil(s / t), computed without the sum.
static std::optional<int64_t> ceilDivLeaf(int64_t s, int64_t t) {
  // Avoiding the sum keeps large extents usable: for s = INT64_MAX and t = 2 the sum would
  // overflow, while this gives 2^62. For s = 10 and t = 4 it gives 2 + 1 = 3.
  if (s >= 0 && t > 0)
    return s / t + (s % t != 0 ? 1 : 0);
  int64_t sum;
  // t is static and so not INT64_MIN, which means that t - 1 cannot overflow and only the addition
  // needs checking. For s = -7 and t = 2 the sum is -6 and the result is -3.
  if (llvm::AddOverflow(s, t - 1, sum))
    return std::nullopt;
  // INT64_MIN / -1 does not fit in int64, and the division would be undefined behaviour.
  if (sum == std::numeric_limits<int64_t>::min() && t == -1)
    return std::nullopt;
  return sum / t;
}

LogicalResult CeilDivOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location>, ValueRange operands,
    DictionaryAttr, OpaqueProperties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  if (operands.size() < 2 || !operands[0] || !operands[1])
    return failure();
  auto shape = dyn_cast<ShapeType>(operands[0].getType());
  auto tile = dyn_cast<TileType>(operands[1].getType());
  if (!shape || !tile)
    return failure();
  LeafVector shapeLeaves, tileLeaves;
  collectShapeLeaves(shape, shapeLeaves);
  collectTileLeaves(tile, tileLeaves);
  // Must come before the offset is computed, since the unsigned subtraction would wrap for a tile
  // with more leaves than the shape.
  if (shapeLeaves.size() < tileLeaves.size())
    return failure();

  // The tile applies to the trailing shape leaves.
  LeafVector result(shapeLeaves.begin(), shapeLeaves.end());
  // For shape (8, 10, 7) and tile (4, 2) the offset is 1: the 8 is kept, 10 / 4 rounds up to 3 and
  // 7 / 2 to 4, giving (8, 3, 4).
  size_t offset = shapeLeaves.size() - tileLeaves.size();
  for (auto [j, t] : llvm::enumerate(tileLeaves)) {
    int64_t s = shapeLeaves[offset + j];
    int64_t &out = result[offset + j];
    // One unknown side makes the quotient unknown, and either dynamic form is written as -1.
    // Leading leaves that the tile does not reach keep their value, INT64_MIN included.
    if (isDynamicLeaf(s) || isDynamicLeaf(t)) {
      out = -1;
      continue;
    }
    // ceilDivLeaf divides by t and relies on this test having been made.
    if (t == 0)
      return failure();
    std::optional<int64_t> quotient = ceilDivLeaf(s, t);
    if (!quotient)
      return failure();
    out = *quotient;
  }

  size_t index = 0;
  // The nesting is taken from the input shape and the leaf values from `result`. Comparing the
  // final index with the leaf count rejects a rebuild that did not consume exactly the computed
  // leaves.
  ShapeType resultShape = rebuildShapeTree(context, shape, result, index);
  if (!resultShape || index != result.size())
    return failure();
  inferred.push_back(resultShape);
  return success();
}

//===----------------------------------------------------------------------===//
// Partition tilers
//===----------------------------------------------------------------------===//

LogicalResult PartitionValidOp::verify() {
  auto tiler = dyn_cast_or_null<PartitionTilerType>(getTiler().getType());
  if (!tiler)
    return emitOpError("requires a partition_tiler value");
  std::optional<int64_t> partId = getArithConstantInt(getPartId());
  // A part id that is not an integer constant cannot be judged here and is accepted. With 4 parts,
  // the constants 0 to 3 pass.
  if (!partId)
    return success();
  int64_t parts = tiler.getParts();
  if (*partId < 0 || *partId >= parts)
    return emitOpError() << "part_id must be in [0, " << parts << "), got "
                         << *partId;
  return success();
}

/// Operand 0 of `op` when `op` has exactly one operand. The producers read
/// below may not have been verified yet (malformed IR can use a value before
/// its definition), so their operand count is checked before the operand is
/// read.
static Value getSoleOperand(Operation *op) {
  // A null `op` is accepted on purpose: the chain in getExtractedExtentBound passes the result of
  // a failed getDefiningOp straight in.
  return op && op->getNumOperands() == 1 ? op->getOperand(0) : Value();
}

/// The static upper bound of the value behind `extent` when it is read from
/// a tensor's shape: extract_dim(extract_shape(extract_layout(t)), P).
static std::optional<int64_t> getExtractedExtentBound(Value extent) {
  // May be null. getSoleOperand then returns no value and the function leaves at the next test, so
  // `dim` is known to be non-null where its index is read further down.
  auto dim = extent.getDefiningOp<ExtractDimOp>();
  Value shape = getSoleOperand(dim);
  if (!shape)
    return std::nullopt;
  Value layout = getSoleOperand(shape.getDefiningOp<ExtractShapeOp>());
  if (!layout)
    return std::nullopt;
  Value tensor = getSoleOperand(layout.getDefiningOp<ExtractLayoutOp>());
  if (!tensor)
    return std::nullopt;
  // An absent `index` (an unverified extract_dim) gives no bound either.
  IntegerAttr index = dim.getIndexAttr();
  if (!index)
    return std::nullopt;
  int64_t axis = index.getValue().getSExtValue();
  if (axis < 0)
    return std::nullopt;
  // The index of extract_dim and the axis of getViewCapacity both count flattened shape leaves, so
  // the number carries over unchanged. An axis beyond the tensor's rank gives no bound there.
  return getViewCapacity(tensor, static_cast<uint64_t>(axis));
}

LogicalResult MakePartitionTilerOp::verify() {
  auto shape = dyn_cast_or_null<ShapeType>(getActualShape().getType());
  auto tiler = dyn_cast_or_null<PartitionTilerType>(getType());
  if (!shape || !tiler)
    return emitOpError("requires ShapeType input and PartitionTilerType result");

  LeafVector actual;
  collectShapeLeaves(shape, actual);
  ArrayRef<int64_t> full = tiler.getFullShape();
  // This comparison is also what makes full[i] a valid access for each leaf index used below.
  if (actual.size() != full.size())
    return emitOpError() << "actual_shape rank " << actual.size()
                         << " does not match full_shape rank " << full.size();

  auto checkRange = [&](size_t i, int64_t x) -> LogicalResult {
    // Both ends are allowed: an extent of 0 passes, and so does one equal to the full extent.
    if (x < 0 || x > full[i])
      return emitOpError() << "actual_shape[" << i << "]=" << x
                           << " is outside [0, full_shape=" << full[i] << "]";
    return success();
  };

  auto make = getActualShape().getDefiningOp<MakeShapeOp>();
  // Without a make_shape producer there are no operands to inspect, so static leaves are checked
  // and dynamic ones are accepted as they are.
  if (!make) {
    for (auto [i, x] : llvm::enumerate(actual))
      if (!isDynamicLeaf(x) && failed(checkRange(i, x)))
        return failure();
    return success();
  }

  ValueRange dynamicValues = make.getDynamicValues();
  // Constants are folded into a copy because `actual` is still needed below to tell which leaves
  // take their value from an operand.
  LeafVector folded = actual;
  foldConstantLeafOperands(folded, dynamicValues);
  // Position in dynamicValues of the operand behind the next dynamic leaf. For actual (8, -1, -1)
  // with operands (constant 4, %d), leaf 1 is checked as 4 and leaf 2 is checked through the bound
  // of %d.
  size_t j = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (!isDynamicLeaf(actual[i])) {
      if (failed(checkRange(i, folded[i])))
        return failure();
      continue;
    }
    // The make_shape may not have been verified yet and can have too few operands; a leaf without
    // one is left unchecked.
    if (j < dynamicValues.size()) {
      if (!isDynamicLeaf(folded[i])) {
        if (failed(checkRange(i, folded[i])))
          return failure();
      } else if (std::optional<int64_t> bound =
                     getExtractedExtentBound(dynamicValues[j])) {
        // The bound is the largest extent the source can have, not the actual one. A source bound
        // of 32 against a full extent of 16 is rejected even if the run-time extent might turn out
        // smaller.
        if (*bound > full[i])
          return emitOpError()
                 << "dynamic actual_shape[" << i << "] has static upper bound "
                 << *bound << " larger than full_shape=" << full[i];
      }
    }
    // Advances for each dynamic leaf, checked or not, to stay in step with the way
    // foldConstantLeafOperands pairs leaves with operands.
    ++j;
  }
  return success();
}

//===----------------------------------------------------------------------===//
// Scalars
//===----------------------------------------------------------------------===//

LogicalResult AssumePositiveOp::verify() {
  std::optional<APInt> constant = getConstantIntValue(getValue());
  // Zero is rejected along with negative constants; a value that is not a known constant passes.
  if (constant && !constant->isStrictlyPositive())
    return emitOpError("requires a strictly positive value");
  return success();
}

LogicalResult IntSelectOp::verify() {
  if (getOperation()->getNumOperands() == 1)
    return emitOpError("requires at least one candidate operand");
  return success();
}
