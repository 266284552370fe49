//===- AddressProvenance.cpp - where velkir addresses point ---------------===//
//
// Operations are recognised by class for the velkir dialect and by name for
// `func` and `scf`, which the dialect library does not link. Operands are
// counted before they are read: the producers met may not be verified yet.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewSemantics.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/CheckedArithmetic.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Operand `index` of `op`, or null when it has no such operand.
Value operandOrNull(Operation *op, unsigned index) {
  // A null `op` or a missing operand both come back as a null Value, so callers can chain this
  // with `definingOp` and test just once at the end.
  return op && index < op->getNumOperands() ? op->getOperand(index) : Value();
}

/// The producer of `value` when it is an `OpT` (null for a null value).
template <typename OpT> OpT definingOp(Value value) {
  // A block argument has no defining operation, so it gives a null `OpT` just as a value made by
  // another class does.
  return value ? value.getDefiningOp<OpT>() : OpT();
}

bool isNamed(Operation *op, StringRef name) {
  return op && op->getName().getStringRef() == name;
}

/// The entry block of a `func.func`.
bool isFunctionEntryArgument(BlockArgument arg) {
  Block *block = arg.getOwner();
  Operation *parent = block ? block->getParentOp() : nullptr;
  // `block` is dereferenced only after `isNamed` has accepted the parent, and a non-null parent
  // implies a non-null block.
  return isNamed(parent, "func.func") && block->isEntryBlock();
}

/// `offset_bytes` of a view (0 when the attribute is absent).
int64_t getOffsetBytes(Operation *op) {
  // The attribute is read as signed, so a negative offset stays negative and callers can reject
  // it.
  if (auto attr = op->getAttrOfType<IntegerAttr>("offset_bytes"))
    return attr.getValue().getSExtValue();
  return 0;
}

/// The pointer behind a tensor value's type, or null.
PointerType getTensorPointer(Type type) {
  auto tensor = dyn_cast_or_null<velkir::TensorType>(type);
  return tensor ? tensor.getPointer() : PointerType();
}

/// The static byte size of a tensor type, when known and positive.
std::optional<int64_t> getPositiveFootprintBytes(Type type) {
  auto tensor = dyn_cast_or_null<velkir::TensorType>(type);
  if (!tensor)
    return std::nullopt;
  std::optional<StaticFootprint> footprint =
      computeStaticTensorFootprint(tensor);
  // A footprint of zero bytes counts as unknown, so a caller that gets a number here can rely on
  // it being at least 1.
  if (!footprint || footprint->bytes <= 0)
    return std::nullopt;
  return footprint->bytes;
}

/// The leaves of a tile or coordinate value of type `TypeT` (read by
/// `collect`) with the dynamic ones supplied by the constant operands of its
/// builder of class `BuilderOp`; none for a value of another type.
template <typename BuilderOp, typename TypeT>
std::optional<SmallVector<int64_t, 6>>
resolveLeaves(Value value, void (*collect)(TypeT, SmallVectorImpl<int64_t> &)) {
  auto type = value ? dyn_cast<TypeT>(value.getType()) : TypeT();
  if (!type)
    return std::nullopt;
  SmallVector<int64_t, 6> leaves;
  collect(type, leaves);
  ValueRange operands;
  if (auto builder = value.getDefiningOp<BuilderOp>())
    operands = builder->getOperands();
  // `k` counts the operands used so far. Dynamic leaves take them in order: leaves {4, ?, 8, ?}
  // with constant operands 16 and 2 become {4, 16, 8, 2}.
  size_t k = 0;
  for (int64_t &leaf : leaves) {
    if (!isDynamicLeaf(leaf))
      continue;
    if (k >= operands.size())
      return std::nullopt;
    std::optional<APInt> constant = getConstantIntValue(operands[k++]);
    // The width test has to come before `getSExtValue`, which asserts on a value that needs more
    // than 64 bits.
    if (!constant || constant->getSignificantBits() > 64)
      return std::nullopt;
    leaf = constant->getSExtValue();
  }
  // Leftover operands mean the type and its builder disagree on the number of dynamic leaves, so
  // no leaf is trusted. A value without a `BuilderOp` has no operands here and resolves only when
  // its type is fully static.
  if (k != operands.size())
    return std::nullopt;
  return leaves;
}

using llvm::checkedAdd;
using llvm::checkedMul;

/// The dot product of `strides` and `coords`, none when a stride is
/// negative or the arithmetic overflows.
std::optional<int64_t> dotOffset(ArrayRef<int64_t> strides,
                                 ArrayRef<int64_t> coords) {
  int64_t sum = 0;
  // `zip_equal` asserts on different lengths, so the caller compares the sizes first. Strides {64,
  // 1} with coordinates {3, 5} give 3 * 64 + 5 = 197, and empty inputs give 0.
  for (auto [stride, coord] : llvm::zip_equal(strides, coords)) {
    if (stride < 0)
      return std::nullopt;
    std::optional<int64_t> term = checkedMul(stride, coord);
    std::optional<int64_t> next = term ? checkedAdd(sum, *term) : std::nullopt;
    if (!next)
      return std::nullopt;
    sum = *next;
  }
  return sum;
}

} // namespace

//===----------------------------------------------------------------------===//
// Steps and roots
//===----------------------------------------------------------------------===//

