//===- LowerCubeLoad.cpp - velkir.cube_load_a/_b to L1 to L0 copies -------===//
//
// A cube load moves a rank-2 window of a fractal L1 buffer (16-row fractals
// of C0 = 32 bytes, laid out by an ND2NZ or DN2NZ transfer) into an L0A or
// L0B slot. The hardware copy counts in fractals: a start fractal along the
// source's fractal row and column axes, the fractals moved per transfer,
// and the pitches of both sides. The pattern works these out in two phases:
//
//  1. checks, on the resolvers' symbolic view expressions: ranks, element
//     type, canonical fractal layouts, fractal-aligned origins, the grouping
//     of 8-bit and 4-bit transposing loads, the column pairs of the other
//     8-bit loads inside both buffers, a copy engine's block mapping, the
//     MX scale operand;
//  2. building: the typed addresses, offsets and copy parameters, then the
//     copies, skipped at run time when a count is not positive.
//
// Everything built in phase 2 is scratch until the copies exist, so a load
// that fails there leaves the kernel as it was.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeLoadLowering.h"

#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/layout/ActualShapes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/STLFunctionalExtras.h"

#include <limits>
#include <type_traits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// A block mapping steps in units of 256 elements, whatever the width.
constexpr int64_t kBlockStep = 256;
/// Static transfers beyond this count run in a loop instead of being
/// unrolled, so that a huge declared extent cannot blow up the kernel.
constexpr int64_t kMaxUnrolledTransfers = 64;

bool fitsI32(int64_t value) {
  return value >= 0 && value <= std::numeric_limits<int32_t>::max();
}

/// ceil(a / b) for a >= 0 and b > 0, without overflow.
int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

int64_t roundUp(int64_t a, int64_t b) { return ceilDiv(a, b) * b; }

/// A resolution failed: the resolver has reported why.
void noteResolverFailure(KernelLoweringState &state, Operation *op) {
  state.failed = true;
  state.reportedOps.insert(op);
}

void flattenLayout(LayoutType layout, SmallVectorImpl<int64_t> &shape,
                   SmallVectorImpl<int64_t> &stride) {
  if (!layout)
    return;
  collectShapeLeaves(layout.getShape(), shape);
  collectStrideLeaves(layout.getStride(), stride);
}

/// The value of a constant expression.
std::optional<int64_t> constantOf(const ViewExprRef &expr) {
  if (!ViewExpr::isConstant(expr))
    return std::nullopt;
  return expr->getConstant();
}

/// (v + n - 1) / n on index values; always built.
Value ceilDivIndex(Value value, int64_t n, Location loc, OpBuilder &builder) {
  Value bias = builder.create<arith::ConstantIndexOp>(loc, n - 1);
  Value sum = builder.create<arith::AddIOp>(loc, value, bias);
  return createDivByConstant(sum, n, loc, builder);
}

/// The fractal-layout check of one root's physical layout: at least four
/// leaves, the last three (F, [16 : C0], [C0 : 1]) and a leading stride that
/// is a positive multiple of F (or dynamic, unless a static one is needed).
bool checkCanonicalFractalLayout(LayoutType layout, StringRef role,
                                 bool requireStaticLeadingStride, int64_t c0,
                                 KernelLoweringState &state, Operation *op) {
  int64_t fractal = kFractalRows * c0;
  SmallVector<int64_t, 6> shape, stride;
  flattenLayout(layout, shape, stride);
  size_t n = shape.size();
  bool canonical = n >= 4 && stride.size() == n;
  if (canonical) {
    int64_t leading = stride[n - 4];
    bool dynamic = isDynamicLeaf(leading);
    bool bad = dynamic ? requireStaticLeadingStride
                       : leading <= 0 || leading % fractal != 0 ||
                             !fitsI32(leading / fractal);
    canonical = shape[n - 2] == kFractalRows && shape[n - 1] == c0 &&
                stride[n - 3] == fractal && stride[n - 2] == c0 &&
                stride[n - 1] == 1 && !bad;
  }
  if (canonical)
    return true;
  reportPlainLoweringError(state, op,
                           "automatic L1->L0 lowering requires canonical " +
                               role + " physical layout" +
                               (requireStaticLeadingStride
                                    ? " with a static fractal leading stride"
                                    : ""));
  return false;
}

/// The allocation a view chain starts from: through views, buffers, casts
/// and forwarded region arguments; a selection between different roots is
/// its own root. `memo` holds the answers for selections already walked.
std::optional<Value>
walkToAllocationRoot(Value value,
                     llvm::DenseMap<Value, std::optional<Value>> &memo) {
  while (value) {
    while (auto argument = dyn_cast<BlockArgument>(value)) {
      auto forwarding = dyn_cast_or_null<RegionArgumentForwardingOpInterface>(
          argument.getOwner()->getParentOp());
      Value operand =
          forwarding ? forwarding.getForwardedOperand(argument) : Value();
      if (!operand)
        break;
      value = operand;
    }
    Operation *def = value.getDefiningOp();
    if (isa_and_nonnull<PermuteViewOp, TileSliceOp, MakeBufOp, StorageCastOp,
                        DTypeViewOp, ReinterpretViewOp>(def) &&
        def->getNumOperands() > 0) {
      value = def->getOperand(0);
      continue;
    }
    if (auto reshape = dyn_cast_or_null<ReshapeViewOp>(def)) {
      value = reshape.getODSOperands(0).empty()
                  ? Value()
                  : reshape.getODSOperands(0).front();
      continue;
    }
    if (auto slice = dyn_cast_or_null<LocalSliceOp>(def)) {
      value = slice.getODSOperands(0).empty() ? Value()
                                              : slice.getODSOperands(0).front();
      continue;
    }
    if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def)) {
      value = slice.getODSOperands(0).empty() ? Value()
                                              : slice.getODSOperands(0).front();
      continue;
    }
    if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
      // The candidates' roots are final: the selection's answer is one of
      // them or the selection itself.
      auto known = memo.find(value);
      if (known != memo.end())
        return known->second;
      memo[value] = std::nullopt;
      Value common;
      bool agree = true;
      for (Value candidate : select.getODSOperands(1)) {
        std::optional<Value> root = walkToAllocationRoot(candidate, memo);
        if (!root)
          return std::nullopt;
        if (common && *root != common)
          agree = false;
        if (!common)
          common = *root;
      }
      std::optional<Value> result;
      if (!agree)
        result = value;
      else if (common)
        result = common;
      memo[value] = result;
      return result;
    }
    return value;
  }
  return std::nullopt;
}

