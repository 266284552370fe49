//===- PartitionSpan.cpp - run-time extents of a partition tiler ----------===//

#include "transforms/layout/PartitionSpan.h"

#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

// Each call emits a new constant at the builder's insertion point; equal values are not shared.
Value mlir::velkir::i64Constant(OpBuilder &builder, Location loc, int64_t n) {
  return builder.create<arith::ConstantOp>(loc, builder.getI64IntegerAttr(n));
}

/// A run-time extent as an i64, or null for a value of another type.
static Value castExtentToI64(OpBuilder &builder, Location loc, Value value) {
  Type i64 = builder.getI64Type();
  Type type = value.getType();
  if (type == i64)
    return value;
  if (type.isIndex())
    return builder.create<arith::IndexCastOp>(loc, i64, value);
  // A 64-bit integer that gets this far is not the signless i64 accepted above. Extension and
  // truncation both need a change of width, so it has no cast here and yields null.
  auto integer = dyn_cast<IntegerType>(type);
  if (!integer || integer.getWidth() == 64)
    return Value();
  if (integer.getWidth() < 64)
    return builder.create<arith::ExtSIOp>(loc, i64, value);
  return builder.create<arith::TruncIOp>(loc, i64, value);
}

Value mlir::velkir::leafToI64(OpBuilder &builder, Location loc,
                              const ShapeLeaf &leaf) {
  // A static leaf wins over `leaf.value`, which is read only when the extent is dynamic.
  if (!isDynamicLeaf(leaf.extent))
    return i64Constant(builder, loc, leaf.extent);
  if (!leaf.value)
    return Value();
  return castExtentToI64(builder, loc, leaf.value);
}

std::optional<SmallVector<Value, 2>>
mlir::velkir::materializeTilerExtents(OpBuilder &builder, Location loc,
                                      Value tiler) {
  // `getDefiningOp` must not be called on a null `Value`, so an absent tiler becomes a null op and
  // fails the next test.
  auto make = tiler ? tiler.getDefiningOp<MakePartitionTilerOp>()
                    : MakePartitionTilerOp();
  if (!make || make->getNumOperands() != 1)
    return std::nullopt;
  Value shape = make->getOperand(0);
  auto shapeType = dyn_cast<ShapeType>(shape.getType());
  if (!shapeType)
    return std::nullopt;
  SmallVector<int64_t, 4> leaves;
  collectShapeLeaves(shapeType, leaves);
  ValueRange dynamicValues;
  // Without a defining `velkir.make_shape` the range stays empty: a fully static shape still
  // succeeds, while the first dynamic leaf fails.
  if (auto makeShape = shape.getDefiningOp<MakeShapeOp>())
    dynamicValues = makeShape.getDynamicValues();

  SmallVector<Value, 2> extents;
  // `next` advances on dynamic leaves only, as the operands hold no entry for static ones. For
  // leaves (-1, 64, -1) the operands 0 and 1 serve leaves 0 and 2.
  size_t next = 0;
  for (int64_t leaf : leaves) {
    if (!isDynamicLeaf(leaf)) {
      extents.push_back(i64Constant(builder, loc, leaf));
      continue;
    }
    if (next >= dynamicValues.size())
      return std::nullopt;
    Value extent = castExtentToI64(builder, loc, dynamicValues[next++]);
    if (!extent)
      return std::nullopt;
    extents.push_back(extent);
  }
  return extents;
}

PartitionSpanInfo mlir::velkir::buildPartitionSpan(OpBuilder &builder,
                                                   Location loc, Value tiler,
                                                   Value partIndex) {
  PartitionSpanInfo info;
  auto type = tiler ? dyn_cast<PartitionTilerType>(tiler.getType())
                    : PartitionTilerType();
  // This test and the axis test below run before anything is built, so failing them emits no
  // operations.
  if (!type || !partIndex)
    return info;
  int64_t axis = type.getAxis();
  if (axis < 0 || static_cast<size_t>(axis) >= type.getFullShape().size())
    return info;
  std::optional<SmallVector<Value, 2>> extents =
      materializeTilerExtents(builder, loc, tiler);
  // The axis was checked against the type's full shape; the actual shape's leaves are counted
  // separately, so it is checked again before indexing.
  if (!extents || static_cast<size_t>(axis) >= extents->size())
    return info;

  Type i64 = builder.getI64Type();
  Value index = partIndex;
  if (partIndex.getType().isIndex())
    index = builder.create<arith::IndexCastOp>(loc, i64, partIndex);
  else if (partIndex.getType() != i64)
    return info;

  int64_t parts = type.getParts(), alignment = type.getAlignment();
  Value full = (*extents)[axis];
  Value zero = i64Constant(builder, loc, 0);
  Value partCount = i64Constant(builder, loc, parts);
  Value span;
  if (axis == 1) {
    // The extent in whole groups of 32, shared among the parts.
    Value groupSize = i64Constant(builder, loc, 32);
    // Reusing `groupSize` here would drop one constant from the emitted sequence. Each operand
    // also has its own statement, because C++ leaves the evaluation order of nested call arguments
    // open. An extent of 100 in 2 parts gives 131 / 32 = 4 groups, 128 rounded, span 64.
    Value groupDivisor = i64Constant(builder, loc, 32);
    Value roundBias = i64Constant(builder, loc, 31);
    Value biased = builder.create<arith::AddIOp>(loc, full, roundBias);
    Value groups = builder.create<arith::DivUIOp>(loc, biased, groupDivisor);
    Value rounded = builder.create<arith::MulIOp>(loc, groups, groupSize);
    span = builder.create<arith::DivUIOp>(loc, rounded, partCount);
  } else {
    // With extent 100, 3 parts and alignment 16: (100 + 2) / 3 = 34, then (34 + 15) / 16 = 3
    // blocks, span 48.
    Value align = i64Constant(builder, loc, alignment);
    Value partBias = i64Constant(builder, loc, parts - 1);
    Value biased = builder.create<arith::AddIOp>(loc, full, partBias);
    Value perPart = builder.create<arith::DivUIOp>(loc, biased, partCount);
    Value alignBias = i64Constant(builder, loc, alignment - 1);
    Value biasedPart = builder.create<arith::AddIOp>(loc, perPart, alignBias);
    Value blocks = builder.create<arith::DivUIOp>(loc, biasedPart, align);
    span = builder.create<arith::MulIOp>(loc, blocks, align);
  }
  Value offset = builder.create<arith::MulIOp>(loc, index, span);
  // The unsigned rest wraps for a part past the end; the select keeps 0.
  Value rest = builder.create<arith::SubIOp>(loc, full, offset);
  // Strictly greater, so a part starting exactly at the end is empty too. With extent 10 and span
  // 16, part 1 starts at 16: the rest wraps to a huge number, the minimum gives 16, and the select
  // replaces it by 0.
  Value inside = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::ugt,
                                               full, offset);
  // The last occupied part may be short: with extent 100 and span 48, part 2 starts at 96 and
  // keeps 4.
  Value bounded = builder.create<arith::MinUIOp>(loc, rest, span);
  info.validExtent =
      builder.create<arith::SelectOp>(loc, inside, bounded, zero);
  info.span = span;
  info.offset = offset;
  info.maxSpan = type.getMaxSpan();
  // Set last, so every early return above hands back a cleared flag.
  info.valid = true;
  return info;
}