bool mlir::velkir::traceForwardedRegionArgument(
    Value pointer, llvm::SmallPtrSetImpl<Value> &path) {
  // `path` holds the values on the current chain; meeting one again means the forwarding is
  // circular and leads to no pointer origin, so the answer is false.
  if (!pointer || !path.insert(pointer).second)
    return false;
  bool answer = false;
  if (pointer.getDefiningOp<MakePointerOp>()) {
    answer = true;
  } else if (auto arg = dyn_cast<BlockArgument>(pointer)) {
    // An entry argument ends the search with success. Any other block argument is followed to the
    // operand its region operation forwards, and fails when there is none.
    if (isFunctionEntryArgument(arg))
      answer = true;
    else if (Value forwarded = getRegionForwardedOperand(arg))
      answer = traceForwardedRegionArgument(forwarded, path);
  }
  // Removing the value on the way out leaves the caller's set as it was before the call.
  path.erase(pointer);
  return answer;
}

// `source` is written as soon as the pointer is found to come from an `ExtractPointerOp`, even
// when the answer is then false. `traceTypedAddressRoot` depends on this to tell a pair with an
// unchanged dtype from a memref with no pair at all.
bool mlir::velkir::isDtypeChangingPointerPair(MakeMemRefOp op, Value &source) {
  if (!op)
    return false;
  auto extract = definingOp<ExtractPointerOp>(operandOrNull(op, 0));
  if (!extract || extract->getNumOperands() < 1)
    return false;
  source = extract->getOperand(0);
  PointerType from = getTensorPointer(source.getType());
  PointerType to = op->getNumResults() == 1
                       ? getTensorPointer(op->getResult(0).getType())
                       : PointerType();
  // Only the element types are compared; a pair that changes just the layout or shape is not
  // reported.
  return from && to && from.getDtype() != to.getDtype();
}

// Takes a single step towards the allocation. Forward and Boundary carry the next value, while
// Root and Opaque carry a null one, so loops can stop on `step.second` alone. Byte offsets are not
// part of the step and are found by separate functions.
AddressStep mlir::velkir::traceTypedAddressRoot(Value value) {
  const AddressStep opaque{AddressStepKind::Opaque, Value()};
  if (!value)
    return opaque;
  auto forward = [&](Value next) -> AddressStep {
    if (!next)
      return opaque;
    return {AddressStepKind::Forward, next};
  };

  // Block arguments must be handled first: they have no defining operation, and the `isa` tests
  // further down need a non-null one.
  if (auto arg = dyn_cast<BlockArgument>(value)) {
    Block *block = arg.getOwner();
    if (!block || !block->getParentOp())
      return opaque;
    // When the interface has no forwarded operand for this argument, control falls through to the
    // entry argument test instead of giving up.
    if (isa<RegionArgumentForwardingOpInterface>(block->getParentOp()))
      if (Value forwarded = getRegionForwardedOperand(arg))
        return forward(forwarded);
    if (isFunctionEntryArgument(arg))
      return {AddressStepKind::Root, Value()};
    return opaque;
  }

  Operation *def = value.getDefiningOp();
  if (isa<ScalarPtrOp>(def))
    return forward(operandOrNull(def, 0));
  // The interface is asked before the list of views below, so an operation that is in both is
  // reported as a Boundary.
  if (auto boundary = dyn_cast<TypedAddressBoundaryOpInterface>(def)) {
    Value next = boundary.getTypedAddressSource();
    if (!next)
      return opaque;
    return {AddressStepKind::Boundary, next};
  }
  // These views have their source as operand 0. Some also move the address, which the offset
  // functions account for.
  if (isa<ReinterpretViewOp, PermuteViewOp, ReshapeViewOp, TileSliceOp,
          LocalSliceOp, MemRefSliceOp, ChannelSlotOp, MakeBufOp>(def))
    return forward(operandOrNull(def, 0));
  // A memref has three ways on: a Boundary when its pointer was extracted from a tensor of another
  // dtype, a Forward when the dtype is the same, and a Root when its pointer comes from a
  // `MakePointerOp` or a function argument.
  if (auto memref = dyn_cast<MakeMemRefOp>(def)) {
    Value source;
    if (isDtypeChangingPointerPair(memref, source))
      return {AddressStepKind::Boundary, source};
    // `source` being set although the test above failed means a pointer was extracted without a
    // provable dtype change, so the walk simply continues through the pair.
    if (source)
      return forward(source);
    llvm::SmallPtrSet<Value, 8> path;
    if (traceForwardedRegionArgument(operandOrNull(def, 0), path))
      return {AddressStepKind::Root, Value()};
    return opaque;
  }
  if (isa<OnChipAllocOp>(def))
    return {AddressStepKind::Root, Value()};
  return opaque;
}

namespace {
/// The shared loop of the root queries; `stopAtBuffer` also ends at a
/// buffer handle or channel slot.
Value walkToRoot(Value value, bool stopAtBuffer) {
  llvm::SmallPtrSet<Value, 16> visited;
  while (value && visited.insert(value).second) {
    // This test must precede the step, because `traceTypedAddressRoot` forwards through both
    // operations and would walk past them.
    if (stopAtBuffer && (value.getDefiningOp<MakeBufOp>() ||
                         value.getDefiningOp<ChannelSlotOp>()))
      return value;
    AddressStep step = traceTypedAddressRoot(value);
    if (step.first == AddressStepKind::Root)
      return value;
    // After an Opaque step this is null, which ends the loop with a null result. A cycle ends it
    // the same way through `visited`.
    value = step.second;
  }
  return {};
}
} // namespace

Value mlir::velkir::findAddressRoot(Value value) {
  return walkToRoot(value, /*stopAtBuffer=*/false);
}

