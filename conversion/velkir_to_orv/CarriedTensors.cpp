//===- CarriedTensors.cpp - on-chip Tensors through loops and branches ----===//

#include "conversion/velkir_to_orv/CarriedTensors.h"

#include "conversion/velkir_to_orv/IndexExprMaterializer.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include <algorithm>
#include <optional>

using namespace mlir;
using namespace mlir::velkir;

// Rewrites scf.for, scf.if and scf.while so that Tensors outside global memory cross them as plain
// i64 values. flattenCarriedValues turns such a Tensor into its address, extents and strides in
// front of an op or terminator, and rebuildCarriedValues makes a Tensor of them again at the head
// of a block or behind the op. The slots of an op tie the two together: flattening records packing
// and capacity in them, rebuilding reads them. CarriedTensorLowering works from the outside in,
// moving a body into the new op before lowering what is nested in it, and the first failure stops
// the walk.
static velkir::TensorType getCarriedTensorType(Type type) {
  auto tensor = dyn_cast<velkir::TensorType>(type);
  if (!tensor || !tensor.getPointer() ||
      tensor.getPointer().getMemloc() == MemLoc::gm)
    return velkir::TensorType();
  return tensor;
}

// Gives one slot per type in the same order, since callers pair slots with values by position.
// Packing and capacity are not known from the type; flattenCarriedValues fills them in.
SmallVector<CarriedSlot, 4>
mlir::velkir::describeCarriedSlots(TypeRange types) {
  SmallVector<CarriedSlot, 4> slots;
  for (Type type : types) {
    CarriedSlot slot;
    slot.type = type;
    if (velkir::TensorType tensor = getCarriedTensorType(type))
      slot.leafCount =
          getFlattenedLeaves(tensor.getLogicalLayout().getShape()).size();
    slots.push_back(slot);
  }
  return slots;
}

SmallVector<Type, 8>
mlir::velkir::getFlatCarriedTypes(ArrayRef<CarriedSlot> slots,
                                  MLIRContext *context) {
  SmallVector<Type, 8> types;
  Type i64 = IntegerType::get(context, 64);
  for (const CarriedSlot &slot : slots) {
    if (!slot.isCarried()) {
      types.push_back(slot.type);
      continue;
    }
    // One address, then one extent and one stride per leaf: a Tensor with 2 leaves takes 1 + 2 * 2
    // = 5 values. flattenCarriedValues and rebuildCarriedValues rely on the same count and order.
    types.append(1 + 2 * slot.leafCount, i64);
  }
  return types;
}

/// The bytes of one element of a carried Tensor; none for elements that do
/// not fill whole bytes.
static std::optional<int64_t> getCarriedElementBytes(Type elementType) {
  if (isa_and_nonnull<FP8E8M0Type, ZuFloat8Type>(elementType))
    return 1;
  // These types are turned away before their bit width is asked for, because a byte address cannot
  // be computed from a count of their elements.
  if (!elementType ||
      isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(elementType))
    return std::nullopt;
  unsigned bits = getElementBitWidth(elementType);
  // 16 bits give 2 bytes; 4 or 12 bits give none.
  if (bits < 8 || bits % 8 != 0)
    return std::nullopt;
  return bits / 8;
}

