//===- TypedAddress.cpp - typed addresses of Tensors ----------------------===//

#include "conversion/velkir_to_orv/TypedAddress.h"

#include "conversion/velkir_to_orv/LoweringConvention.h"

#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// Values whose typed address is being built on the current path; a value
/// met again (only malformed IR has such cycles) gets none.
using InProgressSet = llvm::SmallPtrSet<Value, 16>;

/// Restores a builder's insertion point when it goes out of scope.
struct InsertionRestorer {
  explicit InsertionRestorer(OpBuilder &builder)
      : builder(builder), saved(builder.saveInsertionPoint()) {}
  // Runs on each way out of the enclosing scope, so the early null returns in the functions below
  // hand the builder back where the caller left it.
  ~InsertionRestorer() { builder.restoreInsertionPoint(saved); }
  OpBuilder &builder;
  OpBuilder::InsertPoint saved;
};
} // namespace

// Declared ahead because the two functions recurse into each other: this one handles the cache and
// the cycle guard, `materializeUncached` picks the rule for the defining operation and calls back
// for the operands.
static Value materialize(Value value, Location loc, OpBuilder &builder,
                         KernelLoweringState &state, InProgressSet &inProgress);

// Null both for a null value and for a value of another type, so callers use the result itself as
// the test for being a Tensor.
static velkir::TensorType getTensor(Value value) {
  return value ? dyn_cast<velkir::TensorType>(value.getType())
               : velkir::TensorType();
}

static Attribute memorySpaceAttr(MLIRContext *context, int64_t space) {
  // Space 0 is expressed by the absence of an attribute and every other space by an i64 integer.
  // One spelling per space matters because addresses are compared by type equality before they are
  // joined by a select.
  if (space == 0)
    return Attribute();
  return IntegerAttr::get(IntegerType::get(context, 64), space);
}

/// memref<count x element, space>, or null when the element type cannot be
/// a memref element or the count is negative.
static MemRefType getTypedMemRefType(Type element, int64_t count,
                                     int64_t space) {
  if (!element || count < 0 || !BaseMemRefType::isValidElementType(element))
    return MemRefType();
  return MemRefType::get({count}, element, MemRefLayoutAttrInterface(),
                         memorySpaceAttr(element.getContext(), space));
}

static int64_t memorySpaceOf(velkir::TensorType tensor) {
  PointerType pointer = tensor.getPointer();
  return pointer ? orvenum::memorySpaceOfMemLoc(
                       static_cast<uint32_t>(pointer.getMemloc()))
                 : 0;
}

static bool isInGM(velkir::TensorType tensor) {
  PointerType pointer = tensor.getPointer();
  return pointer && pointer.getMemloc() == MemLoc::gm;
}

// Null for a Tensor without a pointer. `getTypedMemRefType` turns that null into a null memref
// type, so such a Tensor ends without an address and needs no test of its own here.
static Type elementTypeOf(velkir::TensorType tensor) {
  PointerType pointer = tensor.getPointer();
  return pointer ? pointer.getDtype() : Type();
}

Value mlir::velkir::buildSelectionChain(Value selector,
                                        ArrayRef<Value> addresses, Location loc,
                                        OpBuilder &builder) {
  // All checks come before the first operation is created, so a rejected selection leaves no dead
  // constants or compares behind. Callers may pass the results of failed materializations straight
  // in, since a null entry is caught here.
  if (addresses.empty() || llvm::is_contained(addresses, Value()))
    return Value();
  Type selectorType = selector.getType();
  if (!selectorType.isSignlessInteger() && !selectorType.isIndex())
    return Value();
  for (Value address : addresses)
    if (address.getType() != addresses.back().getType())
      return Value();
  // With candidates a, b, c the chain starts as c, becomes select(s == 1, b, c) and then select(s
  // == 0, a, that). Selector 0 gives a, 1 gives b, and 2 or anything else gives c. A single
  // candidate is returned as it is, without any new operation.
  Value running = addresses.back();
  for (size_t i = addresses.size() - 1; i-- > 0;) {
    Value index = builder.create<arith::ConstantOp>(
        loc, selectorType, builder.getIntegerAttr(selectorType, i));
    Value equal = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::eq,
                                                selector, index);
    running =
        builder.create<arith::SelectOp>(loc, equal, addresses[i], running);
  }
  return running;
}