Value mlir::velkir::findBufferOrAddressRoot(Value value) {
  return walkToRoot(value, /*stopAtBuffer=*/true);
}

// This measures the value's own type. The capacity of the storage under it comes from
// `getAddressRootByteSize` and may be different.
std::optional<int64_t> mlir::velkir::getStaticTensorByteSize(Value value) {
  return value ? getPositiveFootprintBytes(value.getType()) : std::nullopt;
}

std::optional<int64_t> mlir::velkir::getAddressRootByteSize(Value value) {
  Value root = findAddressRoot(value);
  if (!root)
    return std::nullopt;
  // A block argument that is a root is a function entry argument. One in `gm` has no known size
  // even when its type is static, which also makes `collectAddressRootRanges` fail for it.
  if (isa<BlockArgument>(root)) {
    PointerType pointer = getTensorPointer(root.getType());
    if (!pointer || pointer.getMemloc() == MemLoc::gm)
      return std::nullopt;
    return getPositiveFootprintBytes(root.getType());
  }
  Operation *def = root.getDefiningOp();
  if (isa<OnChipAllocOp>(def)) {
    // `storage_type` takes precedence over the result type. When it is present but is not a tensor
    // type the size is unknown; there is no fallback to the result.
    if (auto storage = def->getAttrOfType<TypeAttr>("storage_type")) {
      if (!isa<velkir::TensorType>(storage.getValue()))
        return std::nullopt;
      return getPositiveFootprintBytes(storage.getValue());
    }
    return getPositiveFootprintBytes(root.getType());
  }
  if (isa<MakeMemRefOp>(def)) {
    // An explicit `storage_size_bytes` wins over the footprint of the result type, which is used
    // only when the attribute is absent.
    if (auto size = def->getAttrOfType<IntegerAttr>("storage_size_bytes"))
      return size.getValue().getSExtValue();
    return getPositiveFootprintBytes(root.getType());
  }
  return std::nullopt;
}

// The return value says whether `value` is a merge at all, not whether its inputs were found. A
// merge with a missing input returns true and leaves `out` unchanged, so callers must treat an
// empty list as a failure. `value` must not be null.
bool mlir::velkir::collectScfIncomingValues(Value value,
                                            SmallVectorImpl<Value> &out) {
  // The first block's terminator of region `index` of `op`, or null.
  auto terminatorOf = [](Operation *op, unsigned index) -> Operation * {
    if (index >= op->getNumRegions() || op->getRegion(index).empty())
      return nullptr;
    Block &block = op->getRegion(index).front();
    return block.empty() ? nullptr : &block.back();
  };
  // Everything found, or nothing: a merge with a missing incoming value
  // must not look like one with fewer candidates.
  SmallVector<Value, 4> found;
  bool complete = true;
  auto take = [&](Operation *op, unsigned index) {
    Value incoming = operandOrNull(op, index);
    if (incoming)
      found.push_back(incoming);
    else
      complete = false;
  };

  if (auto arg = dyn_cast<BlockArgument>(value)) {
    Block *block = arg.getOwner();
    Operation *parent = block ? block->getParentOp() : nullptr;
    unsigned i = arg.getArgNumber();
    if (isNamed(parent, "scf.for")) {
      // Argument 0 of the loop body is the induction variable, which merges nothing.
      if (i == 0)
        return false;
      // The operands of `scf.for` are lower bound, upper bound and step, then the initial values.
      // Body argument 2 is thus the second carried value: it merges operand 4 with operand 1 of
      // the yield.
      take(parent, 3 + (i - 1));
      take(terminatorOf(parent, 0), i - 1);
    } else if (isNamed(parent, "scf.while")) {
      // Arguments of the first region receive the initial operands on entry and the second
      // region's yielded values on each later round.
      if (parent->getNumRegions() == 2 && !parent->getRegion(0).empty() &&
          block == &parent->getRegion(0).front()) {
        take(parent, i);
        take(terminatorOf(parent, 1), i);
      } else {
        // Operand 0 of the terminator `scf.condition` is the condition itself, so the value passed
        // to argument `i` is operand 1 + i.
        take(terminatorOf(parent, 0), 1 + i);
      }
    } else {
      return false;
    }
  } else {
    Operation *parent = value.getDefiningOp();
    unsigned r = cast<OpResult>(value).getResultNumber();
    if (isNamed(parent, "scf.if")) {
      // Each region has to supply a value. An empty region has no terminator, which marks the
      // whole merge as incomplete.
      for (unsigned region = 0; region < parent->getNumRegions(); ++region)
        take(terminatorOf(parent, region), r);
    } else if (isNamed(parent, "scf.for")) {
      // A loop that runs zero times returns its initial value, so that operand is a candidate next
      // to the yielded one.
      take(parent, 3 + r);
      take(terminatorOf(parent, 0), r);
    } else if (isNamed(parent, "scf.while")) {
      take(terminatorOf(parent, 0), 1 + r);
    } else {
      return false;
    }
  }
  if (complete)
    out.append(found.begin(), found.end());
  return true;
}

bool mlir::velkir::isMergedTensorValue(Value value) {
  if (!value || !isa<velkir::TensorType>(value.getType()))
    return false;
  if (value.getDefiningOp<TensorSelectOp>() ||
      value.getDefiningOp<arith::SelectOp>())
    return true;
  SmallVector<Value, 4> scratch;
  // The collected values are dropped: a merge counts as one even when its incoming values could
  // not all be found.
  return collectScfIncomingValues(value, scratch);
}

