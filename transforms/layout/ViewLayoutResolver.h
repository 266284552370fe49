//===- ViewLayoutResolver.h - views resolved to their root ------*- C++ -*-===//
//
// A lowering pattern that moves, loads or computes on a tensor must know
// where its elements lie: which value is the allocation the tensor is a view
// of (the root), how far from the root's first element the view starts, and
// per axis its stride, extent and origin. The view layout resolver answers
// these questions for one tensor value at a time, as view expressions.
//
// A resolver lives for one rewrite: the pattern constructs it on its stack,
// fills one `ResolveRequest` per tensor operand with the leaves it needs,
// calls `resolvePhysicalLayout`, hands the expressions of the returned
// `ResolvedView` to its index materializer and drops the resolver before the
// rewrite returns. Its caches hold SSA values and expressions over them: the
// IR must not change while a resolver is in use.
//
// Every query returns an optional result (an empty expression handle, a
// null value, an empty optional, or a `ResolvedView` whose `valid` is
// false). An empty result is a failure that the query which detected it has
// reported once through `failResolve` (when the resolver reports failures);
// callers pass it on without reporting again.
//
// The walkers that follow a view chain (root, axis map, rank, stride mode,
// residual offset, leaf queries) are in ViewChainWalk.cpp, the per-leaf
// resolution of offsets, strides, extents, origins and compact leaves in
// ViewLeafResolution.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWLAYOUTRESOLVER_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWLAYOUTRESOLVER_H

#include "transforms/layout/ViewExpr.h"

#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Location.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace mlir {
namespace velkir {

/// How a view's storage is addressed: with the compact packing of a
/// producer, and/or with the strides of the full slot of its source. Both
/// false is the plain mode.
struct StorageStrideMode {
  bool compact = false;
  bool fullSlotSourceStride = false;

  bool operator==(const StorageStrideMode &other) const {
    return compact == other.compact &&
           fullSlotSourceStride == other.fullSlotSourceStride;
  }
  bool operator!=(const StorageStrideMode &other) const {
    return !(*this == other);
  }
};

/// What one call of `resolvePhysicalLayout` computes.
struct ResolveRequest {
  /// The root of the view chain.
  bool needRoot = false;
  /// The base offset of the view from its root, in elements.
  bool wantOffset = false;
  /// The element offset the `velkir.local_slice` byte offsets of the chain
  /// add.
  bool wantResidualOffset = false;
  /// The origin of the view along each set ROOT axis.
  llvm::BitVector originAxes;
  /// The extent of each set axis of the value.
  llvm::BitVector extentAxes;
  /// The compact producer extent of each set axis of the value.
  llvm::BitVector compactExtentAxes;
  /// The compact producer origin along each set root axis.
  llvm::BitVector compactOriginAxes;
  /// The stride of each set axis of the value.
  llvm::BitVector strideAxes;
  /// The stride of each set axis of the ROOT.
  llvm::BitVector rootStrideAxes;
  /// The `layout_map_kind` of the root's tensor type.
  bool wantRootLayoutMapKind = false;
  /// The `physical_layout` of the root's tensor type.
  bool wantRootPhysicalLayout = false;
  /// The storage stride mode of the value; compact leaves are computed only
  /// when it is requested and compact without full-slot strides.
  bool wantStorageStrideMode = false;