// Walks back from a Tensor value to the i64 address of its root, repeating each select it meets on
// the addresses. New operations go to the builder's present insertion point. On failure the result
// is null and `failed` is set after a diagnostic.
Value mlir::velkir::lowerCarriedAddress(OpBuilder &builder, Value value,
                                        bool &failed) {
  // A block argument has no defining operation and ends in the error below. Carried arguments of
  // an enclosing loop do not get here as such, because moveBlock has already replaced them by a
  // MakeMemRefOp over a MakePointerOp.
  Operation *def = value.getDefiningOp();
  if (auto makeMemRef = dyn_cast_or_null<MakeMemRefOp>(def))
    if (auto makePointer =
            makeMemRef->getOperand(0).getDefiningOp<MakePointerOp>())
      return makePointer->getOperand(0);
  if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def))
    return lowerCarriedAddress(builder, makeBuf->getOperand(0), failed);
  // The addresses keep the order of the candidates, so the unchanged selector picks the address
  // that belongs to the Tensor it would have picked.
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    SmallVector<Value, 4> addresses;
    for (Value candidate : select.getCandidates()) {
      Value address = lowerCarriedAddress(builder, candidate, failed);
      if (!address)
        return Value();
      addresses.push_back(address);
    }
    return builder.create<IntSelectOp>(value.getLoc(), builder.getI64Type(),
                                       select.getSelector(), addresses);
  }
  // The false side is lowered only if the true side succeeded. If either fails, control falls
  // through to the error below, which adds a diagnostic at this select to the one from the inner
  // value.
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    Value whenTrue = lowerCarriedAddress(builder, select.getTrueValue(), failed);
    Value whenFalse =
        whenTrue ? lowerCarriedAddress(builder, select.getFalseValue(), failed)
                 : Value();
    if (whenTrue && whenFalse)
      return builder.create<arith::SelectOp>(
          value.getLoc(), select.getCondition(), whenTrue, whenFalse);
  }
  emitError(value.getLoc(),
            "cannot lower a carried Tensor's selected physical address");
  failed = true;
  return Value();
}

/// Fails the flattening with `message` at `value`.
static SmallVector<Value, 8> failFlattening(Value value, StringRef message,
                                            bool &failed) {
  emitError(value.getLoc(), message);
  failed = true;
  return {};
}

// Appends each value's flat form and updates its slot, so the slots must be passed on to every
// later flattening that feeds the same positions. An empty result is also what an empty `values`
// gives; callers have to test `failed` instead.
SmallVector<Value, 8>
mlir::velkir::flattenCarriedValues(ValueRange values,
                                   MutableArrayRef<CarriedSlot> slots,
                                   OpBuilder &builder, bool &failed) {
  SmallVector<Value, 8> flat;
  Type i64 = builder.getI64Type();
  for (auto [value, slot] : llvm::zip(values, slots)) {
    if (!slot.isCarried()) {
      flat.push_back(value);
      continue;
    }
    Location loc = value.getLoc();
    auto tensor = cast<velkir::TensorType>(slot.type);
    std::optional<int64_t> elementBytes =
        getCarriedElementBytes(tensor.getPointer().getDtype());
    if (!elementBytes)
      return failFlattening(
          value, "carried Tensor address requires a whole-byte element type",
          failed);

    int64_t leaves = slot.leafCount;
    ViewLayoutResolver resolver(*elementBytes * 8, loc,
                                "structured Tensor snapshot",
                                /*reportFailures=*/true);
    // Extents and strides are requested for every leaf, static ones included, because the flat
    // form has a place for each.
    ResolveRequest request;
    request.needRoot = true;
    request.wantOffset = true;
    request.wantStorageStrideMode = true;
    request.extentAxes.resize(leaves, true);
    request.strideAxes.resize(leaves, true);
    request.compactExtentAxes.resize(leaves, true);
    ResolvedView view = resolver.resolvePhysicalLayout(value, request);
    // The resolver was told to report its own failures, so only the flag is set here.
    if (!view.valid) {
      failed = true;
      return {};
    }
    bool complete = view.root && view.offset;
    for (int64_t leaf = 0; complete && leaf < leaves; ++leaf)
      complete = view.extents.lookup(leaf) && view.strides.lookup(leaf);
    if (!complete)
      return failFlattening(
          value, "carried Tensor view resolution is incomplete", failed);

    // Every view of one position must address its storage the same way.
    bool compact = view.compact && !view.fullSlotSourceStride;
    // The first value to reach a slot fixes its packing and later ones must match. If a loop's
    // initial Tensor is compact and the yielded one is full-slot, lowering fails, as a single
    // rebuilt Tensor stands for both.
    CarriedPacking packing =
        compact ? CarriedPacking::Compact : CarriedPacking::FullSlot;
    if (slot.packing != CarriedPacking::None && slot.packing != packing)
      return failFlattening(
          value, "carried Tensor branches disagree on compact/full-slot packing",
          failed);
    slot.packing = packing;
    // The flat form has no room for compact extents beside the view's own, so the two must be
    // equal. A leaf viewed at extent 8 with a compact extent of 16 would lose the 16 and is
    // refused.
    if (compact)
      for (int64_t leaf = 0; leaf < leaves; ++leaf)
        if (!sameViewExpr(view.extents.lookup(leaf),
                          view.compactExtents.lookup(leaf)))
          return failFlattening(value,
                                "carried subview of compact packing requires "
                                "an explicit storage-stride view",
                                failed);

    // The capacity grows to the largest root any value of this position may point into: ranges of
    // 1024 and 4096 bytes give 4096, whichever comes first.
    if (std::optional<AddressRootRanges> ranges =
            collectAddressRootRanges(value))
      for (const AddressRootRange &range : *ranges)
        slot.capacity =
            std::max<uint64_t>(slot.capacity, static_cast<uint64_t>(range.size));
    if (slot.capacity == 0)
      return failFlattening(
          value, "cannot establish the capacity of a carried Tensor", failed);

    Value rootAddress = lowerCarriedAddress(builder, view.root, failed);
    if (!rootAddress)
      return {};
    IndexExprMaterializer materializer(loc, builder);
    auto materializeI64 = [&](const ViewExprRef &expr) -> Value {
      Value index = materializer.materializeIndexExpr(expr);
      if (!index)
        return Value();
      return builder.create<arith::IndexCastOp>(loc, i64, index);
    };
    // The view offset counts elements, while the address counts bytes: offset 32 with 2-byte
    // elements adds 64.
    Value byteOffset = materializeI64(ViewExpr::makeMul(
        view.offset, ViewExpr::constant(*elementBytes)));
    SmallVector<Value, 8> parts;
    // The order address, extents, strides is what rebuildCarriedValues indexes by. A null part may
    // be pushed here or the address left out; the check after the loops catches both before
    // anything is appended to `flat`.
    if (byteOffset)
      parts.push_back(
          builder.create<arith::AddIOp>(loc, rootAddress, byteOffset));
    for (int64_t leaf = 0; leaf < leaves; ++leaf)
      parts.push_back(materializeI64(view.extents.lookup(leaf)));
    for (int64_t leaf = 0; leaf < leaves; ++leaf)
      parts.push_back(materializeI64(view.strides.lookup(leaf)));
    if (!byteOffset || llvm::is_contained(parts, Value()))
      return failFlattening(
          value, "carried Tensor view resolution is incomplete", failed);
    flat.append(parts.begin(), parts.end());
  }
  return flat;
}