//===----------------------------------------------------------------------===//
// Byte offsets of single views
//===----------------------------------------------------------------------===//

std::optional<int64_t> mlir::velkir::getStorageScalarByteWidth(Type type) {
  std::optional<unsigned> bits = getStorageElementBitWidth(type);
  // Only whole bytes have a width here: 16 bits give 2, while 4 or 12 bits give none.
  if (!bits || *bits < 8 || *bits % 8 != 0)
    return std::nullopt;
  return *bits / 8;
}

std::optional<SmallVector<int64_t, 6>>
mlir::velkir::resolveCoordLeaves(Value coord) {
  return resolveLeaves<MakeCoordOp>(coord, collectCoordLeaves);
}

std::optional<SmallVector<int64_t, 6>>
mlir::velkir::resolveTileLeaves(Value tile) {
  return resolveLeaves<MakeTileOp>(tile, collectTileLeaves);
}

namespace {
/// The element byte width and the logical shape and stride leaves of a
/// tensor, as the slice offsets read them.
struct LogicalLeaves {
  int64_t width = 0;
  SmallVector<int64_t, 6> shape, strides;
};
std::optional<LogicalLeaves> getLogicalLeaves(velkir::TensorType tensor) {
  if (!tensor || !tensor.getLogicalLayout())
    return std::nullopt;
  std::optional<int64_t> width =
      getStorageScalarByteWidth(tensor.getPointer().getDtype());
  if (!width)
    return std::nullopt;
  LogicalLeaves leaves;
  leaves.width = *width;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves.shape);
  collectStrideLeaves(tensor.getLogicalLayout().getStride(), leaves.strides);
  return leaves;
}
} // namespace

std::optional<int64_t>
mlir::velkir::computeTileSliceByteOffset(TileSliceOp op) {
  // The operands read below are the tensor, the tile and the coordinate, in that order.
  if (!op || op->getNumOperands() < 3)
    return std::nullopt;
  velkir::TensorType tensor =
      getUnderlyingTensorType(op->getOperand(0).getType());
  std::optional<LogicalLeaves> logical = getLogicalLeaves(tensor);
  if (!logical)
    return std::nullopt;
  int64_t width = logical->width;
  SmallVector<int64_t, 6> &strides = logical->strides;
  size_t n = logical->shape.size();
  std::optional<SmallVector<int64_t, 6>> tile =
      resolveTileLeaves(op->getOperand(1));
  std::optional<SmallVector<int64_t, 6>> coord =
      resolveCoordLeaves(op->getOperand(2));
  if (!tile || !coord)
    return std::nullopt;
  size_t t = tile->size();
  // The tile covers the last `t` of the tensor's `n` dimensions, so it may have fewer dimensions
  // than the tensor but never more.
  if (t == 0 || coord->size() != t || strides.size() != n || n < t)
    return std::nullopt;

  // Coordinates count tiles, so each is multiplied by its tile size, and uncovered leading
  // dimensions stay at 0. Tile {16, 32} at coordinate {2, 1} in a tensor of rank 3 starts at
  // element {0, 32, 32}; with strides {4096, 64, 1} and 2-byte elements that is (2048 + 32) * 2 =
  // 4160 bytes.
  SmallVector<int64_t, 6> element(n - t, 0);
  for (size_t i = 0; i < t; ++i) {
    if ((*coord)[i] < 0 || (*tile)[i] <= 0)
      return std::nullopt;
    std::optional<int64_t> product = checkedMul((*coord)[i], (*tile)[i]);
    if (!product)
      return std::nullopt;
    element.push_back(*product);
  }

  LayoutMapKind kind = tensor.getLayoutMapKind();
  if (kind == LayoutMapKind::nd2nz || kind == LayoutMapKind::dn2nz) {
    if (!tensor.getPhysicalLayout())
      return std::nullopt;
    SmallVector<int64_t, 6> physical;
    collectShapeLeaves(tensor.getPhysicalLayout().getShape(), physical);
    // The blocked layouts split the last two dimensions into four, so the physical shape has two
    // more leaves than the logical one. Its last two leaves are the inner block sizes.
    if (n < 2 || physical.size() != n + 2)
      return std::nullopt;
    int64_t a = physical[n], b = physical[n + 1];
    if (a <= 0 || b <= 0)
      return std::nullopt;
    int64_t x = element[n - 1], y = element[n - 2];
    // `dn2nz` exchanges the roles of the last two logical dimensions; the split below is then the
    // same for both kinds.
    if (kind == LayoutMapKind::dn2nz)
      std::swap(x, y);
    element.resize(n - 2);
    // Block indices come first, then the position inside the block. With a = b = 16, y = 20 and x
    // = 35 this appends {2, 1, 4, 3}.
    element.append({x / b, y / a, y % a, x % b});
    // `element` is now a physical index, so the logical strides have to be replaced by the
    // physical ones before the dot product.
    strides.clear();
    collectStrideLeaves(tensor.getPhysicalLayout().getStride(), strides);
  } else if (kind != LayoutMapKind::identity) {
    return std::nullopt;
  }
  // `dotOffset` requires equal lengths, and the physical strides have not been compared with the
  // index until here.
  if (element.size() != strides.size())
    return std::nullopt;
  std::optional<int64_t> elements = dotOffset(strides, element);
  // Strides count elements; the byte width is applied once at the end, again with an overflow
  // check.
  return elements ? checkedMul(*elements, width) : std::nullopt;
}