  /// The window of a rank-`rank` view in its root: the root, the residual
  /// offset, and the origin and extent of every axis.
  static ResolveRequest window(unsigned rank) {
    ResolveRequest request;
    request.needRoot = true;
    request.wantResidualOffset = true;
    request.originAxes.resize(rank);
    request.originAxes.set();
    request.extentAxes.resize(rank);
    request.extentAxes.set();
    return request;
  }
};

/// Leaves by axis (or root axis).
using ViewLeafMap = llvm::DenseMap<int64_t, ViewExprRef>;

/// The result of one resolution. A valid result has an entry for exactly
/// every requested index; a result whose `valid` is false carries nothing a
/// caller may read.
struct ResolvedView {
  /// The root; null when the root was not computed.
  Value root;
  /// Effective rank of the value.
  int64_t rank = 0;
  /// Effective rank of the root (of its substitute); 0 when not computed.
  int64_t rootRank = 0;
  ViewExprRef offset;
  ViewExprRef residualOffset;
  ViewLeafMap origins;
  ViewLeafMap extents;
  ViewLeafMap compactExtents;
  ViewLeafMap compactOrigins;
  ViewLeafMap strides;
  ViewLeafMap rootStrides;
  LayoutMapKind rootLayoutMapKind = LayoutMapKind::identity;
  LayoutType rootPhysicalLayout;
  bool compact = false;
  bool fullSlotSourceStride = false;
  bool valid = false;
};

/// The two kinds of compact producer leaves.
enum class CompactLeafKind { Extent, Origin };

/// A compact leaf: empty optional = failure (reported); a null expression =
/// no packing boundary (success); otherwise the leaf.
using CompactLeafResult = std::optional<ViewExprRef>;

/// True when the reshape keeps the source's static flattened logical shape
/// (nesting ignored); a dynamic source leaf or `new_shape` entry is never an
/// identity.
bool isIdentityReshape(ReshapeViewOp op);

/// The defining operation of `value` when it is of that class, else null.
PermuteViewOp getDefiningPermuteView(Value value);
ReshapeViewOp getDefiningReshapeView(Value value);
DTypeViewOp getDefiningDTypeView(Value value);
TensorSelectOp getDefiningTensorSelect(Value value);
MakeLayoutOp getDefiningMakeLayout(Value value);

class ViewLayoutResolver {
public:
  /// `elementBitWidth` turns `velkir.local_slice` byte offsets into element
  /// offsets (0 or less makes those conversions fail); failures are reported
  /// at `location`, followed by "; requested by: <requester>" when the label
  /// is not empty, and only when `reportFailures` is set.
  ViewLayoutResolver(int64_t elementBitWidth, Location location,
                     StringRef requester, bool reportFailures);

  /// Resolves the requested leaves of `value`. Each step that fails ends the
  /// call with `valid` false.
  ResolvedView resolvePhysicalLayout(Value value,
                                     const ResolveRequest &request);

  using LeafResolver = llvm::function_ref<ViewExprRef(Value, int64_t)>;

  /// Calls `resolveLeaf` for every set bit of `axes`, in increasing order,
  /// storing each result in `leaves` under its index; false at the first
  /// leaf that fails.
  bool resolveRequestedLeaves(Value value, const llvm::BitVector &axes,
                              LeafResolver resolveLeaf, ViewLeafMap &leaves);

  /// Reports "cannot resolve requested <leaf>[ leaf <index>] for <value>;
  /// reason: <reason>[; requested by: <requester>]" as one error at the
  /// resolver's location (an index below 0 is left out), when the resolver
  /// reports failures, and returns the empty result of the caller's type.
  template <typename ResultT = ViewExprRef>
  ResultT failResolve(Value value, StringRef leafName, int64_t leafIndex,
                      StringRef reason) {
    reportFailure(value, leafName, leafIndex, reason);
    return ResultT();
  }

  //===--------------------------------------------------------------------===//
  // Chain walkers
  //===--------------------------------------------------------------------===//

  /// The number of leaves of the logical shape of the value's effective
  /// tensor type.
  std::optional<int64_t> getEffectiveRank(Value value);
  /// The axis of `value` at which axis `rootAxis` of the chain's root
  /// appears; -1 when it does not appear.
  std::optional<int64_t> mapRootAxisToView(Value value, int64_t rootAxis);
  /// The root of the view chain of `value`; null on failure.
  Value findViewChainRoot(Value value);
  std::optional<StorageStrideMode> getStorageStrideMode(Value value);
  /// The element offset added by the `velkir.local_slice`s of the chain.
  ViewExprRef getResidualOffset(Value value);

  /// Leaf `index` of a list whose dynamic leaves (INT64_MIN or -1) take the
  /// `dynamicValues` in order.
  ViewExprRef leafFromStaticOrDynamic(ArrayRef<int64_t> leaves,
                                      ValueRange dynamicValues, int64_t index,
                                      Value value, StringRef leafName);
  ViewExprRef getTileLeaf(Value tile, int64_t index);
  ViewExprRef getCoordLeaf(Value coord, int64_t index);
  std::optional<SmallVector<int64_t>>
  getMemRefSliceCoordLeaves(MemRefSliceOp slice);
  std::optional<SmallVector<int64_t>>
  getMemRefSliceSizeLeaves(MemRefSliceOp slice);
  ViewExprRef getMemRefSliceCoordLeaf(MemRefSliceOp slice,
                                      ArrayRef<int64_t> leaves, int64_t index);
  ViewExprRef getMemRefSliceSizeLeaf(MemRefSliceOp slice,
                                     ArrayRef<int64_t> leaves, int64_t index);

