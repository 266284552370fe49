//===- ViewLeafResolution.cpp - offsets, strides, extents and origins -----===//
//
// The per-leaf resolution of the view layout resolver: the base offset of a
// view, the stride and extent of one of its axes, its origin along one axis
// of the root, the stride of an axis of the root itself, and the compact
// producer extent and origin of a view whose storage uses a producer's
// compact packing. Static leaves are constants read from the value's type;
// dynamic ones are looked up through the producer of the value.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/ViewLayoutResolver.h"
#include "transforms/layout/ViewResolverSupport.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::view_detail;

/// Scales an extent or stride from elements of `from` bits to elements of
/// `to` bits: narrower elements multiply, wider ones divide. None when a
/// width is zero: such a view never divides.
static ViewExprRef scaleByWidths(ViewExprRef leaf, int64_t from, int64_t to) {
  // Equal widths return before the zero check, so a leaf passes through unchanged even when both
  // widths are 0; the null result is left for widths that differ with one of them not positive.
  if (from == to)
    return leaf;
  if (from <= 0 || to <= 0)
    return nullptr;
  // Going from 32-bit to 8-bit elements gives 32 / 8 = 4, so a leaf of 5 becomes 20.
  if (to < from)
    return ViewExpr::makeMul(std::move(leaf), ViewExpr::constant(from / to));
  // Going from 8-bit to 32-bit elements divides by 32 / 8 = 4, so a leaf of 20 becomes 5.
  return ViewExpr::makeDivU(std::move(leaf), ViewExpr::constant(to / from));
}

//===----------------------------------------------------------------------===//
// Strides and extents
//===----------------------------------------------------------------------===//

ViewExprRef ViewLayoutResolver::resolveStrideLeaf(Value value, int64_t index) {
  return resolveStrideOrExtentLeaf(value, index, /*stride=*/true);
}

ViewExprRef ViewLayoutResolver::resolveExtentLeaf(Value value, int64_t index) {
  return resolveStrideOrExtentLeaf(value, index, /*stride=*/false);
}

// Answers from the cache, then from a static leaf in the value's type, then from the producer of
// the value, and last from the candidates of a tensor_select. The recursion runs through the
// public stride and extent queries, so each view on the way to the root gets a cache entry of its
// own.
ViewExprRef ViewLayoutResolver::resolveStrideOrExtentLeaf(Value value,
                                                          int64_t i,
                                                          bool stride) {
  // Stride and extent keep separate maps because their keys are the same pair of value and axis.
  // The reference stays valid while the recursive calls below insert into the same map; an
  // iterator or a reference to an entry would not, which is why the result is stored with a fresh
  // lookup at the end.
  auto &cache = stride ? strideCache : extentCache;
  StringRef leafName = stride ? "stride" : "extent";
  if (auto it = cache.find({value, i}); it != cache.end())
    return it->second;

  velkir::TensorType tensor = getEffectiveTensorType(value);
  if (!tensor || !tensor.getLogicalLayout())
    return failResolve(value, leafName, i,
                       "value has no effective memref type");
  SmallVector<int64_t> leaves =
      stride ? view_detail::getLogicalStrideLeaves(tensor)
             : view_detail::getLogicalShapeLeaves(tensor);
  if (i < 0 || i >= static_cast<int64_t>(leaves.size()))
    return failResolve(value, leafName, i, "axis is out of range");
  // A static leaf settles the query without a look at the producer, so the lookups below run for
  // dynamic leaves alone. A view with a static type therefore resolves even when its producer is
  // of a kind the lookups do not support.
  if (!isDynamicLeaf(leaves[i])) {
    ViewExprRef leaf = ViewExpr::constant(leaves[i]);
    cache[{value, i}] = leaf;
    return leaf;
  }

  LeafLookup found = stride ? lookupStrideThroughProducer(value, i, leaves)
                            : lookupExtentThroughProducer(value, i, leaves);
  // An ended lookup has been reported already, so the null result goes back without a second
  // report and without trying the tensor_select path.
  if (found.ended)
    return nullptr;
  ViewExprRef expr = std::move(found.expr);
  if (!expr) {
    // Neither lookup has a row for tensor_select, which therefore arrives here with an empty
    // expression that has not ended. The same leaf is resolved on each candidate through this
    // method, so a static candidate contributes a constant and a dynamic one goes through its own
    // producer.
    if (TensorSelectOp select = getDefiningTensorSelect(value)) {
      expr = selectOverCandidates(select, [&](Value candidate) {
        return resolveStrideOrExtentLeaf(candidate, i, stride);
      });
      if (!expr)
        return nullptr;
    }
  }
  if (!expr)
    return failResolve(value, leafName, i,
                       "dynamic leaf has no supported source");
  // Failures never reach this line and are not cached, so asking again for a leaf that failed
  // walks the chain again.
  cache[{value, i}] = expr;
  return expr;
}

