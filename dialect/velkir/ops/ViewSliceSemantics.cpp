//===- ViewSliceSemantics.cpp - view and slice rules and inference --------===//
//
// Hand-written result-type inference and verifiers of the view and slice
// operations (ops/ViewSliceOps.td), and the computations of ViewSemantics.h.
//
// Inference reads an inherent attribute from the attribute dictionary first
// and from the properties second: while a custom form is parsed, and when a
// generic builder is given an attribute list, the values are in the
// dictionary. An entry of the wrong kind counts as absent.
//
// Verifiers run after the generated checks, so the kinds of their own
// operands and attributes are known; producers met on a walk may not have
// been verified yet and are read defensively.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewSemantics.h"

#include "llvm/Support/MathExtras.h"

#include <numeric>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Shared helpers
//===----------------------------------------------------------------------===//

/// Appends the type an inference found; failure when it found none.
static LogicalResult appendInferred(Type result,
                                    SmallVectorImpl<Type> &inferred) {
  // The inference helpers signal every failure by returning a null type. This is the one place
  // where that null becomes a failed result, and the output list is left untouched in that case.
  if (!result)
    return failure();
  inferred.push_back(result);
  return success();
}

// The element type and the memory location both sit in the pointer part of the tensor type, not in
// its layouts. A view that hands on `getPointer()` therefore keeps both, while a view that changes
// the dtype has to build a new pointer type with the old location.
static Type getElementType(velkir::TensorType tensor) {
  return tensor.getPointer().getDtype();
}

static MemLoc getMemLoc(velkir::TensorType tensor) {
  return tensor.getPointer().getMemloc();
}

/// A run-time value that carries a positivity witness.
static bool isAssumedPositive(Value value) {
  // Only the operation that directly defines the value counts. A block argument, or a witness that
  // has since passed through another operation, is not recognised, and a null value gives false.
  return value && value.getDefiningOp<AssumePositiveOp>();
}

static bool isFlatLayout(LayoutType layout, LeafVector &extents,
                         LeafVector &strides) {
  // A null layout gives false before the leaves are collected. The vectors are meaningful only
  // after a true result, so callers test the result first and read the extents and strides
  // afterwards.
  return layout && collectFlatLayoutLeaves(layout, extents, strides);
}

/// The memory locations no view of a flat tensor may live in.
static bool isUnviewableMemLoc(MemLoc memloc) {
  // Shared by the inference and the verifiers of `dtype_view` and `reshape_view`, so a location
  // added here is refused by both operations at both stages.
  return memloc == MemLoc::reg || memloc == MemLoc::l0a_mx ||
         memloc == MemLoc::l0b_mx;
}

/// Elements that fill whole bytes or pack two to a byte: the byte-sized
/// types and the packed 4-bit ones.
static bool isByteGranularElementType(Type type) {
  return isByteSizedElementType(type) ||
         isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(type);
}

/// The byte alignment `offset_bytes` needs in the memory of `tensor`; 1 where
/// any byte will do.
static int64_t getWindowOffsetAlignment(velkir::TensorType tensor) {
  // The result is used as a divisor, so it must never be 0. The accumulator test itself demands
  // L0C memory, which means L0A and L0B always get 512 and the 1024 case arises for L0C alone. UB
  // falls to the default of 1, where only the whole-element rule limits the offset.
  switch (getMemLoc(tensor)) {
  case MemLoc::l1:
    return 32;
  case MemLoc::l0a:
  case MemLoc::l0b:
  case MemLoc::l0c:
  case MemLoc::l0a_mx:
  case MemLoc::l0b_mx:
    return isL0CFloat32OrInt32Tensor(tensor.getPointer(),
                                     tensor.getLayoutMapKind())
               ? 1024
               : 512;
  case MemLoc::bias:
    return 128;
  default:
    return 1;
  }
}

/// The smallest whole number of bytes holding whole elements of `bits`.
static int64_t getWholeElementBytes(unsigned bits) {
  // For 16 bits the gcd is 8 and the answer is 2 bytes. For 4 bits the gcd is 4 and the answer is
  // 1 byte, which holds two elements. A width of 0 would give 0, and callers take a remainder by
  // this value, so they must rule out zero-width types before calling.
  return bits / std::gcd(bits, 8u);
}

/// The discardable marker of a local slice that stands for a
/// layout-preserving reinterpretation.
static constexpr StringLiteral kPreserveLayout =
    "velkir.reinterpret.preserve_layout";

/// The preserve predicate of a window, shared by the inference (which sees
/// the attribute dictionary) and the verifier (which sees the operation): a
/// `reinterpret_view` preserves when it has `preserve_layout` (its inference
/// hands that on as the marker, and only that), a `local_slice` when it
/// carries the marker.
static bool preservesLayout(DictionaryAttr attributes) {
  // Only the presence of the marker matters, not its value. A null dictionary counts as not
  // preserving.
  return attributes && attributes.get(kPreserveLayout) != nullptr;
}

static bool preservesLayout(Operation *op) {
  if (auto view = dyn_cast<ReinterpretViewOp>(op))
    return view.getPreserveLayout();
  return op->hasAttr(kPreserveLayout);
}

// On a mapped parent this marker makes the window inference derive a fresh packed physical layout
// instead of following the parent's. In the verifier it switches on the strict rules for swapping
// the two axes of an L0A tensor.
static constexpr StringLiteral kCompactFullPermutation =
    "velkir.inferred_compact_full_permutation";

//===----------------------------------------------------------------------===//
// Scalar computations
//===----------------------------------------------------------------------===//

std::optional<int64_t> mlir::velkir::rescaleStaticExtent(int64_t x, int64_t m,
                                                         int64_t d) {
  // A dynamic extent stays dynamic whatever the ratio, so its divisibility cannot be checked here.
  if (isDynamicLeaf(x))
    return -1;
  // The result is x * m / d, and the division must be exact. With m = 1 and d = 4 an extent of 8
  // gives 2, while 6 gives nothing. Dividing before multiplying keeps the intermediate value
  // small, so an overflow is reported only when the result itself does not fit.
  if (x <= 0 || d == 0 || x % d != 0)
    return std::nullopt;
  int64_t result;
  if (llvm::MulOverflow(m, x / d, result) || result <= 0)
    return std::nullopt;
  return result;
}

LeafVector mlir::velkir::computeCompactStrides(ArrayRef<int64_t> extents) {
  // Strides are built from the innermost axis outwards, each being the product of the extents
  // inside it. Extents [4, 8, 16] give [128, 16, 1]. With a dynamic middle extent, [4, -1, 16]
  // gives [-1, 16, 1], because a dynamic extent spoils only the strides outside it.
  LeafVector strides(extents.size(), -1);
  int64_t stride = 1;
  bool dynamic = false;
  for (size_t i = extents.size(); i-- > 0;) {
    strides[i] = dynamic ? -1 : stride;
    if (dynamic)
      continue;
    // An overflowing product is treated like a dynamic extent, so the strides further out become
    // -1 instead of a wrapped number. The wrapped value left in `stride` is never read, since
    // `dynamic` stays set for the rest of the loop. An overflow at the outermost axis changes
    // nothing, as no stride is left to write.
    if (isDynamicLeaf(extents[i]) ||
        llvm::MulOverflow(stride, extents[i], stride))
      dynamic = true;
  }
  return strides;
}

bool mlir::velkir::isL0CFloat32OrInt32Tensor(PointerType pointer,
                                             LayoutMapKind kind) {
  // This predicate decides several things together: the 16 by 16 tile rounding, the 1024-byte
  // offset alignment and the measuring of a window by its layout. A change here moves all three,
  // in the inference and in the verifier alike.
  if (!pointer || kind != LayoutMapKind::nd2nz ||
      pointer.getMemloc() != MemLoc::l0c)
    return false;
  return isL0cAccumulatorElementType(pointer.getDtype());
}

/// `value` rounded up to a multiple of `multiple`, for a static value above
/// 1 (above 0 with `fromOne`) and a multiple above 1; else unchanged.
static int64_t roundUpExtent(int64_t value, int64_t multiple,
                             bool fromOne = false) {
  // With a multiple of 16, 20 becomes 32 and 32 stays. An extent of 1 stays 1 unless `fromOne` is
  // set, in which case it becomes 16. The test on the multiple comes first because callers pass 0
  // for a zero-width element type, and the remainder below would then divide by zero.
  if (multiple <= 1 || isDynamicLeaf(value) || value < (fromOne ? 1 : 2) ||
      value % multiple == 0)
    return value;
  int64_t rounded;
  // On overflow the unrounded value is returned. The caller gets no signal here, and overflow of
  // the window size is detected later, when the extents are multiplied or the layout is measured.
  if (llvm::AddOverflow(value, multiple - value % multiple, rounded))
    return value;
  return rounded;
}

LeafVector mlir::velkir::alignLocalTileExtents(velkir::TensorType tensor,
                                               MemLoc memloc, unsigned bits,
                                               ArrayRef<int64_t> tile) {
  LeafVector aligned(tile.begin(), tile.end());
  size_t n = aligned.size();
  if (n == 0)
    return aligned;
  // The number of elements in 256 bits, that is 32 bytes: 8 for a 32-bit type and 16 for a 16-bit
  // one. A zero width gives 0, which `roundUpExtent` reads as no rounding.
  int64_t block = bits ? 256 / bits : 0;
  if (memloc == MemLoc::ub) {
    // In UB only the innermost axis is padded. A 32-bit tile of [3, 10] becomes [3, 16]. In the
    // general case further down, the same tile becomes [16, 16], because the first axis is rounded
    // to 16 as well.
    aligned[n - 1] = roundUpExtent(aligned[n - 1], block);
  } else if (memloc == MemLoc::bias) {
    // BIAS rounds to 512 bits instead of 256, which is 16 elements of a 32-bit type.
    aligned[n - 1] = roundUpExtent(aligned[n - 1], bits ? 512 / bits : 0);
  } else if (n == 1) {
    // With one axis the first and the last are the same, so the general case would round it twice.
    // It takes the block rule alone.
    aligned[0] = roundUpExtent(aligned[0], block);
  } else {
    aligned[0] = roundUpExtent(aligned[0], 16);
    aligned[n - 1] = roundUpExtent(aligned[n - 1], block);
  }
  bool smallRank = n == 2 || n == 3;
  LayoutMapKind kind = tensor.getLayoutMapKind();
  if (smallRank && isL0CFloat32OrInt32Tensor(tensor.getPointer(), kind)) {
    // Starts again from the tile as given, to undo the general rounding above. A rank-3 tile of
    // [2, 20, 20] then becomes [2, 32, 32], with the leading 2 kept, where the general rule had
    // already raised it to 16.
    aligned.assign(tile.begin(), tile.end());
    aligned[n - 2] = roundUpExtent(tile[n - 2], 16);
    aligned[n - 1] = roundUpExtent(tile[n - 1], 16);
  } else if (smallRank &&
             (kind == LayoutMapKind::nd2nz || kind == LayoutMapKind::dn2nz) &&
             isMxScaleFractalLayout(tensor.getPointer(),
                                    tensor.getPhysicalLayout())) {
    // The last two axes are recomputed from the original tile, so the general rounding of those
    // axes does not leak in. For nd2nz a tile of [3, 20] becomes [4, 32]; for dn2nz it becomes
    // [16, 20]. Here an extent of 1 is rounded too, so [1, 1] becomes [2, 16] for nd2nz.
    bool nd = kind == LayoutMapKind::nd2nz;
    aligned[n - 2] = roundUpExtent(tile[n - 2], nd ? 2 : 16, /*fromOne=*/true);
    aligned[n - 1] = roundUpExtent(tile[n - 1], nd ? 16 : 2, /*fromOne=*/true);
  }
  return aligned;
}

