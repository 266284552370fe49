//===- ManualSpaceRoots.cpp - hand-managed on-chip memory spaces ----------===//

#include "transforms/kernel/ManualSpaceRoots.h"

#include "transforms/kernel/OnChipPlacement.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirTypes.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/CheckedArithmetic.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Layout span and injectivity
//===----------------------------------------------------------------------===//

BindingSpan mlir::velkir::computeBindingSpan(ArrayRef<int64_t> shape,
                                             ArrayRef<int64_t> strides,
                                             uint64_t capacityElements,
                                             StringRef spaceName) {
  // An empty `error` marks success, so both lambdas fill it and return the same `result`, whose
  // `span` stays 0 on failure. The caller tests `error` before it reads `span`.
  BindingSpan result;
  const uint64_t capacity = capacityElements;
  auto overlapping = [&] {
    result.error = "binding requires a positive static, non-overlapping "
                   "layout";
    return result;
  };
  auto pastRoot = [&] {
    result.error = (Twine(spaceName) + " resource footprint exceeds the " +
                    spaceName + " root")
                       .str();
    return result;
  };
  // `elements` (the product of the extents so far) and `span` (1 + the
  // largest offset so far) stay within `capacity`; the checked operations
  // guard the arithmetic all the same.
  if (shape.size() != strides.size())
    return overlapping();
  // Both start at 1 because a layout with no leaves still addresses one element, at offset 0.
  // Starting `elements` at 1 also keeps the division in the loop defined.
  uint64_t elements = 1;
  uint64_t span = 1;
  for (auto [extentValue, strideValue] : llvm::zip_equal(shape, strides)) {
    // Dividing the capacity instead of multiplying the extents keeps the test itself from
    // overflowing. With capacity 31 and shape {4, 8}, the second leaf gives 8 > 31 / 4 = 7 and is
    // refused. More elements than the capacity holds gets the "non-overlapping" diagnostic, not
    // the footprint one.
    if (extentValue < 1 || strideValue < 1 ||
        static_cast<uint64_t>(extentValue) > capacity / elements)
      return overlapping();
    uint64_t extent = static_cast<uint64_t>(extentValue);
    uint64_t stride = static_cast<uint64_t>(strideValue);
    std::optional<uint64_t> product =
        llvm::checkedMulUnsigned<uint64_t>(elements, extent);
    if (!product)
      return overlapping();
    elements = *product;
    // A leaf of extent 1 never moves the offset, so its stride may be arbitrarily large. Skipping
    // it also keeps `extent - 1` from being a zero divisor below.
    if (extent == 1)
      continue;
    // `span > capacity` comes first because the unsigned subtraction would otherwise wrap. The
    // rest asks whether `stride * (extent - 1)` still fits, without multiplying: capacity 16,
    // extent 2 and stride 16 give 15 / 1 = 15 < 16, hence past the root.
    if (span > capacity || (capacity - span) / (extent - 1) < stride)
      return pastRoot();
    std::optional<uint64_t> reach =
        llvm::checkedMulUnsigned<uint64_t>(stride, extent - 1);
    std::optional<uint64_t> next =
        reach ? llvm::checkedAddUnsigned<uint64_t>(span, *reach) : std::nullopt;
    if (!next)
      return pastRoot();
    // Shape {4, 8} with strides {8, 1} goes from 1 to 1 + 3 * 8 = 25, then to 25 + 7 * 1 = 32, a
    // dense layout. Gaps count too: strides {16, 1} would end at 1 + 48 + 7 = 56.
    span = *next;
  }
  result.span = span;
  return result;
}

bool mlir::velkir::checkBindingLayoutInjective(ArrayRef<int64_t> shape,
                                               ArrayRef<int64_t> strides,
                                               uint64_t span) {
  if (shape.size() != strides.size())
    return false;
  // Positive extents make the first visited index valid, and positive strides mean that advancing
  // a leaf can only raise the offset.
  for (auto [extent, stride] : llvm::zip_equal(shape, strides))
    if (extent < 1 || stride < 1)
      return false;

  // Visit the elements in odometer order (the first leaf outermost),
  // keeping the offset up to date as the indices move.
  llvm::BitVector seen(span);
  SmallVector<int64_t, 8> index(shape.size(), 0);
  uint64_t offset = 0;
  while (true) {
    // The range test must precede `seen.test`, which may not be asked about a bit beyond `span`.
    // Since every round either sets a new bit or returns, the loop ends after at most `span` + 1
    // rounds. Shape {2, 3} with strides {2, 1} visits 0, 1, 2, then carries to offset 2 again and
    // fails; strides {3, 1} visit 0 to 5 once each.
    if (offset >= span || seen.test(offset))
      return false;
    seen.set(offset);
    // Advance the innermost leaf; carry into the outer ones.
    size_t leaf = shape.size();
    while (leaf > 0) {
      --leaf;
      if (index[leaf] + 1 < shape[leaf]) {
        ++index[leaf];
        offset += static_cast<uint64_t>(strides[leaf]);
        break;
      }
      // Undoes the whole contribution of this leaf before its index returns to 0. It cannot wrap,
      // since `offset` is the sum of stride times index over the leaves.
      offset -= static_cast<uint64_t>(strides[leaf]) *
                static_cast<uint64_t>(index[leaf]);
      index[leaf] = 0;
      // A carry out of the outermost leaf means that the odometer has run through all its
      // positions without a repeat.
      if (leaf == 0)
        return true;
    }
    // With no leaves the inner loop never runs, so the single element at offset 0 ends the visit
    // here.
    if (shape.empty())
      return true;
  }
}

