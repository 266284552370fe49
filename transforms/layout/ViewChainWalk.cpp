//===- ViewChainWalk.cpp - following a tensor view chain to its root ------===//
//
// The walkers of the view layout resolver: each follows the chain of views
// (slices, permutations, reshapes, buffer handles, forwarded region
// arguments and selections) of a tensor value back towards its root and
// answers one question about it. Which operations a walker passes through
// differs per walker: a `velkir.dtype_view` or `velkir.storage_cast` ends the
// root, axis and offset walks (it re-types the storage) but not the stride
// mode walk; a `velkir.local_slice` that changes the layout map kind is a
// root for the root and axis walks only.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/ViewLayoutResolver.h"
#include "transforms/layout/ViewResolverSupport.h"
#include "transforms/sync/proofs/IntegerValues.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::view_detail;

//===----------------------------------------------------------------------===//
// Shared helpers
//===----------------------------------------------------------------------===//

velkir::TensorType view_detail::getEffectiveTensorType(Value value) {
  return value ? getUnderlyingTensorType(value.getType())
               : velkir::TensorType();
}

// A missing tensor type or logical layout gives an empty list, the same answer as a shape without
// leaves. A caller that must tell the two apart checks the type first, as getEffectiveRank does.
SmallVector<int64_t>
view_detail::getLogicalShapeLeaves(velkir::TensorType tensor) {
  SmallVector<int64_t> leaves;
  if (tensor && tensor.getLogicalLayout())
    collectShapeLeaves(tensor.getLogicalLayout().getShape(), leaves);
  return leaves;
}

SmallVector<int64_t>
view_detail::getLogicalStrideLeaves(velkir::TensorType tensor) {
  SmallVector<int64_t> leaves;
  if (tensor && tensor.getLogicalLayout())
    collectStrideLeaves(tensor.getLogicalLayout().getStride(), leaves);
  return leaves;
}

// The operands of the make op are the run-time leaves in order, so the n-th dynamic leaf of a tree
// pairs with operand n. A tree that comes from another op or from a block argument yields an empty
// range, and leafFromStaticOrDynamic then fails on its dynamic leaves.
ValueRange view_detail::getDynamicLeafValues(Value tree) {
  if (!tree)
    return {};
  Operation *def = tree.getDefiningOp();
  if (isa_and_nonnull<MakeTileOp, MakeCoordOp, MakeShapeOp, MakeStrideOp>(def))
    return def->getOperands();
  return {};
}

// Builds a nested selection from the last leaf outwards. Leaves l0, l1, l2 become select(i == 0,
// l0, select(i == 1, l1, l2)), so a selector that matches no earlier index yields the last leaf.
// `leaves` must not be empty, because the chain starts from its back; selectOverCandidates checks
// this before it calls.
ViewExprRef view_detail::selectLeafBySelector(Value selector,
                                              ArrayRef<ViewExprRef> leaves) {
  ViewExprRef chain = leaves.back();
  ViewExprRef index = ViewExpr::fromValue(selector);
  // The test decrements n before the body runs, so for three leaves the body sees 1 and then 0.
  // The last leaf is skipped because it already seeds the chain.
  for (size_t n = leaves.size() - 1; n-- > 0;)
    chain = ViewExpr::makeSelect(
        ViewExpr::makeCmpEq(index,
                            ViewExpr::constant(static_cast<int64_t>(n))),
        leaves[n], std::move(chain));
  return chain;
}

// When either tensor type is missing the answer is false, so the walkers treat such a slice as an
// ordinary view and continue into its source.
bool view_detail::changesLayoutMapKind(LocalSliceOp slice) {
  velkir::TensorType result = getEffectiveTensorType(slice.getResult());
  velkir::TensorType source = getEffectiveTensorType(slice.getSource());
  return result && source &&
         result.getLayoutMapKind() != source.getLayoutMapKind();
}

// Zero stands for an unknown width. It must not be used as a divisor.
int64_t view_detail::getTensorElementBitWidth(velkir::TensorType tensor) {
  if (!tensor || !tensor.getPointer())
    return 0;
  return getElementBitWidth(tensor.getPointer().getDtype());
}