/// ceil(elements * bits / 8) without an intermediate product beyond the
/// result; nothing on overflow.
static std::optional<int64_t> elementsToBytes(int64_t elements, unsigned bits) {
  // The width is split into whole bytes and leftover bits, which are counted separately. Ten 4-bit
  // elements have no whole-byte part; one group of eight gives 4 bytes and the other two elements
  // round up to 1, so the answer is 5. Three 12-bit elements give 3 + 2 = 5 bytes.
  int64_t whole, partial, groups;
  int64_t rest = bits % 8;
  if (llvm::MulOverflow(elements, int64_t(bits / 8), whole) ||
      llvm::MulOverflow(elements / 8, rest, groups))
    return std::nullopt;
  // This sum needs no overflow check for a non-negative count: the leftover is at most 7 bits, so
  // the groups stay below seven eighths of the int64 range, and the rounded tail adds at most 7.
  partial = groups + ((elements % 8) * rest + 7) / 8;
  int64_t bytes;
  if (llvm::AddOverflow(whole, partial, bytes))
    return std::nullopt;
  return bytes;
}

ByteRange mlir::velkir::elementRangeToByteRange(int64_t offset, unsigned bits,
                                                int64_t windowElements,
                                                int64_t capacityElements) {
  // Units are mixed here: the offset is in bytes, the window and the capacity are in elements. For
  // 32-bit elements, a window of 100 and a capacity of 128 are 400 and 512 bytes. At offset 64 the
  // end is 464 and the window fits; at offset 128 the end is 528 and it exceeds.
  ByteRange range;
  std::optional<int64_t> window = elementsToBytes(windowElements, bits);
  std::optional<int64_t> capacity = elementsToBytes(capacityElements, bits);
  int64_t end;
  if (!window || !capacity || llvm::AddOverflow(offset, *window, end))
    return range;
  // Set only once every conversion and the end position have fitted in int64. Callers must test it
  // before `exceeds`, because an overflow returns earlier and leaves the other fields unfilled.
  range.valid = true;
  range.windowBytes = *window;
  range.capacityBytes = *capacity;
  // The comparison is strict, so a window that ends exactly at the last byte of the parent is
  // accepted.
  range.exceeds = *capacity < end;
  return range;
}

//===----------------------------------------------------------------------===//
// Derived views and buffer spans
//===----------------------------------------------------------------------===//

/// The first operand of `op` when it has one.
static Value getFirstOperand(Operation *op) {
  return op->getNumOperands() > 0 ? op->getOperand(0) : Value();
}

static bool isChannelSlot(Operation *op) {
  // The operation is recognised by its registered name and not by its class. Renaming it without
  // changing this string would make both storage walks stop at a slot instead of passing through
  // it.
  return op->getName().getStringRef() == "velkir.channel_slot";
}

/// A reinterpretation that changes nothing: same element type, no offset,
/// no explicit strides, layout not preserved.
static bool isTransparentReinterpretation(ReinterpretViewOp view) {
  Value source = getFirstOperand(view);
  if (!source)
    return false;
  velkir::TensorType tensor = getUnderlyingTensorType(source.getType());
  // The properties are read directly and tested for null, because this producer may be met before
  // its own verifier has run. A missing offset counts as zero, whereas a missing dtype makes the
  // view not transparent.
  const auto &props = view.getProperties();
  bool zeroOffset = !props.offset_bytes || props.offset_bytes.getInt() == 0;
  return tensor && props.dtype &&
         props.dtype.getValue() == getElementType(tensor) && zeroOffset &&
         !props.user_stride && !props.preserve_layout;
}

/// The value whose storage the producer `def` hands on whole: the source of
/// a channel slot, a buffer handle or a reinterpretation that changes
/// nothing; null for any other producer.
static Value getStorageForwardedFrom(Operation *def) {
  // A reinterpretation that does change something returns null here on purpose. The walk then
  // stops at it, and `computeDerived` classifies it as a derived view.
  if (auto view = dyn_cast<ReinterpretViewOp>(def))
    return isTransparentReinterpretation(view) ? getFirstOperand(def) : Value();
  if (isa<MakeBufOp>(def) || isChannelSlot(def))
    return getFirstOperand(def);
  return {};
}

// Both walks follow the steps that hand storage on in a loop, so a long chain
// costs no stack, and every value passed takes the answer found at the end.

bool ViewQuery::isDerivedView(Value value) {
  // Each value on the way is entered in the memo as open before the walk goes on. Meeting a value
  // that is still open means the chain has come back to itself, which can happen in IR that is not
  // yet verified; it is answered as not derived, so the walk ends.
  SmallVector<Value, 4> chain;
  bool answer = false;
  while (value) {
    auto [it, inserted] = derived.try_emplace(value, Answer::Open);
    if (!inserted) {
      answer = it->second == Answer::Yes;
      break;
    }
    chain.push_back(value);
    Operation *def = value.getDefiningOp();
    // A block argument has no producer, so it keeps the initial answer: it is a root and not a
    // derived view.
    if (!def)
      break;
    // This must be asked before `computeDerived`, which calls every `reinterpret_view` derived. A
    // reinterpretation that changes nothing has to be passed through first, or a plain buffer
    // behind it would be measured as a view.
    if (Value next = getStorageForwardedFrom(def)) {
      value = next;
      continue;
    }
    answer = computeDerived(def);
    break;
  }
  // The entries are looked up again by key instead of through kept iterators, because
  // `computeDerived` can call back into this walk and insert further entries in the meantime.
  for (Value passed : chain)
    derived[passed] = answer ? Answer::Yes : Answer::No;
  return answer;
}

bool ViewQuery::computeDerived(Operation *def) {
  if (isa<ReinterpretViewOp, LocalSliceOp, StorageCastOp, TileSliceOp,
          PermuteViewOp, MemRefSliceOp>(def))
    return true;
  // Operand 0 is skipped and the remaining operands are the choices. One derived choice is enough
  // to make the selected value derived, since it may be the one picked at run time. This is where
  // the walk recurses, so stack depth grows with nested selects and not with chain length.
  if (isa<TensorSelectOp>(def))
    return llvm::any_of(def->getOperands().drop_front(),
                        [&](Value choice) { return isDerivedView(choice); });
  return false;
}

SpanResult ViewQuery::staticBufferSpan(Value value, LayoutType physical) {
  // The memo key pairs the value with the layout, because the same value can be measured under
  // different physical layouts. An entry without a span means the measurement is still in
  // progress, and meeting it again gives no span. The results count elements, not bytes.
  SmallVector<std::pair<Value, LayoutType>, 4> chain;
  SpanResult answer = SpanResult::none();
  while (value) {
    auto key = std::make_pair(value, physical);
    auto [it, inserted] = spans.try_emplace(key, std::nullopt);
    if (!inserted) {
      answer = it->second ? *it->second : SpanResult::none();
      break;
    }
    chain.push_back(key);
    Operation *def = value.getDefiningOp();
    if (def && isChannelSlot(def)) {
      // A slot keeps the layout it was asked about and changes only the value, in contrast to a
      // buffer handle below, which changes both.
      value = getFirstOperand(def);
      continue;
    }
    if (def && isa<MakeBufOp>(def)) {
      // The handle's buffer is measured with its own physical layout.
      value = getFirstOperand(def);
      velkir::TensorType tensor =
          value ? getUnderlyingTensorType(value.getType()) : nullptr;
      // When the handle has no source, or the source carries no tensor type, there is no layout to
      // measure. The answer stays at none and is recorded for every value passed.
      if (!tensor)
        break;
      physical = tensor.getPhysicalLayout();
      continue;
    }
    answer = computeSpan(value, physical);
    break;
  }
  for (const auto &passed : chain)
    spans[passed] = answer;
  return answer;
}

// There are three cases. A selection is as large as its smallest choice, a derived view covers
// what its layout spans, and a root buffer is measured from its outermost axis. The selection has
// to come first, because `isDerivedView` may also hold for it.
SpanResult ViewQuery::computeSpan(Value value, LayoutType physical) {
  Operation *def = value.getDefiningOp();
  if (def && isa<TensorSelectOp>(def)) {
    auto choices = def->getOperands().drop_front();
    if (choices.empty())
      return SpanResult::none();
    for (Value choice : choices)
      if (!getUnderlyingTensorType(choice.getType()))
        return SpanResult::none();
    // An unmeasured choice does not end the loop, because a later choice may still overflow and
    // overflow takes precedence. Spans of 4096 and 2048 give 2048, the only size that is safe to
    // assume whichever is picked; 4096 and an unknown one give none.
    bool none = false;
    int64_t smallest = INT64_MAX;
    for (Value choice : choices) {
      SpanResult span = staticBufferSpan(
          choice,
          getUnderlyingTensorType(choice.getType()).getPhysicalLayout());
      if (span.overflowed)
        return SpanResult::overflow();
      if (!span.hasValue)
        none = true;
      else
        smallest = std::min(smallest, span.value);
    }
    return none ? SpanResult::none() : SpanResult::of(smallest);
  }
  if (isDerivedView(value))
    return getLayoutSpan(physical);
  // A root buffer: its outermost extent times its outermost stride.
  if (!physical)
    return SpanResult::none();
  LeafVector extents, strides;
  collectShapeLeaves(physical.getShape(), extents);
  collectStrideLeaves(physical.getStride(), strides);
  // A dynamic outermost extent or stride written as -1 fails the positivity tests and gives no
  // span, so the callers skip their static bounds check. An extent of 4 with a stride of 256 gives
  // 1024 elements, and that includes any padding between the inner rows.
  if (extents.empty() || extents.size() != strides.size() || extents[0] <= 0 ||
      strides[0] <= 0)
    return SpanResult::none();
  int64_t span;
  if (llvm::MulOverflow(extents[0], strides[0], span))
    return SpanResult::overflow();
  return SpanResult::of(span);
}