  //===--------------------------------------------------------------------===//
  // Per-leaf resolution
  //===--------------------------------------------------------------------===//

  /// The base offset of the view from the start of its root, in elements.
  ViewExprRef resolveOffset(Value value);
  ViewExprRef resolveStrideLeaf(Value value, int64_t index);
  ViewExprRef resolveExtentLeaf(Value value, int64_t index);
  /// The position of the view's first element along root axis `rootAxis`.
  ViewExprRef resolveOriginLeaf(Value value, int64_t rootAxis);
  ViewExprRef resolveRootStrideLeaf(Value root, int64_t index);
  /// The compact producer extent (index = axis of the value) or origin
  /// (index = root axis).
  CompactLeafResult resolveCompactLeaf(Value value, int64_t index,
                                       CompactLeafKind kind);

  //===--------------------------------------------------------------------===//
  // State
  //===--------------------------------------------------------------------===//

  int64_t getElementBitWidth() const { return elementBitWidth; }
  Location getLocation() const { return location; }
  StringRef getRequester() const { return requester; }
  bool reportsFailures() const { return reportFailures; }
  /// The allocation whose type stands for a selection between different
  /// allocations, or `root` itself.
  Value getStorageRoot(Value root) const;

private:
  using LeafKey = std::pair<Value, int64_t>;
  using CompactKey = std::tuple<Value, int64_t, int>;

  void reportFailure(Value value, StringRef leafName, int64_t leafIndex,
                     StringRef reason);

  /// The shared frame of stride and extent leaves.
  ViewExprRef resolveStrideOrExtentLeaf(Value value, int64_t index,
                                        bool stride);
  /// The expression a producer row gives a dynamic stride or extent leaf;
  /// `ended` when the row reported (or a query it needed failed) and the
  /// leaf fails without a further report.
  struct LeafLookup {
    ViewExprRef expr;
    bool ended = false;
  };
  LeafLookup lookupStrideThroughProducer(Value value, int64_t index,
                                         ArrayRef<int64_t> leaves);
  LeafLookup lookupExtentThroughProducer(Value value, int64_t index,
                                         ArrayRef<int64_t> leaves);
  /// The selection chain over the same leaf of every candidate.
  ViewExprRef selectOverCandidates(TensorSelectOp select,
                                   llvm::function_ref<ViewExprRef(Value)> leaf);
  /// A `velkir.local_slice`'s own element offset ("offset" or "residual
  /// offset" names the leaf in reports).
  ViewExprRef localSliceElementOffset(LocalSliceOp slice, Value value,
                                      StringRef leafName);
  CompactLeafResult computeCompactLeaf(Value value, int64_t index,
                                       CompactLeafKind kind);

  /// The root substitution map.
  llvm::DenseMap<Value, Value> rootSubstitutions;
  int64_t elementBitWidth;
  Location location;
  std::string requester;
  bool reportFailures;
  llvm::DenseMap<Value, ViewExprRef> offsetCache;
  llvm::DenseMap<Value, ViewExprRef> residualOffsetCache;
  llvm::DenseMap<LeafKey, ViewExprRef> originCache;
  llvm::DenseMap<LeafKey, ViewExprRef> extentCache;
  llvm::DenseMap<LeafKey, ViewExprRef> strideCache;
  llvm::DenseMap<Value, StorageStrideMode> strideModeCache;
  // Successful answers of the walks that would otherwise re-walk shared
  // sub-chains (a selection whose candidates share a chain is walked once
  // per candidate): without them a chain of selections over the previous
  // selection costs exponential time.
  llvm::DenseMap<Value, Value> rootCache;
  llvm::DenseMap<LeafKey, int64_t> axisMapCache;
  llvm::DenseMap<LeafKey, ViewExprRef> rootStrideCache;
  llvm::DenseMap<CompactKey, ViewExprRef> compactCache;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWLAYOUTRESOLVER_H
