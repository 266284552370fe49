//===- MultiDstCopyPatterns.cpp - broadcast copies as one DMA -------------===//
//
// A `velkir.multi_dst_copy` writes one GM tile into several UB or L1 tiles.
// It becomes one repeating DMA instruction that reads the same tile once per
// destination and writes the destinations at a fixed distance from each
// other: `orvvec.copy_gm2ub_loop` into UB, `orvcube.copy_gm2l1_burst_loop`
// into an ND L1 tile, `orvcube.copy_gm2l1` (ND2NZ, one matrix per
// destination) into an NZ L1 tile. The distance is that of the first two
// destinations; every later destination must provably lie at its multiple
// of it, since the instruction writes nowhere else.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/dma/CopyTraversal.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/Patterns.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// `velkir.multi_dst_copy` to one repeating DMA instruction.
struct LowerMultiDstCopy : OpRewritePattern<MultiDstCopyOp> {
  // The pattern stores the state pointer without owning it, so the state must outlive the pattern
  // set it is registered in.
  LowerMultiDstCopy(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<MultiDstCopyOp>(context, /*benefit=*/1),
        state(state) {}
  LogicalResult matchAndRewrite(MultiDstCopyOp op,
                                PatternRewriter &rewriter) const override;

private:
  // Written through even though matchAndRewrite is const: a failed copy is recorded in its
  // reportedOps.
  KernelLoweringState *state;
};

/// One NZ destination tile inside its NZ root.
struct NzBroadcastDestination {
  // Stride leaves of the root's NZ layout, outermost first. Entry 0 steps between column fractals,
  // entry 1 between row fractals.
  SmallVector<int64_t, 6> rootStrides;
  Value root;
  // Distance from the root in elements, not bytes, so offsets of two tiles can be subtracted only
  // when their roots are the same Value.
  Value offset;
  Value address;
  // Stays false on every early return of the resolver. The other fields may be read only once this
  // is true.
  bool valid = false;
};

/// One match of the pattern.
struct MultiDstLowering {
  // Built for one op and run once. run() fills the fields below before it hands over to lowerNz()
  // or lowerNd(), which read them without checking again.
  MultiDstLowering(MultiDstCopyOp op, PatternRewriter &rewriter,
                   KernelLoweringState &state)
      : op(op), rewriter(rewriter), state(state), loc(op.getLoc()),
        prover(op->getContext()) {}