SpanResult ViewQuery::accessWindowElements(Value source, LayoutType physical,
                                           ArrayRef<int64_t> aligned,
                                           bool preserve, bool l0cAccumulator) {
  // Counts the elements a window occupies. The layout's span is used where strides or fractal
  // padding matter: a preserved or explicitly strided window, L1, a derived source, or an L0C
  // accumulator. Elsewhere the window is taken as packed, so aligned extents of [16, 16] count
  // 256. Callers pass true for `preserve` when explicit strides are given, too.
  velkir::TensorType tensor =
      source ? getUnderlyingTensorType(source.getType()) : nullptr;
  if (!tensor && preserve)
    return getLayoutSpan(physical);
  if (tensor && (getMemLoc(tensor) == MemLoc::l1 || preserve))
    return getLayoutSpan(physical);
  if (isDerivedView(source) || l0cAccumulator)
    return getLayoutSpan(physical);
  int64_t product = 1;
  for (int64_t extent : aligned) {
    // A dynamic extent leaves the window without a static size. That is not an error: the callers
    // compare bounds only when both the window and the capacity are known.
    if (extent <= 0)
      return SpanResult::none();
    if (llvm::MulOverflow(product, extent, product))
      return SpanResult::overflow();
  }
  return SpanResult::of(product);
}

//===----------------------------------------------------------------------===//
// dtype_view
//===----------------------------------------------------------------------===//

velkir::TensorType mlir::velkir::inferDTypeViewType(MLIRContext *context,
                                                    velkir::TensorType tensor,
                                                    Type dtype) {
  // Only the innermost extent and the strides outside it change with the element size. Viewing
  // 32-bit elements as 8-bit turns extents [2, 8] with strides [8, 1] into [2, 32] with [32, 1].
  // The opposite view divides by 4, and fails for an innermost extent of 30.
  if (!tensor || !dtype)
    return {};
  Type from = getElementType(tensor);
  if (!isByteSizedElementType(from) || !isByteSizedElementType(dtype))
    return {};
  if (isUnviewableMemLoc(getMemLoc(tensor)) ||
      tensor.getLayoutMapKind() != LayoutMapKind::identity)
    return {};
  LeafVector extents, strides, physicalExtents, physicalStrides;
  if (!isFlatLayout(tensor.getLogicalLayout(), extents, strides) ||
      !isFlatLayout(tensor.getPhysicalLayout(), physicalExtents,
                    physicalStrides))
    return {};
  size_t n = extents.size();
  // The innermost stride must be 1, because elements can be split or joined in place only when
  // neighbours are contiguous in memory.
  if (n == 0 || strides.size() != n || physicalExtents.size() != n ||
      strides[n - 1] != 1)
    return {};
  auto dynamicOrPositive = [](int64_t v) { return isDynamicLeaf(v) || v > 0; };
  if (!llvm::all_of(extents, dynamicOrPositive) ||
      !llvm::all_of(strides, dynamicOrPositive))
    return {};
  int64_t a = getElementBitWidth(from) / 8, b = getElementBitWidth(dtype) / 8;
  if (a == 0 || b == 0)
    return {};
  // The value is scaled by m / d, and at most one of the two differs from 1. Going from 4-byte to
  // 1-byte elements sets m = 4; going from 1-byte to 4-byte elements sets d = 4.
  int64_t m = 1, d = 1;
  if (a > b) {
    if (a % b != 0)
      return {};
    m = a / b;
  } else if (a < b) {
    if (b % a != 0)
      return {};
    d = b / a;
  }
  if (m != 1 || d != 1) {
    auto rescale = [&](int64_t &value) {
      std::optional<int64_t> scaled = rescaleStaticExtent(value, m, d);
      if (scaled)
        value = *scaled;
      return scaled.has_value();
    };
    if (!rescale(extents[n - 1]))
      return {};
    // Outer strides are counted in elements, so they must follow the element size to address the
    // same bytes. The innermost stride is left out and stays 1, and the outer extents count rows
    // and do not change.
    for (size_t i = 0; i + 1 < n; ++i)
      if (!rescale(strides[i]))
        return {};
  }
  // One layout serves as both the logical and the physical layout of the result, so a difference
  // between the two in the source is not carried over.
  LayoutType layout = LayoutType::get(context, buildFlatShape(context, extents),
                                      buildFlatStride(context, strides));
  return velkir::TensorType::get(
      context, PointerType::get(context, getMemLoc(tensor), dtype), layout,
      layout, LayoutMapKind::identity);
}

LogicalResult
DTypeViewOp::inferReturnTypes(MLIRContext *context, std::optional<Location>,
                              ValueRange operands, DictionaryAttr attributes,
                              OpaqueProperties properties, RegionRange,
                              SmallVectorImpl<Type> &inferred) {
  if (operands.size() != 1 || !operands[0])
    return failure();
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  auto dtype = getInferenceAttr(attributes, properties, "dtype",
                                &DTypeViewOp::Properties::dtype);
  if (!tensor || !dtype)
    return failure();
  return appendInferred(inferDTypeViewType(context, tensor, dtype.getValue()),
                        inferred);
}