namespace {
/// The divisibility walk of `isKnownMultipleOf`; `memo` answers each value
/// once, and the walk stops 32 producers deep.
bool isValueMultipleOf(Value value, int64_t k, unsigned depth,
                       llvm::DenseMap<Value, bool> &memo) {
  // False means "not shown", not "not a multiple". Giving up on a null value or a deep chain
  // therefore only makes the caller reject an offset.
  if (!value || depth > 32)
    return false;
  // Constants are decided by their value before any structure is looked at. For k = 4, both 12 and
  // 0 count as multiples, while 6 does not.
  if (std::optional<int64_t> c = getConstantIntThroughCasts(value))
    return *c % k == 0;
  if (auto known = memo.find(value); known != memo.end())
    return known->second;
  auto multiple = [&](Value operand) {
    return isValueMultipleOf(operand, k, depth + 1, memo);
  };
  Operation *def = value.getDefiningOp();
  bool result = false;
  // One divisible factor is enough: %n * 4 is a multiple of 4 for an unknown %n. The factors are
  // not combined, so a product of two values known only as multiples of 2 is not recognised for k
  // = 4.
  if (isa_and_nonnull<arith::MulIOp>(def))
    result = multiple(def->getOperand(0)) || multiple(def->getOperand(1));
  else if (isa_and_nonnull<arith::AddIOp, arith::SubIOp>(def))
    result = multiple(def->getOperand(0)) && multiple(def->getOperand(1));
  else if (isa_and_nonnull<arith::SelectOp>(def))
    result = multiple(def->getOperand(1)) && multiple(def->getOperand(2));
  else if (isa_and_nonnull<AssumePositiveOp, arith::IndexCastOp,
                           arith::IndexCastUIOp, arith::ExtSIOp,
                           arith::ExtUIOp>(def))
    result = multiple(def->getOperand(0));
  // The memo has no k in its key, so it is valid for a single divisor only. isKnownMultipleOf
  // creates a new one for each query, and a value used by several operations is then walked once.
  memo[value] = result;
  return result;
}
} // namespace

bool view_detail::isKnownMultipleOf(Value value, int64_t k) {
  // A non-positive divisor is refused here, which also keeps a zero k away from the remainder
  // operation in the walk.
  if (k <= 0)
    return false;
  llvm::DenseMap<Value, bool> memo;
  // Everything is a multiple of 1, so byte-sized elements need no proof about their offset.
  return k == 1 || isValueMultipleOf(value, k, 0, memo);
}

PermuteViewOp mlir::velkir::getDefiningPermuteView(Value value) {
  return value ? value.getDefiningOp<PermuteViewOp>() : PermuteViewOp();
}
ReshapeViewOp mlir::velkir::getDefiningReshapeView(Value value) {
  return value ? value.getDefiningOp<ReshapeViewOp>() : ReshapeViewOp();
}
DTypeViewOp mlir::velkir::getDefiningDTypeView(Value value) {
  return value ? value.getDefiningOp<DTypeViewOp>() : DTypeViewOp();
}
TensorSelectOp mlir::velkir::getDefiningTensorSelect(Value value) {
  return value ? value.getDefiningOp<TensorSelectOp>() : TensorSelectOp();
}
MakeLayoutOp mlir::velkir::getDefiningMakeLayout(Value value) {
  return value ? value.getDefiningOp<MakeLayoutOp>() : MakeLayoutOp();
}

// True only when both shapes are fully static and equal leaf by leaf, including their number. [4,
// 8] to [4, 8] is an identity and [4, 8] to [32] is not. A dynamic leaf on either side gives false
// even if both sides have one in the same place, since two run-time extents cannot be compared
// here.
bool mlir::velkir::isIdentityReshape(ReshapeViewOp op) {
  if (!op)
    return false;
  velkir::TensorType source = getEffectiveTensorType(op.getSource());
  if (!source)
    return false;
  SmallVector<int64_t> leaves = view_detail::getLogicalShapeLeaves(source);
  ArrayRef<int64_t> newShape = op.getNewShape();
  if (llvm::any_of(leaves, isDynamicLeaf) ||
      llvm::any_of(newShape, isDynamicLeaf))
    return false;
  return ArrayRef<int64_t>(leaves) == newShape;
}

//===----------------------------------------------------------------------===//
// Rank and axis map
//===----------------------------------------------------------------------===//

std::optional<int64_t> ViewLayoutResolver::getEffectiveRank(Value value) {
  velkir::TensorType tensor = getEffectiveTensorType(value);
  if (!tensor || !tensor.getLogicalLayout())
    return failResolve<std::optional<int64_t>>(
        value, "rank", -1, "value has no effective memref type");
  // The rank is the number of shape leaves, the same count that bounds the axes in
  // mapRootAxisToView, so the two must keep using one list.
  return static_cast<int64_t>(
      view_detail::getLogicalShapeLeaves(tensor).size());
}