// Tries one kind of producer after another and rewrites the query into one on the producer's
// source, or builds the stride from the producer's operands. The caller has already checked that
// the value has a tensor type, that the axis is within the leaves and that the leaf is dynamic;
// the rows rely on this and do not test for a negative axis.
ViewLayoutResolver::LeafLookup
ViewLayoutResolver::lookupStrideThroughProducer(Value value, int64_t i,
                                                ArrayRef<int64_t> leaves) {
  auto pass = [](ViewExprRef e) { return LeafLookup{std::move(e), false}; };
  // Marks a null expression as ended, for rows whose result is final.
  auto direct = [](ViewExprRef e) {
    bool failed = !e;
    return LeafLookup{std::move(e), failed};
  };
  auto fail = [&](StringRef reason) {
    failResolve(value, "stride", i, reason);
    return LeafLookup{nullptr, true};
  };

  // This test has to come before the block argument case at the end: an argument that forwards an
  // operand takes the stride of that operand, and would otherwise be described by run-time leaves
  // as if it were a root. It also precedes the use of the defining operation, which is null for
  // block arguments.
  if (Value forwarded = getRegionForwardedOperand(value))
    return pass(resolveStrideLeaf(forwarded, i));
  Operation *def = value.getDefiningOp();
  if (auto permute = dyn_cast_or_null<PermuteViewOp>(def)) {
    ArrayRef<int64_t> dims = permute.getDims();
    if (i >= static_cast<int64_t>(dims.size()))
      return fail("permute_view axis is out of range");
    // Axis i of the permuted view is axis dims[i] of the source. With dims [2, 0, 1], the stride
    // of axis 0 is the source's stride of axis 2.
    return pass(resolveStrideLeaf(permute.getSource(), dims[i]));
  }
  if (auto reshape = dyn_cast_or_null<ReshapeViewOp>(def)) {
    ArrayRef<int64_t> newShape = reshape.getNewShape();
    if (i >= static_cast<int64_t>(newShape.size()))
      return fail("axis is out of range for new_shape");
    // A packed stride depends on the sizes after the axis and not on the axis's own size. For
    // new_shape [4, ?, 8], the stride of axis 0 is the dynamic entry times 8, read from the
    // operands of the reshape without asking its source.
    if (llvm::any_of(newShape.drop_front(i + 1), isDynamicLeaf)) {
      // The packed row-major stride over the entries after the axis.
      ViewExprRef product = ViewExpr::constant(1);
      for (int64_t j = i + 1, e = newShape.size(); j < e; ++j) {
        ViewExprRef entry = leafFromStaticOrDynamic(
            newShape, reshape.getDynamicValues(), j, value, "stride");
        if (!entry)
          return LeafLookup{nullptr, true};
        product = ViewExpr::makeMul(std::move(product), std::move(entry));
      }
      return pass(std::move(product));
    }
    if (!isIdentityReshape(reshape))
      return fail("reshape_view changes the logical shape; strides cannot be "
                  "mapped through it");
    return pass(resolveStrideLeaf(reshape.getSource(), i));
  }
  if (auto dtype = dyn_cast_or_null<DTypeViewOp>(def)) {
    ViewExprRef s = resolveStrideLeaf(dtype.getSource(), i);
    if (!s)
      return LeafLookup{nullptr, true};
    std::optional<int64_t> rank = getEffectiveRank(value);
    if (!rank)
      return LeafLookup{nullptr, true};
    int64_t a =
        getTensorElementBitWidth(getEffectiveTensorType(dtype.getSource()));
    int64_t b = getTensorElementBitWidth(getEffectiveTensorType(value));
    // Strides count elements, so a new element width rescales the outer axes, while the innermost
    // stride keeps its value. A 32-bit view with strides [8, 1] seen as 8-bit elements has strides
    // [32, 1]. The extent lookup does the opposite and rescales the innermost axis alone.
    if (a == b || i == *rank - 1)
      return LeafLookup{std::move(s), false};
    // A zero width leaves the leaf without a source.
    return LeafLookup{scaleByWidths(std::move(s), a, b), false};
  }
  if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    std::optional<int64_t> rs = getEffectiveRank(tile.getSource());
    std::optional<int64_t> rv = getEffectiveRank(value);
    if (!rs || !rv || i >= *rv)
      return fail("invalid tile_slice axis map");
    // Axes are aligned at the innermost end, since the source may have more leading axes than the
    // tile. With source rank 4 and view rank 3, axis 0 of the view reads axis 1 of the source.
    return pass(resolveStrideLeaf(tile.getSource(), *rs - *rv + i));
  }
  if (Value through = getPassThroughViewSource(def))
    return pass(resolveStrideLeaf(through, i));
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    ViewExprRef t = resolveStrideLeaf(select.getTrueValue(), i);
    if (!t)
      return LeafLookup{nullptr, true};
    ViewExprRef f = resolveStrideLeaf(select.getFalseValue(), i);
    if (!f)
      return LeafLookup{nullptr, true};
    return direct(
        ViewExpr::makeSelect(ViewExpr::fromValue(select.getCondition()),
                             std::move(t), std::move(f)));
  }
  if (auto local = dyn_cast_or_null<LocalSliceOp>(def)) {
    velkir::TensorType tensor = getEffectiveTensorType(value);
    // The product below describes a packed slot, so it holds for an identity layout map without a
    // user stride. Other slices must not reach it, since their strides cannot be derived from the
    // tile extents alone.
    if (tensor.getLayoutMapKind() != LayoutMapKind::identity ||
        local.getUserStrideAttr())
      return fail("dynamic local_slice stride is not packed Identity");
    // The width is used as a divisor twice, hence the zero check. Widths above 256 are refused as
    // well: 256 / w would be 0 and would become the divisor of the rounding below.
    int64_t w = getTensorElementBitWidth(tensor);
    if (w == 0 || 256 / w == 0)
      return fail("invalid element width for local_slice alignment");
    // Elements per 32-byte block: the innermost tile extent is padded to it.
    int64_t a = 256 / w;
    int64_t count = leaves.size();
    ViewExprRef product = ViewExpr::constant(1);
    // Multiplies the tile extents inside the axis, from the innermost outwards, with the innermost
    // one rounded up to whole blocks. For 32-bit elements a is 8, so a tile [3, 5, 10] pads 10 to
    // (10 + 7) / 8 * 8 = 16, and the stride of axis 0 is 16 * 5 = 80. For the innermost axis the
    // loop does not run and the stride is 1.
    for (int64_t j = count - 1; j > i; --j) {
      ViewExprRef t = getTileLeaf(local.getTile(), j);
      if (!t)
        return LeafLookup{nullptr, true};
      if (j == count - 1)
        t = ViewExpr::makeMul(
            ViewExpr::makeDivU(
                ViewExpr::makeAdd(std::move(t), ViewExpr::constant(a - 1)),
                ViewExpr::constant(a)),
            ViewExpr::constant(a));
      product = ViewExpr::makeMul(std::move(product), std::move(t));
    }
    return direct(std::move(product));
  }
  if (auto memref = dyn_cast_or_null<MakeMemRefOp>(def)) {
    MakeLayoutOp layout = getDefiningMakeLayout(memref.getLayout());
    auto makeStride = layout ? layout.getStride().getDefiningOp<MakeStrideOp>()
                             : MakeStrideOp();
    if (!makeStride)
      return fail("dynamic root stride has no make_stride source");
    // The operands of make_stride stand for the dynamic leaves alone, so the operand is found by
    // counting dynamic leaves and not by axis. With leaves [?, 4, ?], axis 2 takes operand 1.
    return pass(leafFromStaticOrDynamic(leaves, makeStride->getOperands(), i,
                                        value, "stride"));
  }
  // An argument that forwards nothing is as far as the chain can be followed, so its stride
  // becomes a leaf to be read from the argument's layout at run time.
  if (isa<BlockArgument>(value))
    return LeafLookup{ViewExpr::rootStride(value, i), false};
  // Empty but not ended: no row applied and nothing was reported, so the caller may still try a
  // tensor_select and otherwise reports the failure itself.
  return LeafLookup{nullptr, false};
}

