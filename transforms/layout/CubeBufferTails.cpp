//===- CubeBufferTails.cpp - SmallC0, view types, L1 to BIAS tails --------===//

#include "transforms/layout/CubeBufferTails.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/PartitionSpan.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Interfaces/CallInterfaces.h"
#include "mlir/Interfaces/FunctionInterfaces.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// SmallC0
//===----------------------------------------------------------------------===//

static bool collectRootsImpl(Value value, LayoutType layout,
                             llvm::SetVector<Value> &out, unsigned depth) {
  // The depth limit bounds the recursion through selections and buffer handles; a longer chain
  // counts as untraceable.
  if (!value || depth > 256)
    return false;
  Operation *def = value.getDefiningOp();
  if (auto memref = dyn_cast_or_null<MakeMemRefOp>(def)) {
    velkir::TensorType tensor = dyn_cast<velkir::TensorType>(value.getType());
    // An allocation qualifies when it already has the wanted layout or leaves its layout to
    // inference. One with a different explicit layout makes the whole search fail, since retyping
    // would override a declared choice.
    if ((tensor && tensor.getPhysicalLayout() == layout) ||
        def->hasAttr(attr::kInferPhysicalLayout)) {
      out.insert(value);
      return true;
    }
    return false;
  }
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    for (Value candidate : select.getCandidates())
      if (!collectRootsImpl(candidate, layout, out, depth + 1))
        return false;
    return true;
  }
  if (auto buffer = dyn_cast_or_null<MakeBufOp>(def))
    return collectRootsImpl(buffer.getSource(), layout, out, depth + 1);
  return false;
}

bool mlir::velkir::collectPhysicalLayoutRoots(Value value, LayoutType layout,
                                              SmallVectorImpl<Value> &out) {
  // Roots gather in a local set, so an allocation reached through two candidates appears once and
  // a failed search leaves `out` as it was.
  llvm::SetVector<Value> roots;
  if (!collectRootsImpl(value, layout, roots, 0))
    return false;
  out.append(roots.begin(), roots.end());
  return true;
}

/// A user whose own types or regions must agree with the value's type.
static Operation *findTypeCarrier(Value value) {
  for (Operation *user : value.getUsers())
    if (user->hasTrait<OpTrait::IsTerminator>() || user->getNumRegions() > 0 ||
        isa<CallOpInterface>(user))
      return user;
  return nullptr;
}

/// The operation whose walk carries a retyped allocation's type onwards.
static Operation *enclosingFunction(Operation *op) {
  // Without an enclosing function the outermost parent serves instead, so the caller has an
  // operation to walk in either case.
  if (auto function = op->getParentOfType<FunctionOpInterface>())
    return function;
  Operation *top = op;
  while (top->getParentOp())
    top = top->getParentOp();
  return top;
}