/// The allocation root of the view `value`; reports through the resolver
/// when the chain has none.
std::pair<Value, bool> findViewAllocationRoot(ViewLayoutResolver &resolver,
                                              Value value) {
  llvm::DenseMap<Value, std::optional<Value>> memo;
  std::optional<Value> root = walkToAllocationRoot(value, memo);
  if (root && *root)
    return {*root, true};
  resolver.failResolve(value, "storage", -1,
                       "view chain has no allocation root");
  return {Value(), false};
}

/// How the source rows are moved when a transposing 8-bit or 4-bit load
/// moves them in groups.
enum class Grouping {
  /// One transfer over the row extent.
  None,
  /// Static grouping: `groupRows` rows per transfer, `transfers` of them.
  Static,
  /// Aligned columns, run-time rows: one transfer over the rows rounded up
  /// to an even number of fractals.
  EvenRows,
  /// Decided at run time.
  Dynamic,
};

/// What the checks established about one load; nothing is built yet.
struct LoadGeometry {
  Operation *op = nullptr;
  bool transpose = false;
  bool zn = false;
  bool mx = false;
  int64_t bitWidth = 0;
  int64_t c0 = 0;
  int64_t fractal = 0;
  int64_t groupSize = 1;
  int64_t srcRank = 0;
  int64_t dstRank = 0;
  ResolvedView src;
  ResolvedView dst;
  ViewExprRef srcRowFractal, srcColFractal, dstRowFractal, dstColFractal;
  /// Destination extents along the source's fractal row / column axes; the
  /// row extent after the MX rounding, and before it.
  ViewExprRef rowExtent, colExtent, unroundedRowExtent;
  /// Source root extents along the fractal row / column axes.
  ViewExprRef srcRootRows, srcRootCols;
  /// The static leading strides and batch strides; none when dynamic.
  std::optional<int64_t> srcLeading, srcBatchStride, dstLeading, dstBatchStride;
  /// The source root extent a dynamic source pitch is counted from.
  ViewExprRef srcPitchExtent;
  /// The destination root's column extent a dynamic pitch is counted from.
  ViewExprRef dstPitchExtent;
  MxRowHandling mxRows;
  Grouping grouping = Grouping::None;
  int64_t groupRows = 0;
  int64_t transfers = 1;
  int64_t transferDstStep = 0;
  /// Static columns that are not aligned to the group: the run-time
  /// grouping condition is false.
  bool groupingConditionFalse = false;
};

/// Requests the root, residual offset, layout kind and physical layout.
ResolveRequest requestRootFacts() {
  ResolveRequest request;
  request.needRoot = true;
  request.wantResidualOffset = true;
  request.wantRootLayoutMapKind = true;
  request.wantRootPhysicalLayout = true;
  return request;
}

bool isSupportedRootRank(int64_t rank) { return rank == 2 || rank == 3; }

/// The destination slot's declared extent along `axis` of its root, when
/// it is a constant; a failed resolution is not an error here.
std::optional<int64_t> probeRootExtent(Value root, int64_t axis, int64_t rank,
                                       int64_t bitWidth, Location loc) {
  ViewLayoutResolver probe(bitWidth, loc, "", /*reportFailures=*/false);
  ResolveRequest request;
  request.extentAxes.resize(rank);
  request.extentAxes.set(axis);
  ResolvedView view = probe.resolvePhysicalLayout(root, request);
  if (!view.valid)
    return std::nullopt;
  return constantOf(view.extents.lookup(axis));
}

/// The grouping of a transposing 8-bit or 4-bit load; fails (reported) when
/// a static grouping would cover more rows than the slot or the stripe.
LogicalResult planRowGrouping(LoadGeometry &g, KernelLoweringState &state) {
  int64_t groupSize = g.groupSize;
  if (groupSize <= 1)
    return success();
  std::optional<int64_t> cols = constantOf(g.colExtent);
  if (!cols) {
    g.grouping = Grouping::Dynamic;
    return success();
  }
  bool aligned = ceilDiv(*cols, kFractalRows) % groupSize == 0;
  std::optional<int64_t> rows = constantOf(g.rowExtent);
  if (!rows) {
    g.grouping = aligned ? Grouping::EvenRows : Grouping::Dynamic;
    g.groupingConditionFalse = !aligned;
    return success();
  }
  int64_t rowFractals = ceilDiv(*rows, kFractalRows);
  int64_t perTransfer = aligned ? roundUp(rowFractals, 2) : groupSize;
  int64_t transfers = aligned ? 1 : ceilDiv(rowFractals, groupSize);
  int64_t coverage = perTransfer * transfers * kFractalRows;
  if (coverage > roundUp(*rows, kFractalRows)) {
    if (g.dstRank == 2) {
      if (std::optional<int64_t> declared = probeRootExtent(
              g.dst.root, g.zn ? 1 : 0, g.dstRank, g.bitWidth, g.op->getLoc());
          declared && coverage > *declared) {
        reportPlainLoweringError(
            state, g.op,
            "the granularity-aligned L1->L0 coverage (" + Twine(coverage) +
                " elements on the stepped axis) exceeds the "
                "destination slot's declared outer extent of " +
                Twine(*declared) +
                "; declare the L0 slot at a granularity-aligned "
                "window");
        return failure();
      }
    }
    if (std::optional<int64_t> stripe = constantOf(g.srcRootRows)) {
      int64_t padded = roundUp(*stripe, kFractalRows);
      if (coverage > padded) {
        reportPlainLoweringError(
            state, g.op,
            "the granularity-aligned L1->L0 coverage (" + Twine(coverage) +
                " elements on the stepped axis) reads past the L1 "
                "source stripe, whose outer extent is only " +
                Twine(*stripe) + " elements (padded to " + Twine(padded) +
                "); widen the L1 stripe to a granularity-aligned "
                "window");
        return failure();
      }
    }
  }
  g.grouping = Grouping::Static;
  g.groupRows = perTransfer * kFractalRows;
  g.transfers = transfers;
  g.transferDstStep =
      transfers >= 2 ? ceilDiv(*cols, kFractalRows) * g.fractal : 0;
  return success();
}