/// The one view that the axis map walk recurses into from `value`: that of
/// the origin walk, but none through a reshape that changes the shape (the
/// walk fails there).
static Value getAxisMapWalkSource(Value value) {
  // Returning null stops the chain at this reshape, which leaves mapRootAxisToView to report the
  // failure at the reshape itself.
  auto reshape = value ? value.getDefiningOp<ReshapeViewOp>() : ReshapeViewOp();
  if (reshape && !isIdentityReshape(reshape))
    return Value();
  return getOriginWalkSource(value);
}

// Gives the position in `value` of axis `a` of the chain's root. Two negative outcomes must be
// kept apart: -1 means the view no longer has that axis, which is a valid answer, while nullopt
// means the mapping failed.
std::optional<int64_t> ViewLayoutResolver::mapRootAxisToView(Value value,
                                                             int64_t a) {
  // The axis is part of the key because one view has a separate answer for each root axis.
  LeafKey key{value, a};
  if (auto it = axisMapCache.find(key); it != axisMapCache.end())
    return it->second;
  // Answering the chain from its deepest view lets the recursive calls below find their source in
  // the cache instead of nesting one call per view. A failure deeper down ends the query here.
  if (!answerChainDeepestFirst(
          value, getAxisMapWalkSource,
          [&](Value view) { return axisMapCache.count({view, a}) != 0; },
          [&](Value view) { return mapRootAxisToView(view, a).has_value(); }))
    return std::nullopt;

  // Used where the walk ends: the value is its own root, so an axis maps to itself if it lies
  // within the rank and to -1 otherwise.
  auto ownAxis = [&]() -> std::optional<int64_t> {
    velkir::TensorType tensor = getEffectiveTensorType(value);
    if (!tensor || !tensor.getLogicalLayout()) {
      // Reported by the rank query; the value still counts as its own root.
      getEffectiveRank(value);
      return -1;
    }
    int64_t rank = view_detail::getLogicalShapeLeaves(tensor).size();
    return a >= 0 && a < rank ? a : -1;
  };
  // A slice keeps the trailing axes of its source.
  auto throughSlice = [&](Value source) -> std::optional<int64_t> {
    std::optional<int64_t> b = mapRootAxisToView(source, a);
    if (!b)
      return std::nullopt;
    std::optional<int64_t> rs = getEffectiveRank(source);
    if (!rs)
      return std::nullopt;
    std::optional<int64_t> rv = getEffectiveRank(value);
    if (!rv)
      return std::nullopt;
    // The axes missing from the view are the leading ones. With a source of rank 4 and a view of
    // rank 2, two are dropped: source axis 3 becomes view axis 1, and source axis 1 becomes -1.
    int64_t dropped = *rs - *rv;
    return *b < dropped ? -1 : *b - dropped;
  };

  std::optional<int64_t> result;
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    // All candidates must place the axis at the same position, because the result is one static
    // number while the selector may only be known at run time. Agreement on -1 also counts.
    std::optional<int64_t> common;
    for (Value candidate : select.getCandidates()) {
      std::optional<int64_t> axis = mapRootAxisToView(candidate, a);
      if (!axis)
        return std::nullopt;
      if (common && *common != *axis)
        return failResolve<std::optional<int64_t>>(
            value, "axis map", a,
            "tensor_select candidates have different axis maps");
      common = axis;
    }
    // Without any candidate there is nothing to agree on, and the selection is treated as its own
    // root.
    result = common ? *common : ownAxis();
  } else if (Value forwarded = getRegionForwardedOperand(value)) {
    result = mapRootAxisToView(forwarded, a);
  } else if (auto permute = dyn_cast_or_null<PermuteViewOp>(def)) {
    std::optional<int64_t> s = mapRootAxisToView(permute.getSource(), a);
    if (!s || *s < 0)
      return s;
    result = -1;
    // Result axis j shows source axis dims[j], so the search is for the j whose entry equals the
    // source position. With dims [2, 0, 1], source axis 0 is found at j = 1. An axis that does not
    // appear in dims stays at -1.
    for (auto [j, dim] : llvm::enumerate(permute.getDims()))
      if (dim == *s) {
        result = static_cast<int64_t>(j);
        break;
      }
  } else if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    result = throughSlice(tile.getSource());
  } else if (auto local = dyn_cast_or_null<LocalSliceOp>(def)) {
    // A slice that changes the layout map kind starts a new axis numbering. findViewChainRoot
    // stops at the same slice, and the two must agree, or axes would be counted against a
    // different root than the one returned.
    result = changesLayoutMapKind(local) ? ownAxis()
                                         : throughSlice(local.getSource());
  } else if (auto reshape = dyn_cast_or_null<ReshapeViewOp>(def)) {
    if (!isIdentityReshape(reshape))
      return failResolve<std::optional<int64_t>>(
          value, "axis map", a,
          "reshape_view changes the logical shape; axes cannot be mapped "
          "through it");
    result = mapRootAxisToView(reshape.getSource(), a);
  } else if (Value through = getPassThroughViewSource(def)) {
    result = mapRootAxisToView(through, a);
  } else if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    // The false branch is mapped only when the true one has an answer:
    // failures are not cached, and a chain of selections over a failing
    // view would otherwise be walked (and reported) once per path.
    std::optional<int64_t> t = mapRootAxisToView(select.getTrueValue(), a);
    std::optional<int64_t> f =
        t ? mapRootAxisToView(select.getFalseValue(), a) : std::nullopt;
    if (!t || !f || *t != *f)
      return failResolve<std::optional<int64_t>>(
          value, "axis map", a, "select branches have different axis maps");
    result = t;
  } else {
    result = ownAxis();
  }
  if (result)
    axisMapCache[key] = *result;
  return result;
}