std::optional<int64_t>
mlir::velkir::computeMemRefSliceByteOffset(MemRefSliceOp op) {
  if (!op || op->getNumOperands() < 2)
    return std::nullopt;
  auto tensor = dyn_cast<velkir::TensorType>(op->getOperand(0).getType());
  // Coordinates are applied directly to the logical strides, which this function does only for the
  // identity layout.
  if (!tensor || tensor.getLayoutMapKind() != LayoutMapKind::identity)
    return std::nullopt;
  std::optional<LogicalLeaves> logical = getLogicalLeaves(tensor);
  if (!logical)
    return std::nullopt;
  int64_t width = logical->width;
  SmallVector<int64_t, 6> &strides = logical->strides;
  size_t n = logical->shape.size();
  if (strides.size() != n)
    return std::nullopt;
  std::optional<SmallVector<int64_t, 6>> coord =
      resolveCoordLeaves(op->getOperand(1));
  if (!coord)
    return std::nullopt;
  // A single `kKeepCoord` stands for keeping every dimension and is expanded to the tensor's rank.
  // With n = 1 the list already has the right length.
  if (coord->size() == 1 && (*coord)[0] == kKeepCoord && n != 1)
    coord->assign(n, kKeepCoord);
  if (coord->size() != n)
    return std::nullopt;
  int64_t elements = 0;
  for (size_t i = 0; i < n; ++i) {
    // Coordinates count elements here, not tiles. Strides {64, 1} with coordinate {3, kKeepCoord}
    // and 4-byte elements give 3 * 64 * 4 = 768 bytes. A kept dimension adds nothing, and its
    // stride is not examined.
    int64_t c = (*coord)[i];
    if (c == kKeepCoord)
      continue;
    if (c < 0 || strides[i] <= 0)
      return std::nullopt;
    std::optional<int64_t> term = checkedMul(strides[i], c);
    std::optional<int64_t> sum =
        term ? checkedAdd(elements, *term) : std::nullopt;
    if (!sum)
      return std::nullopt;
    elements = *sum;
  }
  return checkedMul(elements, width);
}

// Gives the offset added by the one operation that defines `value`. The result can be negative
// when `offset_bytes` is; callers have to check.
std::optional<int64_t> mlir::velkir::getDefiningViewByteOffset(Value value) {
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (isa_and_nonnull<LocalSliceOp, StorageCastOp, ReinterpretViewOp>(def))
    return getOffsetBytes(def);
  if (auto tile = dyn_cast_or_null<TileSliceOp>(def))
    return computeTileSliceByteOffset(tile);
  if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def))
    return computeMemRefSliceByteOffset(slice);
  // Any other value that can be traced, roots included, adds 0; an untraceable one has no known
  // offset, which is not the same as 0.
  if (traceTypedAddressRoot(value).first == AddressStepKind::Opaque)
    return std::nullopt;
  return 0;
}

// Answers true only for a proven problem: a negative step, or a sum that does not fit in 64 bits.
// An unknown offset or an untraceable value gives false, so false does not prove that the offset
// is valid.
bool mlir::velkir::hasInvalidStaticProvenanceOffset(Value value,
                                                    int64_t offset) {
  // A visited set ends a definition cycle of zero offsets.
  llvm::SmallPtrSet<Value, 16> visited;
  int64_t total = offset;
  while (value && visited.insert(value).second) {
    AddressStep step = traceTypedAddressRoot(value);
    // Both Root and Opaque end here, as neither has a next value.
    if (!step.second)
      return false;
    std::optional<int64_t> added = getDefiningViewByteOffset(value);
    if (!added)
      return false;
    if (*added < 0)
      return true;
    std::optional<int64_t> sum = checkedAdd(total, *added);
    if (!sum)
      return true;
    total = *sum;
    value = step.second;
  }
  return false;
}

//===----------------------------------------------------------------------===//
// Byte origins and root ranges
//===----------------------------------------------------------------------===//

namespace {
/// The offset a step from the result of `def` adds when computing a byte
/// origin: none when it is unknown, negative or run-time.
std::optional<int64_t> getOriginStepOffset(Operation *def) {
  std::optional<int64_t> offset;
  if (isa_and_nonnull<LocalSliceOp>(def)) {
    // A `LocalSliceOp` with more than two operands counts as having a run-time offset, so its
    // attribute alone is not accepted as the origin.
    if (def->getNumOperands() > 2)
      return std::nullopt;
    offset = getOffsetBytes(def);
  } else if (isa_and_nonnull<StorageCastOp, ReinterpretViewOp>(def)) {
    offset = getOffsetBytes(def);
  } else if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    offset = computeTileSliceByteOffset(tile);
  } else if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def)) {
    offset = computeMemRefSliceByteOffset(slice);
  } else {
    offset = 0;
  }
  // Negative steps are refused one by one, so a later positive step cannot cancel them out.
  if (offset && *offset < 0)
    return std::nullopt;
  return offset;
}
} // namespace

// Adds up the offsets between `value` and its single root. A `StorageCastOp` at 0 over a
// `LocalSliceOp` at 256 over a `ReinterpretViewOp` at 64 on an allocation gives 320. Anything
// unknown on the way, or a cycle, gives none.
std::optional<int64_t> mlir::velkir::computeAddressByteOffset(Value value) {
  // The chain has one next value per step, so the walk is a loop; the
  // visited set is the recursion path.
  llvm::SmallPtrSet<Value, 16> path;
  int64_t total = 0;
  while (true) {
    if (!value || !path.insert(value).second)
      return std::nullopt;
    // A select may have a different origin in each arm, so it is refused before a step is taken.
    // `collectAddressRootRanges` is the query that follows all arms.
    if (value.getDefiningOp<arith::SelectOp>() ||
        value.getDefiningOp<TensorSelectOp>())
      return std::nullopt;
    AddressStep step = traceTypedAddressRoot(value);
    if (step.first == AddressStepKind::Opaque)
      return std::nullopt;
    if (step.first == AddressStepKind::Root)
      return total;
    std::optional<int64_t> added = getOriginStepOffset(value.getDefiningOp());
    std::optional<int64_t> sum =
        added ? checkedAdd(total, *added) : std::nullopt;
    if (!sum)
      return std::nullopt;
    total = *sum;
    value = step.second;
  }
}