// Works in two phases: it finds the roots and checks the values that follow their type, then
// retypes. Each error is raised before the first `setType`, so a rejected copy leaves the types as
// they were.
void mlir::velkir::applySmallC0(LayoutInferenceState &state, Operation *op) {
  auto copy = dyn_cast<MemCopyOp>(op);
  if (!copy || !copy.getResolvedCopyEngine().getSmallc0())
    return;
  Value destination = copy.getDst();
  velkir::TensorType tensor = getAccessedTensorType(destination);
  // A destination that is not a tensor gives a null layout and ends in the same error as a tensor
  // that has no compact form.
  LayoutType compact =
      tensor ? computeSmallC0Layout(tensor.getPointer(),
                                    tensor.getLogicalLayout())
             : LayoutType();
  if (!compact) {
    op->emitOpError("SmallC0 requires a static rank-2 L1 tensor with D in "
                    "[1, 4]");
    state.failed = true;
    return;
  }
  SmallVector<Value> roots;
  if (!collectPhysicalLayoutRoots(destination, compact, roots)) {
    op->emitOpError("SmallC0 conflicts with an explicit destination layout or "
                    "window; declare the compact physical layout on the "
                    "tensor");
    state.failed = true;
    return;
  }

  // The values the retyping reaches: the roots and the buffer handles and
  // selections whose type follows theirs. None may be carried by an
  // operation whose own types would then disagree.
  llvm::SetVector<Value> reached(roots.begin(), roots.end());
  // The set is its own worklist. It grows during the loop, so the loop goes by index and copies
  // the value out, because an insertion may move the storage. A handle over a selection over a
  // root is found in successive steps.
  for (size_t i = 0; i < reached.size(); ++i) {
    Value value = reached[i];
    for (Operation *user : value.getUsers()) {
      if (auto buffer = dyn_cast<MakeBufOp>(user)) {
        if (buffer.getSource() == value)
          reached.insert(buffer.getResult());
      } else if (auto select = dyn_cast<TensorSelectOp>(user)) {
        // A selection takes its result type from its first candidate, so being a later candidate
        // does not spread the new type.
        if (!select.getCandidates().empty() &&
            select.getCandidates().front() == value)
          reached.insert(select.getResult());
      }
    }
  }
  // The check includes the roots themselves, not just the handles and selections derived from
  // them.
  for (Value value : reached) {
    if (Operation *carrier = findTypeCarrier(value)) {
      op->emitOpError() << "SmallC0 cannot retype a tensor that '"
                        << carrier->getName()
                        << "' carries; declare the compact physical layout "
                           "on the tensor";
      state.failed = true;
      return;
    }
  }

  MLIRContext *context = op->getContext();
  for (Value root : roots) {
    auto type = cast<velkir::TensorType>(root.getType());
    // Pointer and logical layout stay the same; the physical layout and the layout map kind
    // change.
    root.setType(velkir::TensorType::get(context, type.getPointer(),
                                 type.getLogicalLayout(), compact,
                                 LayoutMapKind::dn2nz));
  }
  // The handles and selections copy their type from their operand again. A chain depends on the
  // order of the walk: an inner handle has to be updated before the selection that reads its type.
  enclosingFunction(op)->walk([](Operation *inner) {
    if (auto buffer = dyn_cast<MakeBufOp>(inner))
      buffer->getResult(0).setType(buffer.getSource().getType());
    else if (auto select = dyn_cast<TensorSelectOp>(inner))
      if (!select.getCandidates().empty())
        select->getResult(0).setType(
            select.getCandidates().front().getType());
  });
}

//===----------------------------------------------------------------------===//
// View types
//===----------------------------------------------------------------------===//

void mlir::velkir::refreshViewType(Operation *op) {
  if (!isa<MemRefSliceOp, PermuteViewOp, DTypeViewOp, TileSliceOp>(op))
    return;
  // The result keeps its old type when a terminator, a call or an operation with regions uses it,
  // since their own types would no longer match.
  if (findTypeCarrier(op->getResult(0)))
    return;
  auto inference = cast<InferTypeOpInterface>(op);
  SmallVector<Type, 1> inferred;
  // Inference sees the current operand types, so operands have to be retyped before their views
  // are refreshed. If it fails, the present type stays.
  if (failed(inference.inferReturnTypes(
          op->getContext(), std::nullopt, op->getOperands(),
          op->getRawDictionaryAttrs(), op->getPropertiesStorage(),
          op->getRegions(), inferred)) ||
      inferred.size() != 1)
    return;
  op->getResult(0).setType(inferred.front());
}

//===----------------------------------------------------------------------===//
// L1 to BIAS tails
//===----------------------------------------------------------------------===//