//===----------------------------------------------------------------------===//
// Root
//===----------------------------------------------------------------------===//

Value ViewLayoutResolver::findViewChainRoot(Value value) {
  if (auto it = rootCache.find(value); it != rootCache.end())
    return it->second;

  // Verified IR has no cycles through definitions; the visited set keeps a
  // malformed chain from looping.
  llvm::SmallPtrSet<void *, 16> visited;
  // `h` moves towards the root while `value` stays at the start, so that failures are reported,
  // and the result cached, for the value that was asked about.
  Value h = value;
  Value root;
  while (true) {
    if (!h || !visited.insert(h.getAsOpaquePointer()).second)
      return failResolve<Value>(value, "storage", -1, "view chain has no root");
    // Forwarding is tested before the defining op, so a forwarded value continues at its operand
    // whatever defines it.
    if (Value forwarded = getRegionForwardedOperand(h)) {
      h = forwarded;
      continue;
    }
    Operation *def = h.getDefiningOp();
    if (auto permute = dyn_cast_or_null<PermuteViewOp>(def)) {
      h = permute.getSource();
      continue;
    }
    if (auto reshape = dyn_cast_or_null<ReshapeViewOp>(def)) {
      h = reshape.getSource();
      continue;
    }
    if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
      h = tile.getSource();
      continue;
    }
    if (auto local = dyn_cast_or_null<LocalSliceOp>(def)) {
      if (changesLayoutMapKind(local)) {
        root = h;
        break;
      }
      h = local.getSource();
      continue;
    }
    if (Value through = getPassThroughViewSource(def)) {
      h = through;
      continue;
    }
    if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
      SmallVector<Value> roots;
      for (Value candidate : select.getCandidates()) {
        // Each candidate is resolved by a full query of its own with its own visited set, and its
        // root is cached under the candidate.
        Value candidateRoot = findViewChainRoot(candidate);
        if (!candidateRoot)
          return {};
        roots.push_back(candidateRoot);
      }
      if (roots.empty())
        return failResolve<Value>(value, "storage", -1,
                                  "view chain has no root");
      // When every candidate leads to the same value, the selection is transparent for this query
      // and that shared value is the root.
      if (llvm::all_equal(roots)) {
        root = roots.front();
        break;
      }
      // Candidates from different allocations are accepted only if their storage roots have
      // identical types, since one root layout then describes whichever of them is chosen.
      Value first = getStorageRoot(roots.front());
      for (Value candidateRoot : roots)
        if (getStorageRoot(candidateRoot).getType() != first.getType())
          return failResolve<Value>(
              value, "storage", -1,
              "selected views of different allocations require matching "
              "root layouts; select storage before forming the view");
      // The selection itself becomes the root, and the first storage root is recorded as its
      // substitute. The key is `h`, not `value`, because the selection may lie several views below
      // the start.
      rootSubstitutions[h] = first;
      root = h;
      break;
    }
    root = h;
    break;
  }
  // Only successful walks reach this line; a failed one is repeated on the next query. The views
  // passed on the way get no entry of their own.
  rootCache[value] = root;
  return root;
}