LogicalResult DTypeViewOp::verify() {
  // The preconditions of `inferDTypeViewType` are repeated one at a time so that each gets its own
  // message. By the time the inference is called, what can still fail is the rescaling, which is
  // what its error text says. A new rule in the inference needs a matching check here to keep that
  // text true.
  auto source = cast<velkir::TensorType>(getSource().getType());
  Type dtype = getDtype();
  if (!isByteSizedElementType(getElementType(source)) ||
      !isByteSizedElementType(dtype))
    return emitOpError("source and destination dtype must be canonical "
                       "8/16/32/64-bit storage scalar types (bool and "
                       "sub-byte types are unsupported)");
  if (isUnviewableMemLoc(getMemLoc(source)))
    return emitOpError("does not support memory location ")
           << stringifyMemLoc(getMemLoc(source));
  if (source.getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError("supports only flat Identity/ND Tensors");
  LeafVector extents, strides, physicalExtents, physicalStrides;
  if (!isFlatLayout(source.getLogicalLayout(), extents, strides) ||
      !isFlatLayout(source.getPhysicalLayout(), physicalExtents,
                    physicalStrides) ||
      extents.empty())
    return emitOpError("requires a flat Tensor with rank greater than zero");
  size_t n = extents.size();
  if (strides.size() != n || physicalExtents.size() != n)
    return emitOpError(
        "requires logical and physical layouts with matching rank");
  if (strides[n - 1] != 1)
    return emitOpError("requires innermost stride 1");
  for (auto [i, extent] : llvm::enumerate(extents))
    if (!isDynamicLeaf(extent) && extent <= 0)
      return emitOpError("shape[") << i << "] must be positive";
  for (auto [i, stride] : llvm::enumerate(strides))
    if (!isDynamicLeaf(stride) && stride <= 0)
      return emitOpError("stride[") << i << "] must be positive";
  velkir::TensorType expected = inferDTypeViewType(getContext(), source, dtype);
  if (!expected)
    return emitOpError("dtype ratio cannot be represented by the input "
                       "shape/stride without division remainder or overflow");
  if (expected != getResult().getType())
    return emitOpError("result type does not match dtype view inference; ")
           << "expected " << expected << ", got " << getResult().getType();
  return success();
}

//===----------------------------------------------------------------------===//
// permute_view
//===----------------------------------------------------------------------===//

LayoutType mlir::velkir::permuteFlatLayout(MLIRContext *context,
                                           LayoutType layout,
                                           ArrayRef<int64_t> dims) {
  // Result axis i takes the extent and the stride of source axis dims[i], so no element moves.
  // Extents [2, 3, 4] with strides [12, 4, 1] and dims [2, 0, 1] give extents [4, 2, 3] with
  // strides [1, 12, 4].
  LeafVector extents, strides;
  if (!isFlatLayout(layout, extents, strides) || dims.size() != extents.size())
    return {};
  size_t rank = extents.size();
  SmallVector<bool> seen(rank, false);
  LeafVector newExtents, newStrides;
  for (int64_t dim : dims) {
    // The cast turns a negative axis into a very large number, so one comparison rejects both ends
    // of the range. With the sizes already equal, rejecting duplicates as well means dims is a
    // true permutation.
    uint64_t axis = static_cast<uint64_t>(dim);
    if (axis >= rank || seen[axis])
      return {};
    seen[axis] = true;
    newExtents.push_back(extents[axis]);
    newStrides.push_back(strides[axis]);
  }
  return LayoutType::get(context, buildFlatShape(context, newExtents),
                         buildFlatStride(context, newStrides));
}

velkir::TensorType mlir::velkir::permuteTensorType(MLIRContext *context,
                                                   velkir::TensorType tensor,
                                                   ArrayRef<int64_t> dims) {
  if (!tensor)
    return {};
  // The logical and the physical layout are permuted by the same dims and must both be flat with
  // as many axes as dims has entries; otherwise no type is built. The pointer and the layout kind
  // pass through unchanged.
  LayoutType logical =
      permuteFlatLayout(context, tensor.getLogicalLayout(), dims);
  LayoutType physical =
      permuteFlatLayout(context, tensor.getPhysicalLayout(), dims);
  if (!logical || !physical)
    return {};
  return velkir::TensorType::get(context, tensor.getPointer(), logical,
                                 physical, tensor.getLayoutMapKind());
}

LogicalResult
PermuteViewOp::inferReturnTypes(MLIRContext *context, std::optional<Location>,
                                ValueRange operands, DictionaryAttr attributes,
                                OpaqueProperties properties, RegionRange,
                                SmallVectorImpl<Type> &inferred) {
  if (operands.size() != 1 || !operands[0])
    return failure();
  auto dims = getInferenceAttr(attributes, properties, "dims",
                               &PermuteViewOp::Properties::dims);
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  if (!dims || !tensor)
    return failure();
  return appendInferred(permuteTensorType(context, tensor, dims.asArrayRef()),
                        inferred);
}

LogicalResult PermuteViewOp::verify() {
  auto source = cast<velkir::TensorType>(getSource().getType());
  // The limits to GM memory and the identity layout map are kept only in this verifier.
  // `permuteTensorType` does not test them, so the inference can yield a type for an operation
  // that is then rejected here.
  if (getMemLoc(source) != MemLoc::gm)
    return emitOpError("currently supports only GM memrefs");
  if (source.getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError("currently supports only Identity/ND layout maps, got ")
           << stringifyLayoutMapKind(source.getLayoutMapKind());
  LeafVector extents, strides, physicalExtents, physicalStrides;
  if (!isFlatLayout(source.getLogicalLayout(), extents, strides) ||
      !isFlatLayout(source.getPhysicalLayout(), physicalExtents,
                    physicalStrides))
    return emitOpError(
        "currently supports only flat logical and physical layouts");
  uint64_t rank = extents.size();
  if (physicalExtents.size() != rank)
    return emitOpError("logical and physical layouts must have the same rank");
  ArrayRef<int64_t> dims = getDims();
  if (dims.size() != rank)
    return emitOpError("dims must contain exactly one entry for each of ")
           << rank << " axes";
  SmallVector<bool> seen(rank, false);
  for (auto [i, dim] : llvm::enumerate(dims)) {
    // The range must be checked before `seen` is indexed with the axis.
    if (dim < 0 || static_cast<uint64_t>(dim) >= rank)
      return emitOpError("dims[")
             << i << "] = " << dim << " is out of range for rank " << rank;
    if (seen[dim])
      return emitOpError("dims contains duplicate axis ") << dim;
    seen[dim] = true;
  }
  velkir::TensorType expected = permuteTensorType(getContext(), source, dims);
  if (!expected)
    return emitOpError("failed to infer the permuted result type");
  if (expected != getResult().getType())
    return emitOpError(
               "result type does not match the permuted input type; expected ")
           << expected << ", got " << getResult().getType();
  return success();
}

//===----------------------------------------------------------------------===//
// reshape_view
//===----------------------------------------------------------------------===//

velkir::TensorType
mlir::velkir::inferReshapeViewType(MLIRContext *context,
                                   velkir::TensorType tensor,
                                   ArrayRef<int64_t> newShape) {
  // The result's strides come from the new shape alone, packed in row-major order. The source
  // layouts are only required to be flat and of equal non-zero rank, and the result uses one
  // layout for both roles.
  if (!tensor || !isByteSizedElementType(getElementType(tensor)) ||
      isUnviewableMemLoc(getMemLoc(tensor)) ||
      tensor.getLayoutMapKind() != LayoutMapKind::identity)
    return {};
  LeafVector extents, strides, physicalExtents, physicalStrides;
  if (!isFlatLayout(tensor.getLogicalLayout(), extents, strides) ||
      !isFlatLayout(tensor.getPhysicalLayout(), physicalExtents,
                    physicalStrides) ||
      extents.empty() || extents.size() != physicalExtents.size())
    return {};
  // Gives nothing when the packed strides cannot be computed for the new shape, for instance when
  // they do not fit in int64. The verifier calls the same function beforehand to give that case
  // its own message.
  std::optional<LeafVector> packed = computeRowMajorStrides(newShape);
  if (!packed)
    return {};
  LayoutType layout =
      LayoutType::get(context, buildFlatShape(context, newShape),
                      buildFlatStride(context, *packed));
  return velkir::TensorType::get(context, tensor.getPointer(), layout, layout,
                                 tensor.getLayoutMapKind());
}

LogicalResult
ReshapeViewOp::inferReturnTypes(MLIRContext *context, std::optional<Location>,
                                ValueRange operands, DictionaryAttr attributes,
                                OpaqueProperties properties, RegionRange,
                                SmallVectorImpl<Type> &inferred) {
  if (operands.empty() || !operands[0])
    return failure();
  auto newShape = getInferenceAttr(attributes, properties, "new_shape",
                                   &ReshapeViewOp::Properties::new_shape);
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  // There must be one extra operand per dynamic leaf, after the tensor itself. A new shape of [-1,
  // 8, -1] needs two run-time extents and so three operands in total.
  if (!newShape || !tensor ||
      operands.size() != 1 + static_cast<size_t>(llvm::count_if(
                                 newShape.asArrayRef(), isDynamicLeaf)))
    return failure();
  return appendInferred(
      inferReshapeViewType(context, tensor, newShape.asArrayRef()), inferred);
}

LogicalResult ReshapeViewOp::verify() {
  auto source = cast<velkir::TensorType>(getSource().getType());
  if (source.getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError("currently supports only Identity/ND layout maps, got ")
           << stringifyLayoutMapKind(source.getLayoutMapKind());
  LeafVector extents, strides, physicalExtents, physicalStrides;
  if (!isFlatLayout(source.getLogicalLayout(), extents, strides) ||
      !isFlatLayout(source.getPhysicalLayout(), physicalExtents,
                    physicalStrides))
    return emitOpError("currently supports only flat Tensor layouts");
  if (extents.empty())
    return emitOpError("does not support rank-0 input");
  if (extents.size() != physicalExtents.size())
    return emitOpError(
        "requires logical and physical layouts with matching rank");
  if (!isByteSizedElementType(getElementType(source)))
    return emitOpError("supports only canonical 8/16/32/64-bit storage scalar "
                       "types (bool and sub-byte types are unsupported)");
  if (isUnviewableMemLoc(getMemLoc(source)))
    return emitOpError("does not support memory location ")
           << stringifyMemLoc(getMemLoc(source));
  ArrayRef<int64_t> newShape = getNewShape();
  if (newShape.empty())
    return emitOpError("new_shape must not be empty");
  // Dynamic leaves are counted while the static ones are checked, so the positivity errors come
  // first and the number of supplied values is compared against a fully scanned shape.
  uint64_t dynamicCount = 0;
  for (auto [i, extent] : llvm::enumerate(newShape)) {
    if (isDynamicLeaf(extent))
      ++dynamicCount;
    else if (extent <= 0)
      return emitOpError("new_shape[")
             << i << "] = " << extent << " must be positive";
  }
  uint64_t supplied = getDynamicValues().size();
  if (dynamicCount != supplied)
    return emitOpError("new_shape has ")
           << dynamicCount << " dynamic leaves but " << supplied
           << " dynamic values were supplied";
  if (!computeRowMajorStrides(newShape))
    return emitOpError(
        "new_shape packed row-major layout cannot be represented in int64");
  velkir::TensorType expected =
      inferReshapeViewType(getContext(), source, newShape);
  if (!expected)
    return emitOpError("failed to infer the reshaped result type");
  if (expected != getResult().getType())
    return emitOpError(
               "result type does not match the reshaped input type; expected ")
           << expected << ", got " << getResult().getType();
  return success();
}

//===----------------------------------------------------------------------===//
// memref_slice
//===----------------------------------------------------------------------===//

velkir::TensorType mlir::velkir::inferMemRefSliceType(MLIRContext *context,
                                                      velkir::TensorType tensor,
                                                      CoordType coord,
                                                      ShapeType sizes) {
  // The slice keeps the rank and the strides of its parent; only the extents change. Fixing axis 0
  // of an [8, 16] tensor with strides [16, 1] gives [1, 16] with the same strides. A null `coord`
  // may come from a failed cast in the caller and is turned into a null result here.
  if (!tensor || !coord)
    return {};
  LayoutType logicalLayout = tensor.getLogicalLayout();
  ShapeType shape = logicalLayout.getShape();
  if (sizes && (!isShapeCongruentToCoord(shape, coord) ||
                !areShapesCongruent(shape, sizes)))
    return {};
  LeafVector markers, extents, strides, sizeLeaves;
  if (!collectSliceCoordMarkers(shape, coord, markers))
    return {};
  collectShapeLeaves(shape, extents);
  collectStrideLeaves(logicalLayout.getStride(), strides);
  if (sizes)
    collectShapeLeaves(sizes, sizeLeaves);
  if (extents.size() != strides.size() || extents.size() != markers.size() ||
      (sizes && sizeLeaves.size() != extents.size()))
    return {};
  LeafVector newExtents;
  // A kept axis takes the parent's extent and ignores its entry in `sizes`, which is only a
  // placeholder. A fixed axis takes the interval size, or 1 when there are no sizes.
  for (auto [i, marker] : llvm::enumerate(markers))
    newExtents.push_back(marker == kKeepCoord ? extents[i]
                         : sizes              ? sizeLeaves[i]
                                              : 1);
  size_t shapeIndex = 0, strideIndex = 0;
  ShapeType newShape = rebuildShapeTree(context, shape, newExtents, shapeIndex);
  StrideType newStride = rebuildStrideTree(context, logicalLayout.getStride(),
                                           strides, strideIndex);
  // The rebuild functions consume the flat leaves through the two indices. Requiring both to have
  // reached the end shows that no leaf was left over and that the trees match the flat lists.
  if (!newShape || !newStride || shapeIndex != newExtents.size() ||
      strideIndex != strides.size())
    return {};
  LayoutType logical = LayoutType::get(context, newShape, newStride);
  // The physical layout is derived again from the sliced logical one, with the parent's physical
  // layout as the reference. A combination that cannot be derived makes the whole inference fail.
  LayoutType physical = derivePhysicalLayout(context, tensor.getPointer(),
                                             logical, tensor.getLayoutMapKind(),
                                             tensor.getPhysicalLayout(), 0);
  if (!physical)
    return {};
  return velkir::TensorType::get(context, tensor.getPointer(), logical,
                                 physical, tensor.getLayoutMapKind());
}

LogicalResult MemRefSliceOp::inferReturnTypes(MLIRContext *context,
                                              std::optional<Location>,
                                              ValueRange operands,
                                              DictionaryAttr, OpaqueProperties,
                                              RegionRange,
                                              SmallVectorImpl<Type> &inferred) {
  // Null operands are ruled out before any type is read. The casts of operands 0 and 1 may still
  // give null, which `inferMemRefSliceType` handles; a third operand that is not a shape has to
  // fail here, since a null shape would be taken as the form without sizes.
  if (operands.size() < 2 || operands.size() > 3 ||
      llvm::is_contained(operands, Value()))
    return failure();
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  auto coord = dyn_cast<CoordType>(operands[1].getType());
  ShapeType sizes;
  if (operands.size() == 3 &&
      !(sizes = dyn_cast<ShapeType>(operands[2].getType())))
    return failure();
  return appendInferred(inferMemRefSliceType(context, tensor, coord, sizes),
                        inferred);
}

/// An L1 NZ tensor whose physical rows of 16 are contiguous and which is not
/// an MX-scale fractal: the only formatted layout that takes row intervals.
static bool isL1NzRowIntervalLayout(velkir::TensorType tensor) {
  if (tensor.getLayoutMapKind() != LayoutMapKind::nd2nz ||
      getMemLoc(tensor) != MemLoc::l1 ||
      isMxScaleFractalLayout(tensor.getPointer(), tensor.getPhysicalLayout()))
    return false;
  // With a physical shape ending in 16, 8 the last three strides must be 128, 8, 1: the elements
  // of a row are adjacent, the 16 rows follow each other, and the next block begins right after
  // them. The overflow test comes before the comparison because it also computes the row block.
  LeafVector shape, strides;
  collectShapeLeaves(tensor.getPhysicalLayout().getShape(), shape);
  collectStrideLeaves(tensor.getPhysicalLayout().getStride(), strides);
  size_t m = shape.size();
  int64_t rowBlock;
  return m >= 4 && strides.size() == m && shape[m - 2] == 16 &&
         strides[m - 1] == 1 && strides[m - 2] == shape[m - 1] &&
         !llvm::MulOverflow(int64_t(16), shape[m - 1], rowBlock) &&
         strides[m - 3] == rowBlock;
}

LogicalResult MemRefSliceOp::verify() {
  auto parent = cast<velkir::TensorType>(getMemref().getType());
  auto coordType = cast<CoordType>(getCoord().getType());
  ShapeType parentShape = parent.getLogicalLayout().getShape();
  LeafVector coords, extents;
  if (!collectSliceCoordMarkers(parentShape, coordType, coords))
    return emitOpError("coord tree must match the parent logical shape tree");
  collectShapeLeaves(parentShape, extents);
  if (coords.size() != extents.size())
    return emitOpError("coord tree must match the parent logical shape tree");
  size_t n = extents.size();
  // Both forms finish with this comparison. Their specific checks run first, so a bad coordinate
  // or interval is reported as such and not as a mismatch of types.
  auto compareWithInferred = [&](ShapeType sizes,
                                 StringRef form) -> LogicalResult {
    velkir::TensorType expected =
        inferMemRefSliceType(getContext(), parent, coordType, sizes);
    if (!expected)
      return emitOpError("could not infer the ")
             << form << " slice result type";
    if (expected != getResult().getType())
      return emitOpError("result type ")
             << getResult().getType() << " does not match inferred slice type "
             << expected;
    return success();
  };

  if (!hasSizes()) {
    for (auto [i, c] : llvm::enumerate(coords)) {
      int64_t e = extents[i];
      // The keep marker is tested before the dynamic and the negative cases because it is not a
      // coordinate and must not be judged as one.
      if (c == kKeepCoord)
        continue;
      // A coordinate known only at run time cannot be range-checked, with one exception: an axis
      // of extent 0 has no valid coordinate at all.
      if (c == -1) {
        if (e == 0)
          return emitOpError("dynamic fixed coordinate at axis ")
                 << i << " is outside [0, 0)";
        continue;
      }
      if (c < 0)
        return emitOpError("fixed coordinate at axis ")
               << i << " must be non-negative, got " << c;
      if (!isDynamicLeaf(e) && c >= e)
        return emitOpError("fixed coordinate ")
               << c << " at axis " << i << " is outside [0, " << e << ")";
    }
    return compareWithInferred({}, "legacy");
  }

  if (parent.getLayoutMapKind() != LayoutMapKind::identity) {
    bool rowInterval = (n == 2 || n == 3) && isL1NzRowIntervalLayout(parent);
    // The row axis is the second to last logical axis, and it alone may carry an interval. On a
    // rank-3 parent that means axes 0 and 2 must both be kept.
    for (size_t i = 0; rowInterval && i < n; ++i)
      rowInterval = i == n - 2 || coords[i] == kKeepCoord;
    if (!rowInterval)
      return emitOpError("interval slices support Identity/ND or L1 NZ row "
                         "intervals with contiguous physical rows and other "
                         "axes kept");
  }
  auto sizesType = dyn_cast<ShapeType>(getSizes().getType());
  if (!sizesType || !isCoordCongruentToShape(coordType, parentShape) ||
      !areShapesCongruent(parentShape, sizesType))
    return emitOpError("interval coord and sizes trees must be isomorphic to "
                       "the parent logical shape tree");
  LeafVector sizes;
  collectShapeLeaves(sizesType, sizes);
  // These stay empty when the trees are not made by `make_coord` and `make_shape`. Static leaves
  // are still checked then, but a dynamic size has no value in which to find a witness and is
  // rejected at the end of the loop.
  ValueRange runtimeCoords, runtimeSizes;
  if (auto make = getCoord().getDefiningOp<MakeCoordOp>())
    runtimeCoords = make.getDynamicValues();
  if (auto make = getSizes().getDefiningOp<MakeShapeOp>())
    runtimeSizes = make.getDynamicValues();
  LeafVector coordLeaves;
  collectCoordLeaves(coordType, coordLeaves);
  for (size_t i = 0; i < n; ++i) {
    int64_t e = extents[i];
    if (coords[i] == kKeepCoord) {
      // The size of a kept axis is ignored by the inference, so it is pinned to 1. That leaves one
      // spelling for the same slice.
      if (sizes[i] != 1)
        return emitOpError("keep axis ")
               << i << " must use the canonical size placeholder 1";
      continue;
    }
    // Start and size are each a known number or absent. They are checked one by one first, then
    // together, so an interval with only one known side is still checked as far as possible.
    std::optional<int64_t> start =
        getStaticOrConstantEntry(coordLeaves, runtimeCoords, i);
    std::optional<int64_t> size =
        getStaticOrConstantEntry(sizes, runtimeSizes, i);
    if (start && *start < 0)
      return emitOpError("interval start at axis ")
             << i << " must be non-negative, got " << *start;
    if (size && *size <= 0)
      return emitOpError("interval size at axis ")
             << i << " must be strictly positive, got " << *size;
    if (!isDynamicLeaf(e)) {
      if (e == 0)
        return emitOpError("interval axis ")
               << i << " has a zero parent extent";
      if (start && *start >= e)
        return emitOpError("interval start ")
               << *start << " at axis " << i << " is outside [0, " << e << ")";
      if (size && *size > e)
        return emitOpError("interval size ")
               << *size << " at axis " << i << " exceeds parent extent " << e;
      // Written as a subtraction because start + size could overflow. The start is already known
      // to lie in [0, e), so e - start is positive. With e = 10 and start 6, a size of 5 fails as
      // 4 < 5.
      if (start && size && e - *start < *size)
        return emitOpError("interval at axis ")
               << i << " with start " << *start << " and size " << *size
               << " exceeds parent extent " << e;
    }
    if (isDynamicLeaf(sizes[i])) {
      // The run-time values list the dynamic leaves alone, so the position is the number of
      // dynamic sizes before this axis. For sizes [-1, 4, -1], axis 2 has k = 1 and reads the
      // second value.
      size_t k = llvm::count_if(ArrayRef(sizes).take_front(i), isDynamicLeaf);
      if (k >= runtimeSizes.size() || !isAssumedPositive(runtimeSizes[k]))
        return emitOpError("dynamic interval size at axis ")
               << i << " requires a velkir.assume_positive witness";
    }
  }
  return compareWithInferred(sizesType, "interval");
}

//===----------------------------------------------------------------------===//
// tensor_select
//===----------------------------------------------------------------------===//

LogicalResult TensorSelectOp::verify() {
  if (getCandidates().empty())
    return emitOpError("requires at least one tensor operand");
  Type resultType = getResult().getType();
  // All candidates must share the exact result type, so whichever is picked has the same layouts
  // and memory location. Their buffers can still differ in size behind equal types, which is why
  // `ViewQuery` measures each candidate.
  for (auto [i, candidate] : llvm::enumerate(getCandidates()))
    if (candidate.getType() != resultType)
      return emitOpError("tensor #")
             << i << " type " << candidate.getType()
             << " does not match result type " << resultType;
  return success();
}

//===----------------------------------------------------------------------===//
// tile_slice
//===----------------------------------------------------------------------===//

namespace {
/// A tile leaf off the fractal grid of its tensor.
struct FractalStepViolation {
  // Counted over all logical axes of the tensor, not over the tile, which may have fewer leaves.
  int64_t axis;
  int64_t leaf;
  int64_t step;
};
} // namespace

static bool hasFractalElementType(Type dtype) {
  // The width test protects the step computation below, which divides by the element size in bytes
  // and would divide by zero for a type without a width.
  return isa<FP8E8M0Type, ZuFloat8Type, Fp4x2E2M1Type, Fp4x2E1M2Type,
             Int4x2Type, IntegerType, IndexType, FloatType>(dtype) &&
         getElementBitWidth(dtype) != 0;
}

static std::optional<FractalStepViolation>
findFractalStepViolation(velkir::TensorType tensor, ArrayRef<int64_t> tile,
                         ArrayRef<int64_t> coord) {
  // Returns the first offending leaf, or nothing when the layout is not fractal or the tile,
  // coordinate and tensor ranks do not fit together. In that last case the ranks are for the
  // caller to judge.
  LayoutMapKind kind = tensor.getLayoutMapKind();
  if (kind != LayoutMapKind::nd2nz && kind != LayoutMapKind::dn2nz)
    return std::nullopt;
  Type dtype = getElementType(tensor);
  if (!hasFractalElementType(dtype))
    return std::nullopt;
  bool nd = kind == LayoutMapKind::nd2nz;
  int64_t innerStep, rowStep;
  if (isMxScaleFractalLayout(tensor.getPointer(), tensor.getPhysicalLayout())) {
    innerStep = nd ? 16 : 2;
    rowStep = nd ? 2 : 16;
  } else {
    // The number of elements in 32 bytes, with a width below a byte counted as one byte: 8 for
    // 32-bit and 16 for 16-bit elements. Under nd2nz it steps the innermost axis and 16 steps the
    // rows; dn2nz swaps the two. A 32-bit nd2nz tile of [16, 12] is off the grid, as 12 is no
    // multiple of 8.
    int64_t c0 = 32 / ((getElementBitWidth(dtype) + 7) / 8);
    innerStep = nd ? c0 : 16;
    rowStep = nd ? 16 : c0;
  }
  LeafVector logical;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), logical);
  size_t n = tile.size(), rank = logical.size();
  if (n == 0 || n != coord.size() || rank < n)
    return std::nullopt;
  // The tile lies on the innermost axes of the tensor, hence the shift by rank - n. A tile that
  // takes a whole axis from coordinate 0 cuts no fractal on that axis, so its size need not be a
  // multiple. A dynamic extent can never be shown to be covered.
  auto coversAxis = [&](size_t i) {
    int64_t extent = logical[rank - n + i];
    return !isDynamicLeaf(extent) && coord[i] == 0 && tile[i] == extent;
  };
  // Only the last two leaves are subject to a step. A tile with a single leaf has no row axis and
  // is checked against the inner step alone.
  for (size_t i = n >= 2 ? n - 2 : n - 1; i < n; ++i) {
    bool rowAxis = i + 2 == n;
    int64_t step = rowAxis ? rowStep : innerStep;
    int64_t t = tile[i];
    int64_t axis = rank - n + i;
    // Non-positive leaves, among them dynamic ones written as -1, are skipped here because the
    // verifier has rules of its own for them.
    if (t <= 0 || t % step == 0 || coversAxis(i))
      continue;
    // On a canonical L1 NZ tensor an uneven number of rows is still allowed if each trailing tile
    // axis is covered completely. One partly covered trailing axis removes the exception.
    bool rowCovered = nd && rowAxis && (axis == 0 || axis == 1) &&
                      isCanonicalL1NzTensor(tensor);
    for (size_t k = i + 1; rowCovered && k < n; ++k)
      rowCovered = coversAxis(k);
    if (!rowCovered)
      return FractalStepViolation{axis, t, step};
  }
  return std::nullopt;
}

static InFlightDiagnostic
reportFractalStepViolation(InFlightDiagnostic diag, velkir::TensorType tensor,
                           const FractalStepViolation &violation) {
  // The caller chooses how the diagnostic starts: the inference passes a plain error at its
  // location, the verifier an error of the operation. Returning it lets the verifier hand it
  // straight back as its failure.
  diag << "tile_slice on " << stringifyLayoutMapKind(tensor.getLayoutMapKind())
       << " memref requires logical-axis " << violation.axis << " tile leaf ("
       << violation.leaf << ") to be a multiple of fractal step "
       << violation.step
       << ", unless it covers that complete logical axis at coordinate zero "
          "or, on an L1 NZ parent, sits on the row axis with every trailing "
          "axis covered completely; use reinterpret(..., shape=...) for "
          "actual non-fractal-aligned sub-extents";
  return diag;
}

/// The extent of one tile axis of the slice: `e` the source extent, `t` the
/// tile leaf, `c` the tile coordinate. Nothing for a partial tile at a
/// coordinate outside the axis.
static std::optional<int64_t> getTileSliceExtent(int64_t e, int64_t t,
                                                 int64_t c) {
  // With e = 10 and t = 4, coordinate 2 starts at 8 and leaves 2 elements, coordinate 3 starts at
  // 12 and gives nothing, and an unknown coordinate gives a dynamic extent.
  if (isDynamicLeaf(e) || isDynamicLeaf(t))
    return -1;
  auto partial = [&]() -> std::optional<int64_t> {
    if (isDynamicLeaf(c))
      return -1;
    int64_t start;
    if (c < 0 || llvm::MulOverflow(c, t, start) || start >= e)
      return std::nullopt;
    return std::min(t, e - start);
  };
  // Must come before the remainder, which would divide by zero.
  if (t == 0)
    return e < 0 ? e : partial();
  // When the tile divides the axis evenly, every tile is full, so the extent is known even if the
  // coordinate is not. For e = 8 and t = 4 the answer is 4. A tile larger than the axis likewise
  // gives the whole axis whatever the coordinate.
  if (e % t == 0)
    return t;
  if (e < t)
    return e;
  return partial();
}

LogicalResult TileSliceOp::inferReturnTypes(MLIRContext *context,
                                            std::optional<Location> location,
                                            ValueRange operands, DictionaryAttr,
                                            OpaqueProperties, RegionRange,
                                            SmallVectorImpl<Type> &inferred) {
  if (operands.size() < 3 || llvm::is_contained(operands, Value()))
    return failure();
  // A channel is sliced through its underlying tensor, and the result is wrapped again at the end
  // with the same depth and kind.
  auto channel = dyn_cast<ChannelType>(operands[0].getType());
  velkir::TensorType source = getUnderlyingTensorType(operands[0].getType());
  auto tile = dyn_cast<TileType>(operands[1].getType());
  auto coordType = dyn_cast<CoordType>(operands[2].getType());
  if (!source || !tile || !coordType)
    return failure();
  LeafVector logical, strides, coord;
  collectShapeLeaves(source.getLogicalLayout().getShape(), logical);
  collectStrideLeaves(source.getLogicalLayout().getStride(), strides);
  collectCoordLeaves(coordType, coord);
  // The leaves are read from the operand, not only from its type. The ranks must agree before use:
  // one coordinate per leaf, and no more leaves than the source has axes.
  LeafVector leaves = getFoldedTileLeaves(operands[1]);
  size_t n = leaves.size(), rank = logical.size();
  if (n == 0 || n != coord.size() || rank != strides.size() || rank < n)
    return failure();
  // Checked before any extent is computed. It is the one failure here with a detailed message, and
  // it is printed only when the caller supplied a location; otherwise the inference fails
  // silently.
  if (std::optional<FractalStepViolation> violation =
          findFractalStepViolation(source, leaves, coord)) {
    if (location)
      reportFractalStepViolation(mlir::emitError(*location), source,
                                 *violation);
    return failure();
  }
  LeafVector extents;
  // The tile addresses the innermost axes, and the result has the rank of the tile: a rank-2 tile
  // on a rank-3 source drops the leading axis and keeps the two innermost strides.
  for (size_t i = 0; i < n; ++i) {
    std::optional<int64_t> extent =
        getTileSliceExtent(logical[rank - n + i], leaves[i], coord[i]);
    if (!extent)
      return failure();
    extents.push_back(*extent);
  }
  ShapeType shape = buildShapeLikeTile(context, tile, extents);
  size_t index = 0;
  StrideType stride = buildStrideLikeShape(
      context, shape, ArrayRef(strides).take_back(n), index);
  if (!shape || !stride || index != n)
    return failure();
  // The checked constructor turns an invalid pair of shape and stride into a null layout, so the
  // inference can fail in an orderly way.
  LayoutType layout = LayoutType::getChecked(
      [] { return emitLayoutInferenceError(std::nullopt); }, context, shape,
      stride);
  if (!layout)
    return failure();
  LayoutType physical = derivePhysicalLayout(context, source.getPointer(),
                                             layout, source.getLayoutMapKind(),
                                             source.getPhysicalLayout(), 0);
  if (!physical)
    return failure();
  Type result = velkir::TensorType::get(context, source.getPointer(), layout,
                                        physical, source.getLayoutMapKind());
  if (channel)
    result = ChannelType::get(context, result, channel.getDepth(),
                              channel.getKind());
  inferred.push_back(result);
  return success();
}

bool TileSliceOp::isCompatibleReturnTypes(TypeRange inferred,
                                          TypeRange declared) {
  // A declared type need not equal the inferred one; this shared rule decides which differences
  // are acceptable.
  return isTileSliceTypeCompatible(inferred, declared);
}

LogicalResult TileSliceOp::verify() {
  auto tile = dyn_cast<TileType>(getTile().getType());
  if (!tile)
    return emitOpError("requires a TileType tile operand");
  LeafVector leaves = getFoldedTileLeaves(getTile());
  bool dynamic = false;
  for (auto [i, leaf] : llvm::enumerate(leaves)) {
    // A dynamic leaf is accepted only if the tile type has an alignment entry at the same
    // position. A static leaf must be above zero.
    if (isDynamicLeaf(leaf)) {
      if (tile.getAlignment().size() <= i)
        return emitOpError("tile leaf ")
               << i
               << " must be a positive compile-time constant or carry a "
                  "TileType alignment declaration";
      dynamic = true;
    } else if (leaf <= 0) {
      return emitOpError("tile leaf ")
             << i << " must be positive, got " << leaf;
    }
  }
  velkir::TensorType source = getUnderlyingTensorType(getSource().getType());
  if (!source)
    return success();
  // A dynamic tile leaves nothing to compare with a fractal step or an on-chip buffer size at
  // compile time, so it is confined to flat GM tensors.
  if (dynamic && (getMemLoc(source) != MemLoc::gm ||
                  source.getLayoutMapKind() != LayoutMapKind::identity))
    return emitOpError(
        "dynamic tile leaves currently require an Identity/ND GM input");
  LeafVector coord = getFoldedCoordLeaves(getCoord());
  // Checked again because the inference may have run without a location, and therefore without a
  // message.
  if (std::optional<FractalStepViolation> violation =
          findFractalStepViolation(source, leaves, coord))
    return reportFractalStepViolation(emitOpError(), source, *violation);
  return success();
}

//===----------------------------------------------------------------------===//
// local_slice: the window inference
//===----------------------------------------------------------------------===//

namespace {
/// What the window inference reads besides the operands.
struct WindowRequest {
  // A null member means that the operation did not supply that part. `reinterpret_view` leaves the
  // run-time offset and the layout map empty, and it passes an edited copy of its attributes.
  DictionaryAttr attributes;
  int64_t offsetBytes = 0;
  ArrayAttr userStride;
  Value runtimeOffset;
  IntegerAttr layoutMap;
};
} // namespace

/// The result type of a local access window. Rule violations are reported
/// at `location` when one is given; other failures are silent.
static LogicalResult inferLocalSliceType(MLIRContext *context,
                                         std::optional<Location> location,
                                         ValueRange operands,
                                         const WindowRequest &request,
                                         SmallVectorImpl<Type> &inferred) {
  // Always returns failure, so callers can return the call directly. Without a location the
  // message is dropped, as when a builder only tries out a type.
  auto report = [&](const Twine &message) {
    if (location)
      mlir::emitError(*location) << message;
    return failure();
  };
  if (operands.size() < 2 || !operands[0] || !operands[1])
    return failure();
  Value source = operands[0];
  auto channel = dyn_cast<ChannelType>(source.getType());
  velkir::TensorType parent = getUnderlyingTensorType(source.getType());
  if (!parent)
    return failure();
  MemLoc memloc = getMemLoc(parent);
  if (memloc == MemLoc::gm)
    return report("an explicit-shape access window requires an on-chip "
                  "tensor; reshape a GM view with Tensor.view or interval "
                  "slicing instead");
  auto tile = dyn_cast<TileType>(operands[1].getType());
  if (!tile)
    return failure();
  LeafVector parentShape, parentStrides;
  collectShapeLeaves(parent.getLogicalLayout().getShape(), parentShape);
  collectStrideLeaves(parent.getLogicalLayout().getStride(), parentStrides);
  LeafVector leaves = getFoldedTileLeaves(operands[1]);
  if (leaves.empty() || leaves.size() > parentShape.size())
    return failure();

  unsigned bits = getElementBitWidth(getElementType(parent));
  // Two shapes are carried from here on: the logical window uses the tile as written, the storage
  // uses the padded extents. In UB a 32-bit tile of [3, 10] has the logical shape [3, 10] and the
  // storage shape [3, 16].
  LeafVector aligned = alignLocalTileExtents(parent, memloc, bits, leaves);
  bool preserve = preservesLayout(request.attributes);
  ShapeType storageShape = preserve
                               ? parent.getPhysicalLayout().getShape()
                               : buildShapeLikeTile(context, tile, aligned);
  LayoutMapKind kind = parent.getLayoutMapKind();

  // Re-anchoring gives an identity buffer a fractal layout kind. From here `kind` describes the
  // result, while the parent's own kind still governs tile rounding, offset alignment and
  // capacity. The flag later keeps the parent's flat physical layout from being used as a
  // reference for the fractal one.
  bool reanchored = false;
  if (IntegerAttr layoutMap = request.layoutMap) {
    int64_t value = layoutMap.getValue().getSExtValue();
    if (value != static_cast<int64_t>(LayoutMapKind::nd2nz) &&
        value != static_cast<int64_t>(LayoutMapKind::dn2nz))
      return report("layout_map must be nd2nz or dn2nz");
    if (kind != LayoutMapKind::identity)
      return report("layout_map re-anchoring requires an Identity layout map "
                    "input, got " +
                    stringifyLayoutMapKind(kind));
    if (request.userStride)
      return report("layout_map re-anchoring does not accept user_stride");
    if (leaves.size() != 2 && leaves.size() != 3)
      return report("layout_map re-anchoring requires a flat tile rank of 2 "
                    "or 3, got " +
                    Twine(leaves.size()));
    kind = static_cast<LayoutMapKind>(value);
    reanchored = true;
  }

  // Explicit strides win over preserved ones, and those over compact ones. The compact strides
  // come from the padded extents, so the [3, 10] tile stored as [3, 16] has strides [16, 1] and
  // each row starts at a padded boundary.
  LeafVector strides;
  if (ArrayAttr userStride = request.userStride) {
    if (userStride.size() != (preserve ? leaves.size() : aligned.size()))
      return failure();
    for (Attribute entry : userStride) {
      auto integer = dyn_cast<IntegerAttr>(entry);
      if (!integer)
        return failure();
      strides.push_back(integer.getValue().getSExtValue());
    }
  } else if (preserve) {
    strides = parentStrides;
  } else {
    strides = computeCompactStrides(aligned);
  }

  int64_t offset = request.offsetBytes;
  // With a run-time offset the static checks on position are skipped and the witness stands in for
  // them. The static failures in the other branch are silent; the verifier has the same rules with
  // messages.
  if (Value runtimeOffset = request.runtimeOffset) {
    if (!isAssumedPositive(runtimeOffset))
      return report("a runtime offset requires a velkir.assume_positive "
                    "witness (the caller guarantees it is positive, in "
                    "bounds, and aligned to the destination's byte "
                    "granularity)");
  } else {
    if (offset < 0 || hasInvalidStaticProvenanceOffset(source, offset))
      return failure();
    // The width must be tested first, since `getWholeElementBytes` gives 0 for a zero width and
    // the remainder would divide by it. Whole elements alone are not enough: an offset of 48 suits
    // 32-bit elements but fails in L1, where the next check wants a multiple of 32.
    if (bits > 0 && offset % getWholeElementBytes(bits) != 0)
      return failure();
    if (offset % getWindowOffsetAlignment(parent) != 0)
      return failure();
  }

  ShapeType windowShape = buildShapeLikeTile(context, tile, leaves);
  size_t index = 0;
  StrideType windowStride =
      buildStrideLikeShape(context, windowShape, strides, index);
  // Every stride must be consumed by the window's tree. Preserved strides are taken from all the
  // parent's axes, so preserving a layout with a tile of lower rank than the parent fails here.
  if (!windowShape || !windowStride || index != strides.size())
    return failure();
  LayoutType logical =
      LayoutType::getChecked([&] { return emitLayoutInferenceError(location); },
                             context, windowShape, windowStride);
  if (!logical)
    return failure();

  LayoutType physical;
  // For a flat layout the logical and the physical side share the same strides and differ only in
  // their extents, so the padding shows up in the physical extents alone.
  if (kind == LayoutMapKind::identity) {
    index = 0;
    StrideType storageStride =
        buildStrideLikeShape(context, storageShape, strides, index);
    if (!storageShape || !storageStride || index != strides.size())
      return failure();
    physical = LayoutType::getChecked(
        [&] {
          // An empty diagnostic swallows the message when no location was given, so the checked
          // constructor can fail without printing.
          if (!location)
            return InFlightDiagnostic();
          return mlir::emitError(*location)
                 << "Failed to infer physical LayoutType: ";
        },
        context, storageShape, storageStride);
  } else if (preserve) {
    physical = parent.getPhysicalLayout();
  } else {
    // A plain window follows the parent's physical layout. After re-anchoring, or with the compact
    // permutation marker, no reference layout is given and the physical layout is derived from the
    // logical one alone.
    bool explicitLayout =
        !reanchored && !(request.attributes &&
                         request.attributes.get(kCompactFullPermutation));
    physical = derivePhysicalLayout(
        context, parent.getPointer(), logical, kind,
        explicitLayout ? parent.getPhysicalLayout() : LayoutType(), 0);
  }
  if (!physical)
    return failure();

  if (bits > 0) {
    // The query lives for one inference only. Its memo describes the producers as they are now and
    // would go stale if the IR changed between calls.
    ViewQuery query;
    SpanResult window = query.accessWindowElements(
        source, physical, aligned, request.userStride || preserve,
        isL0CFloat32OrInt32Tensor(parent.getPointer(),
                                  parent.getLayoutMapKind()));
    SpanResult capacity =
        query.staticBufferSpan(source, parent.getPhysicalLayout());
    if (window.overflowed || capacity.overflowed)
      return failure();
    // Take a 32-bit UB parent of 4 rows with a stride of 16: it holds 64 elements, or 256 bytes. A
    // [2, 10] tile is padded to [2, 16], or 128 bytes, so it fits at offset 128 but not at offset
    // 160. A dynamic size or a run-time offset skips the comparison.
    if (!request.runtimeOffset && window.hasValue && capacity.hasValue) {
      ByteRange range =
          elementRangeToByteRange(offset, bits, window.value, capacity.value);
      if (!range.valid)
        return report("physical byte bounds overflow int64");
      if (range.exceeds) {
        if (location)
          mlir::emitError(*location)
              << "local access window " << windowShape << " at byte offset "
              << offset << " has physical span " << range.windowBytes
              << " bytes, exceeding parent extent " << range.capacityBytes
              << " bytes; parent logical layout: " << parent.getLogicalLayout()
              << "; parent physical layout: " << parent.getPhysicalLayout()
              << "; window physical layout: " << physical;
        return failure();
      }
    }
  }

  // The result uses `kind` and not the parent's kind, because re-anchoring may have changed it.
  Type result = velkir::TensorType::get(context, parent.getPointer(), logical,
                                        physical, kind);
  if (channel)
    result = ChannelType::get(context, result, channel.getDepth(),
                              channel.getKind());
  inferred.push_back(result);
  return success();
}

LogicalResult LocalSliceOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location> location, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  WindowRequest request;
  request.attributes = attributes;
  if (auto offset = getInferenceAttr(attributes, properties, "offset_bytes",
                                     &LocalSliceOp::Properties::offset_bytes))
    request.offsetBytes = offset.getValue().getSExtValue();
  request.userStride = getInferenceAttr(attributes, properties, "user_stride",
                                        &LocalSliceOp::Properties::user_stride);
  request.layoutMap = getInferenceAttr(attributes, properties, "layout_map",
                                       &LocalSliceOp::Properties::layout_map);
  // The third operand is optional and holds the run-time offset. When it is present, the static
  // byte offset takes no part in the window checks.
  if (operands.size() == 3)
    request.runtimeOffset = operands[2];
  return inferLocalSliceType(context, location, operands, request, inferred);
}