/// The element count of the typed address of the root Tensor `value`.
static std::optional<int64_t> rootElementCount(Value value,
                                               velkir::TensorType tensor) {
  SmallVector<int64_t, 6> leaves;
  if (LayoutType physical = tensor.getPhysicalLayout())
    collectShapeLeaves(physical.getShape(), leaves);
  // True as well when there is no physical layout, because `leaves` is then empty. Without a
  // footprint the product below stays at 1 in that case.
  if (llvm::none_of(leaves, isDynamicLeaf)) {
    if (std::optional<StaticFootprint> footprint =
            computeStaticTensorFootprint(tensor))
      return footprint->elements;
    // Fallback when no footprint can be computed: the plain product of the shape leaves, so leaves
    // 4, 8 and 16 give 512. An overflow yields no count, and the root then gets no typed address.
    int64_t product = 1;
    for (int64_t leaf : leaves)
      if (llvm::MulOverflow(product, leaf, product))
        return std::nullopt;
    return product;
  }
  // From here on the shape has a dynamic leaf. A GM address gets the nominal count 1, so the
  // memref type says nothing about how much memory lies behind it.
  if (isInGM(tensor))
    return 1;
  auto makeMemRef = value.getDefiningOp<MakeMemRefOp>();
  unsigned bits =
      getMemoryElementBitWidth(elementTypeOf(tensor)).value_or(0);
  // A dynamic shape with a known storage size takes its count from the bytes, rounded up so that
  // the tail is covered: 10 bytes of 32-bit elements are 80 bits, which is 2 whole elements with
  // 16 bits left, hence 3.
  if (makeMemRef && bits != 0) {
    if (std::optional<uint64_t> bytes = makeMemRef.getStorageSizeBytes()) {
      // ceil(bytes * 8 / bits), in 128 bits so that no size overflows.
      llvm::APInt total(128, *bytes);
      total *= 8;
      llvm::APInt count = total.udiv(llvm::APInt(128, bits));
      if (total.urem(llvm::APInt(128, bits)) != 0)
        count += 1;
      // The count has to fit a non-negative int64_t, because `getTypedMemRefType` reads a negative
      // value as invalid. A count of 2^63 needs 64 active bits and is refused.
      if (count.getActiveBits() > 63)
        return std::nullopt;
      return static_cast<int64_t>(count.getZExtValue());
    }
  }
  return 1;
}

/// The entry block of the function enclosing the builder's insertion block.
static Block *getEnclosingEntryBlock(OpBuilder &builder) {
  Block *block = builder.getInsertionBlock();
  Operation *parent = block ? block->getParentOp() : nullptr;
  // `getParentOfType` looks only at ancestors of the operation it is called on, so a block that
  // belongs directly to the function needs the separate `isa` case.
  auto function = parent ? (isa<func::FuncOp>(parent)
                                ? cast<func::FuncOp>(parent)
                                : parent->getParentOfType<func::FuncOp>())
                         : func::FuncOp();
  if (!function || function.getBody().empty())
    return nullptr;
  return &function.getBody().front();
}