// Inverse of flattenCarriedValues. `flat` must hold exactly the values getFlatCarriedTypes
// describes for `slots`, as `position` advances by those counts without a check.
SmallVector<Value, 4>
mlir::velkir::rebuildCarriedValues(ValueRange flat,
                                   ArrayRef<CarriedSlot> slots,
                                   OpBuilder &builder, Location loc) {
  SmallVector<Value, 4> rebuilt;
  size_t position = 0;
  for (const CarriedSlot &slot : slots) {
    if (!slot.isCarried()) {
      rebuilt.push_back(flat[position++]);
      continue;
    }
    auto tensor = cast<velkir::TensorType>(slot.type);
    LayoutType layout = tensor.getLogicalLayout();
    unsigned leaves = slot.leafCount;
    SmallVector<int64_t> extents = getFlattenedLeaves(layout.getShape());
    SmallVector<int64_t> strides = getFlattenedLeaves(layout.getStride());
    SmallVector<Value, 4> dynamicExtents, dynamicStrides;
    // Only dynamic leaves are taken from the flat values; static ones come from the layout type.
    // With 2 leaves and only the second dynamic in both trees, the extent is read at position + 2
    // and the stride at position + 4.
    for (unsigned leaf = 0; leaf < leaves; ++leaf) {
      if (leaf < extents.size() && isDynamicLeaf(extents[leaf]))
        dynamicExtents.push_back(flat[position + 1 + leaf]);
      if (leaf < strides.size() && isDynamicLeaf(strides[leaf]))
        dynamicStrides.push_back(flat[position + 1 + leaves + leaf]);
    }
    Value shape =
        builder.create<MakeShapeOp>(loc, layout.getShape(), dynamicExtents);
    Value stride =
        builder.create<MakeStrideOp>(loc, layout.getStride(), dynamicStrides);
    Value layoutValue = builder.create<MakeLayoutOp>(loc, layout, shape, stride);
    Value pointer =
        builder.create<MakePointerOp>(loc, tensor.getPointer(), flat[position]);
    // The capacity recorded here is the one known so far. For block arguments it may still grow
    // when the terminator is flattened, and updateCapacities then rewrites it.
    auto makeMemRef = builder.create<MakeMemRefOp>(
        loc, tensor, pointer, layoutValue,
        builder.getI64IntegerAttr(static_cast<int64_t>(slot.capacity)));
    makeMemRef->setAttr(attr::kBufferCarriedTensor, builder.getUnitAttr());
    if (slot.packing == CarriedPacking::Compact)
      makeMemRef->setAttr(attr::kBufferCarriedCompact, builder.getUnitAttr());
    rebuilt.push_back(makeMemRef.getResult());
    position += 1 + 2 * leaves;
  }
  return rebuilt;
}