bool LocalSliceOp::isCompatibleReturnTypes(TypeRange inferred,
                                           TypeRange declared) {
  // The declared type is held against the inferred one through the shared view rule, so the two
  // need not be identical.
  return isViewTypeCompatible(inferred, declared);
}

//===----------------------------------------------------------------------===//
// local_slice and same-type reinterpret_view: the window verifier
//===----------------------------------------------------------------------===//

/// The rules of an access window of `op` on `source` shaped by `tileValue`.
static LogicalResult verifyLocalViewWindow(Operation *op, Value source,
                                           Value tileValue, Value result,
                                           int64_t offset, ArrayAttr userStride,
                                           Value runtimeOffset) {
  // This follows `inferLocalSliceType` and gives a message where the inference fails silently. A
  // rule changed in one place has to be changed in the other, or types would be inferred that do
  // not verify. A source without an underlying tensor type has nothing to check and is accepted.
  velkir::TensorType parent = getUnderlyingTensorType(source.getType());
  if (!parent)
    return success();
  velkir::TensorType window = getUnderlyingTensorType(result.getType());
  MemLoc memloc = getMemLoc(parent);
  if (memloc == MemLoc::gm)
    return op->emitOpError("local_slice operates only on on-chip buffers (UB "
                           "/ L1 / L0A / L0B / L0C / BIAS); use "
                           "velkir.tile_slice for GM");
  LeafVector parentShape;
  collectShapeLeaves(parent.getLogicalLayout().getShape(), parentShape);
  LeafVector leaves = getFoldedTileLeaves(tileValue);
  size_t n = leaves.size(), rank = parentShape.size();
  if (n == 0)
    return op->emitOpError("tile must have at least one leaf");
  if (rank < n)
    return op->emitOpError("buffer rank (")
           << rank << ") is smaller than tile rank (" << n << ")";
  for (auto [i, leaf] : llvm::enumerate(leaves))
    if (!isDynamicLeaf(leaf) && leaf <= 0)
      return op->emitOpError("tile[") << i << "] must be positive: " << leaf;
  unsigned bits = getElementBitWidth(getElementType(parent));
  // Must come before the offset checks, which take a remainder by a number of bytes derived from
  // this width.
  if (bits == 0)
    return op->emitOpError("element type has zero bit width");

  if (runtimeOffset) {
    if (!isAssumedPositive(runtimeOffset))
      return op->emitOpError(
          "a runtime offset requires a velkir.assume_positive witness (the "
          "caller guarantees it is positive, in bounds, and aligned to the "
          "destination's byte granularity)");
  } else {
    if (offset < 0)
      return op->emitOpError("offset_bytes must be non-negative: ") << offset;
    if (hasInvalidStaticProvenanceOffset(source, offset))
      return op->emitOpError("accumulated byte offset overflows int64");
    if (offset % getWholeElementBytes(bits) != 0)
      return op->emitOpError("offset_bytes (")
             << offset << ") must be a whole number of elements (" << bits
             << " bits each)";
    int64_t alignment = getWindowOffsetAlignment(parent);
    if (offset % alignment != 0) {
      if (memloc == MemLoc::bias)
        return op->emitOpError("offset_bytes (")
               << offset << ") on BIAS must be a multiple of 128 bytes";
      return op->emitOpError("offset_bytes (")
             << offset << ") on " << stringifyMemLoc(memloc)
             << " must be a multiple of " << alignment << " bytes";
    }
  }

  ViewQuery query;
  bool compactPermutation = op->hasAttr(kCompactFullPermutation);
  // This form only relabels a whole static L0A tensor with its two axes swapped, so anything that
  // would select a part of it is refused: offsets, explicit strides and other ranks. A [32, 64]
  // parent needs a tile of [64, 32].
  if (compactPermutation) {
    LayoutMapKind kind = parent.getLayoutMapKind();
    if (memloc != MemLoc::l0a ||
        (kind != LayoutMapKind::nd2nz && kind != LayoutMapKind::dn2nz))
      return op->emitOpError(
          "compact full permutation requires an L0A mapped memref");
    if (runtimeOffset || offset != 0)
      return op->emitOpError(
          "compact full permutation requires zero offset_bytes");
    if (userStride)
      return op->emitOpError(
          "compact full permutation does not accept user_stride");
    if (!window || rank != 2 || n != 2)
      return op->emitOpError(
          "compact full permutation requires rank-2 parent and result "
          "layouts");
    if (llvm::any_of(parentShape, isDynamicLeaf) ||
        llvm::any_of(leaves, isDynamicLeaf))
      return op->emitOpError(
          "compact full permutation requires fully static shapes");
    if (leaves[0] != parentShape[1] || leaves[1] != parentShape[0])
      return op->emitOpError("compact full permutation tile must exactly "
                             "swap the parent logical axes");
    LeafVector windowShape;
    collectShapeLeaves(window.getLogicalLayout().getShape(), windowShape);
    if (ArrayRef<int64_t>(windowShape) != ArrayRef<int64_t>(leaves))
      return op->emitOpError("compact full permutation result logical shape "
                             "must equal its tile");
    // Compared with a layout derived without a reference, which is what the inference produces
    // when the marker is present.
    if (window.getPhysicalLayout() !=
        derivePhysicalLayout(op->getContext(), parent.getPointer(),
                             window.getLogicalLayout(), kind))
      return op->emitOpError("compact full permutation result physical "
                             "layout must be canonical packed");
    SpanResult span = getLayoutSpan(window.getPhysicalLayout());
    SpanResult capacity =
        query.staticBufferSpan(source, parent.getPhysicalLayout());
    if (span.overflowed || capacity.overflowed)
      return op->emitOpError(
          "compact full permutation physical extent overflows int64");
    // Unlike the general bounds check below, an unknown size is an error here, since the shapes
    // are required to be static. With a zero offset, the two spans are compared directly in
    // elements.
    if (!span.hasValue || !capacity.hasValue || span.value > capacity.value)
      return op->emitOpError(
          "compact full permutation exceeds the parent physical capacity");
  }

  LeafVector aligned = alignLocalTileExtents(parent, memloc, bits, leaves);
  if (window) {
    // Explicit strides count as preserved for measuring, because a product of extents would miss
    // the gaps they leave. The span must then come from the layout.
    bool preserve = userStride || preservesLayout(op);
    SpanResult windowSpan = query.accessWindowElements(
        source, window.getPhysicalLayout(), aligned, preserve,
        isL0CFloat32OrInt32Tensor(parent.getPointer(),
                                  parent.getLayoutMapKind()));
    SpanResult capacity =
        query.staticBufferSpan(source, parent.getPhysicalLayout());
    if (windowSpan.overflowed)
      return op->emitOpError("physical result span overflows int64");
    if (capacity.overflowed)
      return op->emitOpError("parent physical extent overflows int64");
    // The comparison needs both sizes and a static offset. Overflow is reported before this, even
    // with a run-time offset, because it does not depend on the position.
    if (!runtimeOffset && windowSpan.hasValue && capacity.hasValue) {
      ByteRange range = elementRangeToByteRange(offset, bits, windowSpan.value,
                                                capacity.value);
      if (!range.valid)
        return op->emitOpError("physical byte bounds overflow int64");
      if (range.exceeds)
        return op->emitOpError("offset_bytes(")
               << offset << ") + physical_result_bytes(" << range.windowBytes
               << ") exceeds parent extent bytes(" << range.capacityBytes
               << ")";
    }
  }

  if (auto layoutMap = op->getAttrOfType<IntegerAttr>("layout_map")) {
    int64_t value = layoutMap.getValue().getSExtValue();
    if (value != static_cast<int64_t>(LayoutMapKind::nd2nz) &&
        value != static_cast<int64_t>(LayoutMapKind::dn2nz))
      return op->emitOpError("layout_map must be nd2nz or dn2nz");
    if (parent.getLayoutMapKind() != LayoutMapKind::identity)
      return op->emitOpError("layout_map re-anchoring requires an Identity "
                             "layout map input, got ")
             << stringifyLayoutMapKind(parent.getLayoutMapKind());
    if (userStride)
      return op->emitOpError(
          "layout_map re-anchoring does not accept user_stride");
    if (n != 2 && n != 3)
      return op->emitOpError("layout_map re-anchoring requires a flat tile "
                             "rank of 2 or 3, got ")
             << n;
  }

  if (userStride) {
    if (userStride.size() != aligned.size())
      return op->emitOpError("user_stride rank (")
             << userStride.size() << ") must equal aligned flat rank ("
             << aligned.size() << ")";
    for (Attribute entry : userStride) {
      auto integer = dyn_cast<IntegerAttr>(entry);
      if (!integer)
        return op->emitOpError("user_stride entries must be I64IntegerAttr");
      int64_t value = integer.getValue().getSExtValue();
      // A stride of 0 passes, and -1 stands for a stride known only at run time. The retyping
      // inference is stricter and takes positive strides only.
      if (value < -1)
        return op->emitOpError(
                   "user_stride entry must be non-negative or kDynamic: ")
               << value;
    }
  }
  return success();
}