static Value materializeRoot(Value value, velkir::TensorType tensor,
                             Location loc, OpBuilder &builder) {
  // A root takes one of three forms: a bound local pointer for a carried buffer, a bound GM
  // pointer, or a `memref.alloc` placeholder whose attributes describe its placement. The type is
  // settled first, so a root without a usable count or element type creates nothing.
  std::optional<int64_t> count = rootElementCount(value, tensor);
  MemRefType type = count ? getTypedMemRefType(elementTypeOf(tensor), *count,
                                               memorySpaceOf(tensor))
                          : MemRefType();
  if (!type)
    return Value();
  auto makeMemRef = value.getDefiningOp<MakeMemRefOp>();
  InsertionRestorer restore(builder);
  if (makeMemRef && makeMemRef->hasAttr(attr::kBufferCarriedTensor)) {
    // The pointer must come directly from a `make_pointer`, because its address operand is what
    // gets bound. There is no fallback to a placeholder: a carried buffer without that operand has
    // no typed address.
    auto makePointer = makeMemRef.getPointer().getDefiningOp<MakePointerOp>();
    if (!makePointer)
      return Value();
    builder.setInsertionPointAfter(makeMemRef);
    return builder.create<orvscalar::BindLocalPtrOp>(loc, type,
                                                     makePointer.getAddress());
  }
  // Unlike the carried case, this search also goes through pointers extracted from other Tensors.
  // When it finds no `make_pointer`, control falls through and the GM Tensor gets a placeholder
  // like any other root.
  if (makeMemRef && isInGM(tensor)) {
    if (auto makePointer = dyn_cast_or_null<MakePointerOp>(
            findSourceMakePointer(makeMemRef.getPointer()))) {
      builder.setInsertionPointAfter(makeMemRef);
      return builder.create<orvscalar::BindGmPtrOp>(makeMemRef.getLoc(), type,
                                                    makePointer.getAddress());
    }
  }
  // Placeholders go into the entry block, not to the point of use, because the result is cached
  // for the whole kernel and must dominate later users in other blocks. Without an enclosing
  // function the current insertion point is kept.
  if (Block *entry = getEnclosingEntryBlock(builder)) {
    Operation *lastAlloc = nullptr;
    // Inserting after the last alloc found directly in the entry block keeps placeholders in
    // creation order. Allocs nested in inner regions are not looked at.
    for (Operation &op : *entry)
      if (isa<memref::AllocOp>(op))
        lastAlloc = &op;
    if (lastAlloc)
      builder.setInsertionPointAfter(lastAlloc);
    else
      builder.setInsertionPointToStart(entry);
  }
  auto alloc = builder.create<memref::AllocOp>(loc, type);
  MLIRContext *context = builder.getContext();
  Type i64 = IntegerType::get(context, 64);
  // A GM kernel argument keeps its argument position on every placeholder
  // built for it, also one rebuilt after the driver erased an unused one.
  if (auto argument = dyn_cast<BlockArgument>(value))
    if (isInGM(tensor) &&
        isa_and_nonnull<func::FuncOp>(argument.getOwner()->getParentOp()) &&
        argument.getOwner()->isEntryBlock())
      alloc->setAttr(attr::kArgIndex,
                     IntegerAttr::get(i64, argument.getArgNumber()));
  // The attributes below are read from the `make_memref`, so a root with another definition, or a
  // block argument, is finished here.
  if (!makeMemRef)
    return alloc;
  // The planned offset is recorded only when the address is an integer constant.
  // `retypeBufferDefinition` depends on this attribute: an alloc without it cannot be re-typed
  // into another memory space.
  if (auto makePointer = dyn_cast_or_null<MakePointerOp>(
          findSourceMakePointer(makeMemRef.getPointer()))) {
    if (auto constant =
            makePointer.getAddress().getDefiningOp<arith::ConstantOp>())
      if (auto integer = dyn_cast<IntegerAttr>(constant.getValue()))
        alloc->setAttr(
            attr::kByteOffset,
            IntegerAttr::get(i64, integer.getValue().getSExtValue()));
  }
  if (Attribute fixed = makeMemRef->getAttr(attr::kFixedAddr))
    alloc->setAttr(attr::kFixedAddr, fixed);
  if (makeMemRef->getAttr(attr::kOnChipSpaceRoot))
    alloc->setAttr(attr::kOnChipSpaceRoot, UnitAttr::get(context));
  PointerType pointer = tensor.getPointer();
  if (pointer && pointer.getMemloc() == MemLoc::ssbuf) {
    if (std::optional<uint64_t> bytes = makeMemRef.getStorageSizeBytes())
      alloc->setAttr(attr::kStorageSizeBytes,
                     IntegerAttr::get(i64, static_cast<int64_t>(*bytes)));
    // Set after the storage size and under the same attribute name, so a manual end replaces the
    // byte size when both are present.
    if (Attribute end = makeMemRef->getAttr(attr::kManualStorageEnd))
      alloc->setAttr(attr::kStorageSizeBytes, end);
  } else if (pointer && isOnChipStorageMemLoc(pointer.getMemloc())) {
    // A slot whose storage outgrows its type (a `storage_type`, or the
    // `storage_size_bytes` of a hand-placed root) keeps its storage size, so
    // that its declaration covers the windows into the rest of it.
    std::optional<int64_t> storage = getAddressRootByteSize(value);
    unsigned bits = getMemoryElementBitWidth(type.getElementType()).value_or(0);
    // For 16 elements of 32 bits the type covers 64 bytes. A storage size of 128 is recorded,
    // while one of 64 adds nothing and leaves the attribute off.
    if (storage && bits != 0 &&
        *storage > llvm::divideCeil(type.getNumElements() * bits, 8))
      alloc->setAttr(attr::kStorageSizeBytes, IntegerAttr::get(i64, *storage));
  }
  return alloc;
}