namespace {
/// The rebuilding of one function's structured control flow.
class CarriedTensorLowering {
public:
  // The builder starts without an insertion point; each helper sets one before it creates
  // operations.
  explicit CarriedTensorLowering(MLIRContext *context) : builder(context) {}

  void lowerBlock(Block &block);
  bool hasFailed() const { return failed; }

private:
  void lowerFor(scf::ForOp loop);
  void lowerIf(scf::IfOp branch);
  void lowerWhile(scf::WhileOp loop);

  /// Moves `from`'s operations into `to`, whose arguments after the first
  /// `unchanged` ones are the flat form of `slots`; returns the rebuilt
  /// values.
  SmallVector<Value, 4> moveBlock(Block &from, Block &to,
                                  ArrayRef<CarriedSlot> slots,
                                  unsigned unchanged, Location loc);
  /// Flattens the operands `[first, end)` of `terminator` in place.
  bool flattenTerminator(Operation *terminator, unsigned first,
                         MutableArrayRef<CarriedSlot> slots);
  /// Rebuilds `newOp`'s results after it, replaces `oldOp`'s results by
  /// them and erases `oldOp`.
  void replaceWithRebuiltResults(Operation *oldOp, Operation *newOp,
                                 ArrayRef<CarriedSlot> slots);

  OpBuilder builder;
  // Once set, this is never cleared. A failure can leave a new operation beside the emptied old
  // one, so the function must not be used further after a failed lowering.
  bool failed = false;
};
} // namespace

/// Sets the final capacity of each rebuilt Tensor of a block: a later value
/// flowing into its slot may have a larger root than the first one.
static void updateCapacities(ArrayRef<Value> rebuilt,
                             ArrayRef<CarriedSlot> slots) {
  for (auto [value, slot] : llvm::zip(rebuilt, slots)) {
    if (!slot.isCarried())
      continue;
    if (auto makeMemRef = value.getDefiningOp<MakeMemRefOp>())
      makeMemRef.setStorageSizeBytesAttr(
          IntegerAttr::get(IntegerType::get(makeMemRef.getContext(), 64),
                           static_cast<int64_t>(slot.capacity)));
  }
}

SmallVector<Value, 4>
CarriedTensorLowering::moveBlock(Block &from, Block &to,
                                 ArrayRef<CarriedSlot> slots,
                                 unsigned unchanged, Location loc) {
  // The rebuilt Tensors go to the head of the block, ahead of the spliced operations, so that they
  // dominate all their uses.
  builder.setInsertionPointToStart(&to);
  SmallVector<Value, 4> rebuilt = rebuildCarriedValues(
      to.getArguments().drop_front(unchanged), slots, builder, loc);
  // For scf.for this is the induction variable, which keeps its type and is not part of any slot.
  for (unsigned i = 0; i < unchanged; ++i)
    from.getArgument(i).replaceAllUsesWith(to.getArgument(i));
  for (auto [argument, value] :
       llvm::zip(from.getArguments().drop_front(unchanged), rebuilt))
    argument.replaceAllUsesWith(value);
  // The scf.for builder adds a yield by itself when the loop has no iteration arguments. It has to
  // go, or the block would end up with two terminators once the old body is spliced in.
  if (!to.empty() && to.back().hasTrait<OpTrait::IsTerminator>())
    to.back().erase();
  to.getOperations().splice(to.end(), from.getOperations());
  return rebuilt;
}