LogicalResult LocalSliceOp::verify() {
  return verifyLocalViewWindow(*this, getSource(), getTile(), getResult(),
                               getOffsetBytes(), getUserStrideAttr(),
                               getOffset());
}

//===----------------------------------------------------------------------===//
// reinterpret_view
//===----------------------------------------------------------------------===//

/// The compact typed view of a dtype-changing reinterpretation of `parent`.
static velkir::TensorType
inferRetypedView(MLIRContext *context, velkir::TensorType parent, Type dtype,
                 Value tileValue, ArrayAttr userStride, bool preserve) {
  // This accepts packed 4-bit types as well, unlike `dtype_view`. It decides only the type: the
  // byte offset is not an input, and the bounds are left to the verifier of the operation.
  Type from = getElementType(parent);
  if (!isByteGranularElementType(dtype) || !isByteGranularElementType(from))
    return {};
  auto tile = dyn_cast<TileType>(tileValue.getType());
  // Everything must be static here, since the padding and the strides are worked out as numbers.
  // The tile must also be flat, that is a single leaf or one level of leaves.
  if (!tile || !isStaticPositiveLayout(parent.getLogicalLayout()) ||
      !isStaticPositiveLayout(parent.getPhysicalLayout()))
    return {};
  LeafVector leaves = getFoldedTileLeaves(tileValue);
  if (leaves.empty() || llvm::any_of(leaves, [](int64_t v) { return v <= 0; }))
    return {};
  if (!tile.isLeaf())
    for (Attribute child : tile.getElements())
      if (!isLeafTile(dyn_cast_or_null<TileType>(getIntTupleChild(child))))
        return {};
  LeafVector strides;
  if (userStride) {
    if (userStride.size() != leaves.size())
      return {};
    for (Attribute entry : userStride) {
      auto integer = dyn_cast<IntegerAttr>(entry);
      if (!integer || integer.getValue().getSExtValue() <= 0)
        return {};
      strides.push_back(integer.getValue().getSExtValue());
    }
  } else if (preserve) {
    collectStrideLeaves(parent.getLogicalLayout().getStride(), strides);
  } else {
    // Compact strides come from the tile as written, without the padding used for a window of the
    // same dtype.
    strides = computeCompactStrides(leaves);
  }
  // Each leaf needs its own stride, so a preserved parent with fewer strides than the tile has
  // leaves is refused.
  if (strides.size() < leaves.size())
    return {};
  strides.resize(leaves.size());
  LayoutType logical = LayoutType::get(context, buildFlatShape(context, leaves),
                                       buildFlatStride(context, strides));
  PointerType pointer = PointerType::get(context, getMemLoc(parent), dtype);

  // The padding is the gap between the parent's fourth-to-last stride and the block inside it. For
  // a physical shape of [4, 2, 16, 8] with an outer stride of 288 the block is 256 elements and
  // the padding 32. A negative gap would mean overlapping blocks and is refused.
  int64_t padding = 0;
  if (parent.getLayoutMapKind() == LayoutMapKind::nd2nz) {
    LeafVector shape, stride;
    collectShapeLeaves(parent.getPhysicalLayout().getShape(), shape);
    collectStrideLeaves(parent.getPhysicalLayout().getStride(), stride);
    size_t m = shape.size();
    int64_t block;
    if (m < 4 || stride.size() != m ||
        llvm::MulOverflow(shape[m - 3], shape[m - 2], block) ||
        llvm::MulOverflow(block, shape[m - 1], block) ||
        llvm::SubOverflow(stride[m - 4], block, padding) || padding < 0)
      return {};
    unsigned fromBits = getElementBitWidth(from);
    unsigned toBits = getElementBitWidth(dtype);
    // The padding is counted in elements, so it is rescaled to cover the same bytes in the new
    // type. A padding of 32 elements at 32 bits becomes 64 at 16 bits. A gap that is not a whole
    // number of new elements cannot be expressed and fails.
    if (padding != 0 && fromBits != toBits) {
      int64_t scaled;
      if (toBits == 0 ||
          llvm::MulOverflow(padding, int64_t(fromBits), scaled) ||
          scaled % toBits != 0)
        return {};
      padding = scaled / toBits;
    }
  }
  // No reference layout is given, because the parent's fractal extents belong to the old element
  // size. The rescaled padding is the one thing carried over from it.
  LayoutType physical =
      derivePhysicalLayout(context, pointer, logical, parent.getLayoutMapKind(),
                           LayoutType(), padding);
  if (!physical)
    return {};
  return velkir::TensorType::get(context, pointer, logical, physical,
                                 parent.getLayoutMapKind());
}