/// Rules 3 to 10; the caller caches a non-null result.
static Value materializeUncached(Value value, Location loc, OpBuilder &builder,
                                 KernelLoweringState &state,
                                 InProgressSet &inProgress) {
  velkir::TensorType tensor = getTensor(value);
  // A block argument of a VF region stands for the operand at its position.
  if (auto argument = dyn_cast<BlockArgument>(value)) {
    // The operand lies outside the region, so all uses of the argument share the address cached
    // for that operand. An argument numbered past the operands falls through to the general rules,
    // where `def` is null and the `_or_null` casts simply fail to match.
    Operation *owner = argument.getOwner()->getParentOp();
    if (isa_and_nonnull<VfOp, orvvec::VfOp, orvsimt::VfOp>(owner) &&
        argument.getArgNumber() < owner->getNumOperands())
      return materialize(owner->getOperand(argument.getArgNumber()), loc,
                         builder, state, inProgress);
  }
  Operation *def = value.getDefiningOp();
  // This case and the next ones run before the `!tensor` test below, so they also serve values
  // whose own type is not a Tensor.
  if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def))
    return materialize(makeBuf->getOperand(0), loc, builder, state, inProgress);
  // These operations change how the bytes are typed, so the source's address cannot be reused as
  // it stands. `checkTypedWindow` builds a bitcast over the source's root, or reports an error at
  // this operation.
  if (isa_and_nonnull<DTypeViewOp, StorageCastOp>(def))
    return checkTypedWindow(value, def->getOperand(0), def->getLoc(), builder,
                            state);
  // A chain of forwarding steps: the address of the value it ends at.
  AddressStep step = traceTypedAddressRoot(value);
  // `make_memref` is left out although it may also forward, since its element type can differ from
  // that of the Tensor its pointer was extracted from. It is handled separately further down.
  if (step.first == AddressStepKind::Forward && step.second &&
      !isa_and_nonnull<MakeMemRefOp>(def)) {
    llvm::SmallPtrSet<Value, 16> visited;
    Value current = step.second;
    bool repeated = false;
    // Walks to the first value that does not forward and materializes that one, so a long chain
    // costs one level of recursion. The end value and the requested value get cache entries
    // through `materialize`; the values between them get none from this walk.
    while (true) {
      if (!visited.insert(current).second) {
        repeated = true;
        break;
      }
      AddressStep next = traceTypedAddressRoot(current);
      if (next.first != AddressStepKind::Forward || !next.second)
        break;
      current = next.second;
    }
    if (!repeated)
      return materialize(current, loc, builder, state, inProgress);
  }
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    if (!tensor)
      return Value();
    Value trueAddress =
        materialize(select.getTrueValue(), loc, builder, state, inProgress);
    Value falseAddress =
        materialize(select.getFalseValue(), loc, builder, state, inProgress);
    // The addresses are joined only when they agree in element type, count and memory space,
    // because `arith.select` needs both arms to have one type. The condition must be a single i1,
    // as one whole buffer is chosen.
    if (!trueAddress || !falseAddress ||
        trueAddress.getType() != falseAddress.getType() ||
        !select.getCondition().getType().isInteger(1))
      return Value();
    InsertionRestorer restore(builder);
    // Placed right behind the original select, where its condition is available, so that every
    // user of the original result can also use the new one.
    builder.setInsertionPointAfter(select);
    return builder.create<arith::SelectOp>(loc, select.getCondition(),
                                           trueAddress, falseAddress);
  }
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    // Operand group 0 holds the selector and group 1 the candidates. A candidate that fails is
    // pushed as null, and `buildSelectionChain` then rejects the whole selection.
    SmallVector<Value, 4> addresses;
    for (Value candidate : select.getODSOperands(1))
      addresses.push_back(
          materialize(candidate, loc, builder, state, inProgress));
    OperandRange selector = select.getODSOperands(0);
    if (selector.size() != 1)
      return Value();
    InsertionRestorer restore(builder);
    builder.setInsertionPointAfter(select);
    return buildSelectionChain(selector.front(), addresses, loc, builder);
  }
  if (!tensor)
    return Value();
  if (auto makeMemRef = dyn_cast_or_null<MakeMemRefOp>(def)) {
    // The Tensor is rebuilt over a pointer taken from another Tensor, so it should share that
    // Tensor's storage. The order of the tests matters: a new element type needs a window, an
    // identical type reuses the source address, a GM Tensor that differs otherwise gets a window,
    // and an equal pointer type again reuses the address.
    if (auto extract =
            makeMemRef.getPointer().getDefiningOp<ExtractPointerOp>()) {
      Value source = extract.getSource();
      velkir::TensorType sourceTensor = getTensor(source);
      if (sourceTensor) {
        if (elementTypeOf(sourceTensor) != elementTypeOf(tensor))
          return checkTypedWindow(value, source, makeMemRef.getLoc(), builder,
                                  state);
        if (sourceTensor == tensor)
          return materialize(source, loc, builder, state, inProgress);
        if (isInGM(tensor))
          return checkTypedWindow(value, source, makeMemRef.getLoc(), builder,
                                  state);
        // The layouts may differ here, so the shared memref keeps the element count of the source,
        // not one computed for this Tensor.
        if (sourceTensor.getPointer() == tensor.getPointer())
          return materialize(source, loc, builder, state, inProgress);
      }
    }
  }
  // Only a value whose provenance ends here is an allocation root: a Tensor
  // of an unknown producer has no storage a placeholder could stand for.
  if (traceTypedAddressRoot(value).first == AddressStepKind::Opaque)
    return Value();
  return materializeRoot(value, tensor, loc, builder);
}