//===----------------------------------------------------------------------===//
// The check of one operation
//===----------------------------------------------------------------------===//

/// Operations that only derive, bind or describe a view: they may take an
/// unbound view of a root.
static bool mayTakeUnboundView(Operation *op) {
  return isa<MakeBufOp, BufferResourceOp, ChannelSlotOp, ReshapeViewOp,
             PermuteViewOp, ReinterpretViewOp, StorageCastOp, LocalSliceOp,
             TileSliceOp, MemRefSliceOp, DTypeViewOp, ExtractLayoutOp,
             ExtractPhysicalLayoutOp>(op);
}

/// Whether `value` lives in the space `memloc`.
static bool isTensorInSpace(Type type, uint32_t memloc) {
  auto tensor = dyn_cast<velkir::TensorType>(type);
  return tensor &&
         static_cast<uint32_t>(tensor.getPointer().getMemloc()) == memloc;
}

namespace {

/// The checks of one explicit binding.
class BindingChecker {
public:
  BindingChecker(ManualSpaceRootContext &context, Operation *op)
      : context(context), op(op), info(getOnChipSpaceInfo(context.memloc)) {}

  void check(Value view, velkir::TensorType tensor);

private:
  void fail(const Twine &message) {
    op->emitOpError(message);
    context.failed = true;
  }

  ManualSpaceRootContext &context;
  Operation *op;
  OnChipSpaceInfo info;
};

} // namespace

void BindingChecker::check(Value view, velkir::TensorType tensor) {
  // Origin: a static, non-negative byte offset inside this root.
  std::optional<int64_t> origin;
  // A view of the right space that traces back to another root leaves `origin` unset and fails
  // below, just like one whose offset is not static.
  if (findAddressRoot(view) == context.getRootValue())
    origin = computeAddressByteOffset(view);
  if (!origin || *origin < 0)
    return fail(Twine(context.spaceName) +
                " binding requires a static, in-bounds view of its "
                "space root");
  uint64_t originBytes = static_cast<uint64_t>(*origin);

  // Element type: storage formats as they are; other types of whole bytes
  // at an origin of whole elements.
  Type dtype = tensor.getPointer().getDtype();
  bool isStorageFormat =
      isa<FP8E8M0Type, ZuFloat8Type, Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(
          dtype);
  // For ordinary types the origin must be a multiple of the element size: a 32-bit element at byte
  // 6 fails, as 6 % 4 = 2. The storage formats listed above skip this and the whole-byte test, but
  // still need a known, nonzero width, by which the capacity is divided later.
  std::optional<unsigned> bits = getStorageElementBitWidth(dtype);
  if (!bits || *bits == 0 ||
      (!isStorageFormat &&
       (*bits < 8 || *bits % 8 != 0 || originBytes % (*bits / 8) != 0)))
    return fail(Twine(context.spaceName) +
                " binding requires a storage dtype and dtype-aligned origin");

  if (originBytes % info.bindingOriginAlignment != 0)
    return fail(Twine(context.spaceName) + " binding origin must be " +
                Twine(info.bindingOriginAlignment) + "-byte aligned");

  SmallVector<int64_t, 6> physicalShape, physicalStrides, logicalShape,
      logicalStrides;
  collectShapeLeaves(tensor.getPhysicalLayout().getShape(), physicalShape);
  collectStrideLeaves(tensor.getPhysicalLayout().getStride(), physicalStrides);
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), logicalShape);
  collectStrideLeaves(tensor.getLogicalLayout().getStride(), logicalStrides);

  auto memloc = static_cast<MemLoc>(context.memloc);
  if (memloc == MemLoc::bias || memloc == MemLoc::ssbuf ||
      memloc == MemLoc::fbuf) {
    if (tensor.getLayoutMapKind() != LayoutMapKind::identity)
      return fail(Twine(context.spaceName) + " binding requires ND storage");
    if (memloc == MemLoc::bias && (*bits != 32 || logicalShape.size() != 1))
      return fail("BIAS binding requires rank-1 32-bit storage");
  }

  auto allPositive = [](ArrayRef<int64_t> leaves) {
    return llvm::all_of(leaves, [](int64_t leaf) { return leaf >= 1; });
  };
  // Only the leaf count of the physical layout is tested here; `computeBindingSpan` refuses its
  // non-positive leaves.
  if (physicalShape.empty() || physicalStrides.size() != physicalShape.size() ||
      !allPositive(logicalShape) || !allPositive(logicalStrides))
    return fail("binding requires positive static logical and physical "
                "layouts");

  // Converts bytes to elements, rounding down: 1024 usable bytes hold 256 elements of 32 bits. The
  // origin is left out at this point, so passing the span check alone does not prove that the
  // binding fits; the byte-based `end` test below adds it.
  uint64_t capacityElements = context.usableCapacity * 8 / *bits;
  BindingSpan span = computeBindingSpan(physicalShape, physicalStrides,
                                        capacityElements, context.spaceName);
  if (!span.error.empty())
    return fail(span.error);

  std::optional<StaticFootprint> footprint =
      computeStaticTensorFootprint(tensor);
  if (!footprint || footprint->bytes < 0)
    return fail("cannot determine binding physical span");
  uint64_t footprintBytes = static_cast<uint64_t>(footprint->bytes);
  std::optional<uint64_t> end =
      llvm::checkedAddUnsigned<uint64_t>(originBytes, footprintBytes);
  if (!end || *end > context.usableCapacity)
    return fail(Twine(context.spaceName) + " resource footprint exceeds the " +
                context.spaceName + " root");
  // Taking the maximum makes the recorded end independent of the order in which bindings are
  // visited.
  context.manualStorageEnd = std::max(context.manualStorageEnd, *end);

  // Comes last because it visits the elements one by one. The span check has already bounded that
  // work by the capacity and established equal leaf counts and positive leaves.
  if (!checkBindingLayoutInjective(physicalShape, physicalStrides, span.span))
    return fail(Twine(context.spaceName) + " resource layout overlaps itself");
}

