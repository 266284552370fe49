//===- CopySplitActual.cpp - copy split plans and L0C extent copies -------===//

#include "transforms/layout/CopySplitActual.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/TypedRootScans.h"

#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/IRMapping.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

using namespace mlir;
using namespace mlir::velkir;

/// The number of flattened leaves of a tuple-tree type; 0 for anything else.
static int64_t leafCount(Type type) {
  // A null or non-coordinate type leaves the vector empty, so the count is 0, and callers treat
  // that as a failed lookup.
  LeafVector leaves;
  if (auto coord = dyn_cast_or_null<CoordType>(type))
    collectCoordLeaves(coord, leaves);
  return leaves.size();
}

// Walks depth-first from the value to its operands and appends a producer after its operands, so
// `plan.ops` comes out in an order that can be cloned front to back. The IR is not touched here.
// After a false result the plan may be half filled and must be dropped, as `copyL0CExtentsBefore`
// does.
bool mlir::velkir::makeValueAvailableBefore(DominanceInfo &dominance,
                                            Value value, Operation *op,
                                            ExtentCopyPlan &plan,
                                            int64_t leaf) {
  if (dominance.properlyDominates(value, op))
    return true;
  Operation *def = value.getDefiningOp();
  // A block argument has no producer to copy, and duplicating an operation with memory effects or
  // regions could change what the program does.
  if (!def || def->getNumRegions() != 0 || !isMemoryEffectFree(def))
    return false;
  // The key holds the leaf as well, because one operation may need different operands for
  // different leaves. Such an operation is then listed once per leaf, and the last clone is the
  // one later lookups find.
  if (!plan.visited.insert({def, leaf}).second)
    return true;
  auto available = [&](Value operand, int64_t index) {
    return makeValueAvailableBefore(dominance, operand, op, plan, index);
  };
  // From here on the request is for the one leaf this operation reads, whatever leaf the caller
  // passed.
  if (auto dim = dyn_cast<ExtractDimOp>(def))
    leaf = dim.getIndex();
  if (auto slice = dyn_cast<TileSliceOp>(def); slice && leaf >= 0) {
    LeafVector sourceLeaves;
    if (!getLogicalShapeLeaves(slice.getSource(), sourceLeaves))
      return false;
    int64_t rank = sourceLeaves.size();
    int64_t coords = leafCount(slice.getCoord().getType());
    if (rank == 0 || coords == 0)
      return false;
    // Coordinates line up with the trailing source leaves. With rank 4 and 2 coordinates, leaf 3
    // gives 3 - (4 - 2) = 1, the second coordinate, while leaf 1 gives -1, a leading leaf that no
    // coordinate affects.
    int64_t shifted = leaf - (rank - coords);
    for (OpOperand &operand : def->getOpOperands()) {
      bool isCoord = operand.get() == slice.getCoord() &&
                     operand.getOperandNumber() == 2;
      // For a leading leaf the index becomes `coords`, one past the last coordinate, so a
      // `make_coord` behind it matches no operand and can zero the unavailable ones.
      int64_t index = isCoord ? (shifted >= 0 ? shifted : coords) : leaf;
      if (!available(operand.get(), index))
        return false;
    }
    plan.ops.push_back(def);
    return true;
  }
  if (auto coord = dyn_cast<MakeCoordOp>(def); coord && leaf >= 0) {
    for (OpOperand &operand : def->getOpOperands()) {
      if (static_cast<int64_t>(operand.getOperandNumber()) == leaf) {
        if (!available(operand.get(), -1))
          return false;
      } else if (!dominance.properlyDominates(operand.get(), op)) {
        // This coordinate does not influence the requested extent, but the copied operation still
        // needs a usable operand in its place.
        plan.zeros.insert(operand.get());
      }
    }
    plan.ops.push_back(def);
    return true;
  }
  for (Value operand : def->getOperands())
    if (!available(operand, leaf))
      return false;
  plan.ops.push_back(def);
  return true;
}