static Value materialize(Value value, Location loc, OpBuilder &builder,
                         KernelLoweringState &state,
                         InProgressSet &inProgress) {
  if (!value)
    return Value();
  if (isa<MemRefType>(value.getType()))
    return value;
  if (state.typedAddressCache.contains(value))
    return state.typedAddressCache.lookup(value);
  // The set holds only the values on the current recursion path. Meeting one again means a value
  // depends on itself, and null ends the recursion.
  if (!inProgress.insert(value).second)
    return Value();
  Value result = materializeUncached(value, loc, builder, state, inProgress);
  // Removed on failure too. A value reached twice by separate paths, such as both arms of a select
  // over one buffer, must not be mistaken for a cycle.
  inProgress.erase(value);
  // Typed windows are cached too: a second request reuses the bitcast.
  if (result)
    state.typedAddressCache.set(value, result);
  return result;
}

Value mlir::velkir::materializeTypedAddress(Value value, Location loc,
                                            OpBuilder &builder,
                                            KernelLoweringState &state) {
  InProgressSet inProgress;
  return materialize(value, loc, builder, state, inProgress);
}

//===----------------------------------------------------------------------===//
// Typed windows
//===----------------------------------------------------------------------===//

namespace {
// Rebuilds the selections above a storage cast's source on top of the addresses of its roots. With
// `rebase` set, each root is first cast to `windowType` at its own byte offset, which gives all
// arms one type; otherwise the root addresses are used unchanged.
struct WindowBuilder {
  Location loc;
  OpBuilder &builder;
  KernelLoweringState &state;
  bool rebase;
  MemRefType windowType;
  // Counts every call to `build` on this object and is not decreased on return, so the bound
  // limits the total number of steps over all arms, not just the nesting.
  unsigned depth = 0;

  Value build(Value value, int64_t offset);
};
} // namespace

Value WindowBuilder::build(Value value, int64_t offset) {
  // Every step follows a definition; a bound guards against malformed IR.
  if (!value || ++depth > 4096)
    return Value();
  Operation *def = value.getDefiningOp();
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    // Both arms start from the offset gathered so far, because a view above the select shifts
    // whichever buffer is chosen.
    Value trueArm = build(select.getTrueValue(), offset);
    Value falseArm = build(select.getFalseValue(), offset);
    if (!trueArm || !falseArm || trueArm.getType() != falseArm.getType() ||
        !select.getCondition().getType().isInteger(1))
      return Value();
    return builder.create<arith::SelectOp>(loc, select.getCondition(), trueArm,
                                           falseArm);
  }
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    OperandRange candidates = select.getODSOperands(1);
    OperandRange selector = select.getODSOperands(0);
    if (candidates.empty() || selector.size() != 1)
      return Value();
    SmallVector<Value, 4> arms(candidates.size());
    // Runs from the last arm to the first so that `arms.back()` is already filled when the other
    // arms are compared with its type.
    for (size_t i = candidates.size(); i-- > 0;) {
      arms[i] = build(candidates[i], offset);
      if (!arms[i] || arms[i].getType() != arms.back().getType())
        return Value();
    }
    return buildSelectionChain(selector.front(), arms, loc, builder);
  }
  AddressStep step = traceTypedAddressRoot(value);
  if (step.first != AddressStepKind::Root) {
    // Offsets add up on the way down: a view at byte 64 over a view at byte 32 reaches the root
    // with 96. An unknown offset, a missing source or an overflow gives up the whole window.
    std::optional<int64_t> added = getDefiningViewByteOffset(value);
    int64_t sum;
    if (!step.second || !added || llvm::AddOverflow(offset, *added, sum))
      return Value();
    return build(step.second, sum);
  }
  Value address = materializeTypedAddress(value, loc, builder, state);
  // Without rebasing, the gathered offset is not applied here. All roots then share it, and
  // `checkTypedWindow` has already added it to `origin`.
  if (!address || !rebase)
    return address;
  std::optional<int64_t> size = getAddressRootByteSize(value);
  if (!size)
    return Value();
  return builder.create<orvscalar::BitcastMemRefOp>(
      loc, windowType, address,
      builder.getIntegerAttr(builder.getI64Type(), offset),
      builder.getIntegerAttr(builder.getI64Type(), *size));
}