//===----------------------------------------------------------------------===//
// Storage stride mode
//===----------------------------------------------------------------------===//

std::optional<StorageStrideMode>
ViewLayoutResolver::getStorageStrideMode(Value value) {
  // L1 storage has the default mode whatever views lead to it, so this test comes before the cache
  // and before any walk.
  velkir::TensorType tensor = getEffectiveTensorType(value);
  if (tensor && tensor.getPointer() &&
      tensor.getPointer().getMemloc() == MemLoc::l1)
    return StorageStrideMode();
  Operation *def = value ? value.getDefiningOp() : nullptr;
  // This attribute marks an address that already carries the compact mode, so the answer is fixed
  // here with the full-slot flag off.
  if (isa_and_nonnull<MakeMemRefOp>(def) &&
      def->hasAttr(attr::kBufferCarriedCompact))
    return StorageStrideMode{true, false};
  if (auto it = strideModeCache.find(value); it != strideModeCache.end())
    return it->second;
  // The walk also passes re-typing views, and ends at L1 storage and at a
  // carried compact address.
  auto strideModeSource = [](Value view) -> Value {
    velkir::TensorType type = getEffectiveTensorType(view);
    if (!view || (type && type.getPointer() &&
                  type.getPointer().getMemloc() == MemLoc::l1))
      return Value();
    // A made memref ends the walk with or without the compact attribute; getStorageStrideMode then
    // settles it directly.
    Operation *def = view.getDefiningOp();
    if (isa_and_nonnull<MakeMemRefOp>(def))
      return Value();
    if (!getRegionForwardedOperand(view)) {
      if (auto dtype = dyn_cast_or_null<DTypeViewOp>(def))
        return dtype.getSource();
      if (auto cast = dyn_cast_or_null<StorageCastOp>(def))
        return cast.getSource();
    }
    return getOffsetWalkSource(view);
  };
  if (!answerChainDeepestFirst(
          value, strideModeSource,
          [&](Value view) { return strideModeCache.count(view) != 0; },
          [&](Value view) { return getStorageStrideMode(view).has_value(); }))
    return std::nullopt;

  // `own` is what this one view adds and `source` is where the rest comes from. Only a local slice
  // sets anything in `own`; the other views pass on the mode of their source.
  StorageStrideMode own;
  Value source;
  if (Value forwarded = getRegionForwardedOperand(value)) {
    source = forwarded;
  } else if (auto local = dyn_cast_or_null<LocalSliceOp>(def)) {
    // A local slice counts as compact unless it carries the declared-slot attribute, so the
    // absence of that attribute is what changes the mode.
    own.compact = !def->hasAttr(attr::kDeclaredSlotLayout);
    own.fullSlotSourceStride = def->hasAttr(attr::kBufferFullSlotSrcStride);
    source = local.getSource();
  } else if (Value reordered = getReorderingViewSource(def)) {
    source = reordered;
  } else if (auto dtype = dyn_cast_or_null<DTypeViewOp>(def)) {
    source = dtype.getSource();
  } else if (auto cast = dyn_cast_or_null<StorageCastOp>(def)) {
    source = cast.getSource();
  } else if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    source = tile.getSource();
  } else if (Value through = getPassThroughViewSource(def)) {
    source = through;
  } else if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    std::optional<StorageStrideMode> t =
        getStorageStrideMode(select.getTrueValue());
    if (!t)
      return std::nullopt;
    std::optional<StorageStrideMode> f =
        getStorageStrideMode(select.getFalseValue());
    if (!f)
      return std::nullopt;
    // The mode is a static property with no run-time form, so both branches must agree. This is
    // stricter than the residual offset, where differing branches become a select expression.
    if (*t != *f)
      return failResolve<std::optional<StorageStrideMode>>(
          value, "storage provenance", -1,
          "select branches use different compact/full-slot stride modes");
    strideModeCache[value] = *t;
    return t;
  } else if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    std::optional<StorageStrideMode> common;
    for (Value candidate : select.getCandidates()) {
      std::optional<StorageStrideMode> mode = getStorageStrideMode(candidate);
      if (!mode)
        return std::nullopt;
      if (common && *common != *mode)
        return failResolve<std::optional<StorageStrideMode>>(
            value, "storage provenance", -1,
            "tensor_select candidates use different compact/full-slot "
            "stride modes");
      if (!common)
        common = mode;
    }
    // A selection without candidates falls back to the default mode rather than failing.
    StorageStrideMode mode = common.value_or(StorageStrideMode());
    strideModeCache[value] = mode;
    return mode;
  } else {
    strideModeCache[value] = own;
    return own;
  }

  std::optional<StorageStrideMode> inherited = getStorageStrideMode(source);
  if (!inherited)
    return std::nullopt;
  // Each flag is sticky: once any view on the chain sets it, all views built on top keep it. A
  // compact slice over a source that has only the full-slot flag ends up with both.
  StorageStrideMode mode{own.compact || inherited->compact,
                         own.fullSlotSourceStride ||
                             inherited->fullSlotSourceStride};
  strideModeCache[value] = mode;
  return mode;
}