bool mlir::velkir::copyL0CExtentsBefore(DominanceInfo &dominance,
                                        Value source, Operation *op,
                                        ActualShape &shape) {
  velkir::TensorType tensor = getAccessedTensorType(source);
  if (!tensor || tensor.getPointer().getMemloc() != MemLoc::l0c)
    return false;
  ExtentCopyPlan plan;
  // Planning covers the whole shape before anything is built, so one leaf that cannot be copied
  // leaves the IR unchanged. Dynamic leaves without a value are skipped.
  for (const ShapeLeaf &leaf : shape)
    if (isDynamicLeaf(leaf.extent) && leaf.value &&
        !makeValueAvailableBefore(dominance, leaf.value, op, plan, -1))
      return false;
  // With no operation planned, the leaf values examined already dominate `op`.
  if (plan.ops.empty())
    return true;
  OpBuilder builder(op);
  IRMapping mapping;
  // Zeros enter the mapping before the clones. If such a value is also copied for another leaf,
  // cloning its producer replaces the zero with the copy for the operations that follow.
  for (Value zero : plan.zeros)
    mapping.map(zero, builder.create<arith::ConstantOp>(
                          op->getLoc(), builder.getI64IntegerAttr(0)));
  for (Operation *copied : plan.ops)
    builder.clone(*copied, mapping);
  for (ShapeLeaf &leaf : shape)
    if (isDynamicLeaf(leaf.extent) && leaf.value)
      leaf.value = mapping.lookupOrDefault(leaf.value);
  return leavesAvailableAt(shape, op);
}

LogicalResult mlir::velkir::inferCopySplitActual(DominanceInfo &dominance,
                                                 ArrayRef<ShapeLeaf> reaching,
                                                 bool hasWrite,
                                                 Operation *op) {
  // The marker goes first, so it is removed on the early success and on the error paths too.
  eraseCopySplitMarker(op);
  auto copy = dyn_cast<MemCopyOp>(op);
  // Without a partition or a reaching write there is nothing to infer, and the copy keeps its
  // operands.
  if (!copy || !copy.getPartition() || !hasWrite)
    return success();
  auto tiler = cast<PartitionTilerType>(copy.getPartition().getType());
  if (reaching.size() != tiler.getFullShape().size())
    return copy.emitOpError("copy split could not infer the split actual "
                            "shape: the reaching shape rank does not match "
                            "the partition plan");
  ActualShape shape(reaching.begin(), reaching.end());
  // The L0C fallback runs only when some leaf is not yet usable here, and it rewrites the leaves
  // of the local `shape`, not those of the caller.
  if (!leavesAvailableAt(shape, op) &&
      !copyL0CExtentsBefore(dominance, copy.getSrc(), op, shape))
    return copy.emitOpError(
        "copy split could not infer the split actual shape near this copy; "
        "pass the actual explicitly via a reinterpret(..., shape=...) "
        "operand");
  OpBuilder builder(op);
  Location loc = copy.getLoc();
  MLIRContext *context = copy.getContext();
  SmallVector<Attribute> children;
  SmallVector<Value> values;
  for (const ShapeLeaf &leaf : shape) {
    // The type records a dynamic leaf as -1 and its value goes to `values` in leaf order. For
    // example, leaves 16 and dynamic give children 16 and -1 with a single operand.
    bool dynamic = isDynamicLeaf(leaf.extent);
    children.push_back(TypeAttr::get(ShapeType::get(
        context, ArrayAttr::get(context, {}), dynamic ? -1 : leaf.extent)));
    if (!dynamic)
      continue;
    Value extent = leaf.value ? leafToI64(builder, loc, leaf) : Value();
    if (!extent)
      return copy.emitOpError("copy split could not infer the split actual "
                              "shape: a dynamic reaching leaf carries no SSA "
                              "value");
    values.push_back(extent);
  }
  auto shapeType =
      ShapeType::get(context, ArrayAttr::get(context, children), 0);
  Value actual = builder.create<MakeShapeOp>(loc, shapeType, values);
  // The tiler type is reused, so the partition operand changes its value but keeps its type.
  Value partition =
      builder.create<MakePartitionTilerOp>(loc, tiler, actual);
  copy.getPartitionMutable().assign(partition);
  return success();
}