/// A non-transposing 8-bit load moves its columns as pairs of 32-element
/// fractals, 64 x ceil(E / 64) of them for E columns: more than E rounded
/// up to one fractal when E mod 64 is 1 to 32. Those columns must lie inside
/// the destination slot and the L1 source, each holding its declared column
/// extent in whole fractals; fails (reported) when a constant origin and
/// extent show they do not. A block mapping moves its own blocks.
LogicalResult checkPairedColumnCoverage(const LoadGeometry &g,
                                        KernelLoweringState &state) {
  if (g.transpose || g.bitWidth != 8)
    return success();
  std::optional<int64_t> cols = constantOf(g.colExtent);
  if (!cols || roundUp(*cols, 64) <= roundUp(*cols, g.c0))
    return success();
  int64_t coverage = roundUp(*cols, 64);
  auto report = [&](StringRef side, int64_t origin, int64_t declared,
                    StringRef advice) {
    reportPlainLoweringError(
        state, g.op,
        "the paired-fractal 8-bit L1->L0 coverage (" + Twine(coverage) +
            " elements on the column axis, from element " + Twine(origin) +
            ") " + side + Twine(declared) + " elements (padded to " +
            Twine(roundUp(declared, g.c0)) + "); " + advice);
    return failure();
  };
  int64_t dstAxis = g.dstRank - 2 + (g.zn ? 0 : 1);
  std::optional<int64_t> dstOrigin = constantOf(g.dst.origins.lookup(dstAxis));
  std::optional<int64_t> declared = probeRootExtent(
      g.dst.root, dstAxis, g.dstRank, g.bitWidth, g.op->getLoc());
  if (dstOrigin && declared &&
      *dstOrigin + coverage > roundUp(*declared, g.c0))
    return report("exceeds the destination slot, whose column extent is only ",
                  *dstOrigin, *declared,
                  "declare the L0 slot at a 64-column window, and load and "
                  "multiply tile_slice views of the columns the kernel "
                  "holds");
  int64_t srcAxis = g.srcRank - 2 + (g.zn ? 0 : 1);
  std::optional<int64_t> srcOrigin = constantOf(g.src.origins.lookup(srcAxis));
  std::optional<int64_t> stripe = constantOf(g.srcRootCols);
  if (srcOrigin && stripe && *srcOrigin + coverage > roundUp(*stripe, g.c0))
    return report("reads past the L1 source, whose column extent is only ",
                  *srcOrigin, *stripe,
                  "widen the L1 tile to a 64-column window, and load and "
                  "multiply tile_slice views of the columns the kernel "
                  "holds");
  return success();
}

/// A load moves the L0 view's extents from its L1 origin: refused when, by
/// static extents, that reads past the L1 view or the L1 source root (a
/// K-tail view at the root's end would take the columns that follow it,
/// another buffer's).
LogicalResult checkSourceCoverage(const LoadGeometry &g,
                                  KernelLoweringState &state) {
  if (g.mx)
    return success();
  // The L0 view is filled from the L1 view alone: a larger L0 view would
  // take the rest from past the L1 view (and a matmul over it would read
  // columns this load did not bring).
  SmallVector<int64_t, 6> srcExtents, dstExtents;
  if (!g.transpose && getLogicalShapeLeaves(g.op->getOperand(1), srcExtents) &&
      getLogicalShapeLeaves(g.op->getOperand(0), dstExtents) &&
      srcExtents.size() == 2 && dstExtents.size() == 2) {
    for (int64_t axis = 0; axis < 2; ++axis) {
      int64_t moved = dstExtents[axis], held = srcExtents[axis];
      if (isDynamicLeaf(moved) || isDynamicLeaf(held) || moved <= held)
        continue;
      StringRef name = axis == 0 ? "rows" : "columns";
      reportPlainLoweringError(
          state, g.op,
          "L1->L0 load fills " + Twine(moved) + " " + name +
              " of its L0 view from an L1 view of " + Twine(held) + " " +
              name + ", reading past it; load into an L0 tile_slice of " +
              Twine(held) + " " + name + " and run the matmul on views of " +
              "that size");
      return failure();
    }
  }
  auto check = [&](StringRef axis, int64_t quantum, const ViewExprRef &extent,
                   const ViewExprRef &origin,
                   const ViewExprRef &root) -> LogicalResult {
    std::optional<int64_t> moved = constantOf(extent);
    std::optional<int64_t> start = constantOf(origin);
    std::optional<int64_t> held = constantOf(root);
    if (!moved || !held || *moved <= 0 || *held <= 0)
      return success();
    if (!start) {
      // A window at a run-time multiple of its own extent that starts inside
      // the root: its last position is the one that may read past it.
      if (!isViewExprMultipleOf(origin, *moved))
        return success();
      int64_t last = (*held - 1) / *moved * *moved;
      if (last + roundUp(*moved, quantum) <= roundUp(*held, quantum))
        return success();
      reportPlainLoweringError(
          state, g.op,
          "L1->L0 load of " + Twine(*moved) + " " + axis +
              " at a run-time multiple of " + Twine(*moved) + " " + axis +
              " reads past the " + Twine(*held) + " " + axis +
              " of its L1 source when it starts at " + axis.drop_back() +
              " " + Twine(last) +
              "; load the tail through a tile_slice of its own size into an "
              "L0 view as large, and run the matmul on those views");
      return failure();
    }
    if (*start + roundUp(*moved, quantum) <= roundUp(*held, quantum))
      return success();
    reportPlainLoweringError(
        state, g.op,
        "L1->L0 load of " + Twine(*moved) + " " + axis + " from " + axis +
            " " + Twine(*start) + " reads past the " + Twine(*held) + " " +
            axis + " of its L1 source; load a tile_slice of the " + axis +
            " the source holds into an L0 view as large, and run the matmul "
            "on those views");
    return failure();
  };
  int64_t rowAxis = g.srcRank - 2 + (g.zn ? 1 : 0);
  int64_t colAxis = g.srcRank - 2 + (g.zn ? 0 : 1);
  if (failed(check("rows", kFractalRows, g.unroundedRowExtent,
                   g.src.origins.lookup(rowAxis), g.srcRootRows)))
    return failure();
  return check("columns", g.c0, g.colExtent, g.src.origins.lookup(colAxis),
               g.srcRootCols);
}

/// Resolves both operands of a load and takes every decision that can fail,
/// reporting why; nothing is built. `planL1ToL0Load` builds from the result.
std::optional<LoadGeometry> checkL1ToL0Load(Operation *op, Value dst, Value src,
                                            bool transpose,
                                            uint32_t sourceFormat, bool mx,
                                            KernelLoweringState &state,
                                            int64_t groupSize) {
  if (getLogicalLeafCount(src) != 2 || getLogicalLeafCount(dst) != 2) {
    reportPlainLoweringError(
        state, op,
        "automatic L1->L0 lowering requires logical rank-2 operands");
    return std::nullopt;
  }
  velkir::TensorType srcTensor = tensorOf(src), dstTensor = tensorOf(dst);
  if (!srcTensor || !dstTensor || !srcTensor.getPointer() ||
      !dstTensor.getPointer()) {
    reportPlainLoweringError(
        state, op, "automatic L1->L0 lowering requires memref operands");
    return std::nullopt;
  }
  Type dtype = srcTensor.getPointer().getDtype();
  if (dtype != dstTensor.getPointer().getDtype()) {
    reportPlainLoweringError(state, op,
                             "L1->L0 source/destination dtype mismatch");
    return std::nullopt;
  }

  LoadGeometry g;
  g.op = op;
  g.transpose = transpose;
  g.zn = sourceFormat == kFormatZn;
  g.mx = mx;
  g.groupSize = groupSize;
  g.bitWidth = getElementBitWidth(dtype);
  if (g.bitWidth == 0) {
    reportPlainLoweringError(state, op, "L1->L0 requires a sized element type");
    return std::nullopt;
  }
  g.c0 = 256 / g.bitWidth;
  if (g.c0 == 0) {
    // Wider than a 32-byte fractal row: there is no fractal to count in.
    reportPlainLoweringError(
        state, op, "L1->L0 requires an element type of at most 256 bits");
    return std::nullopt;
  }
  g.fractal = kFractalRows * g.c0;
  Location loc = op->getLoc();

  ViewLayoutResolver srcResolver(g.bitWidth, loc, "L1->L0 source engine plan",
                                 /*reportFailures=*/true);
  ViewLayoutResolver dstResolver(g.bitWidth, loc,
                                 "L1->L0 destination engine plan",
                                 /*reportFailures=*/true);
  auto rankError = [&] {
    reportPlainLoweringError(
        state, op,
        "automatic L1->L0 lowering supports only rank-2 roots or one "
        "batch-selected rank-3 root");
    return std::nullopt;
  };

  ResolvedView srcFacts =
      srcResolver.resolvePhysicalLayout(src, requestRootFacts());
  if (!srcFacts.valid) {
    noteResolverFailure(state, op);
    return std::nullopt;
  }
  if (!isSupportedRootRank(srcFacts.rootRank))
    return rankError();
  ResolveRequest dstFactsRequest = requestRootFacts();
  dstFactsRequest.extentAxes.resize(2, true);
  ResolvedView dstFacts =
      dstResolver.resolvePhysicalLayout(dst, dstFactsRequest);
  if (!dstFacts.valid) {
    noteResolverFailure(state, op);
    return std::nullopt;
  }
  if (!isSupportedRootRank(dstFacts.rootRank))
    return rankError();
  g.srcRank = srcFacts.rootRank;
  g.dstRank = dstFacts.rootRank;

  ResolveRequest srcRequest = requestRootFacts();
  srcRequest.originAxes.resize(g.srcRank, true);
  ResolveRequest dstRequest = requestRootFacts();
  dstRequest.originAxes.resize(g.dstRank, true);
  dstRequest.extentAxes.resize(2, true);
  g.src = srcResolver.resolvePhysicalLayout(src, srcRequest);
  if (!g.src.valid) {
    noteResolverFailure(state, op);
    return std::nullopt;
  }
  g.dst = dstResolver.resolvePhysicalLayout(dst, dstRequest);
  if (!g.dst.valid) {
    noteResolverFailure(state, op);
    return std::nullopt;
  }

  if (g.src.rootLayoutMapKind == LayoutMapKind::identity ||
      g.dst.rootLayoutMapKind == LayoutMapKind::identity) {
    reportPlainLoweringError(
        state, op, "automatic L1->L0 lowering requires typed NZ/ZN storage");
    return std::nullopt;
  }

  auto [allocation, found] = findViewAllocationRoot(srcResolver, g.src.root);
  if (!found) {
    noteResolverFailure(state, op);
    return std::nullopt;
  }
  auto makeMemRef = allocation.getDefiningOp<MakeMemRefOp>();
  bool bounded = false;
  if (makeMemRef)
    if (auto bytes = makeMemRef.getStorageSizeBytes())
      bounded = *bytes != 0;
  if (!checkCanonicalFractalLayout(g.src.rootPhysicalLayout, "source",
                                   /*requireStaticLeadingStride=*/!bounded,
                                   g.c0, state, op) ||
      !checkCanonicalFractalLayout(g.dst.rootPhysicalLayout, "destination",
                                   /*requireStaticLeadingStride=*/false, g.c0,
                                   state, op))
    return std::nullopt;

  // Origins on whole fractals.
  int64_t rowAxis = g.srcRank - 2 + (g.zn ? 1 : 0);
  int64_t colAxis = g.srcRank - 2 + (g.zn ? 0 : 1);
  ViewExprRef srcRow = g.src.origins.lookup(rowAxis);
  ViewExprRef srcCol = g.src.origins.lookup(colAxis);
  ViewExprRef dstRow = g.dst.origins.lookup(g.dstRank - 2);
  ViewExprRef dstCol = g.dst.origins.lookup(g.dstRank - 1);
  // 8-bit sources move column fractals in pairs.
  int64_t srcColQuantum = g.bitWidth == 8 ? 64 : g.c0;
  if (!isViewExprMultipleOf(srcRow, kFractalRows) ||
      !isViewExprMultipleOf(srcCol, srcColQuantum)) {
    reportPlainLoweringError(
        state, op, "L1->L0 source origin crosses a hardware fractal boundary");
    return std::nullopt;
  }
  if (!isViewExprMultipleOf(g.src.residualOffset, g.c0)) {
    reportPlainLoweringError(
        state, op, "L1->L0 source residual offset must be 32-byte aligned");
    return std::nullopt;
  }
  if (!isViewExprMultipleOf(dstRow, kFractalRows) ||
      !isViewExprMultipleOf(dstCol, g.c0)) {
    reportPlainLoweringError(
        state, op,
        "L1->L0 destination origin crosses a hardware fractal "
        "boundary");
    return std::nullopt;
  }
  if (!isViewExprMultipleOf(g.dst.residualOffset, g.fractal)) {
    reportPlainLoweringError(
        state, op,
        "L1->L0 destination residual offset must be whole-fracture "
        "aligned");
    return std::nullopt;
  }
  g.srcRowFractal = divideExprExactly(srcRow, kFractalRows);
  g.srcColFractal = divideExprExactly(srcCol, g.c0);
  if (!g.srcRowFractal || !g.srcColFractal) {
    reportPlainLoweringError(
        state, op,
        "L1->L0 source origin cannot be normalized to fractal units");
    return std::nullopt;
  }
  g.dstRowFractal = divideExprExactly(dstRow, kFractalRows);
  g.dstColFractal = divideExprExactly(dstCol, g.c0);
  if (!g.dstRowFractal || !g.dstColFractal) {
    reportPlainLoweringError(
        state, op,
        "L1->L0 destination origin cannot be normalized to fractal "
        "units");
    return std::nullopt;
  }

  LayoutMapKind srcKind = g.src.rootLayoutMapKind;
  if (srcKind != LayoutMapKind::nd2nz && srcKind != LayoutMapKind::dn2nz) {
    reportPlainLoweringError(
        state, op, "L1->L0 source requires an ND2NZ or DN2NZ producer layout");
    return std::nullopt;
  }
  bool dn = srcKind == LayoutMapKind::dn2nz;

  // The source root's own extents.
  ResolveRequest rootRequest;
  rootRequest.extentAxes.resize(g.srcRank);
  rootRequest.extentAxes.set(g.srcRank - 2);
  rootRequest.extentAxes.set(g.srcRank - 1);
  ResolvedView srcRoot =
      srcResolver.resolvePhysicalLayout(g.src.root, rootRequest);
  if (!srcRoot.valid) {
    noteResolverFailure(state, op);
    return std::nullopt;
  }
  g.srcRootRows = srcRoot.extents.lookup(rowAxis);
  g.srcRootCols = srcRoot.extents.lookup(colAxis);
  g.srcPitchExtent = srcRoot.extents.lookup(g.srcRank - 2 + (dn ? 1 : 0));
  g.rowExtent = g.dst.extents.lookup(g.zn ? 1 : 0);
  g.colExtent = g.dst.extents.lookup(g.zn ? 0 : 1);
  g.unroundedRowExtent = g.rowExtent;

  SmallVector<int64_t, 6> shape, stride;
  flattenLayout(g.src.rootPhysicalLayout, shape, stride);
  int64_t leading = stride[stride.size() - 4];
  if (!isDynamicLeaf(leading))
    g.srcLeading = leading;
  if (g.srcRank == 3 && !isDynamicLeaf(stride.front()))
    g.srcBatchStride = stride.front();
  shape.clear();
  stride.clear();
  flattenLayout(g.dst.rootPhysicalLayout, shape, stride);
  leading = stride[stride.size() - 4];
  if (!isDynamicLeaf(leading)) {
    g.dstLeading = leading;
  } else {
    ResolveRequest pitchRequest;
    pitchRequest.extentAxes.resize(g.dstRank);
    pitchRequest.extentAxes.set(g.dstRank - 1);
    ResolvedView dstRoot =
        dstResolver.resolvePhysicalLayout(g.dst.root, pitchRequest);
    if (!dstRoot.valid) {
      noteResolverFailure(state, op);
      return std::nullopt;
    }
    g.dstPitchExtent = dstRoot.extents.lookup(g.dstRank - 1);
  }
  if (g.dstRank == 3 && !isDynamicLeaf(stride.front()))
    g.dstBatchStride = stride.front();

  if (mx) {
    FailureOr<MxRowHandling> rows =
        resolveMxContractionAxis(op, transpose, g.zn, g.rowExtent, state);
    if (failed(rows))
      return std::nullopt;
    g.mxRows = *rows;
    if (g.mxRows.roundRows) {
      ViewExprRef bias = ViewExpr::makeAdd(g.rowExtent, ViewExpr::constant(63));
      ViewExprRef groups = ViewExpr::makeDivU(bias, ViewExpr::constant(64));
      g.rowExtent = ViewExpr::makeMul(groups, ViewExpr::constant(64));
    }
  }

  if (failed(planRowGrouping(g, state)))
    return std::nullopt;

  if (!g.srcLeading && !bounded) {
    reportPlainLoweringError(
        state, op,
        "dynamic L1->L0 source pitch requires a statically bounded "
        "producer root");
    return std::nullopt;
  }
  return g;
}