//===----------------------------------------------------------------------===//
// Residual offset
//===----------------------------------------------------------------------===//

ViewExprRef ViewLayoutResolver::localSliceElementOffset(LocalSliceOp slice,
                                                        Value value,
                                                        StringRef leafName) {
  // The width is the resolver's own element width and not one read from the slice, so all slices
  // on a chain yield offsets in the same unit and can be added.
  int64_t w = elementBitWidth;
  if (w <= 0)
    return failResolve(value, leafName, -1,
                       "local_slice element type has zero bit width");
  auto misaligned = [&]() {
    return failResolve(value, leafName, -1,
                       "local_slice byte offset is not element aligned");
  };
  // An offset operand takes precedence; the static byte attribute is read only when there is none.
  if (Value offset = slice.getOffset()) {
    ViewExprRef bytes = ViewExpr::fromValue(offset);
    if (ViewExpr::isConstant(bytes)) {
      // A constant offset is checked like a static one.
      uint64_t bits = static_cast<uint64_t>(bytes->getConstant()) * 8;
      if (bits % static_cast<uint64_t>(w) != 0)
        return misaligned();
      return ViewExpr::constant(
          static_cast<int64_t>(bits / static_cast<uint64_t>(w)));
    }
    // Converted exactly: whole bytes per element divide, sub-byte elements
    // multiply. The division must be shown exact: a remainder would be
    // dropped and the window would start inside an element.
    if (w % 8 == 0) {
      // For 32-bit elements the operand must be shown to be a multiple of 4. An operand computed
      // as %k * 4 passes, while a plain function argument does not, even if its run-time value
      // would fit.
      if (!isKnownMultipleOf(offset, w / 8))
        return failResolve(
            value, leafName, -1,
            "local_slice run-time byte offset is not shown to be a multiple "
            "of the element size (" +
                std::to_string(w / 8) +
                " bytes); compute it from a whole number of elements, e.g. "
                "arith.muli %k, %c" +
                std::to_string(w / 8));
      return ViewExpr::byteOffsetToElements(std::move(bytes), w / 8);
    }
    // Reached for widths that are not whole bytes. Widths 1, 2 and 4 divide a byte evenly, so
    // 4-bit elements give two per byte. A width such as 12 has no exact factor for a run-time
    // offset and fails.
    if (8 % w == 0)
      return ViewExpr::makeMul(std::move(bytes), ViewExpr::constant(8 / w));
    return misaligned();
  }
  uint64_t bits = static_cast<uint64_t>(slice.getOffsetBytes()) * 8;
  if (bits % static_cast<uint64_t>(w) != 0)
    return misaligned();
  return ViewExpr::constant(
      static_cast<int64_t>(bits / static_cast<uint64_t>(w)));
}

ViewExprRef ViewLayoutResolver::selectOverCandidates(
    TensorSelectOp select, llvm::function_ref<ViewExprRef(Value)> leaf) {
  SmallVector<ViewExprRef> leaves;
  for (Value candidate : select.getCandidates()) {
    ViewExprRef expr = leaf(candidate);
    // One unresolved candidate makes the whole selection unresolved, because a chain with a gap
    // would give no offset when the selector picks that candidate.
    if (!expr)
      return nullptr;
    leaves.push_back(std::move(expr));
  }
  // This guards the non-empty precondition of selectLeafBySelector.
  if (leaves.empty())
    return nullptr;
  return selectLeafBySelector(select.getSelector(), leaves);
}