Value mlir::velkir::checkTypedWindow(Value result, Value source, Location loc,
                                     OpBuilder &builder,
                                     KernelLoweringState &state) {
  Operation *boundary = result ? result.getDefiningOp() : nullptr;
  if (!boundary) {
    // Whoever sets `failed` reports first: a window without a defining
    // operation is reported where it was asked for.
    state.failed = true;
    mlir::emitError(loc) << "typed address boundary has no defining operation";
    return Value();
  }
  // Returns a null Value so that each failing check can report and leave in a single return
  // statement.
  auto fail = [&](const Twine &message) {
    reportLoweringError(state, boundary, message, LoweringErrorStyle::OpError);
    return Value();
  };
  Value root = findAddressRoot(source);
  std::optional<int64_t> rootOffset = computeAddressByteOffset(source);
  InsertionRestorer restore(builder);
  // The new operations follow the boundary itself, so they precede its users. Nested
  // materializations may insert elsewhere, but they restore this point.
  builder.setInsertionPointAfter(boundary);
  Value windowSource;
  int64_t origin = 0;
  std::optional<int64_t> capacity;
  if (auto cast = dyn_cast<StorageCastOp>(boundary)) {
    // A storage cast may sit over a selection, so every possible root is examined. The window has
    // to hold for whichever one is chosen at run time.
    std::optional<AddressRootRanges> ranges = collectAddressRootRanges(source);
    if (!ranges || ranges->empty())
      return fail("cannot prove the typed window's allocation candidates");
    std::optional<int64_t> window;
    Type sharedType;
    bool typesDiffer = false, offsetsDiffer = false;
    for (const AddressRootRange &range : *ranges) {
      if (range.offset < 0 || range.size < range.offset)
        return fail("typed window origin exceeds its allocation capacity");
      Value address = materializeTypedAddress(range.root, loc, builder, state);
      if (!address)
        return fail("could not materialize a typed-window candidate");
      // The window is the smallest remainder over all candidates. Two 256-byte roots entered at
      // bytes 0 and 64 leave 256 and 192, so only 192 bytes can be relied on.
      int64_t remaining = range.size - range.offset;
      window = window ? std::min(*window, remaining) : remaining;
      if (sharedType && sharedType != address.getType())
        typesDiffer = true;
      sharedType = sharedType ? sharedType : address.getType();
      if (range.offset != ranges->front().offset)
        offsetsDiffer = true;
    }
    bool rebase = typesDiffer || offsetsDiffer;
    // In that example the offsets differ, so each arm is rebased to memref<192 x i8>, the base is
    // 0 and the capacity 192. If both were entered at byte 64 with equal types, the base would be
    // 64 and the capacity 64 + 192 = 256; a cast offset of 32 then gives origin 96.
    int64_t base = rebase ? 0 : ranges->front().offset;
    int64_t capacityValue;
    if (llvm::AddOverflow(static_cast<int64_t>(cast.getOffsetBytes()), base,
                          origin) ||
        static_cast<int64_t>(cast.getOffsetBytes()) < 0 ||
        llvm::AddOverflow(base, *window, capacityValue))
      return fail("typed window byte origin or capacity overflows int64");
    capacity = capacityValue;
    velkir::TensorType sourceTensor = getTensor(source);
    MemRefType windowType =
        getTypedMemRefType(builder.getI8Type(), *window,
                           sourceTensor ? memorySpaceOf(sourceTensor) : 0);
    WindowBuilder windows{loc, builder, state, rebase, windowType};
    windowSource = windowType ? windows.build(source, 0) : Value();
  } else {
    // The other boundaries need one root at a known offset. They leave `capacity` unset, and the
    // bitcast is then built with a null capacity attribute.
    if (!root || !rootOffset || *rootOffset < 0)
      return fail("lowering requires a statically known non-negative byte "
                  "origin from the allocation root");
    windowSource = materializeTypedAddress(root, loc, builder, state);
    origin = *rootOffset;
  }
  if (!windowSource)
    return fail("could not materialize the allocation root or selected slots");
  velkir::TensorType tensor = getTensor(result);
  if (!tensor)
    return fail("typed address boundary must produce a Tensor");
  // A GM window of dynamic size again gets the nominal count 1. On chip an unknown span is an
  // error.
  int64_t count;
  if (std::optional<StaticFootprint> footprint =
          computeStaticTensorFootprint(tensor))
    count = footprint->elements;
  else if (isInGM(tensor))
    count = 1;
  else
    return fail("on-chip typed address boundary requires a static physical "
                "span");
  MemRefType type =
      getTypedMemRefType(elementTypeOf(tensor), count, memorySpaceOf(tensor));
  if (!type)
    return fail("could not materialize the allocation root or selected slots");
  // The window is a byte-wise view: elements of a bit width that is not a
  // whole number of bytes (nor a packed pair) have no address to view.
  auto sourceType = dyn_cast<MemRefType>(windowSource.getType());
  if (!sourceType ||
      !orvscalar::isBitcastableElementType(sourceType.getElementType()) ||
      !orvscalar::isBitcastableElementType(type.getElementType()))
    return fail("typed address element types must use whole-byte or packed "
                "sub-byte storage");
  // Both numbers are in bytes, not elements, and are measured from the start of `windowSource`.
  Type i64 = builder.getI64Type();
  return builder.create<orvscalar::BitcastMemRefOp>(
      loc, type, windowSource, builder.getIntegerAttr(i64, origin),
      capacity ? builder.getIntegerAttr(i64, *capacity) : IntegerAttr());
}