/// The plan of a checked load: builds its values at the rewriter's
/// insertion point. Invalid, without a report of its own, when an address
/// or a value cannot be built.
L1ToL0LoadPlan planL1ToL0Load(const LoadGeometry &g, Location loc,
                              RewriterBase &rewriter,
                              KernelLoweringState &state) {
  L1ToL0LoadPlan plan;
  plan.dstAddress = materializeTypedAddress(g.dst.root, loc, rewriter, state);
  if (!plan.dstAddress)
    return plan;
  plan.srcAddress = materializeTypedAddress(g.src.root, loc, rewriter, state);
  if (!plan.srcAddress)
    return plan;

  IndexExprMaterializer materializer(loc, rewriter);
  auto build = [&](const ViewExprRef &expr) {
    return expr ? materializer.materializeIndexExpr(expr) : Value();
  };
  auto index = [&](int64_t value) -> Value {
    return rewriter.create<arith::ConstantIndexOp>(loc, value);
  };
  auto mul = [&](Value a, Value b) -> Value {
    return rewriter.create<arith::MulIOp>(loc, a, b);
  };
  auto add = [&](Value a, Value b) -> Value {
    return rewriter.create<arith::AddIOp>(loc, a, b);
  };

  Value rowExtent = build(g.rowExtent);
  Value colExtent = build(g.colExtent);
  Value unroundedRows = g.unroundedRowExtent == g.rowExtent
                            ? rowExtent
                            : build(g.unroundedRowExtent);
  Value srcRootRows = build(g.srcRootRows);
  Value srcRootCols = build(g.srcRootCols);
  Value srcRowFractal = build(g.srcRowFractal);
  Value srcColFractal = build(g.srcColFractal);
  Value srcResidual = build(g.src.residualOffset);
  if (!rowExtent || !colExtent || !unroundedRows || !srcRootRows ||
      !srcRootCols || !srcRowFractal || !srcColFractal || !srcResidual)
    return plan;

  plan.srcOffset = srcResidual;
  if (g.srcRank == 3) {
    Value batch = build(g.src.origins.lookup(0));
    if (!batch)
      return plan;
    Value batchStride =
        g.srcBatchStride
            ? index(*g.srcBatchStride)
            : mul(mul(ceilDivIndex(srcRootRows, kFractalRows, loc, rewriter),
                      ceilDivIndex(srcRootCols, g.c0, loc, rewriter)),
                  index(g.fractal));
    plan.srcOffset = add(plan.srcOffset, mul(batch, batchStride));
  }

  Value dstRowFractal = build(g.dstRowFractal);
  Value dstColFractal = build(g.dstColFractal);
  Value dstResidual = build(g.dst.residualOffset);
  if (!dstRowFractal || !dstColFractal || !dstResidual)
    return plan;
  Value fractal = index(g.fractal);
  Value dstLeading;
  if (g.dstLeading) {
    dstLeading = index(*g.dstLeading);
  } else {
    Value columns = build(g.dstPitchExtent);
    if (!columns)
      return plan;
    dstLeading = mul(ceilDivIndex(columns, g.c0, loc, rewriter), fractal);
  }
  Value columnTerm = mul(dstColFractal, fractal);
  Value rowTerm = mul(dstRowFractal, dstLeading);
  plan.dstOffset = add(dstResidual, add(columnTerm, rowTerm));
  if (g.dstRank == 3) {
    Value batch = build(g.dst.origins.lookup(0));
    if (!batch)
      return plan;
    Value batchStride =
        g.dstBatchStride ? index(*g.dstBatchStride) : dstLeading;
    plan.dstOffset = add(plan.dstOffset, mul(batch, batchStride));
  }

  plan.rowStart = castToI32(srcRowFractal, loc, rewriter);
  plan.colStart = castToI32(srcColFractal, loc, rewriter);

  // The row extent moved per transfer, and the transfers.
  Value rows = rowExtent;
  switch (g.grouping) {
  case Grouping::None:
    break;
  case Grouping::Static:
    plan.rowStep = g.groupSize;
    rows = index(g.groupRows);
    if (g.transfers > kMaxUnrolledTransfers) {
      plan.dynamicSteps = index(g.transfers);
      plan.dynamicDstStep = index(g.transferDstStep);
      break;
    }
    plan.unrolledSteps = g.transfers;
    plan.dstStep = g.transferDstStep;
    break;
  case Grouping::EvenRows:
    plan.rowStep = g.groupSize;
    rows = createRoundUp(rowExtent, 2 * kFractalRows, loc, rewriter);
    break;
  case Grouping::Dynamic: {
    plan.rowStep = g.groupSize;
    Value rowFractals = ceilDivIndex(rowExtent, kFractalRows, loc, rewriter);
    Value group = index(g.groupSize);
    Value one = index(1);
    Value condition;
    if (g.groupingConditionFalse) {
      condition = rewriter.create<arith::ConstantIntOp>(loc, 0, 1);
    } else {
      Value colFractals = ceilDivIndex(colExtent, kFractalRows, loc, rewriter);
      Value remainder =
          rewriter.create<arith::RemUIOp>(loc, colFractals, group);
      condition = rewriter.create<arith::CmpIOp>(loc, arith::CmpIPredicate::eq,
                                                 remainder, index(0));
    }
    Value perTransfer = rewriter.create<arith::SelectOp>(
        loc, condition, createRoundUp(rowFractals, 2, loc, rewriter), group);
    plan.dynamicSteps = rewriter.create<arith::SelectOp>(
        loc, condition, one,
        ceilDivIndex(rowFractals, g.groupSize, loc, rewriter));
    rows = createMulByConstant(perTransfer, kFractalRows, loc, rewriter);
    break;
  }
  }

  plan.rowCount = ceilDivToI32(rows, kFractalRows, loc, rewriter);
  if (g.transpose || g.bitWidth != 8) {
    plan.colCount = ceilDivToI32(colExtent, g.c0, loc, rewriter);
  } else {
    // 8-bit columns move as pairs of 32-element fractals.
    plan.colCount = rewriter.create<arith::MulIOp>(
        loc, ceilDivToI32(colExtent, 64, loc, rewriter),
        createI32Constant(loc, rewriter, 2));
  }
  if (g.srcLeading) {
    plan.srcStride = createI32Constant(
        loc, rewriter, static_cast<int32_t>(*g.srcLeading / g.fractal));
  } else {
    Value pitchRows = build(g.srcPitchExtent);
    if (!pitchRows)
      return plan;
    plan.srcStride = ceilDivToI32(pitchRows, kFractalRows, loc, rewriter);
  }
  plan.dstStride =
      g.transpose
          ? castToI32(ceilDivIndex(colExtent, kFractalRows, loc, rewriter), loc,
                      rewriter)
          : plan.rowCount;
  if (plan.dynamicSteps && !plan.dynamicDstStep)
    plan.dynamicDstStep = createMulByConstant(
        ceilDivIndex(colExtent, kFractalRows, loc, rewriter), g.fractal, loc,
        rewriter);
  if (g.mx)
    plan.mxKGroups = ceilDivToI32(
        g.mxRows.groupsFromRows ? unroundedRows : colExtent, 64, loc, rewriter);
  plan.valid = true;
  return plan;
}