// Sums the element offsets of the local slices between `value` and its root. With 32-bit elements,
// a slice at byte 32 of a slice at byte 64 gives 16 + 8 = 24. Null means failure, which differs
// from a constant zero.
ViewExprRef ViewLayoutResolver::getResidualOffset(Value value) {
  if (auto it = residualOffsetCache.find(value);
      it != residualOffsetCache.end())
    return it->second;
  if (!answerChainDeepestFirst(
          value, getOffsetWalkSource,
          [&](Value view) { return residualOffsetCache.count(view) != 0; },
          [&](Value view) { return bool(getResidualOffset(view)); }))
    return nullptr;

  Operation *def = value ? value.getDefiningOp() : nullptr;
  // Candidates may have different offsets, since the result is an expression that picks one by the
  // selector. No common value is needed, unlike for the axis map.
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    ViewExprRef chain = selectOverCandidates(
        select, [&](Value candidate) { return getResidualOffset(candidate); });
    if (chain)
      residualOffsetCache[value] = chain;
    return chain;
  }

  // Only a local slice replaces this zero. Permutations, tile slices and forwarded values
  // contribute nothing and take the offset of their source.
  ViewExprRef local = ViewExpr::constant(0);
  Value source;
  if (Value forwarded = getRegionForwardedOperand(value)) {
    source = forwarded;
  } else if (auto slice = dyn_cast_or_null<LocalSliceOp>(def)) {
    local = localSliceElementOffset(slice, value, "residual offset");
    if (!local)
      return nullptr;
    source = slice.getSource();
  } else if (Value reordered = getReorderingViewSource(def)) {
    source = reordered;
  } else if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    source = tile.getSource();
  } else if (Value through = getPassThroughViewSource(def)) {
    source = through;
  } else if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    ViewExprRef t = getResidualOffset(select.getTrueValue());
    if (!t)
      return nullptr;
    ViewExprRef f = getResidualOffset(select.getFalseValue());
    if (!f)
      return nullptr;
    ViewExprRef chosen = ViewExpr::makeSelect(
        ViewExpr::fromValue(select.getCondition()), std::move(t), std::move(f));
    residualOffsetCache[value] = chosen;
    return chosen;
  } else {
    // The walk ends at this value, so the offset is measured from here and starts at zero.
    residualOffsetCache[value] = local;
    return local;
  }

  ViewExprRef base = getResidualOffset(source);
  if (!base)
    return nullptr;
  ViewExprRef result = ViewExpr::makeAdd(std::move(base), std::move(local));
  residualOffsetCache[value] = result;
  return result;
}

//===----------------------------------------------------------------------===//
// Leaf queries
//===----------------------------------------------------------------------===//

ViewExprRef ViewLayoutResolver::leafFromStaticOrDynamic(
    ArrayRef<int64_t> leaves, ValueRange dynamicValues, int64_t index,
    Value value, StringRef leafName) {
  // This bounds check also protects callers: once a leaf is returned, `index` is known to be valid
  // for `leaves`.
  if (index < 0 || index >= static_cast<int64_t>(leaves.size()))
    return failResolve(value, leafName, index, "axis is out of range");
  int64_t leaf = leaves[index];
  if (!isDynamicLeaf(leaf))
    return ViewExpr::constant(leaf);
  // Static leaves have no operand, so the operand number is the count of dynamic leaves before
  // this one. For leaves [16, ?, ?], index 2 has one dynamic leaf in front of it and reads
  // dynamicValues[1].
  size_t n = llvm::count_if(leaves.take_front(index), isDynamicLeaf);
  if (n < dynamicValues.size())
    return ViewExpr::fromValue(dynamicValues[n]);
  return failResolve(value, leafName, index,
                     "dynamic leaf has no explicit SSA source");
}