void mlir::velkir::rewriteL1ToBiasTails(LayoutInferenceState &state,
                                        Operation *function) {
  // The copies are collected up front because the loop below inserts operations and changes
  // operands in the function it would otherwise be walking.
  SmallVector<MemCopyOp> copies;
  function->walk<WalkOrder::PreOrder>(
      [&](MemCopyOp copy) { copies.push_back(copy); });
  // The last copy into a slot's tile slice and the shape it wrote.
  llvm::DenseMap<Value, std::pair<Operation *, ActualShape>> written;
  // A copy is first checked as a reader against the records and then recorded as a writer, so its
  // source is compared with writes of copies visited before it. The lookup is by SSA value: the
  // reader must use the very slice value the writer filled.
  for (MemCopyOp copy : copies) {
    Value source = copy.getSrc();
    Value destination = copy.getDst();
    velkir::TensorType from = getAccessedTensorType(source);
    velkir::TensorType to = getAccessedTensorType(destination);
    auto record = written.find(source);
    if (from && to && from.getPointer().getMemloc() == MemLoc::l1 &&
        to.getPointer().getMemloc() == MemLoc::bias && record != written.end()) {
      Operation *writer = record->second.first;
      // Being earlier in the same block means the writer has run whenever this copy runs. A writer
      // in another block or a nested region gives no such guarantee, and the source is then left
      // alone.
      if (writer->getBlock() == copy->getBlock() &&
          writer->isBeforeInBlock(copy)) {
        LeafVector nominal;
        if (failed(nominalExtents(source, nominal))) {
          copy->emitOpError("cannot recover the explicit L1 view capacity "
                            "for a dynamic L1 -> BIAS tail");
          state.failed = true;
          return;
        }
        const ActualShape &shape = record->second.second;
        // A source filled to its nominal extents needs no view. If the nominal extent is 64 and
        // the earlier copy wrote 40, the shapes differ and the copy gets a view of 40.
        if (!matchesStaticExtents(shape, nominal)) {
          OpBuilder builder(copy);
          // The view narrows the extents but keeps the source's stride, because the data still
          // lies where the writer placed it in the larger buffer.
          Value view = createActualShapeView(state, builder, copy.getLoc(),
                                             source, shape,
                                             /*keepStride=*/true);
          if (!view)
            return;
          copy.getSrcMutable().assign(view);
        }
      }
    }
    // Only tile slices of declared slots are recorded. The shape noted is that of the data copied
    // in, taken from the copy's source, and a later copy into the same slice replaces the record.
    if (declaredSlotValue(state, destination) &&
        destination.getDefiningOp<TileSliceOp>()) {
      OpBuilder builder(copy);
      ActualShape shape;
      if (succeeded(actualExtents(builder, copy.getLoc(), copy.getSrc(),
                                  shape)))
        written[destination] = {copy, std::move(shape)};
    }
  }
}

//===----------------------------------------------------------------------===//
// Tile-slice access shapes
//===----------------------------------------------------------------------===//

/// min(max(parent - coord x tile, 0), tile) for static operands.
static int64_t clampedTileExtent(int64_t parent, int64_t coord, int64_t tile) {
  // With parent 100 and tile 32, coordinate 1 leaves 68 and is capped at 32, coordinate 3 leaves
  // 4, and coordinate 4 leaves -28, which becomes 0. On overflow the sign decides: a positive
  // coordinate lies past the end and gives 0, otherwise the full tile.
  int64_t start = 0, rest = 0;
  if (llvm::MulOverflow(coord, tile, start) ||
      llvm::SubOverflow(parent, start, rest))
    return coord > 0 ? 0 : tile;
  return std::min(std::max<int64_t>(rest, 0), tile);
}