  LogicalResult run();

private:
  // Reports the message and returns failure, so a check can report and leave in a single return
  // statement.
  LogicalResult fail(const Twine &message) {
    reportLoweringError(state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }
  Value index(int64_t value) {
    return rewriter.create<arith::ConstantIndexOp>(loc, value);
  }
  /// Destination i's offset lies i strides past `offset0`.
  bool liesAtStride(size_t i, Value offset, Value offset0, Value stride) {
    // The comparison works on Values, so a check may itself create arithmetic ops where nothing
    // folds. For i = 2 with offsets 0 and 1024 and a stride of 512, both sides come to 1024.
    Value distance = createOrFoldSub(offset, offset0, loc, rewriter);
    Value expected = createOrFoldMul(index(i), stride, loc, rewriter);
    // A distance that cannot be proved equal counts as a mismatch, even if it would turn out equal
    // at run time.
    return prover.areProvablyEqual(distance, expected);
  }
  NzBroadcastDestination resolveNzBroadcastDestination(Value destination);
  LogicalResult lowerNz();
  LogicalResult lowerNd();

  MultiDstCopyOp op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Location loc;
  SymbolicIndexProver prover;

  SmallVector<Value, 4> dsts;
  Value src;
  Value l2CacheCtl;
  // Element size in bytes, taken from the source pointer's dtype.
  int64_t eb = 0;
  // Elements per 32-byte block, for example 16 for 2-byte and 8 for 4-byte elements.
  int64_t c0 = 0;
  // Tile size as rows and columns, then their product in elements and in bytes. run() bounds the
  // byte size to the int32 range.
  int64_t rows = 0, cols = 0, elements = 0, bytes = 0;
  bool dstInL1 = false;
  Value srcAddress, srcOffset;
  Value repeat, zero, zero64;
};

} // namespace

/// The shape and stride leaves of a Tensor's logical layout.
static void collectLogicalLeaves(velkir::TensorType tensor,
                                 SmallVectorImpl<int64_t> &shape,
                                 SmallVectorImpl<int64_t> &strides) {
  // Without a logical layout both lists stay empty, which isPackedStaticTile then rejects because
  // it needs two leaves in each.
  if (!tensor || !tensor.getLogicalLayout())
    return;
  collectShapeLeaves(tensor.getLogicalLayout().getShape(), shape);
  collectStrideLeaves(tensor.getLogicalLayout().getStride(), strides);
}

/// Two static positive leaves, unit inner stride, outer stride = row length.
static bool isPackedStaticTile(ArrayRef<int64_t> shape,
                               ArrayRef<int64_t> strides) {
  // The sizes are tested first so that the indexing is valid. Shape [4, 8] with strides [8, 1]
  // passes, while strides [16, 1] leave gaps between rows and fail. Positive extents also make the
  // later division by the column count valid.
  return shape.size() == 2 && strides.size() == 2 && shape[0] > 0 &&
         shape[1] > 0 && strides[1] == 1 && strides[0] == shape[1];
}

// Validates what both destination layouts share, creates the common operands, then picks the
// lowering. The order matters: element size, tile shape and byte size are settled before any IR is
// created here, and both lowerings rely on those results.
LogicalResult MultiDstLowering::run() {
  // Operands are read by group, untyped: earlier rewrites may have retyped
  // them.
  auto dstGroup = op.getODSOperands(0);
  auto srcGroup = op.getODSOperands(1);
  auto l2Group = op.getODSOperands(2);
  if (dstGroup.empty())
    return fail("requires at least one destination");
  if (srcGroup.empty() || l2Group.empty())
    return fail("requires a source and l2_cache_ctl");
  dsts.assign(dstGroup.begin(), dstGroup.end());
  src = srcGroup.front();
  l2CacheCtl = l2Group.front();
  velkir::TensorType srcType = getUnderlyingTensorType(src.getType());
  velkir::TensorType dstType = getUnderlyingTensorType(dsts[0].getType());
  if (!srcType || !srcType.getPointer() || !dstType || !dstType.getPointer())
    return fail("requires Tensor operands");
  eb = getByteAddressableElementSize(srcType.getPointer().getDtype());
  // Must come before the division below, which a size of zero would break.
  if (eb == 0)
    return fail("requires byte-addressable elements");
  c0 = 32 / eb;
  dstInL1 = dstType.getPointer().getMemloc() == MemLoc::l1;
  // The first destination alone selects the path. An nd2nz layout outside L1 does not count and
  // goes through lowerNd().
  bool isNd2nz =
      dstInL1 && dstType.getLayoutMapKind() == LayoutMapKind::nd2nz;

  SmallVector<int64_t, 4> srcShape, srcStrides, dstShape, dstStrides;
  collectLogicalLeaves(srcType, srcShape, srcStrides);
  collectLogicalLeaves(dstType, dstShape, dstStrides);
  if (!isPackedStaticTile(srcShape, srcStrides) ||
      !isPackedStaticTile(dstShape, dstStrides) || srcShape != dstShape)
    return fail("broadcast copy currently requires matching packed static "
                "rank-2 source and destination tiles");
  rows = srcShape[0];
  cols = srcShape[1];
  // The first test keeps rows * cols from overflowing int64, so the second can safely form the
  // product. The second keeps the byte size within int32, because lowerNd() passes it as an i32
  // burst length and lowerNz() narrows rows and cols to i32.
  if (rows > std::numeric_limits<int64_t>::max() / cols ||
      rows * cols > std::numeric_limits<int32_t>::max() / eb)
    return fail("broadcast tile byte size exceeds the DMA range");
  elements = rows * cols;
  bytes = elements * eb;
  // A 4 x 8 tile of 2-byte elements has 64 bytes and passes; a 3 x 5 tile has 30 bytes and is
  // rejected.
  if (bytes % 32 != 0)
    return fail("broadcast copy currently requires a 32-byte-aligned tile "
                "payload");

  std::tie(srcAddress, srcOffset) =
      materializeGmScalarAddress(src, loc, rewriter, state);
  if (!srcAddress || !srcOffset)
    return failure();
  // The repeat count is the number of destinations, so a single destination gives one repetition.
  repeat = createI32Constant(loc, rewriter, static_cast<int32_t>(dsts.size()));
  // Doubles as the destination stride when there is only one destination.
  zero = index(0);
  zero64 = materializeScaledOffsetI64(zero, 1, loc, rewriter);
  return isNd2nz ? lowerNz() : lowerNd();
}

//===----------------------------------------------------------------------===//
// NZ destinations
//===----------------------------------------------------------------------===//

NzBroadcastDestination
MultiDstLowering::resolveNzBroadcastDestination(Value destination) {
  // Resolves one destination to its NZ root and an element offset in it. It returns an invalid
  // result instead of failing, and the caller chooses the message, since the wording depends on
  // which destination was refused.
  NzBroadcastDestination result;
  ViewLayoutResolver resolver(eb * 8, loc,
                              "multi-destination ND2NZ destination",
                              /*reportFailures=*/true);
  ResolveRequest request;
  request.needRoot = true;
  request.wantResidualOffset = true;
  request.wantRootLayoutMapKind = true;
  request.wantRootPhysicalLayout = true;
  // Both axes are requested because the row and the column origin each contribute to the offset
  // below.
  request.originAxes.resize(2);
  request.originAxes.set();
  ResolvedView resolved = resolver.resolvePhysicalLayout(destination, request);
  if (!resolved.valid || !resolved.rootPhysicalLayout)
    return result;
  SmallVector<int64_t, 6> shape, strides;
  collectShapeLeaves(resolved.rootPhysicalLayout.getShape(), shape);
  collectStrideLeaves(resolved.rootPhysicalLayout.getStride(), strides);
  // The root itself must be stored in fractals of 16 rows by c0 columns. Its outer stride must be
  // a multiple of c0 because lowerNz() divides it by c0 and would otherwise lose a remainder.
  if (resolved.rootLayoutMapKind != LayoutMapKind::nd2nz || shape.size() != 4 ||
      strides.size() != 4 || shape[2] != 16 || shape[3] != c0 ||
      !isPositive(strides[0]) || !isPositive(strides[1]) ||
      strides[0] % c0 != 0)
    return result;
  // The tile has to start on a fractal boundary, which keeps the divisions by 16 and c0 below
  // exact. A row origin of 8, for instance, falls inside a fractal and is refused.
  if (!isViewExprMultipleOf(resolved.origins.lookup(0), 16) ||
      !isViewExprMultipleOf(resolved.origins.lookup(1), c0) ||
      !isViewExprMultipleOf(resolved.residualOffset, c0))
    return result;
  // Materialized only after the layout and alignment checks, so a view they reject gets no
  // address.
  Value address = materializeTypedAddress(resolved.root, loc, rewriter, state);
  if (!address)
    return result;
  CopyOperandView view = resolveCopyOperandView(resolver, resolved, rewriter);
  Value rowOrigin = view.origins.lookup(0);
  Value columnOrigin = view.origins.lookup(1);
  if (!view.residualOffset || !rowOrigin || !columnOrigin)
    return result;
  // Converts the logical origin to a storage offset. With c0 = 16 and root strides 1024 and 256,
  // origin (32, 16) gives 32 / 16 * 256 = 512 for the rows and 16 / 16 * 1024 = 1024 for the
  // columns, so 1536 elements plus the residual offset.
  Value rowTerm =
      createOrFoldMul(createDivByConstant(rowOrigin, 16, loc, rewriter),
                      index(strides[1]), loc, rewriter);
  Value columnTerm =
      createOrFoldMul(createDivByConstant(columnOrigin, c0, loc, rewriter),
                      index(strides[0]), loc, rewriter);
  result.offset = createOrFoldAdd(
      createOrFoldAdd(view.residualOffset, rowTerm, loc, rewriter), columnTerm,
      loc, rewriter);
  result.rootStrides.assign(strides.begin(), strides.end());
  result.root = resolved.root;
  result.address = address;
  result.valid = true;
  return result;
}

// Resolves every destination against the first one's root, checks the spacing, and emits one ND2NZ
// copy whose matrices are the destinations.
LogicalResult MultiDstLowering::lowerNz() {
  NzBroadcastDestination first = resolveNzBroadcastDestination(dsts[0]);
  if (!first.valid)
    return fail("ND2NZ broadcast destination must be a canonical, "
                "fractal-aligned NZ tile");
  Value stride = zero;
  if (dsts.size() > 1) {
    NzBroadcastDestination second = resolveNzBroadcastDestination(dsts[1]);
    if (!second.valid || second.root != first.root)
      return fail("the first two ND2NZ broadcast destinations must have one "
                  "common root");
    // Kept in elements. It is converted to C0 blocks only when the instruction operand is built.
    stride = createOrFoldSub(second.offset, first.offset, loc, rewriter);
  }
  // One destination has no stride to check.
  std::optional<int64_t> staticStride = getConstantIntThroughCasts(stride);
  // For a 16 x 32 tile of 2-byte elements, a constant stride of 512 passes, 256 would overlap the
  // previous tile, and 520 is not a multiple of c0 = 16.
  if (dsts.size() > 1 && staticStride &&
      (*staticStride < elements || *staticStride % c0 != 0))
    return fail("ND2NZ broadcast destination stride must be non-overlapping "
                "and 32-byte aligned");
  // Starts at 2 because destination 1 defines the stride and so lies on it by construction.
  for (size_t i = 2; i < dsts.size(); ++i) {
    NzBroadcastDestination later = resolveNzBroadcastDestination(dsts[i]);
    if (!later.valid || later.root != first.root ||
        !liesAtStride(i, later.offset, first.offset, stride))
      return fail("ND2NZ broadcast destination " + Twine(i) +
                  " does not lie at " + Twine(i) +
                  " destination strides from the first");
  }
  // Distance between neighbouring column fractals, counted in C0 blocks: an outer stride of 1024
  // with c0 = 16 gives 64. The division is exact because the resolver required a multiple of c0.
  int64_t c0Stride = first.rootStrides[0] / c0;
  if (c0Stride > std::numeric_limits<int32_t>::max())
    return fail("ND2NZ broadcast destination C0 stride exceeds the "
                "instruction range");

  Value rows32 = createI32Constant(loc, rewriter, static_cast<int32_t>(rows));
  Value cols32 = createI32Constant(loc, rewriter, static_cast<int32_t>(cols));
  // The source is packed: its row pitch is its row length.
  Value srcPitch = materializeScaledOffsetI64(index(cols), eb, loc, rewriter);
  // The matrix stride is passed in C0 blocks, unlike the byte stride of the ND path: 512 elements
  // with c0 = 16 become 32.
  Value dstMatrixStride = materializeScaledOffsetI64(
      createDivByConstant(stride, c0, loc, rewriter), 1, loc, rewriter);
  Value c0Stride32 =
      createI32Constant(loc, rewriter, static_cast<int32_t>(c0Stride));
  // Only the first destination's address and offset are passed. The others are reached through the
  // repeat count and the matrix stride, which is why their positions had to be proved above.
  rewriter.create<orvcube::CopyGM2L1Op>(
      loc, first.address, first.offset, srcAddress, srcOffset, l2CacheCtl,
      rows32, cols32, srcPitch, repeat, zero64, dstMatrixStride, c0Stride32,
      /*nd2nz=*/true, /*dn2nz=*/false, /*mx_scale=*/false,
      /*dst_n_stride=*/1u, /*m_start=*/0u, /*k_start=*/0u, /*dst_stride=*/0u,
      /*smallc0_en=*/false);
  rewriter.eraseOp(op);
  return success();
}

//===----------------------------------------------------------------------===//
// ND destinations
//===----------------------------------------------------------------------===//

LogicalResult MultiDstLowering::lowerNd() {
  // Passed to each resolveViewRoot call below as the label for the view being resolved.
  static constexpr StringLiteral kLabel = "multi-destination destination";
  Value address = materializeTypedAddress(dsts[0], loc, rewriter, state);
  std::optional<Value> offset0 =
      resolveViewRoot(dsts[0], eb, loc, rewriter, kLabel);
  if (!address || !offset0)
    return failure();
  // Roots are compared as Values after views are stripped. The offsets are relative to the root,
  // so a difference across two roots would say nothing about distance.
  Value root = stripTensorViews(dsts[0]);
  Value stride = zero;
  if (dsts.size() > 1) {
    if (stripTensorViews(dsts[1]) != root)
      return fail("the first two broadcast destinations must have one common "
                  "root");
    std::optional<Value> offset1 =
        resolveViewRoot(dsts[1], eb, loc, rewriter, kLabel);
    if (!offset1)
      return failure();
    stride = createOrFoldSub(*offset1, *offset0, loc, rewriter);
  }
  // A single destination has the constant stride 0, which would fail the overlap test, hence the
  // size check. The upper bound keeps the stride in bytes within uint32, and as it is tested
  // before the multiplication, *c * eb cannot overflow.
  if (std::optional<int64_t> c = getConstantIntThroughCasts(stride);
      dsts.size() > 1 && c && (*c < elements || *c > std::numeric_limits<uint32_t>::max() / eb ||
            (*c * eb) % 32 != 0))
    return fail("broadcast destination stride must be non-overlapping, "
                "32-byte aligned, and representable");
  for (size_t i = 2; i < dsts.size(); ++i) {
    if (stripTensorViews(dsts[i]) != root)
      return fail("broadcast destination " + Twine(i) + " does not lie at " +
                  Twine(i) + " destination strides from the first");
    std::optional<Value> offset =
        resolveViewRoot(dsts[i], eb, loc, rewriter, kLabel);
    if (!offset)
      return failure();
    // Runs after the root comparison, since equal spacing means something only within one root.
    if (!liesAtStride(i, *offset, *offset0, stride))
      return fail("broadcast destination " + Twine(i) + " does not lie at " +
                  Twine(i) + " destination strides from the first");
  }

  // Offsets are in elements but this operand is in bytes: 4 x 8 tiles of 4-byte elements at
  // offsets 0, 32 and 64 have a stride of 32 elements, or 128 bytes.
  Value strideBytes = materializeScaledOffsetI64(stride, eb, loc, rewriter);
  // The tile is packed, so its rows are contiguous and the whole payload goes out as one burst;
  // the burst count is one32 and the gap operands are zero.
  Value length = createI32Constant(loc, rewriter, static_cast<int32_t>(bytes));
  Value zero32 = createI32Constant(loc, rewriter, 0);
  Value one32 = createI32Constant(loc, rewriter, 1);
  // The two ops take the same leading operands, but the L1 form has one more zero before the
  // repeat count. Keep that difference in mind when changing either list.
  if (dstInL1)
    rewriter.create<orvcube::CopyGM2L1BurstLoopOp>(
        loc, address, *offset0, srcAddress, srcOffset, l2CacheCtl, one32,
        length, zero64, zero32, zero32, zero32, zero32, repeat, strideBytes);
  else
    rewriter.create<orvvec::CopyGM2UBLoopOp>(
        loc, address, *offset0, srcAddress, srcOffset, l2CacheCtl, one32,
        length, zero64, zero32, zero32, zero32, repeat, strideBytes);
  rewriter.eraseOp(op);
  return success();
}

LogicalResult
LowerMultiDstCopy::matchAndRewrite(MultiDstCopyOp op,
                                   PatternRewriter &rewriter) const {
  // Leaves before any IR is created if the lowering has already failed or this op was reported, so
  // a copy the driver visits again yields no second diagnostic.
  if (state->failed || isLoweringReported(*state, op))
    return failure();
  // Set up before the lowering runs, because the checks in it may create ops before they fail.
  // Only the success path commits.
  LoweringScratch scratch(rewriter);
  MultiDstLowering lowering(op, rewriter, *state);
  if (succeeded(lowering.run())) {
    scratch.commit();
    return success();
  }
  // Reported or not, the copy is not tried again.
  state->reportedOps.insert(op);
  return failure();
}

void mlir::velkir::populateMultiDstCopyPatterns(RewritePatternSet &patterns,
                                                KernelLoweringState &state) {
  // Hands the pattern the address of the caller's state, so failures recorded here are visible to
  // whatever else shares that state.
  patterns.add<LowerMultiDstCopy>(patterns.getContext(), &state);
}