// Operands before `first` stay as they are. On failure the terminator keeps its old operands.
bool CarriedTensorLowering::flattenTerminator(
    Operation *terminator, unsigned first, MutableArrayRef<CarriedSlot> slots) {
  builder.setInsertionPoint(terminator);
  SmallVector<Value, 8> values(terminator->getOperands().drop_front(first));
  SmallVector<Value, 8> flat =
      flattenCarriedValues(values, slots, builder, failed);
  if (failed)
    return false;
  SmallVector<Value, 8> operands(terminator->getOperands().take_front(first));
  operands.append(flat.begin(), flat.end());
  terminator->setOperands(operands);
  return true;
}

// The insertion point is right behind `newOp`, so the rebuilt Tensors stand before every former
// user of the old results. Those uses must be redirected before the erase, which requires an
// operation without uses.
void CarriedTensorLowering::replaceWithRebuiltResults(
    Operation *oldOp, Operation *newOp, ArrayRef<CarriedSlot> slots) {
  builder.setInsertionPointAfter(newOp);
  SmallVector<Value, 4> rebuilt =
      rebuildCarriedValues(newOp->getResults(), slots, builder, oldOp->getLoc());
  for (auto [result, value] : llvm::zip(oldOp->getResults(), rebuilt))
    result.replaceAllUsesWith(value);
  oldOp->erase();
}

void CarriedTensorLowering::lowerFor(scf::ForOp loop) {
  // One slot list serves the initial values, the body's arguments, the yield and the results,
  // since all of them share the same positions.
  SmallVector<CarriedSlot, 4> slots =
      describeCarriedSlots(loop.getResultTypes());
  builder.setInsertionPoint(loop);
  SmallVector<Value, 8> inits =
      flattenCarriedValues(loop.getInitArgs(), slots, builder, failed);
  if (failed)
    return;
  auto rebuiltLoop =
      builder.create<scf::ForOp>(loop.getLoc(), loop.getLowerBound(),
                                 loop.getUpperBound(), loop.getStep(), inits);
  rebuiltLoop->setAttrs(loop->getAttrDictionary());
  SmallVector<Value, 4> arguments = moveBlock(
      *loop.getBody(), *rebuiltLoop.getBody(), slots, 1, loop.getLoc());
  // Nested operations come before the yield, because the yield may forward their results, whose
  // addresses can be traced only once they are rebuilt.
  lowerBlock(*rebuiltLoop.getBody());
  if (failed ||
      !flattenTerminator(rebuiltLoop.getBody()->getTerminator(), 0, slots))
    return;
  // The arguments were rebuilt from the initial values alone. With an initial root of 1024 bytes
  // and a yielded one of 4096, their storage size is raised to 4096 here.
  updateCapacities(arguments, slots);
  replaceWithRebuiltResults(loop, rebuiltLoop, slots);
}

void CarriedTensorLowering::lowerIf(scf::IfOp branch) {
  // Both branches flatten into these slots, so they must agree on packing, and the result gets the
  // larger capacity.
  SmallVector<CarriedSlot, 4> slots =
      describeCarriedSlots(branch.getResultTypes());
  builder.setInsertionPoint(branch);
  bool withElse = !branch.getElseRegion().empty();
  auto rebuilt = builder.create<scf::IfOp>(
      branch.getLoc(), getFlatCarriedTypes(slots, builder.getContext()),
      branch.getCondition(), withElse);
  rebuilt->setAttrs(branch->getAttrDictionary());
  // A branch has no block arguments, so its region can be moved whole; takeBody also discards the
  // blocks the builder made.
  for (auto [from, to] : llvm::zip(branch->getRegions(), rebuilt->getRegions())) {
    to.takeBody(from);
  }
  for (Region &region : rebuilt->getRegions()) {
    // An scf.if without an else has an empty second region.
    if (region.empty())
      continue;
    lowerBlock(region.front());
    if (failed || !flattenTerminator(region.front().getTerminator(), 0, slots))
      return;
  }
  // The results are rebuilt after both branches were flattened, so their capacities are already
  // final.
  replaceWithRebuiltResults(branch, rebuilt, slots);
}