LogicalResult mlir::velkir::tileSliceAccessShape(
    LayoutInferenceState &state, OpBuilder &builder, Location loc, Value value,
    ArrayRef<ShapeLeaf> parentShape, ActualShape &out) {
  auto slice = value.getDefiningOp<TileSliceOp>();
  if (!slice)
    return failure();
  ActualShape parent(parentShape.begin(), parentShape.end());
  Value source = slice.getSource();
  // When the source is itself a slot view, its own shape replaces `parentShape`. For nested slices
  // the recursion hands `parentShape` down to the innermost slice, and each level then narrows the
  // result of the one below.
  if (isSlotView(source)) {
    parent.clear();
    if (source.getDefiningOp<TileSliceOp>()) {
      if (failed(tileSliceAccessShape(state, builder, loc, source, parentShape,
                                      parent)))
        return failure();
    } else if (failed(actualExtents(builder, loc, source, parent))) {
      return failure();
    }
  }
  ActualShape tile, coord;
  if (failed(tileOperandLeaves(slice.getTile(), /*foldConstants=*/true,
                               tile)) ||
      failed(coordinateLeaves(slice.getCoord(), coord)))
    return failure();
  if (tile.empty() || coord.size() != tile.size() ||
      parent.size() < tile.size())
    return failure();
  // Tile leaves match the trailing parent leaves. For a parent of rank 4 and a tile of rank 2,
  // tile leaf 0 pairs with parent leaf 2, and the result has the rank of the tile.
  size_t shift = parent.size() - tile.size();
  ActualShape result;
  for (size_t j = 0; j < tile.size(); ++j) {
    int64_t t = tile[j].extent;
    const ShapeLeaf &c = coord[j];
    const ShapeLeaf &f = parent[j + shift];
    // Unlike the other failures here, this one reports an error and sets `failed`. It also keeps a
    // zero divisor away from the remainder below.
    if (isDynamicLeaf(t) || t <= 0) {
      slice->emitOpError("typed Channel tile_slice access inference requires "
                         "static positive nominal tile leaves");
      state.failed = true;
      return failure();
    }
    bool coordStatic = !isDynamicLeaf(c.extent);
    if (coordStatic && c.extent < 0)
      return failure();
    bool parentStatic = !isDynamicLeaf(f.extent);
    // When the tile divides the parent, a coordinate inside the parent selects a full tile: 64
    // split by 32 gives 32 and 32. No arithmetic is needed, even if the coordinate is dynamic.
    if (parentStatic && f.extent % t == 0) {
      result.push_back({t, Value()});
      continue;
    }
    if (parentStatic && coordStatic) {
      result.push_back({clampedTileExtent(f.extent, c.extent, t), Value()});
      continue;
    }
    // The same clamp as `clampedTileExtent`, built as operations because the parent or the
    // coordinate is known only at run time. With a parent of 70, tile 32 and coordinate 2, the
    // rest is 6 and the extent 6; coordinate 3 gives -26 and so 0.
    Value full = leafToI64(builder, loc, f);
    Value index = leafToI64(builder, loc, c);
    if (!full || !index)
      return failure();
    Value size = i64Constant(builder, loc, t);
    Value start = builder.create<arith::MulIOp>(loc, index, size);
    Value rest = builder.create<arith::SubIOp>(loc, full, start);
    Value zero = i64Constant(builder, loc, 0);
    Value cap = i64Constant(builder, loc, t);
    Value negative = builder.create<arith::CmpIOp>(
        loc, arith::CmpIPredicate::slt, rest, zero);
    Value nonNegative =
        builder.create<arith::SelectOp>(loc, negative, zero, rest);
    Value over = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::sgt,
                                               nonNegative, cap);
    Value extent = builder.create<arith::SelectOp>(loc, over, cap, nonNegative);
    result.push_back({-1, extent});
  }
  // The leaves are appended after the whole loop has succeeded, so a failure leaves `out` without
  // a partial shape.
  out.append(result.begin(), result.end());
  return success();
}

/// The operation a shape must be usable at: the one at the insertion point,
/// or the block's last when inserting at the end; null when nothing can be
/// tested.
static Operation *insertionOperation(OpBuilder &builder) {
  Block *block = builder.getInsertionBlock();
  if (!block || block->empty())
    return nullptr;
  Block::iterator point = builder.getInsertionPoint();
  // At the block's end the insertion point is no real operation and must not be dereferenced.
  return point == block->end() ? &block->back() : &*point;
}