namespace {
/// The depth-first walk behind `collectAddressRootRanges`. Shared values
/// are walked once per path, so the number of values walked is bounded:
/// past the budget the walk fails instead of growing exponentially. A view
/// with one source (a slice, a cast, a forwarded value) is followed in a
/// loop, so a long chain of views does not nest calls.
class RootRangeWalk {
public:
  explicit RootRangeWalk(AddressRootRanges &ranges) : ranges(ranges) {}

  // Returns true when every path below `value` ends at a root of known size. After a false answer
  // `ranges` may hold part of the roots and must not be used.
  bool walk(Value value, int64_t offset);

private:
  // The limit of 16384 values applies to the whole query, since `spent` is shared by all nested
  // calls.
  static constexpr unsigned kBudget = 1 << 14;

  /// What examining one value gives: the walk's answer below it, or the one
  /// value (at its offset) the walk goes on to.
  struct Step {
    // When this is set the walk below the value is finished and the two other fields are not used.
    std::optional<bool> answer;
    Value next;
    int64_t nextOffset = 0;
  };
  static Step done(bool answer) { return {answer, Value(), 0}; }
  static Step advance(Value next, int64_t offset,
                      std::optional<int64_t> added) {
    if (!added || *added < 0)
      return done(false);
    std::optional<int64_t> sum = checkedAdd(offset, *added);
    if (!sum)
      return done(false);
    return {std::nullopt, next, *sum};
  }

  bool walkAll(ValueRange values, int64_t offset) {
    // An empty list must fail: it is what an incomplete `scf` merge looks like, and success would
    // hide the missing candidates.
    if (values.empty())
      return false;
    for (Value value : values)
      if (!walk(value, offset))
        return false;
    return true;
  }
  Step examine(Value value, int64_t offset);

  AddressRootRanges &ranges;
  // Maps each value being walked to the offset it was entered with, which lets `walk` judge a
  // cycle when it comes back to the value.
  llvm::DenseMap<Value, int64_t> path;
  unsigned spent = 0;
};

bool RootRangeWalk::walk(Value value, int64_t offset) {
  // The values of the chain followed here stay on the path until the walk
  // below the last of them ends.
  SmallVector<Value, 8> chain;
  bool result = false;
  while (true) {
    if (!value || ++spent > kBudget)
      break;
    auto [it, inserted] = path.try_emplace(value, offset);
    if (!inserted) {
      // Coming back at the same offset is a loop carrying the address unchanged, which adds no new
      // root and is accepted. A different offset means the address moves on each round: a loop
      // argument entered at 0 and yielded through a 32-byte slice returns at 32 and fails.
      result = it->second == offset;
      break;
    }
    chain.push_back(value);
    Step step = examine(value, offset);
    if (step.answer) {
      result = *step.answer;
      break;
    }
    value = step.next;
    offset = step.nextOffset;
  }
  // Only values entered by this call are removed. A value already on the path was not added to
  // `chain`, so the entry of an outer call survives, and siblings can walk shared values again.
  for (Value onChain : chain)
    path.erase(onChain);
  return result;
}

// Merges are handled first, with all inputs walked at the same offset, then views that move the
// address. The general step comes last because it reports no offset and would lose theirs.
RootRangeWalk::Step RootRangeWalk::examine(Value value, int64_t offset) {
  Operation *def = value.getDefiningOp();
  if (isa_and_nonnull<MakeChannelOp>(def))
    return done(walkAll(def->getOperands(), offset));
  if (isa_and_nonnull<ChannelProduceOp, ChannelConsumeOp>(def)) {
    Value channel = operandOrNull(def, 0);
    return channel ? advance(channel, offset, 0) : done(false);
  }
  // Operand 0 is not a candidate and is skipped; the `min` keeps `drop_front` within bounds when
  // the operation has no operands.
  if (isa_and_nonnull<TensorSelectOp>(def))
    return done(walkAll(def->getOperands().drop_front(
                            std::min<unsigned>(1, def->getNumOperands())),
                        offset));
  if (isa_and_nonnull<arith::SelectOp>(def)) {
    // Exactly a condition and two values are expected; only the two values are walked.
    if (def->getNumOperands() != 3)
      return done(false);
    return done(walkAll(def->getOperands().drop_front(), offset));
  }
  SmallVector<Value, 4> incoming;
  if (collectScfIncomingValues(value, incoming))
    return done(walkAll(incoming, offset));
  if (isa_and_nonnull<LocalSliceOp, StorageCastOp, ReinterpretViewOp>(def))
    return advance(operandOrNull(def, 0), offset, getOffsetBytes(def));
  if (auto tile = dyn_cast_or_null<TileSliceOp>(def))
    return advance(operandOrNull(def, 0), offset,
                   computeTileSliceByteOffset(tile));
  if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def))
    return advance(operandOrNull(def, 0), offset,
                   computeMemRefSliceByteOffset(slice));

  AddressStep next = traceTypedAddressRoot(value);
  switch (next.first) {
  case AddressStepKind::Root: {
    // One candidate of unknown size fails the whole query, as a bound that ignores it would prove
    // nothing.
    std::optional<int64_t> size = getAddressRootByteSize(value);
    if (!size)
      return done(false);
    // Roots are not merged. If the two arms of a select reach the same allocation at offsets 0 and
    // 64, it is listed twice, once per offset.
    ranges.push_back({value, offset, *size});
    return done(true);
  }
  case AddressStepKind::Opaque:
    return done(false);
  case AddressStepKind::Forward:
  case AddressStepKind::Boundary:
    // The slices and casts that carry an offset were handled above, so what is left is followed at
    // the same address.
    return advance(next.second, offset, 0);
  }
  return done(false);
}
} // namespace