void CarriedTensorLowering::lowerWhile(scf::WhileOp loop) {
  // A while loop needs two slot lists, as its two regions may take different types. The first
  // covers the operands, the before arguments and the yield of the after region; the second covers
  // the values the condition forwards, the after arguments and the results.
  SmallVector<CarriedSlot, 4> beforeSlots =
      describeCarriedSlots(loop->getOperandTypes());
  SmallVector<CarriedSlot, 4> afterSlots =
      describeCarriedSlots(loop.getResultTypes());
  builder.setInsertionPoint(loop);
  SmallVector<Value, 8> inits =
      flattenCarriedValues(loop->getOperands(), beforeSlots, builder, failed);
  if (failed)
    return;
  MLIRContext *context = builder.getContext();
  SmallVector<Type, 8> beforeTypes = getFlatCarriedTypes(beforeSlots, context);
  SmallVector<Type, 8> afterTypes = getFlatCarriedTypes(afterSlots, context);
  // Built from a generic state with two empty regions, so that the blocks can be added with the
  // flat argument types.
  OperationState state(loop.getLoc(), loop->getName());
  state.addOperands(inits);
  state.addTypes(afterTypes);
  state.addRegion();
  state.addRegion();
  Operation *rebuilt = builder.create(state);
  rebuilt->setAttrs(loop->getAttrDictionary());
  auto newBlock = [&](Region &region, TypeRange types) -> Block & {
    Block *block = new Block();
    region.push_back(block);
    for (Type type : types)
      block->addArgument(type, loop.getLoc());
    return *block;
  };
  Block &before = newBlock(rebuilt->getRegion(0), beforeTypes);
  Block &after = newBlock(rebuilt->getRegion(1), afterTypes);
  SmallVector<Value, 4> beforeValues =
      moveBlock(loop.getBefore().front(), before, beforeSlots, 0, loop.getLoc());
  SmallVector<Value, 4> afterValues =
      moveBlock(loop.getAfter().front(), after, afterSlots, 0, loop.getLoc());
  lowerBlock(before);
  // The condition stays; the values it forwards are flattened.
  if (failed || !flattenTerminator(before.getTerminator(), 1, afterSlots))
    return;
  lowerBlock(after);
  if (failed || !flattenTerminator(after.getTerminator(), 0, beforeSlots))
    return;
  // Capacities are settled only after both terminators: the yield can enlarge a before slot, and
  // the condition supplies the after slots.
  updateCapacities(beforeValues, beforeSlots);
  updateCapacities(afterValues, afterSlots);
  replaceWithRebuiltResults(loop, rebuilt, afterSlots);
}

void CarriedTensorLowering::lowerBlock(Block &block) {
  for (Operation *op = block.empty() ? nullptr : &block.front(); op;) {
    if (failed)
      return;
    // Taken before the lowering, which erases `op`. The operations created in its place stand
    // before `next` and are not visited again, their bodies having been lowered already.
    Operation *next = op->getNextNode();
    if (auto loop = dyn_cast<scf::ForOp>(op))
      lowerFor(loop);
    else if (auto branch = dyn_cast<scf::IfOp>(op))
      lowerIf(branch);
    else if (auto loop = dyn_cast<scf::WhileOp>(op))
      lowerWhile(loop);
    op = next;
  }
}

// Starts at the entry block and descends only through scf.for, scf.if and scf.while. A failure is
// returned after its diagnostic.
LogicalResult mlir::velkir::lowerCarriedTensors(func::FuncOp function) {
  // A declaration has no body to rebuild.
  if (function.isExternal())
    return success();
  CarriedTensorLowering lowering(function.getContext());
  lowering.lowerBlock(function.getBody().front());
  return failure(lowering.hasFailed());
}