/// The steps a copy engine's block mapping fixes.
struct BlockSteps {
  int64_t srcStride = 0;
  int64_t dstStride = 0;
  int64_t colCount = 0;
};

/// Reads the block mapping of `engine`: none without one; failure, with a
/// refusal on the operation (the flag stays clear), when its positions are
/// not whole hardware fractal steps.
FailureOr<std::optional<BlockSteps>>
checkBlockMapping(Operation *op, Value engine, Value src, Value dst,
                  bool blockMappedTranspose, KernelLoweringState &state) {
  auto type =
      engine ? dyn_cast<CopyEngineType>(engine.getType()) : CopyEngineType();
  ArrayRef<int64_t> mapping =
      type ? type.getBlockMapping() : ArrayRef<int64_t>();
  if (mapping.empty())
    return std::optional<BlockSteps>();
  if (mapping.size() != 7) {
    reportLoweringRefusal(state, op,
                          "block_mapping requires seven entries (block rows, "
                          "block columns, repeats, source row and column, "
                          "destination row and column)",
                          LoweringErrorStyle::OpError);
    return failure();
  }
  std::optional<int64_t> srcOffset =
      getPhysicalElementOffset(tensorOf(src), mapping[3], mapping[4]);
  std::optional<int64_t> dstOffset =
      getPhysicalElementOffset(tensorOf(dst), mapping[5], mapping[6]);
  bool integral = srcOffset && dstOffset && *srcOffset % kBlockStep == 0 &&
                  *dstOffset % kBlockStep == 0 &&
                  !(blockMappedTranspose && *dstOffset == 0) &&
                  fitsI32(*srcOffset / kBlockStep) &&
                  fitsI32(*dstOffset / kBlockStep) && fitsI32(mapping[2]);
  if (!integral) {
    reportLoweringRefusal(state, op,
                          "block_mapping requires integral hardware fractal "
                          "steps",
                          LoweringErrorStyle::OpError);
    return failure();
  }
  BlockSteps steps;
  steps.srcStride = *srcOffset / kBlockStep;
  steps.dstStride = *dstOffset / kBlockStep - (blockMappedTranspose ? 1 : 0);
  steps.colCount = mapping[2];
  return std::optional<BlockSteps>(steps);
}