//===----------------------------------------------------------------------===//
// Re-typing into another memory space
//===----------------------------------------------------------------------===//

static Value retypeBufferDefinition(Value buffer, Value current, int64_t offset,
                                    int64_t space, Location loc,
                                    OpBuilder &builder,
                                    KernelLoweringState &state, unsigned depth);

Value mlir::velkir::retypeBufferToMemorySpace(Value buffer, int64_t space,
                                              Location loc, OpBuilder &builder,
                                              KernelLoweringState &state) {
  if (!buffer)
    return Value();
  ValueCache &cache =
      space == 6 ? state.retypeCacheSpace6 : state.retypeCacheOther;
  if (Value cached = cache.lookup(buffer))
    return cached;
  // Starts with `current` equal to `buffer`, so the redirect at the top of the helper does not
  // send this first call straight back here.
  Value result =
      retypeBufferDefinition(buffer, buffer, 0, space, loc, builder, state, 0);
  if (result)
    cache.set(buffer, result);
  return result;
}

static Value retypeBufferDefinition(Value buffer, Value current, int64_t offset,
                                    int64_t space, Location loc,
                                    OpBuilder &builder,
                                    KernelLoweringState &state,
                                    unsigned depth) {
  if (!current || depth > 256)
    return Value();
  // With no offset gathered, the result depends on `current` alone, so it goes through the caching
  // entry point and can be shared. Once an offset is pending, the result belongs to this chain
  // only and must not be stored under `current`.
  if (offset == 0 && current != buffer)
    return retypeBufferToMemorySpace(current, space, loc, builder, state);
  // Peels nested bitcasts and adds up their byte offsets. Offsets 64 and 32 over an alloc planned
  // at byte 1024 end as a new alloc at byte 1120.
  while (auto bitcast = current.getDefiningOp<orvscalar::BitcastMemRefOp>()) {
    int64_t added = bitcast.getByteOffsetAttr().getInt();
    if (llvm::AddOverflow(offset, added, offset))
      return Value();
    current = bitcast->getOperand(0);
  }
  MemRefType type = getTypedMemRefType(builder.getI8Type(), 1, space);
  if (auto select = current.getDefiningOp<arith::SelectOp>()) {
    // Each arm is rebuilt with the whole pending offset, since the bitcasts peeled off so far
    // apply to either buffer.
    Value trueArm =
        retypeBufferDefinition(buffer, select.getTrueValue(), offset, space,
                               loc, builder, state, depth + 1);
    Value falseArm =
        retypeBufferDefinition(buffer, select.getFalseValue(), offset, space,
                               loc, builder, state, depth + 1);
    if (!trueArm || !falseArm || trueArm.getType() != falseArm.getType())
      return Value();
    InsertionRestorer restore(builder);
    builder.setInsertionPointAfter(select);
    return builder.create<arith::SelectOp>(loc, select.getCondition(), trueArm,
                                           falseArm);
  }
  if (auto alloc = current.getDefiningOp<memref::AllocOp>()) {
    auto byteOffset = alloc->getAttrOfType<IntegerAttr>(attr::kByteOffset);
    int64_t total;
    if (!byteOffset || !type ||
        llvm::AddOverflow(offset, byteOffset.getInt(), total))
      return Value();
    InsertionRestorer restore(builder);
    // Goes to the start of the function so that the new placeholder dominates the select rebuilt
    // over it and any later user. The original alloc stays untouched.
    if (auto function = alloc->getParentOfType<func::FuncOp>())
      builder.setInsertionPointToStart(&function.getBody().front());
    auto retyped = builder.create<memref::AllocOp>(loc, type);
    retyped->setAttr(attr::kByteOffset, builder.getI64IntegerAttr(total));
    return retyped;
  }
  // Any other definition, such as a bound GM or local pointer or a block argument, carries no
  // planned offset to rebuild from.
  return Value();
}