/// The shape recorded for `key` when its values are usable where the
/// builder inserts.
static const ActualShape *usableShape(const ValueShapeMap &shapes, Value key,
                                      OpBuilder &builder) {
  auto it = shapes.find(key);
  if (it == shapes.end())
    return nullptr;
  Operation *at = insertionOperation(builder);
  // A recorded shape may hold values defined after the insertion point, and using them would break
  // dominance. In an empty block there is nothing to test against, and the shape is returned as
  // recorded.
  if (at && !leavesAvailableAt(it->second, at))
    return nullptr;
  // The pointer refers into the map, so it is valid only until the map is next modified.
  return &it->second;
}

LogicalResult mlir::velkir::slotAccessShape(LayoutInferenceState &state,
                                            const ValueShapeMap &slotShapes,
                                            OpBuilder &builder, Location loc,
                                            Value value, ActualShape &out) {
  Value slot = declaredSlotValue(state, value);
  // A tile slice of a slot is narrowed from the slot's recorded shape. Once that shape is usable,
  // the outcome of the tile rule is final, failure included; there is no fall back to the lookups
  // below.
  if (slot && value.getDefiningOp<TileSliceOp>())
    if (const ActualShape *shape = usableShape(slotShapes, slot, builder))
      return tileSliceAccessShape(state, builder, loc, value, *shape, out);
  if (isSlotView(value))
    return actualExtents(builder, loc, value, out);
  // Values standing for a declared slot share the record kept under the slot; other values are
  // looked up under themselves.
  if (const ActualShape *shape =
          usableShape(slotShapes, slot ? slot : value, builder)) {
    out.append(shape->begin(), shape->end());
    return success();
  }
  return actualExtents(builder, loc, value, out);
}

void mlir::velkir::readAccessShape(LayoutInferenceState &state,
                                   const ValueShapeMap &viewShapes,
                                   const ValueShapeMap &slotShapes,
                                   OpBuilder &builder, Location loc,
                                   Value value, ActualShape &out) {
  Value key = value;
  // A slot view keeps its own key, since it may cover less than its slot. Other values of a
  // declared slot use the slot's key.
  if (!isSlotView(value))
    if (Value slot = declaredSlotValue(state, value))
      key = slot;
  if (const ActualShape *shape = usableShape(viewShapes, key, builder)) {
    out.append(shape->begin(), shape->end());
    return;
  }
  if (std::optional<ActualShape> shape =
          readExtents(state, builder, loc, value)) {
    out.append(shape->begin(), shape->end());
    return;
  }
  (void)slotAccessShape(state, slotShapes, builder, loc, value, out);
}

//===----------------------------------------------------------------------===//
// Layout reads
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::retargetExtractOp(Operation *op, Value value) {
  velkir::TensorType tensor = getAccessedTensorType(value);
  if (!tensor || !isa<ExtractLayoutOp, ExtractPhysicalLayoutOp>(op))
    return failure();
  Value layoutValue = op->getResult(0);
  // The uses are checked two levels deep before anything changes, because the type updates below
  // stop at the shape and stride reads. A layout without users passes.
  for (Operation *user : layoutValue.getUsers()) {
    if (!isa<ExtractShapeOp, ExtractPhysicalShapeOp, ExtractStrideOp,
             ExtractPhysicalStrideOp>(user))
      return failure();
    for (Operation *read : user->getResult(0).getUsers())
      if (!isa<ExtractDimOp>(read))
        return failure();
  }
  // The kind of read decides which of the tensor's layouts is taken, so a physical read stays
  // physical on the new value.
  LayoutType layout = isa<ExtractPhysicalLayoutOp>(op)
                          ? tensor.getPhysicalLayout()
                          : tensor.getLogicalLayout();
  op->setOperand(0, value);
  layoutValue.setType(layout);
  // After the check above, a user that is not a shape read can only be a stride read.
  for (Operation *user : layoutValue.getUsers()) {
    if (isa<ExtractShapeOp, ExtractPhysicalShapeOp>(user))
      user->getResult(0).setType(layout.getShape());
    else
      user->getResult(0).setType(layout.getStride());
  }
  return success();
}