void mlir::velkir::checkManualSpaceRootUses(ManualSpaceRootContext &context,
                                            Operation *op) {
  if (context.failed)
    return;
  auto fail = [&](const Twine &message) {
    op->emitOpError(message);
    context.failed = true;
  };
  StringRef space = context.spaceName;

  // Refused whatever space the rewind concerns, as no memory space is compared here.
  if (isa<OnChipRewindOp>(op))
    return fail("channel_rewind is not supported in kernels with manual "
                "storage roots");

  // Any other storage created in the space would share its bytes with the
  // hand-managed ones.
  if ((isa<OnChipAllocOp>(op) && op != context.root.getOperation()) ||
      isa<MakeMemRefOp>(op)) {
    // The root allocation itself is exempt, and storage created in other spaces passes, since the
    // result types decide.
    if (llvm::any_of(op->getResultTypes(), [&](Type type) {
          return isTensorInSpace(type, context.memloc);
        }))
      return fail("ordinary " + Twine(space) +
                  " allocation cannot mix with a manual space root in the "
                  "same kernel");
  }

  // Views of the root may be computed on only once bound.
  Value rootValue = context.getRootValue();
  for (Value operand : op->getOperands()) {
    if (!isa<velkir::TensorType>(operand.getType()) ||
        findAddressRoot(operand) != rootValue)
      continue;
    // The address root alone cannot tell a bound view from an unbound one, as both lead to the
    // manual root. This lookup also stops at buffers, so a view derived from a binding is accepted
    // through the operation that made it. A block argument has no defining operation, hence the
    // null-tolerant test.
    Value nearest = findBufferOrAddressRoot(operand);
    if (nearest &&
        isa_and_nonnull<MakeBufOp, ChannelSlotOp>(nearest.getDefiningOp()))
      continue;
    // Lets a chain of slices and reshapes lead from the root to its binding; the binding
    // operations are themselves on that list.
    if (mayTakeUnboundView(op))
      continue;
    return fail("unbound " + Twine(space) +
                " view cannot be used for computation; call make_buffer or "
                "make_channel first");
  }

  // The operand count is tested here because operand 0 is read right after. Bindings without the
  // explicit mark get no layout check and do not move the manual storage end.
  if (!isa<MakeBufOp, ChannelSlotOp>(op) ||
      !op->hasAttr(attr::kBufferExplicitBinding) || op->getNumOperands() == 0)
    return;
  Value view = op->getOperand(0);
  auto tensor = dyn_cast<velkir::TensorType>(view.getType());
  // A binding in another space is no business of this root.
  if (!tensor || !isTensorInSpace(tensor, context.memloc))
    return;
  BindingChecker(context, op).check(view, tensor);
}
