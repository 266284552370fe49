//===- ViewLayoutResolver.cpp - the resolver entry and its failures -------===//

#include "transforms/layout/ViewLayoutResolver.h"

#include "dialect/velkir/LayoutUtils.h"

#include "mlir/IR/Diagnostics.h"

using namespace mlir;
using namespace mlir::velkir;

// Answers a request for parts of a tensor view's layout, computing only what the request asks for.
// resolvePhysicalLayout drives the work in order: rank, chain root, offsets, per-axis leaves, root
// type facts and finally compact storage leaves. Later steps use the root found earlier, so the
// order matters. The first step that fails ends the resolution with a default-constructed
// ResolvedView, dropping partial results. The location, requester and reporting switch given here
// shape the diagnostics.
ViewLayoutResolver::ViewLayoutResolver(int64_t elementBitWidth,
                                       Location location, StringRef requester,
                                       bool reportFailures)
    : elementBitWidth(elementBitWidth), location(location),
      requester(requester.str()), reportFailures(reportFailures) {}

void ViewLayoutResolver::reportFailure(Value value, StringRef leafName,
                                       int64_t leafIndex, StringRef reason) {
  // A resolver built with reporting off can probe a layout without emitting errors; callers then
  // learn of failure from the returned result alone.
  if (!reportFailures)
    return;
  InFlightDiagnostic diag = mlir::emitError(location);
  diag << "cannot resolve requested " << leafName;
  // A negative index marks a failure that belongs to no single axis, such as the "physical layout"
  // one, and leaves the number out. Index 2 would add " leaf 2".
  if (leafIndex >= 0)
    diag << " leaf " << leafIndex;
  diag << " for ";
  if (value)
    diag << value;
  else
    diag << "<<null value>>";
  diag << "; reason: " << reason;
  if (!requester.empty())
    diag << "; requested by: " << requester;
}

Value ViewLayoutResolver::getStorageRoot(Value root) const {
  auto it = rootSubstitutions.find(root);
  // Only one substitution step is taken: if A maps to B and B maps to C, A yields B. An entry
  // holding a null value counts as no substitution.
  if (it != rootSubstitutions.end() && it->second)
    return it->second;
  return root;
}

bool ViewLayoutResolver::resolveRequestedLeaves(Value value,
                                                const llvm::BitVector &axes,
                                                LeafResolver resolveLeaf,
                                                ViewLeafMap &leaves) {
  // Axes are visited in ascending order and an empty set succeeds. On failure the leaves already
  // stored stay in the map, so the caller must discard the result.
  for (unsigned i : axes.set_bits()) {
    ViewExprRef leaf = resolveLeaf(value, static_cast<int64_t>(i));
    if (!leaf)
      return false;
    leaves[static_cast<int64_t>(i)] = std::move(leaf);
  }
  return true;
}

ResolvedView
ViewLayoutResolver::resolvePhysicalLayout(Value value,
                                          const ResolveRequest &request) {
  ResolvedView result;
  std::optional<int64_t> rank = getEffectiveRank(value);
  if (!rank)
    return ResolvedView();
  result.rank = *rank;

  bool wantRootType =
      request.wantRootLayoutMapKind || request.wantRootPhysicalLayout;
  Value storageRoot;
  // Every request that later reads result.root or storageRoot must be listed in this condition,
  // otherwise those steps would work on a null value.
  if (request.needRoot || request.originAxes.any() ||
      request.rootStrideAxes.any() || wantRootType) {
    Value root = findViewChainRoot(value);
    if (!root)
      return ResolvedView();
    storageRoot = getStorageRoot(root);
    std::optional<int64_t> rootRank = getEffectiveRank(storageRoot);
    if (!rootRank)
      return ResolvedView();
    // The result keeps the root of the view chain itself, while its rank, and later its type, come
    // from the substituted storage root.
    result.root = root;
    result.rootRank = *rootRank;
  }

  if (request.wantOffset) {
    result.offset = resolveOffset(value);
    if (!result.offset)
      return ResolvedView();
  }
  if (request.wantResidualOffset) {
    result.residualOffset = getResidualOffset(value);
    if (!result.residualOffset)
      return ResolvedView();
  }

  auto origin = [this](Value v, int64_t i) { return resolveOriginLeaf(v, i); };
  auto extent = [this](Value v, int64_t i) { return resolveExtentLeaf(v, i); };
  auto stride = [this](Value v, int64_t i) { return resolveStrideLeaf(v, i); };
  auto rootStride = [this](Value v, int64_t i) {
    return resolveRootStrideLeaf(v, i);
  };
  if (!resolveRequestedLeaves(value, request.originAxes, origin,
                              result.origins) ||
      !resolveRequestedLeaves(value, request.extentAxes, extent,
                              result.extents) ||
      !resolveRequestedLeaves(value, request.strideAxes, stride,
                              result.strides))
    return ResolvedView();
  // The root's own strides are resolved on result.root rather than on value, so these axis numbers
  // count the root's axes and may differ from the view's.
  if (request.rootStrideAxes.any() &&
      !resolveRequestedLeaves(result.root, request.rootStrideAxes, rootStride,
                              result.rootStrides))
    return ResolvedView();

  if (wantRootType) {
    velkir::TensorType tensor = getUnderlyingTensorType(storageRoot.getType());
    if (!tensor)
      return failResolve<ResolvedView>(result.root, "physical layout", -1,
                                       "root has no effective memref type");
    if (request.wantRootLayoutMapKind)
      result.rootLayoutMapKind = tensor.getLayoutMapKind();
    if (request.wantRootPhysicalLayout)
      result.rootPhysicalLayout = tensor.getPhysicalLayout();
  }

  if (request.wantStorageStrideMode) {
    std::optional<StorageStrideMode> mode = getStorageStrideMode(value);
    if (!mode)
      return ResolvedView();
    result.compact = mode->compact;
    result.fullSlotSourceStride = mode->fullSlotSourceStride;

    // Compact axes are looked at only in this mode. In any other mode the request still succeeds
    // and the compact maps are not filled, so consumers must check the two flags first.
    if (result.compact && !result.fullSlotSourceStride) {
      auto resolveCompact = [&](const llvm::BitVector &axes,
                                CompactLeafKind kind, StringRef leafName,
                                ViewLeafMap &leaves) {
        for (unsigned bit : axes.set_bits()) {
          auto i = static_cast<int64_t>(bit);
          CompactLeafResult leaf = resolveCompactLeaf(value, i, kind);
          // Two different outcomes are told apart here. A false result is a failure passed on
          // without a further message, whereas a result holding an empty handle means no packing
          // boundary was found, which is reported below.
          if (!leaf)
            return false;
          if (!*leaf) {
            failResolve(value, leafName, i,
                        "compact storage provenance has no local_slice "
                        "packing boundary");
            return false;
          }
          leaves[i] = std::move(*leaf);
        }
        return true;
      };
      if (!resolveCompact(request.compactExtentAxes, CompactLeafKind::Extent,
                          "compact producer extent", result.compactExtents) ||
          !resolveCompact(request.compactOriginAxes, CompactLeafKind::Origin,
                          "compact producer origin", result.compactOrigins))
        return ResolvedView();
    }
  }

  // Set last, so that it is true only once every requested part has been resolved.
  result.valid = true;
  return result;
}