LogicalResult ReinterpretViewOp::inferReturnTypes(
    MLIRContext *context, std::optional<Location> location, ValueRange operands,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferred) {
  if (operands.size() != 2 || !operands[0] || !operands[1])
    return failure();
  velkir::TensorType parent = getUnderlyingTensorType(operands[0].getType());
  if (!parent)
    return failure();
  auto dtype = getInferenceAttr(attributes, properties, "dtype",
                                &ReinterpretViewOp::Properties::dtype);
  if (!dtype)
    return failure();
  WindowRequest request;
  if (auto offset =
          getInferenceAttr(attributes, properties, "offset_bytes",
                           &ReinterpretViewOp::Properties::offset_bytes))
    request.offsetBytes = offset.getValue().getSExtValue();
  request.userStride =
      getInferenceAttr(attributes, properties, "user_stride",
                       &ReinterpretViewOp::Properties::user_stride);
  bool preserve =
      getInferenceAttr(attributes, properties, "preserve_layout",
                       &ReinterpretViewOp::Properties::preserve_layout) !=
      nullptr;
  // With an unchanged dtype the operation is a local window and follows the same inference as
  // `local_slice`. `verify` makes the same split, so the two conditions must stay alike.
  if (dtype.getValue() == getElementType(parent)) {
    NamedAttrList window;
    if (attributes)
      window.append(attributes.getValue());
    // The marker is removed first and set again only for `preserve_layout`, so a marker already
    // present on the operation cannot change the result. The remaining attributes are passed on,
    // since the window inference also looks there for the compact permutation marker.
    window.erase(kPreserveLayout);
    if (preserve)
      window.set(kPreserveLayout, UnitAttr::get(context));
    request.attributes = window.getDictionary(context);
    return inferLocalSliceType(context, location, operands, request, inferred);
  }
  // The offset is not examined on this path; `verifyDTypeReinterpretation` receives it when the
  // operation is verified.
  return appendInferred(inferRetypedView(context, parent, dtype.getValue(),
                                         operands[1], request.userStride,
                                         preserve),
                        inferred);
}