/// Calls `emit` (destination offset, row start, row count) once per
/// transfer of the plan: once, unrolled, or in an `scf.for`.
void emitPlannedTransfers(const L1ToL0LoadPlan &plan, Location loc,
                          RewriterBase &rewriter,
                          function_ref<void(Value, Value, Value)> emit) {
  Value base = plan.dstOffset ? plan.dstOffset
                              : rewriter.create<arith::ConstantIndexOp>(loc, 0);
  if (plan.dynamicSteps) {
    Value zero = rewriter.create<arith::ConstantIndexOp>(loc, 0);
    Value one = rewriter.create<arith::ConstantIndexOp>(loc, 1);
    auto loop = rewriter.create<scf::ForOp>(loc, zero, plan.dynamicSteps, one);
    OpBuilder::InsertionGuard guard(rewriter);
    rewriter.setInsertionPoint(loop.getBody()->getTerminator());
    Value step = loop.getInductionVar();
    Value rowStart = rewriter.create<arith::AddIOp>(
        loc, plan.rowStart,
        castToI32(createMulByConstant(step, plan.rowStep, loc, rewriter), loc,
                  rewriter));
    Value dstOffset = rewriter.create<arith::AddIOp>(
        loc, base,
        rewriter.create<arith::MulIOp>(loc, step, plan.dynamicDstStep));
    emit(dstOffset, rowStart, plan.rowCount);
    return;
  }
  if (plan.unrolledSteps <= 1) {
    emit(base, plan.rowStart, plan.rowCount);
    return;
  }
  for (int64_t i = 0; i < plan.unrolledSteps; ++i) {
    Value rowStart = rewriter.create<arith::AddIOp>(
        loc, plan.rowStart,
        createI32Constant(loc, rewriter,
                          static_cast<int32_t>(plan.rowStep * i)));
    Value dstOffset = rewriter.create<arith::AddIOp>(
        loc, base,
        rewriter.create<arith::ConstantIndexOp>(loc, plan.dstStep * i));
    emit(dstOffset, rowStart, plan.rowCount);
  }
}

/// The L1 to L0 copy of a load, with the plan's column, count and stride
/// parameters.
template <typename CopyOp>
CopyOp buildCopy(RewriterBase &rewriter, Location loc, Value dst,
                 Value dstOffset, Value src, Value srcOffset, Value rowStart,
                 Value colStart, Value rowCount, Value colCount,
                 Value srcStride, Value dstStride, bool transpose) {
  return rewriter.create<CopyOp>(loc, dst, dstOffset, src, srcOffset, rowStart,
                                 colStart, rowCount, colCount, srcStride,
                                 dstStride, transpose);
}