// Works like the stride lookup, under the same preconditions, but the rows differ where a producer
// cuts the shape. Slices take their extents from tile or size operands, and tile_slice also has to
// clip against the extent of its source.
ViewLayoutResolver::LeafLookup
ViewLayoutResolver::lookupExtentThroughProducer(Value value, int64_t i,
                                                ArrayRef<int64_t> leaves) {
  auto pass = [](ViewExprRef e) { return LeafLookup{std::move(e), false}; };
  auto fail = [&](StringRef reason) {
    failResolve(value, "extent", i, reason);
    return LeafLookup{nullptr, true};
  };
  const LeafLookup failed{nullptr, true};

  if (Value forwarded = getRegionForwardedOperand(value))
    return pass(resolveExtentLeaf(forwarded, i));
  Operation *def = value.getDefiningOp();
  if (auto permute = dyn_cast_or_null<PermuteViewOp>(def)) {
    ArrayRef<int64_t> dims = permute.getDims();
    if (i >= static_cast<int64_t>(dims.size()))
      return fail("permute_view axis is out of range");
    return pass(resolveExtentLeaf(permute.getSource(), dims[i]));
  }
  if (auto reshape = dyn_cast_or_null<ReshapeViewOp>(def)) {
    ArrayRef<int64_t> newShape = reshape.getNewShape();
    if (i >= static_cast<int64_t>(newShape.size()))
      return fail("axis is out of range for new_shape");
    // A dynamic entry of new_shape carries its extent in the reshape's own operands, so the source
    // is not consulted and the reshape need not be an identity. For a static entry the query moves
    // on to the source, which is valid on the same axis for an identity reshape.
    if (isDynamicLeaf(newShape[i]))
      return pass(leafFromStaticOrDynamic(newShape, reshape.getDynamicValues(),
                                          i, value, "extent"));
    if (!isIdentityReshape(reshape))
      return fail("reshape_view changes the logical shape; extents cannot be "
                  "mapped through it");
    return pass(resolveExtentLeaf(reshape.getSource(), i));
  }
  if (auto dtype = dyn_cast_or_null<DTypeViewOp>(def)) {
    ViewExprRef e = resolveExtentLeaf(dtype.getSource(), i);
    if (!e)
      return failed;
    std::optional<int64_t> rank = getEffectiveRank(value);
    if (!rank)
      return failed;
    int64_t a =
        getTensorElementBitWidth(getEffectiveTensorType(dtype.getSource()));
    int64_t b = getTensorElementBitWidth(getEffectiveTensorType(value));
    // The innermost axis alone changes its element count under a new width: 64 elements of 16 bits
    // are 32 elements of 32 bits, while the outer axes still count the same rows.
    if (a == b || i != *rank - 1)
      return LeafLookup{std::move(e), false};
    return LeafLookup{scaleByWidths(std::move(e), a, b), false};
  }
  if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    std::optional<int64_t> rs = getEffectiveRank(tile.getSource());
    std::optional<int64_t> rv = getEffectiveRank(value);
    if (!rs || !rv || i >= *rv)
      return fail("invalid tile_slice rank or tile leaves");
    ViewExprRef s = resolveExtentLeaf(tile.getSource(), *rs - *rv + i);
    if (!s)
      return failed;
    ViewExprRef c = getCoordLeaf(tile.getCoord(), i);
    if (!c)
      return failed;
    ViewExprRef t = getTileLeaf(tile.getTile(), i);
    if (!t)
      return failed;
    // The tile at that coordinate: short at the tail, empty beyond the end.
    ViewExprRef start = ViewExpr::makeMul(std::move(c), t);
    // With source extent 10 and tile 4, coordinate 1 starts at 4 and gives min(10 - 4, 4) = 4,
    // coordinate 2 starts at 8 and gives min(2, 4) = 2, and coordinate 3 starts at 12 and gives 0.
    // The comparison guards the subtraction, which wraps: 10 - 12 read as unsigned is huge, and
    // the minimum would then report a full tile of 4.
    return LeafLookup{
        ViewExpr::makeSelect(
            ViewExpr::makeCmpUgt(s, start),
            ViewExpr::makeMinU(ViewExpr::makeSub(s, start), std::move(t)),
            ViewExpr::constant(0)),
        false};
  }
  // The extent is the tile leaf as written, with no clipping against the source as tile_slice
  // does.
  if (auto local = dyn_cast_or_null<LocalSliceOp>(def))
    return pass(getTileLeaf(local.getTile(), i));
  if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def)) {
    std::optional<SmallVector<int64_t>> coords =
        getMemRefSliceCoordLeaves(slice);
    if (!coords || i >= static_cast<int64_t>(coords->size()))
      return fail("memref_slice axis map is invalid");
    // A kept axis is not cut and has the extent of the parent. A sliced axis takes its entry from
    // the sizes operand, or 1 when the slice has no sizes and the coordinate picks a single
    // position.
    if ((*coords)[i] == kKeepCoord)
      return pass(resolveExtentLeaf(slice.getMemref(), i));
    if (!slice.getSizes())
      return LeafLookup{ViewExpr::constant(1), false};
    std::optional<SmallVector<int64_t>> sizes = getMemRefSliceSizeLeaves(slice);
    if (!sizes || i >= static_cast<int64_t>(sizes->size()))
      return fail("memref_slice sizes map is invalid");
    return pass(getMemRefSliceSizeLeaf(slice, *sizes, i));
  }
  if (auto buf = dyn_cast_or_null<MakeBufOp>(def))
    return pass(resolveExtentLeaf(buf.getSource(), i));
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    ViewExprRef t = resolveExtentLeaf(select.getTrueValue(), i);
    if (!t)
      return failed;
    ViewExprRef f = resolveExtentLeaf(select.getFalseValue(), i);
    if (!f)
      return failed;
    return LeafLookup{
        ViewExpr::makeSelect(ViewExpr::fromValue(select.getCondition()),
                             std::move(t), std::move(f)),
        false};
  }
  if (auto memref = dyn_cast_or_null<MakeMemRefOp>(def)) {
    MakeLayoutOp layout = getDefiningMakeLayout(memref.getLayout());
    auto makeShape =
        layout ? layout.getShape().getDefiningOp<MakeShapeOp>() : MakeShapeOp();
    if (!makeShape)
      return fail("dynamic root extent has no make_shape source");
    return pass(leafFromStaticOrDynamic(leaves, makeShape->getOperands(), i,
                                        value, "extent"));
  }
  if (isa<BlockArgument>(value))
    return LeafLookup{ViewExpr::rootExtent(value, i), false};
  return LeafLookup{nullptr, false};
}