bool ReinterpretViewOp::isCompatibleReturnTypes(TypeRange inferred,
                                                TypeRange declared) {
  return isViewTypeCompatible(inferred, declared);
}

// A dtype-changing reinterpretation is a typed window: checked against every
// allocation its source may address.
LogicalResult ReinterpretViewOp::verify() {
  velkir::TensorType parent = getUnderlyingTensorType(getSource().getType());
  velkir::TensorType window = getUnderlyingTensorType(getResult().getType());
  if (!parent || !window)
    return success();
  if (getDtype() != getElementType(window))
    return emitOpError("dtype must equal result element type");
  // When the layout is preserved the shape operand is expected to repeat the parent's logical
  // shape. A different one would attach the parent's strides to extents they were not made for.
  if (getPreserveLayout() && window.getLogicalLayout().getShape() !=
                                 parent.getLogicalLayout().getShape())
    return emitOpError("omitted shape must preserve the input logical shape");
  // The last argument is null because this operation has a static byte offset only, so the window
  // verifier always applies its static offset rules here.
  if (getDtype() == getElementType(parent))
    return verifyLocalViewWindow(*this, getSource(), getShape(), getResult(),
                                 getOffsetBytes(), getUserStrideAttr(),
                                 Value());
  return verifyDTypeReinterpretation(*this, getSource(), getResult().getType(),
                                     getDtype(), getOffsetBytes());
}

//===----------------------------------------------------------------------===//
// storage_cast
//===----------------------------------------------------------------------===//

// A typed window, checked against every allocation its source may address.
LogicalResult StorageCastOp::verify() {
  return verifyDTypeReinterpretation(*this, getSource(), getResult().getType(),
                                     getDtype(), getOffsetBytes());
}