/// `velkir.cube_load_a` (to `orvcube.copy_l12l0a`) or `velkir.cube_load_b`
/// (to `orvcube.copy_l12l0b`).
template <typename LoadOp>
class LowerCubeLoad : public OpRewritePattern<LoadOp> {
  static constexpr bool isB = std::is_same_v<LoadOp, CubeLoadBOp>;
  using CopyOp =
      std::conditional_t<isB, orvcube::CopyL12L0BOp, orvcube::CopyL12L0AOp>;

public:
  LowerCubeLoad(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<LoadOp>(context, /*benefit=*/1), state(state) {}

  LogicalResult matchAndRewrite(LoadOp op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    Location loc = op.getLoc();
    Value dst = op.getDst(), src = op.getSrc();
    Value engine = op.getEngine(), scale = op.getMxScale();
    bool transpose = op.getTranspose();
    uint32_t format = getPhysicalFormat(*state, src);
    MxOperandKind kind = isB ? MxOperandKind::B : MxOperandKind::A;

    if (scale && failed(validateMxActualShapes(op, src, scale, kind, format,
                                               transpose, *state)))
      return failure();
    auto engineType =
        engine ? dyn_cast<CopyEngineType>(engine.getType()) : CopyEngineType();
    bool blockMapped = engineType && !engineType.getBlockMapping().empty();
    int64_t groupSize = 1;
    if (!blockMapped && transpose) {
      velkir::TensorType tensor = tensorOf(src);
      unsigned width = tensor && tensor.getPointer()
                           ? getElementBitWidth(tensor.getPointer().getDtype())
                           : 0;
      groupSize = width == 4 ? 4 : width == 8 ? 2 : 1;
    }

    std::optional<LoadGeometry> geometry = checkL1ToL0Load(
        op, dst, src, transpose, format, bool(scale), *state, groupSize);
    if (!geometry)
      return failure();
    bool blockMappedTranspose = isB && transpose && blockMapped;
    FailureOr<std::optional<BlockSteps>> steps =
        checkBlockMapping(op, engine, src, dst, blockMappedTranspose, *state);
    if (failed(steps))
      return failure();
    if (!*steps && (failed(checkPairedColumnCoverage(*geometry, *state)) ||
                    failed(checkSourceCoverage(*geometry, *state))))
      return failure();
    std::optional<MxScaleSource> scaleSource;
    if (scale) {
      scaleSource = checkMxScaleSource(op, scale, kind, *state);
      if (!scaleSource)
        return failure();
    }

    // Everything built from here on is scratch until the copies exist. A
    // failure without a report of its own leaves the load to the survivor
    // checks; one after a helper reported is not tried again.
    LoweringScratch scratch(rewriter);
    bool failedBefore = state->failed;
    auto giveUp = [&] {
      if (state->failed != failedBefore)
        state->reportedOps.insert(op);
      return failure();
    };
    L1ToL0LoadPlan plan = planL1ToL0Load(*geometry, loc, rewriter, *state);
    if (!plan.valid)
      return giveUp();
    if (*steps) {
      const BlockSteps &mapped = **steps;
      plan.srcStride = createI32Constant(
          loc, rewriter, static_cast<int32_t>(mapped.srcStride));
      plan.dstStride = createI32Constant(
          loc, rewriter, static_cast<int32_t>(mapped.dstStride));
      plan.rowCount = createI32Constant(loc, rewriter, 1);
      plan.colCount = createI32Constant(loc, rewriter,
                                        static_cast<int32_t>(mapped.colCount));
    }

    MxScaleLoadPlan scalePlan;
    Value handle;
    if (scale) {
      scalePlan = planMxScaleL1ToL0Load(*scaleSource, loc, rewriter, *state);
      if (!scalePlan.valid)
        return giveUp();
      scalePlan.colCount = plan.mxKGroups;
      scalePlan.dstStride = plan.mxKGroups;
      int64_t scaleSpace = isB ? orvenum::memref_space::kL0BMx
                               : orvenum::memref_space::kL0AMx;
      handle = retypeBufferToMemorySpace(plan.dstAddress, scaleSpace, loc,
                                         rewriter, *state);
      if (!handle) {
        reportLoweringError(
            *state, op,
            isB ? "cannot derive L0B_MX handle from L0B data buffer; the data "
                  "slot must have a concrete byte offset"
                : "cannot derive L0A_MX handle from L0A data buffer; the data "
                  "slot must have a concrete byte offset",
            LoweringErrorStyle::OpError);
        return failure();
      }
    }

    emitGuarded(
        {plan.rowCount, plan.colCount}, loc, rewriter, *state, [&] {
          emitPlannedTransfers(
              plan, loc, rewriter,
              [&](Value dstOffset, Value rowStart, Value rowCount) {
                CopyOp copy = buildCopy<CopyOp>(
                    rewriter, loc, plan.dstAddress, dstOffset, plan.srcAddress,
                    plan.srcOffset, rowStart, plan.colStart, rowCount,
                    plan.colCount, plan.srcStride, plan.dstStride, transpose);
                if (blockMappedTranspose)
                  copy->setAttr(attr::kL1L0BTransposeRepeat,
                                rewriter.getUnitAttr());
              });
          if (scale) {
            // The scales follow the data, once, into the slot's companion.
            Value zero = rewriter.create<arith::ConstantIndexOp>(loc, 0);
            buildCopy<CopyOp>(rewriter, loc, handle, zero, scalePlan.srcAddress,
                              scalePlan.srcOffset, scalePlan.rowStart,
                              scalePlan.colStart, scalePlan.rowCount,
                              scalePlan.colCount, scalePlan.srcStride,
                              scalePlan.dstStride, /*transpose=*/false);
          }
        });
    scratch.commit();
    // A transposing load turns the slot's fractals: nz becomes zn.
    if (transpose)
      assignPhysicalFormat(*state, dst, transposePhysicalFormat(format));
    rewriter.eraseOp(op);
    return success();
  }

private:
  KernelLoweringState *state;
};

/// The memoized worker of `divideExprExactly`: the quotient, or empty when
/// the node is not provably a multiple of `n`.
ViewExprRef divideNode(const ViewExprRef &x, int64_t n,
                       llvm::DenseMap<const ViewExpr *, ViewExprRef> &memo) {
  if (!x)
    return nullptr;
  auto known = memo.find(x.get());
  if (known != memo.end())
    return known->second;
  ViewExprRef result;
  switch (x->getKind()) {
  case ViewExprKind::Constant:
    if (x->getConstant() % n == 0)
      result = ViewExpr::constant(x->getConstant() / n);
    break;
  case ViewExprKind::Add:
  case ViewExprKind::Sub: {
    ViewExprRef lhs = divideNode(x->getLhs(), n, memo);
    ViewExprRef rhs = lhs ? divideNode(x->getRhs(), n, memo) : nullptr;
    if (lhs && rhs)
      result = ViewExpr::makeBinary(x->getKind(), lhs, rhs);
    break;
  }
  case ViewExprKind::Mul:
  case ViewExprKind::StrideMul:
    if (ViewExprRef lhs = divideNode(x->getLhs(), n, memo))
      result = ViewExpr::makeBinary(x->getKind(), lhs, x->getRhs());
    else if (ViewExprRef rhs = divideNode(x->getRhs(), n, memo))
      result = ViewExpr::makeBinary(x->getKind(), x->getLhs(), rhs);
    break;
  case ViewExprKind::Select: {
    ViewExprRef lhs = divideNode(x->getLhs(), n, memo);
    ViewExprRef rhs = lhs ? divideNode(x->getRhs(), n, memo) : nullptr;
    if (lhs && rhs)
      result = ViewExpr::makeSelect(x->getCondition(), lhs, rhs);
    break;
  }
  default:
    break;
  }
  memo[x.get()] = result;
  return result;
}

} // namespace

ViewExprRef mlir::velkir::divideExprExactly(const ViewExprRef &x, int64_t n) {
  if (!x || n <= 0)
    return nullptr;
  if (n == 1)
    return x;
  llvm::DenseMap<const ViewExpr *, ViewExprRef> memo;
  return divideNode(x, n, memo);
}

void mlir::velkir::populateCubeLoadPatterns(RewritePatternSet &patterns,
                                            KernelLoweringState &state) {
  MLIRContext *context = patterns.getContext();
  patterns.add(std::make_unique<LowerCubeLoad<CubeLoadAOp>>(context, &state));
  patterns.add(std::make_unique<LowerCubeLoad<CubeLoadBOp>>(context, &state));
}