// An ordinary root answers through its stride leaf. A tensor_select root may choose between
// different allocations, so the stride becomes a selection over the roots of its candidates. The
// call recurses because the root of a candidate can be a tensor_select again.
ViewExprRef ViewLayoutResolver::resolveRootStrideLeaf(Value root, int64_t i) {
  TensorSelectOp select = getDefiningTensorSelect(root);
  if (!select)
    return resolveStrideLeaf(root, i);
  if (auto it = rootStrideCache.find({root, i}); it != rootStrideCache.end())
    return it->second;
  ViewExprRef chain = selectOverCandidates(select, [&](Value candidate) {
    Value candidateRoot = findViewChainRoot(candidate);
    if (!candidateRoot)
      return ViewExprRef();
    return resolveRootStrideLeaf(candidateRoot, i);
  });
  if (chain)
    rootStrideCache[{root, i}] = chain;
  return chain;
}

//===----------------------------------------------------------------------===//
// Base offsets
//===----------------------------------------------------------------------===//

ViewExprRef ViewLayoutResolver::resolveOffset(Value value) {
  if (auto it = offsetCache.find(value); it != offsetCache.end())
    return it->second;
  // The chain is answered from its deep end through this same method, so the recursive call on the
  // source further down finds a cached offset. The first callback tells which views already have
  // one, the second computes it and signals failure with false.
  if (!answerChainDeepestFirst(
          value, getOffsetWalkSource,
          [&](Value view) { return offsetCache.count(view) != 0; },
          [&](Value view) { return bool(resolveOffset(view)); }))
    return nullptr;
  // Stores successful results alone. The walk above recognises an answered view by its cache
  // entry, so an empty handle in the cache would pass for an answer.
  auto done = [&](ViewExprRef result) {
    if (result)
      offsetCache[value] = result;
    return result;
  };

  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def))
    return done(selectOverCandidates(
        select, [&](Value candidate) { return resolveOffset(candidate); }));

  // From here on, local collects what this view adds by itself and source is the view it is taken
  // from; the result is the offset of source plus local. Branches that already hold a complete
  // offset return early instead.
  ViewExprRef local = ViewExpr::constant(0);
  Value source;
  if (Value forwarded = getRegionForwardedOperand(value)) {
    source = forwarded;
  } else if (auto slice = dyn_cast_or_null<LocalSliceOp>(def)) {
    local = localSliceElementOffset(slice, value, "offset");
    if (!local)
      return nullptr;
    source = slice.getSource();
  } else if (Value reordered = getReorderingViewSource(def)) {
    source = reordered;
  } else if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    source = tile.getSource();
    std::optional<int64_t> rs = getEffectiveRank(source);
    std::optional<int64_t> rv = getEffectiveRank(value);
    // A source of lower rank than the view would make the index j + rs - rv negative for the first
    // axes.
    if (!rs || !rv || *rs < *rv)
      return failResolve(value, "offset", -1,
                         "invalid tile_slice rank or tile leaves");
    SmallVector<int64_t> coordLeaves;
    if (auto coordType = dyn_cast<CoordType>(tile.getCoord().getType()))
      collectCoordLeaves(coordType, coordLeaves);
    // Each axis adds coordinate * tile extent * source stride, in elements: coordinate 2 with tile
    // 4 and stride 16 adds 2 * 4 * 16 = 128. Skipping static zeros also avoids resolving their
    // tile and stride leaves, so an unresolvable stride does not fail the offset where it is not
    // needed. If the coordinate is not of CoordType, the list stays empty and no axis is skipped.
    for (int64_t j = 0; j < *rv; ++j) {
      // A static zero coordinate adds nothing.
      if (j < static_cast<int64_t>(coordLeaves.size()) && coordLeaves[j] == 0)
        continue;
      ViewExprRef c = getCoordLeaf(tile.getCoord(), j);
      if (!c)
        return nullptr;
      ViewExprRef t = getTileLeaf(tile.getTile(), j);
      if (!t)
        return nullptr;
      ViewExprRef s = resolveStrideLeaf(source, j + *rs - *rv);
      if (!s)
        return nullptr;
      local = ViewExpr::makeAdd(
          std::move(local),
          ViewExpr::makeMul(ViewExpr::makeMul(std::move(c), std::move(t)),
                            std::move(s)));
    }
  } else if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def)) {
    source = slice.getMemref();
    std::optional<SmallVector<int64_t>> coords =
        getMemRefSliceCoordLeaves(slice);
    if (!coords)
      return nullptr;
    for (int64_t j = 0, e = coords->size(); j < e; ++j) {
      // A kept axis starts where the parent starts and a zero coordinate moves nothing, so neither
      // needs the parent's stride to be resolvable. The other coordinates are element positions
      // and are multiplied by the stride directly, without a tile extent.
      if ((*coords)[j] == 0 || (*coords)[j] == kKeepCoord)
        continue;
      ViewExprRef c = getMemRefSliceCoordLeaf(slice, *coords, j);
      if (!c)
        return nullptr;
      ViewExprRef s = resolveStrideLeaf(source, j);
      if (!s)
        return nullptr;
      local = ViewExpr::makeAdd(
          std::move(local), ViewExpr::makeBinary(ViewExprKind::StrideMul,
                                                 std::move(c), std::move(s)));
    }
  } else if (auto buf = dyn_cast_or_null<MakeBufOp>(def)) {
    source = buf.getSource();
  } else if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    // Both branches are resolved down to their own roots, so the selection is already the complete
    // offset and no base is added.
    ViewExprRef t = resolveOffset(select.getTrueValue());
    if (!t)
      return nullptr;
    ViewExprRef f = resolveOffset(select.getFalseValue());
    if (!f)
      return nullptr;
    return done(ViewExpr::makeSelect(ViewExpr::fromValue(select.getCondition()),
                                     std::move(t), std::move(f)));
  } else {
    // A root allocation, a re-typed view, an argument forwarding nothing.
    return done(std::move(local));
  }

  ViewExprRef base = resolveOffset(source);
  if (!base)
    return nullptr;
  return done(ViewExpr::makeAdd(std::move(base), std::move(local)));
}