//===----------------------------------------------------------------------===//
// Provenance helpers
//===----------------------------------------------------------------------===//

Value mlir::velkir::resolveRawCopyOperand(Value value, Location loc,
                                          RewriterBase &rewriter,
                                          KernelLoweringState &state) {
  Value root = findTypedAddressRoot(value);
  if (root && (root.getDefiningOp<arith::SelectOp>() ||
               root.getDefiningOp<TensorSelectOp>())) {
    // Both entries have to go. With only `value` erased, a forwarding chain would end at `root`
    // and return its cached select again. The candidates' own entries are not erased here, so
    // their addresses can be reused.
    state.typedAddressCache.erase(value);
    state.typedAddressCache.erase(root);
  }
  return materializeTypedAddress(value, loc, rewriter, state);
}

Value mlir::velkir::findTypedAddressRoot(Value value) {
  llvm::SmallPtrSet<Value, 16> visited;
  Value current = value;
  while (current && visited.insert(current).second) {
    AddressStep step = traceTypedAddressRoot(current);
    // Any other kind of step, a missing source or a source already visited ends the walk at the
    // current value. The result for a non-null input is therefore never null, but it need not be
    // an allocation root, and callers have to check what it is.
    if ((step.first != AddressStepKind::Forward &&
         step.first != AddressStepKind::Boundary) ||
        !step.second || visited.contains(step.second))
      break;
    current = step.second;
  }
  return current;
}

Operation *mlir::velkir::findSourceMakePointer(Value pointer) {
  llvm::SmallPtrSet<Value, 8> visited;
  while (pointer && visited.insert(pointer).second) {
    Operation *def = pointer.getDefiningOp();
    if (isa_and_nonnull<MakePointerOp>(def))
      return def;
    // Each round goes from an extracted pointer to its Tensor, to that Tensor's root, and on to
    // the pointer the root's `make_memref` was built from. Any other producer ends the search with
    // null.
    auto extract = dyn_cast_or_null<ExtractPointerOp>(def);
    if (!extract)
      return nullptr;
    Value root = findAddressRoot(extract.getSource());
    auto makeMemRef =
        root ? root.getDefiningOp<MakeMemRefOp>() : MakeMemRefOp();
    if (!makeMemRef)
      return nullptr;
    pointer = makeMemRef.getPointer();
  }
  return nullptr;
}

bool mlir::velkir::collectAllocationRoots(
    Value value, llvm::SmallSetVector<Value, 4> &roots) {
  llvm::SmallPtrSet<Value, 16> visited;
  SmallVector<Value, 8> worklist{value};
  while (!worklist.empty()) {
    Value current = worklist.pop_back_val();
    if (!current)
      return false;
    // Skips candidates shared by several selections and also stops cycles.
    if (!visited.insert(current).second)
      continue;
    if (auto select = current.getDefiningOp<arith::SelectOp>()) {
      // The worklist is last in, first out, so the false arm is pushed first and the true arm is
      // visited first. The reversed loop below does the same for candidates, which keeps the roots
      // in selection order.
      worklist.push_back(select.getFalseValue());
      worklist.push_back(select.getTrueValue());
      continue;
    }
    if (auto select = current.getDefiningOp<TensorSelectOp>()) {
      for (Value candidate : llvm::reverse(select.getODSOperands(1)))
        worklist.push_back(candidate);
      continue;
    }
    AddressStep step = traceTypedAddressRoot(current);
    switch (step.first) {
    case AddressStepKind::Root:
      roots.insert(current);
      break;
    case AddressStepKind::Forward:
    case AddressStepKind::Boundary:
      if (!step.second)
        return false;
      worklist.push_back(step.second);
      break;
    case AddressStepKind::Opaque:
      // Roots found before this point remain in `roots`, so after a false result the set is
      // incomplete and must not be taken as the full answer.
      return false;
    }
  }
  return true;
}

Value mlir::velkir::stripTensorViews(Value value) {
  llvm::SmallPtrSet<Value, 16> visited;
  while (value && visited.insert(value).second) {
    Operation *def = value.getDefiningOp();
    // A block argument has no defining operation and ends the walk. Operand 0 is the viewed
    // source; offsets and sizes are dropped, so the result names the underlying value, not the
    // position within it.
    if (!isa_and_nonnull<LocalSliceOp, TileSliceOp, PermuteViewOp,
                         ReshapeViewOp>(def) ||
        def->getNumOperands() == 0)
      break;
    value = def->getOperand(0);
  }
  return value;
}
