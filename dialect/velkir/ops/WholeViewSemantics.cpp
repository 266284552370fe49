//===- WholeViewSemantics.cpp - rules of the whole-view operations --------===//
//
// Hand-written result-type inference and verifiers of the operations that
// view a whole tensor (`velkir.dtype_view`, `velkir.permute_view`,
// `velkir.reshape_view`, `velkir.memref_slice`, `velkir.tensor_select`), the
// computations of ViewSemantics.h (scalar computations, derived views and
// buffer spans), and the helpers the slice rules share with them.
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
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewSemantics.h"

#include "llvm/Support/MathExtras.h"

#include <numeric>


using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::view_rules;

//===----------------------------------------------------------------------===//
// Shared helpers
//===----------------------------------------------------------------------===//

namespace mlir {
namespace velkir {
namespace view_rules {

/// Appends the type an inference found; failure when it found none.
LogicalResult appendInferred(Type result,
                             SmallVectorImpl<Type> &inferred) {
  // The inference functions below return a null type when no result exists, without saying why.
  // This is where that null becomes a failure, and `inferred` is then left as it was.
  if (!result)
    return failure();
  inferred.push_back(result);
  return success();
}

// The element type sits on the pointer and not on a layout, so a change of dtype needs a new
// PointerType, while a change of shape can reuse the old one.
Type getElementType(velkir::TensorType tensor) {
  return tensor.getPointer().getDtype();
}

/// A run-time value that carries a positivity witness.
bool isAssumedPositive(Value value) {
  // Looks one step back, at the direct producer. A block argument, or a witness passed through
  // another operation, does not count.
  return value && value.getDefiningOp<AssumePositiveOp>();
}

static bool isFlatLayout(LayoutType layout, LeafVector &extents,
                         LeafVector &strides) {
  // A null layout answers false before the leaf lists are touched, so callers may pass on the
  // result of a failed lookup.
  return layout && collectFlatLayoutLeaves(layout, extents, strides);
}

/// The memory locations no view of a flat tensor may live in.
static bool isUnviewableMemLoc(MemLoc memloc) {
  return memloc == MemLoc::reg || memloc == MemLoc::l0a_mx ||
         memloc == MemLoc::l0b_mx;
}

/// Elements that fill whole bytes or pack two to a byte: the byte-sized
/// types and the packed 4-bit ones.
bool isByteGranularElementType(Type type) {
  return isByteSizedElementType(type) ||
         isa<Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type>(type);
}

/// The byte alignment `offset_bytes` needs in the memory of `tensor`; 1 where
/// any byte will do.
int64_t getWindowOffsetAlignment(velkir::TensorType tensor) {
  // The predicate below requires l0c memory, so l0a, l0b and the two mx locations end at 512. The
  // value 1024 is reached for an l0c tensor in nd2nz layout with an accumulator element type.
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
int64_t getWholeElementBytes(unsigned bits) {
  // This is lcm(bits, 8) / 8. For 4 bits, gcd is 4 and the result is 1 byte, which holds two
  // elements. For 16 bits, gcd is 8 and the result is 2 bytes.
  return bits / std::gcd(bits, 8u);
}


/// The preserve predicate of a window, shared by the inference (which sees
/// the attribute dictionary) and the verifier (which sees the operation): a
/// `reinterpret_view` preserves when it has `preserve_layout` (its inference
/// hands that on as the marker, and only that), a `local_slice` when it
/// carries the marker.
bool preservesLayout(DictionaryAttr attributes) {
  // The presence of the entry decides, its value is not read. A null dictionary counts as no
  // marker.
  return attributes && attributes.get(attr::kReinterpretPreserveLayout) != nullptr;
}

bool preservesLayout(Operation *op) {
  // The reinterpretation answers from its own flag. The generic lookup below serves the other
  // window operation, which carries the marker as an attribute.
  if (auto view = dyn_cast<ReinterpretViewOp>(op))
    return view.getPreserveLayout();
  return op->hasAttr(attr::kReinterpretPreserveLayout);
}

} // namespace view_rules
} // namespace velkir
} // namespace mlir

//===----------------------------------------------------------------------===//
// Scalar computations
//===----------------------------------------------------------------------===//

std::optional<int64_t> mlir::velkir::rescaleStaticExtent(int64_t x, int64_t m,
                                                         int64_t d) {
  // Has to come before the sign test, which would otherwise reject the -1 that marks a dynamic
  // extent. A dynamic extent stays dynamic whatever the ratio.
  if (isDynamicLeaf(x))
    return -1;
  // The zero test on `d` guards the modulo after it. A remainder is a failure and not a rounding:
  // x = 6 with d = 4 gives nothing, x = 8 with d = 4 goes on with 2.
  if (x <= 0 || d == 0 || x % d != 0)
    return std::nullopt;
  int64_t result;
  // Dividing first keeps the intermediate value small, so a product that fits is not lost to
  // overflow. The sign test also rejects an `m` of zero or below.
  if (llvm::MulOverflow(m, x / d, result) || result <= 0)
    return std::nullopt;
  return result;
}

// Walks from the innermost axis outwards, multiplying up the extents passed so far. Extents [2, 3,
// 4] give strides [12, 4, 1]. With [2, -1, 4] the result is [-1, 4, 1], because a stride depends
// on the extents inside it and not on its own.
LeafVector mlir::velkir::computeCompactStrides(ArrayRef<int64_t> extents) {
  LeafVector strides(extents.size(), -1);
  int64_t stride = 1;
  bool dynamic = false;
  for (size_t i = extents.size(); i-- > 0;) {
    // The stride is stored before this axis' own extent is looked at, so a dynamic axis still gets
    // a static stride and just the axes outside it become -1.
    strides[i] = dynamic ? -1 : stride;
    if (dynamic)
      continue;
    // A product that does not fit is treated like a dynamic extent: the strides further out become
    // -1 and no error is raised. On axis 0 this has no effect, since no stride is left to compute.
    if (isDynamicLeaf(extents[i]) ||
        llvm::MulOverflow(stride, extents[i], stride))
      dynamic = true;
  }
  // The list has one entry for each extent, so a rank-0 input gives an empty list.
  return strides;
}

bool mlir::velkir::isL0CFloat32OrInt32Tensor(PointerType pointer,
                                             LayoutMapKind kind) {
  // The null test comes first because the memory location is read from the pointer. The layout
  // kind matters as much as the location: an l0c tensor in another layout is not matched.
  if (!pointer || kind != LayoutMapKind::nd2nz ||
      pointer.getMemloc() != MemLoc::l0c)
    return false;
  return isL0cAccumulatorElementType(pointer.getDtype());
}

/// `value` rounded up to a multiple of `multiple`, for a static value above
/// 1 (above 0 with `fromOne`) and a multiple above 1; else unchanged.
static int64_t roundUpExtent(int64_t value, int64_t multiple,
                             bool fromOne = false) {
  // The test on `multiple` must stay first, as callers pass 0 for an element width of 0 and the
  // modulo would divide by it. An extent of 1 is left alone unless `fromOne` is set: with a
  // multiple of 16, 1 stays 1 by default and becomes 16 with `fromOne`.
  if (multiple <= 1 || isDynamicLeaf(value) || value < (fromOne ? 1 : 2) ||
      value % multiple == 0)
    return value;
  int64_t rounded;
  // Adds the distance to the next multiple: 20 with a multiple of 16 adds 12 and gives 32. If the
  // sum overflows, the caller gets the unrounded value back and no signal.
  if (llvm::AddOverflow(value, multiple - value % multiple, rounded))
    return value;
  return rounded;
}

LeafVector mlir::velkir::alignLocalTileExtents(velkir::TensorType tensor,
                                               MemLoc memloc, unsigned bits,
                                               ArrayRef<int64_t> tile) {
  // Starts from a copy, so axes that no rule below touches, such as the middle ones, come back as
  // they were given.
  LeafVector aligned(tile.begin(), tile.end());
  size_t n = aligned.size();
  if (n == 0)
    return aligned;
  // A count of elements, not bytes: 8 for 32-bit elements and 32 for 8-bit ones. A width of 0
  // gives 0, which roundUpExtent takes as no rounding.
  int64_t block = bits ? 256 / bits : 0;
  if (memloc == MemLoc::ub) {
    aligned[n - 1] = roundUpExtent(aligned[n - 1], block);
  } else if (memloc == MemLoc::bias) {
    // Bias memory rounds to twice the block of the other locations: 16 elements at 32 bits, where
    // `block` would be 8.
    aligned[n - 1] = roundUpExtent(aligned[n - 1], bits ? 512 / bits : 0);
  } else if (n == 1) {
    aligned[0] = roundUpExtent(aligned[0], block);
  } else {
    // Outside ub and bias, a tile of rank 2 or more is padded at both ends. With 32-bit elements,
    // [20, 5] becomes [32, 8].
    aligned[0] = roundUpExtent(aligned[0], 16);
    aligned[n - 1] = roundUpExtent(aligned[n - 1], block);
  }
  bool smallRank = n == 2 || n == 3;
  LayoutMapKind kind = tensor.getLayoutMapKind();
  if (smallRank && isL0CFloat32OrInt32Tensor(tensor.getPointer(), kind)) {
    // Starts again from the unrounded tile, since the general rule has already padded axis 0 and
    // that must not survive here. A 32-bit tile [3, 20, 5] becomes [3, 32, 16], where the general
    // rule gave [16, 20, 8].
    aligned.assign(tile.begin(), tile.end());
    aligned[n - 2] = roundUpExtent(tile[n - 2], 16);
    aligned[n - 1] = roundUpExtent(tile[n - 1], 16);
  } else if (smallRank &&
             (kind == LayoutMapKind::nd2nz || kind == LayoutMapKind::dn2nz) &&
             isMxScaleFractalLayout(tensor.getPointer(),
                                    tensor.getPhysicalLayout())) {
    // The two layouts swap the multiples of the last two axes. Both lines read from `tile`, so the
    // padding done above does not stack with this one, and an extent of 1 is padded too: [1, 1]
    // becomes [2, 16] for nd2nz and [16, 2] for dn2nz.
    bool nd = kind == LayoutMapKind::nd2nz;
    aligned[n - 2] = roundUpExtent(tile[n - 2], nd ? 2 : 16, /*fromOne=*/true);
    aligned[n - 1] = roundUpExtent(tile[n - 1], nd ? 16 : 2, /*fromOne=*/true);
  }
  return aligned;
}

/// ceil(elements * bits / 8) without an intermediate product beyond the
/// result; nothing on overflow.
static std::optional<int64_t> elementsToBytes(int64_t elements, unsigned bits) {
  int64_t whole, partial, groups;
  // The width is split into whole bytes and leftover bits. The whole bytes are multiplied
  // directly, the leftover bits are counted in groups of eight elements, where each group fills
  // exactly `rest` bytes.
  int64_t rest = bits % 8;
  if (llvm::MulOverflow(elements, int64_t(bits / 8), whole) ||
      llvm::MulOverflow(elements / 8, rest, groups))
    return std::nullopt;
  // The last group of fewer than eight elements is rounded up to a full byte. Ten 12-bit elements
  // give whole = 10, groups = 4 and (2 * 4 + 7) / 8 = 1, so 15 bytes. Five 4-bit elements give 3
  // bytes.
  partial = groups + ((elements % 8) * rest + 7) / 8;
  int64_t bytes;
  if (llvm::AddOverflow(whole, partial, bytes))
    return std::nullopt;
  return bytes;
}

ByteRange mlir::velkir::elementRangeToByteRange(int64_t offset, unsigned bits,
                                                int64_t windowElements,
                                                int64_t capacityElements) {
  ByteRange range;
  // Just the two element counts are converted. `offset` is added to a byte count below, so it must
  // already be in bytes.
  std::optional<int64_t> window = elementsToBytes(windowElements, bits);
  std::optional<int64_t> capacity = elementsToBytes(capacityElements, bits);
  int64_t end;
  // On overflow the range goes back as it was constructed, without `valid` being set here. Callers
  // have to look at `valid` before they use the other fields.
  if (!window || !capacity || llvm::AddOverflow(offset, *window, end))
    return range;
  range.valid = true;
  range.windowBytes = *window;
  range.capacityBytes = *capacity;
  // A window ending exactly at the capacity fits. With 100 elements of 32 bits the capacity is 400
  // bytes: offset 392 and 2 elements end at 400 and pass, 3 elements end at 404 and exceed.
  range.exceeds = *capacity < end;
  return range;
}

//===----------------------------------------------------------------------===//
// Derived views and buffer spans
//===----------------------------------------------------------------------===//

/// The first operand of `op` when it has one.
static Value getFirstOperand(Operation *op) {
  // Goes through the generic operand list, so a producer without operands gives a null value that
  // ends the walks below instead of an out-of-range access.
  return op->getNumOperands() > 0 ? op->getOperand(0) : Value();
}

static bool isChannelSlot(Operation *op) {
  // Matched by its registered name, so the check does not depend on the operation's class.
  return op->getName().getStringRef() == "velkir.channel_slot";
}

/// A reinterpretation that changes nothing: same element type, no offset,
/// no explicit strides, layout not preserved.
static bool isTransparentReinterpretation(ReinterpretViewOp view) {
  Value source = getFirstOperand(view);
  if (!source)
    return false;
  velkir::TensorType tensor = getUnderlyingTensorType(source.getType());
  // Reads the raw properties because this view may not be verified yet and an attribute may be
  // missing. A missing offset counts as 0, while a missing dtype makes the view not transparent.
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
  // A view that does change something returns null here, which stops the walk at that view.
  // computeDerived then reports it as derived.
  if (auto view = dyn_cast<ReinterpretViewOp>(def))
    return isTransparentReinterpretation(view) ? getFirstOperand(def) : Value();
  if (isa<MakeBufOp>(def) || isChannelSlot(def))
    return getFirstOperand(def);
  return {};
}

// Both walks follow the steps that hand storage on in a loop, so a long chain
// costs no stack, and every value passed takes the answer found at the end.

bool ViewQuery::isDerivedView(Value value) {
  // Collects the values passed on the way, so that a later query starting anywhere along the same
  // chain is answered from the map.
  SmallVector<Value, 4> chain;
  bool answer = false;
  while (value) {
    // The Open entry is also the mark of a value still being worked on. If a walk comes back to
    // such a value, it reads as not derived and the walk ends, so a cycle cannot loop forever.
    auto [it, inserted] = derived.try_emplace(value, Answer::Open);
    if (!inserted) {
      answer = it->second == Answer::Yes;
      break;
    }
    chain.push_back(value);
    Operation *def = value.getDefiningOp();
    // A block argument has no producer and keeps the initial answer, not derived.
    if (!def)
      break;
    if (Value next = getStorageForwardedFrom(def)) {
      value = next;
      continue;
    }
    // This may call isDerivedView again for the choices of a select and add entries to the map.
    // That is why the answer is stored below by key and not through `it`.
    answer = computeDerived(def);
    break;
  }
  for (Value passed : chain)
    derived[passed] = answer ? Answer::Yes : Answer::No;
  return answer;
}

// Reached only for producers that do not hand storage on, so a ReinterpretViewOp seen here changes
// something. Producers not named below answer no, and computeSpan then measures their values as
// root buffers.
bool ViewQuery::computeDerived(Operation *def) {
  if (isa<ReinterpretViewOp, LocalSliceOp, StorageCastOp, TileSliceOp,
          PermuteViewOp, MemRefSliceOp>(def))
    return true;
  // One derived choice is enough to make the select derived. The first operand is skipped because
  // it is not one of the choices. Stack depth grows with the nesting of selects here, not with the
  // length of forwarding chains.
  if (isa<TensorSelectOp>(def))
    return llvm::any_of(def->getOperands().drop_front(),
                        [&](Value choice) { return isDerivedView(choice); });
  return false;
}

// Follows storage back to the buffer and measures it there, in elements. The layout is part of the
// memo key, because the same value can be asked about with different physical layouts and then has
// different spans.
SpanResult ViewQuery::staticBufferSpan(Value value, LayoutType physical) {
  SmallVector<std::pair<Value, LayoutType>, 4> chain;
  SpanResult answer = SpanResult::none();
  while (value) {
    auto key = std::make_pair(value, physical);
    // An empty optional marks a pair whose answer is still open. Meeting it again, as in a cycle,
    // gives no span and ends the walk.
    auto [it, inserted] = spans.try_emplace(key, std::nullopt);
    if (!inserted) {
      answer = it->second ? *it->second : SpanResult::none();
      break;
    }
    chain.push_back(key);
    Operation *def = value.getDefiningOp();
    if (def && isChannelSlot(def)) {
      // A channel slot changes the value but keeps the caller's layout. The buffer handle below
      // replaces the layout as well.
      value = getFirstOperand(def);
      continue;
    }
    if (def && isa<MakeBufOp>(def)) {
      // The handle's buffer is measured with its own physical layout.
      value = getFirstOperand(def);
      velkir::TensorType tensor =
          value ? getUnderlyingTensorType(value.getType()) : nullptr;
      // Without a tensor type there is no layout to measure with. The answer is still none at this
      // point and is stored for the pairs already passed.
      if (!tensor)
        break;
      physical = tensor.getPhysicalLayout();
      continue;
    }
    answer = computeSpan(value, physical);
    break;
  }
  // Each pair is stored with the layout it was asked with, even when a buffer handle replaced the
  // layout further along the chain.
  for (const auto &passed : chain)
    spans[passed] = answer;
  return answer;
}

// Called at the end of a forwarding walk. It separates three cases: a select, which asks for each
// choice in turn, a derived view, measured by its layout, and a root buffer.
SpanResult ViewQuery::computeSpan(Value value, LayoutType physical) {
  Operation *def = value.getDefiningOp();
  if (def && isa<TensorSelectOp>(def)) {
    auto choices = def->getOperands().drop_front();
    if (choices.empty())
      return SpanResult::none();
    // Checks the types of the choices up front, since the loop below reads a physical layout from
    // each one without another test.
    for (Value choice : choices)
      if (!getUnderlyingTensorType(choice.getType()))
        return SpanResult::none();
    // The smallest span is the one that holds whichever choice is taken at run time: spans of 64
    // and 48 give 48. One choice without a span makes the whole answer unknown.
    bool none = false;
    int64_t smallest = INT64_MAX;
    for (Value choice : choices) {
      // Each choice is measured with its own layout, so the `physical` passed in plays no part for
      // a select.
      SpanResult span = staticBufferSpan(
          choice,
          getUnderlyingTensorType(choice.getType()).getPhysicalLayout());
      if (span.overflowed)
        return SpanResult::overflow();
      // The loop goes on after an unknown span, because a later choice may still overflow and
      // overflow takes precedence over unknown.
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
  // A dynamic outermost extent or stride is -1 and fails these tests, so the span is unknown.
  // Inner axes may be dynamic, as they are not used below.
  if (extents.empty() || extents.size() != strides.size() || extents[0] <= 0 ||
      strides[0] <= 0)
    return SpanResult::none();
  int64_t span;
  // Extents [4, 8] with strides [16, 1] give 4 * 16 = 64 elements, so the padding behind the last
  // row counts as part of the buffer.
  if (llvm::MulOverflow(extents[0], strides[0], span))
    return SpanResult::overflow();
  return SpanResult::of(span);
}

SpanResult ViewQuery::accessWindowElements(Value source, LayoutType physical,
                                           ArrayRef<int64_t> aligned,
                                           bool preserve, bool l0cAccumulator) {
  velkir::TensorType tensor =
      source ? getUnderlyingTensorType(source.getType()) : nullptr;
  // Without a tensor type there is no memory location to ask about, so `preserve` alone decides
  // here. A null source is allowed: isDerivedView answers no for it.
  if (!tensor && preserve)
    return getLayoutSpan(physical);
  if (tensor && (getMemLoc(tensor) == MemLoc::l1 || preserve))
    return getLayoutSpan(physical);
  // The remaining cases that are measured by layout. What is left is a window on a root buffer,
  // whose size is the product of its aligned extents.
  if (isDerivedView(source) || l0cAccumulator)
    return getLayoutSpan(physical);
  int64_t product = 1;
  // Extents [32, 8] give 256, and an empty list gives 1. A dynamic extent is negative and makes
  // the size unknown, which is kept apart from overflow.
  for (int64_t extent : aligned) {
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
  if (!tensor || !dtype)
    return {};
  Type from = getElementType(tensor);
  // Both types must fill whole bytes, because the ratio below is computed from widths in bytes.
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
  // The innermost stride must be 1, since regrouping bytes into wider or narrower elements needs
  // neighbouring elements to touch. The physical layout is tested for flatness and rank, but its
  // extents and strides do not enter the result.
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
  // `m` and `d` are the factors for element counts, and at most one differs from 1. From 32 to 8
  // bits m = 4 and counts grow fourfold, from 8 to 32 bits d = 4 and they shrink to a quarter.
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
    // The innermost extent alone absorbs the change of width, the outer extents count rows and
    // stay. From 32 to 8 bits, extents [2, 3] with strides [3, 1] become [2, 12] with [12, 1].
    if (!rescale(extents[n - 1]))
      return {};
    // Strides count elements, so the outer ones have to scale with the element width. The
    // innermost one stays 1. An outer stride that does not divide evenly fails the whole
    // inference, even when the extent did divide.
    for (size_t i = 0; i + 1 < n; ++i)
      if (!rescale(strides[i]))
        return {};
  }
  LayoutType layout = LayoutType::get(context, buildFlatShape(context, extents),
                                      buildFlatStride(context, strides));
  // One layout serves as both the logical and the physical one, which fits because the identity
  // mapping was required above.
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

// Repeats the conditions of inferDTypeViewType one by one to give each its own message. The two
// must be kept in step: a condition added to the inference alone would surface below as a dtype
// ratio error.
LogicalResult DTypeViewOp::verify() {
  auto source = cast<velkir::TensorType>(getSource().getType());
  Type dtype = getDtype();
  if (!isByteSizedElementType(getElementType(source)) ||
      !isByteSizedElementType(dtype))
    return emitOpError("source and destination dtype must be canonical "
                       "8/16/32/64-bit storage scalar types (bool and "
                       "sub-byte types are unsupported)");
  if (isUnviewableMemLoc(getMemLoc(source)))
    return emitOpError(diag_text::kUnviewableMemLoc)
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
    return emitOpError(diag_text::kLayoutRankMismatch);
  if (strides[n - 1] != 1)
    return emitOpError("requires innermost stride 1");
  for (auto [i, extent] : llvm::enumerate(extents))
    if (!isDynamicLeaf(extent) && extent <= 0)
      return emitOpError("shape[") << i << "] must be positive";
  for (auto [i, stride] : llvm::enumerate(strides))
    if (!isDynamicLeaf(stride) && stride <= 0)
      return emitOpError("stride[") << i << "] must be positive";
  velkir::TensorType expected = inferDTypeViewType(getContext(), source, dtype);
  // With the earlier checks passed, the scaling itself is left as the cause. Viewing 8-bit
  // elements with an innermost extent of 6 as 32-bit ones ends here, since 6 is not a multiple of
  // 4.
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
  LeafVector extents, strides;
  // Having as many dims as axes, together with the range and duplicate tests in the loop, makes
  // `dims` a full permutation, so no axis is dropped.
  if (!isFlatLayout(layout, extents, strides) || dims.size() != extents.size())
    return {};
  size_t rank = extents.size();
  SmallVector<bool> seen(rank, false);
  LeafVector newExtents, newStrides;
  for (int64_t dim : dims) {
    // The cast turns a negative dim into a huge number, so the single comparison with the rank
    // rejects both ends of the range before `seen` is indexed.
    uint64_t axis = static_cast<uint64_t>(dim);
    if (axis >= rank || seen[axis])
      return {};
    seen[axis] = true;
    // Extent and stride move together, so each axis still steps through the same memory. With dims
    // [1, 0], extents [2, 3] and strides [3, 1] become [3, 2] and [1, 3].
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
  // The same dims are applied to both layouts, so a physical layout of another rank fails in
  // permuteFlatLayout. The pointer and the layout kind carry over unchanged.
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

// The limits to GM memory and to the identity layout are enforced here and not in
// permuteTensorType, so inference can succeed for a source that this verifier then rejects.
LogicalResult PermuteViewOp::verify() {
  auto source = cast<velkir::TensorType>(getSource().getType());
  if (getMemLoc(source) != MemLoc::gm)
    return emitOpError("currently supports only GM memrefs");
  if (source.getLayoutMapKind() != LayoutMapKind::identity)
    return emitOpError(diag_text::kIdentityLayoutMapOnly)
           << stringifyLayoutMapKind(source.getLayoutMapKind());
  LeafVector extents, strides, physicalExtents, physicalStrides;
  if (!isFlatLayout(source.getLogicalLayout(), extents, strides) ||
      !isFlatLayout(source.getPhysicalLayout(), physicalExtents,
                    physicalStrides))
    return emitOpError(
        "currently supports only flat logical and physical layouts");
  uint64_t rank = extents.size();
  // One list of dims is checked against a single rank below, so both layouts have to agree on it
  // first.
  if (physicalExtents.size() != rank)
    return emitOpError("logical and physical layouts must have the same rank");
  ArrayRef<int64_t> dims = getDims();
  if (dims.size() != rank)
    return emitOpError("dims must contain exactly one entry for each of ")
           << rank << " axes";
  SmallVector<bool> seen(rank, false);
  for (auto [i, dim] : llvm::enumerate(dims)) {
    // The range test must come before `seen[dim]` is read, and it reports the position in the list
    // together with the bad value.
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
  // The strides are computed from the new shape alone: [2, 3, 4] gives [12, 4, 1]. When they
  // cannot be represented there is no result type.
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
  // The source is followed by one operand for each dynamic leaf of the new shape, so [-1, 4, -1]
  // needs three operands in all.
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
    return emitOpError(diag_text::kIdentityLayoutMapOnly)
           << stringifyLayoutMapKind(source.getLayoutMapKind());
  LeafVector extents, strides, physicalExtents, physicalStrides;
  if (!isFlatLayout(source.getLogicalLayout(), extents, strides) ||
      !isFlatLayout(source.getPhysicalLayout(), physicalExtents,
                    physicalStrides))
    return emitOpError("currently supports only flat Tensor layouts");
  if (extents.empty())
    return emitOpError("does not support rank-0 input");
  if (extents.size() != physicalExtents.size())
    return emitOpError(diag_text::kLayoutRankMismatch);
  if (!isByteSizedElementType(getElementType(source)))
    return emitOpError("supports only canonical 8/16/32/64-bit storage scalar "
                       "types (bool and sub-byte types are unsupported)");
  if (isUnviewableMemLoc(getMemLoc(source)))
    return emitOpError(diag_text::kUnviewableMemLoc)
           << stringifyMemLoc(getMemLoc(source));
  ArrayRef<int64_t> newShape = getNewShape();
  if (newShape.empty())
    return emitOpError("new_shape must not be empty");
  uint64_t dynamicCount = 0;
  for (auto [i, extent] : llvm::enumerate(newShape)) {
    // Dynamic leaves are counted before the sign test, because their marker is negative and would
    // otherwise be reported as a bad extent.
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
  // Asked separately ahead of the inference, which makes the same call, so that this cause gets
  // its own message and not the general one below.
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
  // The sizes are optional. A null ShapeType selects the form that fixes single coordinates, a
  // non-null one the interval form.
  if (!tensor || !coord)
    return {};
  LayoutType logicalLayout = tensor.getLogicalLayout();
  ShapeType shape = logicalLayout.getShape();
  // The interval form needs coord and sizes to match the shape tree leaf by leaf. The form without
  // sizes relies on collecting the markers below to reject a coord that does not fit.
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
  // The rank is kept: a fixed axis becomes extent 1 and does not disappear. Shape [8, 16] with
  // coord (3, keep) gives [1, 16], and with sizes [2, 1] it gives [2, 16], where the size given
  // for the kept axis is ignored.
  LeafVector newExtents;
  for (auto [i, marker] : llvm::enumerate(markers))
    newExtents.push_back(marker == kKeepCoord ? extents[i]
                         : sizes              ? sizeLeaves[i]
                                              : 1);
  // The trees are rebuilt in the nesting of the parent, each index counting the leaves used. The
  // strides are the parent's own, since the slice steps through the same memory. An index short of
  // the leaf count means the tree and the list do not match.
  size_t shapeIndex = 0, strideIndex = 0;
  ShapeType newShape = rebuildShapeTree(context, shape, newExtents, shapeIndex);
  StrideType newStride = rebuildStrideTree(context, logicalLayout.getStride(),
                                           strides, strideIndex);
  if (!newShape || !newStride || shapeIndex != newExtents.size() ||
      strideIndex != strides.size())
    return {};
  LayoutType logical = LayoutType::get(context, newShape, newStride);
  // The physical layout is derived anew from the sliced logical one, with the parent's as input,
  // and not cut axis by axis. If none can be derived, the slice has no type.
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
  // Operands are the memref, the coord and optionally the sizes. Null values are rejected here
  // because the types are read right after.
  if (operands.size() < 2 || operands.size() > 3 ||
      llvm::is_contained(operands, Value()))
    return failure();
  auto tensor = dyn_cast<velkir::TensorType>(operands[0].getType());
  auto coord = dyn_cast<CoordType>(operands[1].getType());
  ShapeType sizes;
  // A third operand of the wrong type has to fail here. Left null, it would be taken for the form
  // without sizes. A wrong memref or coord type can stay null, as inferMemRefSliceType rejects
  // both.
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
  LeafVector shape, strides;
  collectShapeLeaves(tensor.getPhysicalLayout().getShape(), shape);
  collectStrideLeaves(tensor.getPhysicalLayout().getStride(), strides);
  size_t m = shape.size();
  int64_t rowBlock;
  // The strides must show blocks of 16 rows lying end to end. With shape [4, 2, 16, 8], the last
  // three strides have to be 128, 8 and 1, where 128 is 16 * 8. The stride further out is not
  // restricted.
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
  // Gives one marker per leaf: kKeepCoord for a kept axis, -1 for a coordinate known at run time,
  // otherwise the coordinate itself.
  bool markersMatch = collectSliceCoordMarkers(parentShape, coordType, coords);
  collectShapeLeaves(parentShape, extents);
  if (!markersMatch || coords.size() != extents.size())
    return emitOpError("coord tree must match the parent logical shape tree");
  size_t n = extents.size();
  // The last step of both forms. It runs after the checks on single axes, so their more precise
  // messages are given first.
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
      if (c == kKeepCoord)
        continue;
      // Must be handled before the sign test, which would report the run-time marker as a negative
      // coordinate. The one thing that can be said without the value is that an axis of extent 0
      // has no valid coordinate.
      if (c == -1) {
        if (e == 0)
          return emitOpError("dynamic fixed coordinate at axis ")
                 << i << " is outside [0, 0)";
        continue;
      }
      if (c < 0)
        return emitOpError("fixed coordinate at axis ")
               << i << " must be non-negative, got " << c;
      // With a dynamic extent just the lower bound can be checked here. For an extent of 8,
      // coordinates 0 to 7 pass.
      if (!isDynamicLeaf(e) && c >= e)
        return emitOpError("fixed coordinate ")
               << c << " at axis " << i << " is outside [0, " << e << ")";
    }
    return compareWithInferred({}, "legacy");
  }

  if (parent.getLayoutMapKind() != LayoutMapKind::identity) {
    bool rowInterval = (n == 2 || n == 3) && isL1NzRowIntervalLayout(parent);
    // Only the second to last axis, the one holding the rows, may carry an interval. One other
    // axis that is not kept clears the flag and ends the loop.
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
  // The run-time entries can be seen when coord and sizes come straight from their make
  // operations. Otherwise the ranges stay empty, and a dynamic size then fails the witness check
  // below.
  ValueRange runtimeCoords, runtimeSizes;
  if (auto make = getCoord().getDefiningOp<MakeCoordOp>())
    runtimeCoords = make.getDynamicValues();
  if (auto make = getSizes().getDefiningOp<MakeShapeOp>())
    runtimeSizes = make.getDynamicValues();
  LeafVector coordLeaves;
  collectCoordLeaves(coordType, coordLeaves);
  for (size_t i = 0; i < n; ++i) {
    int64_t e = extents[i];
    // A kept axis takes its extent from the parent, so its size entry carries no information.
    // Requiring 1 leaves a single way to write the same slice.
    if (coords[i] == kKeepCoord) {
      if (sizes[i] != 1)
        return emitOpError("keep axis ")
               << i << " must use the canonical size placeholder 1";
      continue;
    }
    // Start and size are each empty when not known at compile time, and the checks below apply to
    // whichever are known.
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
      // Subtracting avoids the overflow that start + size could have, and the start is already
      // known to be below the extent. With extent 10, start 8 and size 3, 10 - 8 = 2 is less than
      // 3 and the interval is rejected.
      if (start && size && e - *start < *size)
        return emitOpError("interval at axis ")
               << i << " with start " << *start << " and size " << *size
               << " exceeds parent extent " << e;
    }
    if (isDynamicLeaf(sizes[i])) {
      // Dynamic sizes are passed without gaps, so the position among them is the number of dynamic
      // leaves before this axis. For sizes [4, -1, -1], axis 2 uses entry 1.
      size_t k = llvm::count_if(ArrayRef(sizes).take_front(i), isDynamicLeaf);
      // The witness is required by the type's dynamic leaf, even when a constant was found for the
      // size above.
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
  // Without a candidate there would be no storage for the result to stand for. computeSpan tests
  // for the empty case itself, as it may see a select before this verifier has run.
  if (getCandidates().empty())
    return emitOpError("requires at least one tensor operand");
  Type resultType = getResult().getType();
  // The types must be equal as a whole, including memory location and both layouts, so the result
  // type describes the chosen tensor whichever one it is. No common type is searched for.
  for (auto [i, candidate] : llvm::enumerate(getCandidates()))
    if (candidate.getType() != resultType)
      return emitOpError("tensor #")
             << i << " type " << candidate.getType()
             << " does not match result type " << resultType;
  return success();
}