//===----------------------------------------------------------------------===//
// Origins
//===----------------------------------------------------------------------===//

ViewExprRef ViewLayoutResolver::resolveOriginLeaf(Value value, int64_t a) {
  if (auto it = originCache.find({value, a}); it != originCache.end())
    return it->second;
  if (!answerChainDeepestFirst(
          value, getOriginWalkSource,
          [&](Value view) { return originCache.count({view, a}) != 0; },
          [&](Value view) { return bool(resolveOriginLeaf(view, a)); }))
    return nullptr;
  auto done = [&](ViewExprRef result) {
    if (result)
      originCache[{value, a}] = result;
    return result;
  };

  // The queries below report their own failures; only a mapping that they
  // answered but that does not fit is reported here.
  Value root = findViewChainRoot(value);
  if (!root)
    return nullptr;
  // The range of the axis is judged by the storage root, since a selection between different
  // allocations is represented by the type of a substitute allocation.
  std::optional<int64_t> rr = getEffectiveRank(getStorageRoot(root));
  if (!rr)
    return nullptr;
  std::optional<int64_t> rv = getEffectiveRank(value);
  if (!rv)
    return nullptr;
  // The axis stays in root numbering through the whole recursion, and m is the axis of this view
  // it corresponds to. When m is -1 the root axis does not appear in the view, local stays 0 and
  // the origin is that of the source.
  std::optional<int64_t> m = mapRootAxisToView(value, a);
  if (!m)
    return nullptr;
  if (a < 0 || a >= *rr)
    return failResolve(value, "origin", a, "invalid root/current rank mapping");

  Operation *def = value.getDefiningOp();
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def))
    return done(selectOverCandidates(select, [&](Value candidate) {
      return resolveOriginLeaf(candidate, a);
    }));

  ViewExprRef local = ViewExpr::constant(0);
  Value source;
  if (Value forwarded = getRegionForwardedOperand(value)) {
    source = forwarded;
  } else if (auto slice = dyn_cast_or_null<LocalSliceOp>(def)) {
    // A slice that changes the layout map kind is a root of the chain.
    if (changesLayoutMapKind(slice))
      return done(std::move(local));
    // The slice adds nothing to the origin here; the element offset from its byte offset is
    // answered separately, by the residual offset.
    source = slice.getSource();
  } else if (Value reordered = getReorderingViewSource(def)) {
    source = reordered;
  } else if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    source = tile.getSource();
    // Coordinates count tiles, so the origin moves by coordinate * tile extent: coordinate 3 with
    // tile 4 adds 12. Unlike in the offset, no stride is involved, because an origin is a position
    // along one axis.
    if (*m >= 0 && *m < *rv) {
      ViewExprRef t = getTileLeaf(tile.getTile(), *m);
      ViewExprRef c = t ? getCoordLeaf(tile.getCoord(), *m) : nullptr;
      if (!t || !c)
        return failResolve(value, "origin", a,
                           "invalid tile_slice axis mapping");
      local = ViewExpr::makeMul(std::move(c), std::move(t));
    }
  } else if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def)) {
    source = slice.getMemref();
    std::optional<int64_t> pr = getEffectiveRank(source);
    std::optional<SmallVector<int64_t>> coords =
        pr ? getMemRefSliceCoordLeaves(slice) : std::nullopt;
    // The coordinate list is indexed with the view axis m, which is right only if view, parent and
    // coordinates have the same number of axes.
    if (!pr || !coords || *rv != *pr ||
        *rv != static_cast<int64_t>(coords->size()))
      return failResolve(value, "origin", a,
                         "memref_slice must preserve the parent rank");
    if (*m >= 0 && *m < *rv && (*coords)[*m] != kKeepCoord) {
      local = getMemRefSliceCoordLeaf(slice, *coords, *m);
      if (!local)
        return nullptr;
    }
  } else if (auto buf = dyn_cast_or_null<MakeBufOp>(def)) {
    source = buf.getSource();
  } else if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    ViewExprRef t = resolveOriginLeaf(select.getTrueValue(), a);
    if (!t)
      return nullptr;
    ViewExprRef f = resolveOriginLeaf(select.getFalseValue(), a);
    if (!f)
      return nullptr;
    return done(ViewExpr::makeSelect(ViewExpr::fromValue(select.getCondition()),
                                     std::move(t), std::move(f)));
  } else {
    return done(std::move(local));
  }

  ViewExprRef base = resolveOriginLeaf(source, a);
  if (!base)
    return nullptr;
  return done(ViewExpr::makeAdd(std::move(base), std::move(local)));
}