std::optional<AddressRootRanges>
mlir::velkir::collectAddressRootRanges(Value value) {
  AddressRootRanges ranges;
  RootRangeWalk walk(ranges);
  // The ranges are discarded on failure. A cycle that never reaches a root can succeed with none,
  // hence the extra test for an empty list.
  if (!walk.walk(value, 0) || ranges.empty())
    return std::nullopt;
  return ranges;
}

//===----------------------------------------------------------------------===//
// Typed windows
//===----------------------------------------------------------------------===//

bool mlir::velkir::isOnChipStorageMemLoc(MemLoc memloc) {
  switch (memloc) {
  case MemLoc::ub:
  case MemLoc::l1:
  case MemLoc::l0a:
  case MemLoc::l0b:
  case MemLoc::l0c:
  case MemLoc::bias:
  case MemLoc::ssbuf:
  case MemLoc::fbuf:
    return true;
  default:
    return false;
  }
}

std::optional<int64_t> mlir::velkir::getFixedAddressOfMemRef(Value value) {
  auto memref = value ? value.getDefiningOp<MakeMemRefOp>() : MakeMemRefOp();
  if (!memref)
    return std::nullopt;
  auto pointer = definingOp<MakePointerOp>(operandOrNull(memref, 0));
  if (!pointer)
    return std::nullopt;
  std::optional<APInt> address = getConstantIntValue(operandOrNull(pointer, 0));
  // The address must fit in a signed 64-bit integer and be non-negative; the width is tested first
  // because `getSExtValue` asserts on wider values.
  if (!address || address->getSignificantBits() > 64 ||
      address->getSExtValue() < 0)
    return std::nullopt;
  return address->getSExtValue();
}

namespace {
/// Bytes one element of `type` occupies in a typed window: the packed
/// 4-bit types share a byte and count 1.
std::optional<int64_t> getStorageUnit(Type type) {
  if (isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(type))
    return 1;
  return getStorageScalarByteWidth(type);
}

bool isTypedWindowLayoutMap(LayoutMapKind kind) {
  return kind == LayoutMapKind::identity || kind == LayoutMapKind::nd2nz ||
         kind == LayoutMapKind::dn2nz;
}

bool hasStaticPositiveLayouts(velkir::TensorType tensor) {
  return tensor.getLogicalLayout() && tensor.getPhysicalLayout() &&
         isStaticPositiveLayout(tensor.getLogicalLayout()) &&
         isStaticPositiveLayout(tensor.getPhysicalLayout());
}

/// `base + offset` is a multiple of `unit` (false on overflow).
bool isAlignedAddress(int64_t base, int64_t offset, int64_t unit) {
  std::optional<int64_t> address = checkedAdd(base, offset);
  // The sum is what counts, not its parts: base 6 with offset 2 is aligned to 4, although neither
  // number is.
  return address && *address % unit == 0;
}
} // namespace