ViewExprRef ViewLayoutResolver::getTileLeaf(Value tile, int64_t index) {
  auto type = tile ? dyn_cast<TileType>(tile.getType()) : TileType();
  if (!type)
    return failResolve(tile, "tile", index, "tile has no TileType");
  SmallVector<int64_t> leaves;
  collectTileLeaves(type, leaves);
  ViewExprRef leaf = leafFromStaticOrDynamic(leaves, getDynamicLeafValues(tile),
                                             index, tile, "tile");
  // The order of the tests matters: a null leaf may come from an index out of range, and
  // leaves[index] must not be read then. Static leaves are returned as they are, without applying
  // the alignment.
  if (!leaf || !isDynamicLeaf(leaves[index]))
    return leaf;
  // A dynamic leaf with a declared alignment is used rounded down to it.
  ArrayRef<int64_t> alignment = type.getAlignment();
  // The alignment list may be shorter than the leaves, and entries below 2 round nothing. With
  // alignment 8, a run-time size of 21 becomes 21 / 8 * 8 = 16.
  if (index < static_cast<int64_t>(alignment.size()) && alignment[index] >= 2) {
    ViewExprRef g = ViewExpr::constant(alignment[index]);
    return ViewExpr::makeMul(ViewExpr::makeDivU(std::move(leaf), g), g);
  }
  return leaf;
}

ViewExprRef ViewLayoutResolver::getCoordLeaf(Value coord, int64_t index) {
  auto type = coord ? dyn_cast<CoordType>(coord.getType()) : CoordType();
  if (!type)
    return failResolve(coord, "coord", index, "coord has no CoordType");
  SmallVector<int64_t> leaves;
  collectCoordLeaves(type, leaves);
  return leafFromStaticOrDynamic(leaves, getDynamicLeafValues(coord), index,
                                 coord, "coord");
}

std::optional<SmallVector<int64_t>>
ViewLayoutResolver::getMemRefSliceCoordLeaves(MemRefSliceOp slice) {
  using Result = std::optional<SmallVector<int64_t>>;
  velkir::TensorType parent = getEffectiveTensorType(slice.getMemref());
  Value coord = slice.getCoord();
  if (!parent || !parent.getLogicalLayout() || !coord || !coord.getType())
    return failResolve<Result>(slice.getResult(), "coord", -1,
                               "memref_slice has invalid types");
  SmallVector<int64_t> markers;
  // The markers are collected against the parent's shape, so the coord tree has to match its
  // structure. They are either static coordinates or dynamic markers to be resolved later by
  // getMemRefSliceCoordLeaf.
  if (!collectSliceCoordMarkers(parent.getLogicalLayout().getShape(),
                                coord.getType(), markers))
    return failResolve<Result>(slice.getResult(), "coord", -1,
                               "coord tree does not match parent logical "
                               "shape");
  return markers;
}

std::optional<SmallVector<int64_t>>
ViewLayoutResolver::getMemRefSliceSizeLeaves(MemRefSliceOp slice) {
  using Result = std::optional<SmallVector<int64_t>>;
  Value sizes = slice.getSizes();
  if (!sizes)
    return failResolve<Result>(slice.getResult(), "size", -1,
                               "legacy memref_slice has no sizes operand");
  auto sizesType = dyn_cast<ShapeType>(sizes.getType());
  velkir::TensorType parent = getEffectiveTensorType(slice.getMemref());
  if (!sizesType || !parent || !parent.getLogicalLayout())
    return failResolve<Result>(slice.getResult(), "size", -1,
                               "memref_slice has invalid types");
  SmallVector<int64_t> leaves;
  collectShapeLeaves(sizesType, leaves);
  // Sizes are matched to the parent by leaf position, so the counts must be equal before an index
  // into one can be used for the other.
  if (leaves.size() != view_detail::getLogicalShapeLeaves(parent).size())
    return failResolve<Result>(slice.getResult(), "size", -1,
                               "sizes tree does not match parent logical "
                               "shape");
  return leaves;
}

// `leaves` must be the list that getMemRefSliceCoordLeaves returned for this same slice, because
// the dynamic markers in it are counted to find the operand of the coord.
ViewExprRef ViewLayoutResolver::getMemRefSliceCoordLeaf(
    MemRefSliceOp slice, ArrayRef<int64_t> leaves, int64_t index) {
  return leafFromStaticOrDynamic(leaves, getDynamicLeafValues(slice.getCoord()),
                                 index, slice.getCoord(), "coord");
}

// `leaves` comes from getMemRefSliceSizeLeaves on the same slice. That call also rejects a slice
// without a sizes operand, so it has to succeed first.
ViewExprRef ViewLayoutResolver::getMemRefSliceSizeLeaf(MemRefSliceOp slice,
                                                       ArrayRef<int64_t> leaves,
                                                       int64_t index) {
  return leafFromStaticOrDynamic(leaves, getDynamicLeafValues(slice.getSizes()),
                                 index, slice.getSizes(), "size");
}