//===----------------------------------------------------------------------===//
// Compact producer leaves
//===----------------------------------------------------------------------===//

CompactLeafResult ViewLayoutResolver::resolveCompactLeaf(Value value, int64_t i,
                                                         CompactLeafKind kind) {
  // The kind belongs to the key because the index has two meanings: an axis of the value for an
  // extent, a root axis for an origin.
  CompactKey key{value, i, static_cast<int>(kind)};
  if (auto it = compactCache.find(key); it != compactCache.end())
    return it->second;
  CompactLeafResult result = computeCompactLeaf(value, i, kind);
  // Tests whether the optional holds a result, not whether the expression is set, so the answer
  // "no packing boundary" is cached like a leaf and only failures are computed again.
  if (result)
    compactCache[key] = *result;
  return result;
}

// Walks towards the root looking for the producer whose packing the storage uses: a make_memref
// that carries the compact attribute, or the qualifying local_slice nearest to the root.
// Selections must agree on whether such a producer exists. The three outcomes have to be kept
// apart on each return: failure, success without a boundary, and a leaf.
CompactLeafResult ViewLayoutResolver::computeCompactLeaf(Value value, int64_t i,
                                                         CompactLeafKind kind) {
  constexpr StringLiteral kLeaf = "compact producer extent";
  const CompactLeafResult noBoundary = ViewExprRef();
  auto fail = [&](StringRef reason) {
    return failResolve<CompactLeafResult>(value, kLeaf, i, reason);
  };
  // The other resolvers signal failure with a null handle, which as a CompactLeafResult would mean
  // success without a boundary. Their results have to pass through here so that a failure stays
  // one.
  auto fromLeaf = [](ViewExprRef leaf) -> CompactLeafResult {
    if (!leaf)
      return std::nullopt;
    return leaf;
  };
  bool origin = kind == CompactLeafKind::Origin;

  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (isa_and_nonnull<MakeMemRefOp>(def) &&
      def->hasAttr(attr::kBufferCarriedCompact))
    return origin ? CompactLeafResult(ViewExpr::constant(0))
                  : fromLeaf(resolveExtentLeaf(value, i));

  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    CompactLeafResult t = resolveCompactLeaf(select.getTrueValue(), i, kind);
    if (!t)
      return std::nullopt;
    CompactLeafResult f = resolveCompactLeaf(select.getFalseValue(), i, kind);
    if (!f)
      return std::nullopt;
    // A leaf on one side alone cannot be expressed as a selection, since the other side has no
    // value to select.
    if (bool(*t) != bool(*f))
      return fail("select branches have different compact packing "
                  "boundaries");
    if (!*t)
      return noBoundary;
    return ViewExpr::makeSelect(ViewExpr::fromValue(select.getCondition()), *t,
                                *f);
  }

  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    SmallVector<ViewExprRef> leaves;
    std::optional<bool> previousHasLeaf;
    for (Value candidate : select.getCandidates()) {
      CompactLeafResult r = resolveCompactLeaf(candidate, i, kind);
      if (!r)
        return std::nullopt;
      bool hasLeaf = bool(*r);
      // With this check the list of leaves ends up either empty or with one entry per candidate in
      // candidate order, which keeps its positions in step with the selector.
      if (previousHasLeaf && *previousHasLeaf != hasLeaf)
        return fail("tensor_select candidates have different compact "
                    "packing boundaries");
      previousHasLeaf = hasLeaf;
      ViewExprRef residual = getResidualOffset(candidate);
      if (!residual)
        return std::nullopt;
      std::optional<int64_t> rank = getEffectiveRank(candidate);
      if (!rank)
        return std::nullopt;
      // The offset must be the constant 0; an expression that merely happens to be 0 at run time
      // is refused. The same holds for the origins below, and both are checked even for candidates
      // without a packing boundary.
      if (!ViewExpr::isConstantValue(residual, 0))
        return fail("tensor_select compact candidates require zero view "
                    "offsets");
      for (int64_t k = 0; k < *rank; ++k) {
        ViewExprRef o = resolveOriginLeaf(candidate, k);
        if (!o)
          return std::nullopt;
        if (!ViewExpr::isConstantValue(o, 0))
          return fail("tensor_select compact candidates require zero view "
                      "origins");
        if (!hasLeaf)
          continue;
        // When the origin of this very axis was asked for, r already holds it and is reused.
        CompactLeafResult q =
            k == i && origin
                ? r
                : resolveCompactLeaf(candidate, k, CompactLeafKind::Origin);
        if (!q)
          return std::nullopt;
        if (!ViewExpr::isConstantValue(*q, 0))
          return fail("tensor_select compact candidates require zero view "
                      "origins");
      }
      if (hasLeaf)
        leaves.push_back(*r);
    }
    if (leaves.empty())
      return noBoundary;
    return selectLeafBySelector(select.getSelector(), leaves);
  }

  if (auto permute = dyn_cast_or_null<PermuteViewOp>(def)) {
    ArrayRef<int64_t> dims = permute.getDims();
    if (i < 0 || i >= static_cast<int64_t>(dims.size()))
      return fail("permute_view axis is out of range");
    // An origin index names a root axis and passes through a permutation unchanged, while an
    // extent index names a view axis and has to be mapped. With dims [2, 0, 1] and index 0, the
    // extent query continues on axis 2 and the origin query stays on axis 0.
    return resolveCompactLeaf(permute.getSource(), origin ? i : dims[i], kind);
  }
  if (auto reshape = dyn_cast_or_null<ReshapeViewOp>(def)) {
    if (!isIdentityReshape(reshape))
      return fail("reshape_view changes the logical shape; compact extents "
                  "cannot be mapped through it");
    return resolveCompactLeaf(reshape.getSource(), i, kind);
  }
  if (auto dtype = dyn_cast_or_null<DTypeViewOp>(def)) {
    CompactLeafResult r = resolveCompactLeaf(dtype.getSource(), i, kind);
    // Failure, a missing boundary and origins pass through as they are; the width change below
    // concerns an extent that exists.
    if (!r || !*r || origin)
      return r;
    std::optional<int64_t> rank = getEffectiveRank(value);
    if (!rank)
      return std::nullopt;
    int64_t a =
        getTensorElementBitWidth(getEffectiveTensorType(dtype.getSource()));
    int64_t b = getTensorElementBitWidth(getEffectiveTensorType(value));
    if (i != *rank - 1 || a == b)
      return r;
    // A zero width never divides: no packing boundary.
    return scaleByWidths(*r, a, b);
  }

  Value source;
  LocalSliceOp boundary;
  if (Value forwarded = getRegionForwardedOperand(value)) {
    source = forwarded;
  } else if (auto local = dyn_cast_or_null<LocalSliceOp>(def)) {
    source = local.getSource();
    // Either attribute keeps the slice from being a boundary; the walk still continues through it
    // to its source.
    if (!def->hasAttr(attr::kBufferFullSlotSrcStride) &&
        !def->hasAttr(attr::kDeclaredSlotLayout))
      boundary = local;
  } else if (auto tile = dyn_cast_or_null<TileSliceOp>(def)) {
    source = tile.getSource();
  } else if (Value through = getPassThroughViewSource(def)) {
    source = through;
  } else {
    return noBoundary;
  }
  // The source is asked before this slice is considered, so a boundary nearer to the root wins.
  // With two qualifying slices of tile 16 and, on top of it, tile 8, the extent is 16.
  CompactLeafResult r = resolveCompactLeaf(source, i, kind);
  if (!r || *r || !boundary)
    return r;
  // The qualifying slice nearest to the root is the packing boundary.
  return origin ? fromLeaf(resolveOriginLeaf(value, i))
                : fromLeaf(getTileLeaf(boundary.getTile(), i));
}