// Checks that `dtype` can be laid over `source` at `offset` for every allocation the source may
// come from; one failing candidate rejects the operation. With a null `op` the same rules run
// without emitting a diagnostic, which is how `canReplacePair` uses it.
LogicalResult mlir::velkir::verifyDTypeReinterpretation(
    Operation *op, Value source, Type resultType, Type dtype, int64_t offset) {
  auto fail = [&](auto &&...parts) -> LogicalResult {
    if (op) {
      InFlightDiagnostic diag = op->emitOpError();
      (diag << ... << parts);
    }
    return failure();
  };
  velkir::TensorType tensor =
      source ? getUnderlyingTensorType(source.getType()) : velkir::TensorType();
  velkir::TensorType result = getUnderlyingTensorType(resultType);
  if (!tensor || !result || !isOnChipStorageMemLoc(getMemLoc(tensor)))
    return fail("supports only on-chip Tensors");
  MemLoc memloc = getMemLoc(tensor);
  if (result.getPointer().getMemloc() != memloc)
    return fail("result must preserve the source memory location");
  if (result.getPointer().getDtype() != dtype)
    return fail("dtype must equal the result Tensor element type");
  Type from = tensor.getPointer().getDtype();
  std::optional<int64_t> unit = getStorageUnit(dtype);
  if (!getStorageUnit(from) || !unit)
    return fail("source and destination dtype must have a positive storage "
                "width that either divides or is a multiple of one byte");
  if (!isTypedWindowLayoutMap(tensor.getLayoutMapKind()) ||
      !isTypedWindowLayoutMap(result.getLayoutMapKind()))
    return fail("supports only ND, NZ, and ZN Tensor layouts");
  if (!hasStaticPositiveLayouts(tensor) || !hasStaticPositiveLayouts(result))
    return fail("requires positive fully static logical and physical layouts");
  if (offset < 0)
    return fail("offset_bytes must be non-negative");
  // The walk starts at offset 0 on the source; the operation's own `offset` is added to each
  // candidate below.
  std::optional<AddressRootRanges> ranges = collectAddressRootRanges(source);
  if (!ranges)
    return fail("requires statically known allocation candidates, byte "
                "origins and capacities");
  std::optional<int64_t> span = getPositiveFootprintBytes(result);
  if (!span)
    return fail("cannot determine the static result physical span");

  for (const AddressRootRange &range : *ranges) {
    std::optional<int64_t> start = checkedAdd(offset, range.offset);
    if (!start)
      return fail(diag_text::kAccumulatedOffsetOverflow);
    int64_t f = *start;
    if (f % *unit != 0)
      return fail("accumulated byte offset ", f,
                  " is not aligned to destination element width ", *unit);
    uint64_t capacity = range.size;
    // The first comparison keeps the unsigned subtraction from wrapping. With a capacity of 1024
    // and a span of 256, a start of 768 leaves exactly 256 and passes, while 800 leaves 224 and
    // fails.
    if (capacity < uint64_t(f) || capacity - uint64_t(f) < uint64_t(*span))
      return fail("typed window at byte offset ", f, " requires ", *span,
                  " bytes, exceeding root storage capacity ", range.size,
                  " bytes");
    Operation *def = range.root.getDefiningOp();
    if (isa_and_nonnull<OnChipAllocOp>(def)) {
      // Without `fixed_addr` there is no base to test, and the allocation is accepted on the
      // alignment of the offset alone.
      if (auto fixed = def->getAttrOfType<IntegerAttr>("fixed_addr"))
        if (!isAlignedAddress(fixed.getValue().getSExtValue(), f, *unit))
          return fail("fixed on-chip address is not aligned for destination "
                      "dtype");
      continue;
    }
    if (std::optional<int64_t> address = getFixedAddressOfMemRef(range.root)) {
      if (!isAlignedAddress(*address, f, *unit))
        return fail("explicit address is not aligned for destination dtype");
      continue;
    }
    // What remains is a root whose base address is not a known constant, such as a function
    // argument. Its alignment is accepted only when the dtype does not change.
    if (dtype != from)
      return fail("cannot prove effective allocation-root alignment for "
                  "destination dtype");
  }
  return success();
}

//===----------------------------------------------------------------------===//
// Dtype-changing pointer pairs
//===----------------------------------------------------------------------===//

void mlir::velkir::collectDtypeChangingPointerPairs(
    Operation *root, SmallVectorImpl<MakeMemRefOp> &pairs) {
  if (!root)
    return;
  // Pairs are only gathered here; the rewrite erases operations, which it does after this walk has
  // ended.
  root->walk<WalkOrder::PostOrder>([&](MakeMemRefOp memref) {
    Value source;
    if (isDtypeChangingPointerPair(memref, source))
      pairs.push_back(memref);
  });
}

namespace {
/// Whether the typed-address boundary operation replacing the pair of
/// `memref` over `source` would satisfy its own rules.
bool canReplacePair(MakeMemRefOp memref, Value source) {
  auto result = cast<velkir::TensorType>(memref.getResult().getType());
  auto tensor = dyn_cast<velkir::TensorType>(source.getType());
  Type dtype = result.getPointer().getDtype();
  if (!tensor)
    return false;
  // For `gm` no ranges are collected. The pair qualifies only if the type inferred for a dtype
  // view is exactly the memref's result type.
  if (result.getPointer().getMemloc() == MemLoc::gm)
    return inferDTypeViewType(memref.getContext(), tensor, dtype) == result;
  // Offset 0 matches the `StorageCastOp` that the rewrite builds, and the null operation keeps a
  // refused pair silent.
  return succeeded(
      verifyDTypeReinterpretation(nullptr, source, result, dtype, 0));
}
} // namespace

void mlir::velkir::rewriteDtypeChangingPointerPairs(Operation *root) {
  SmallVector<MakeMemRefOp, 6> pairs;
  collectDtypeChangingPointerPairs(root, pairs);
  for (MakeMemRefOp memref : pairs) {
    auto extract = memref.getPointer().getDefiningOp<ExtractPointerOp>();
    if (!extract)
      continue;
    // The source is read now and not during collection: if it came from an earlier pair in the
    // list, that memref has been erased and its uses already point to the replacement.
    Value source = extract.getSource();
    // A pair that does not meet the rules stays as it is, so some pairs may remain after this
    // function.
    if (!canReplacePair(memref, source))
      continue;
    auto result = cast<velkir::TensorType>(memref.getResult().getType());
    Type dtype = result.getPointer().getDtype();
    // Building at the memref's position places the replacement after its source and before all
    // users of the old result.
    OpBuilder builder(memref);
    Value replacement;
    if (result.getPointer().getMemloc() == MemLoc::gm)
      replacement = builder.create<DTypeViewOp>(memref.getLoc(), result, source,
                                                TypeAttr::get(dtype));
    else
      replacement = builder.create<StorageCastOp>(memref.getLoc(), result,
                                                  source, TypeAttr::get(dtype),
                                                  builder.getI64IntegerAttr(0));
    // Uses have to move before the erase, since an operation whose results are still used must not
    // be erased.
    memref.getResult().replaceAllUsesWith(replacement);
    memref.erase();
    // The memref was itself a user of the extracted pointer, so this test works only after its
    // erase. An extract with other users is kept.
    if (extract->use_empty())
      extract.erase();
  }
}
