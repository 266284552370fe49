//===- LowerDmaUb2L1.cpp - velkir.dma_ub2l1 to orvvec UB->L1 copies -------===//
//
// A UB->L1 copy moves either one contiguous run of bytes
// (`orvvec.copy_ub2l1`) or a set of 32-byte block bursts with gaps
// (`orvvec.copy_ub2l1_strided`). Which one, and with which geometry, follows
// from the copy's layout transform, its partition and the layout map kinds
// of the two views:
//
//   regular ND          packed row-major views: one contiguous copy;
//   strided identity    padded rows: loops over the outer axes, one strided
//                       copy of rows each;
//   untiled ZN          a whole ZN buffer copied byte for byte;
//   untiled / tiled NZ  one strided copy of the fractal columns;
//   partitioned NZ/ZN   this core's part of the destination matrix;
//   nz_fold_n_to_m      two strided copies that unfold the two column
//                       halves of a part into two row halves.
//
// Units: offsets are element offsets from the roots' typed addresses; burst
// lengths and gaps count 32-byte blocks. Every check that can refuse the
// copy comes before the first operation is built, but for the 32-bit burst
// fields, judged on the values built for them (scratch until the copy
// exists); a kernel reports its first refusal only.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/cube/CubeStorePatterns.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/ops/CopySemantics.h"
#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/PartitionSpan.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;
using copy_rules::saturatingMul;

/// Bytes of one burst block.
static constexpr int64_t kBlockBytes = 32;

namespace {

/// The flattened leaves of a layout.
struct Leaves {
  // Outermost leaf first, innermost last. The two lists are collected independently and may differ
  // in length, so a caller that indexes both compares their sizes first.
  SmallVector<int64_t, 6> shape, stride;
  Leaves() = default;
  explicit Leaves(LayoutType layout) {
    // A null layout leaves both lists empty. The rank checks of the callers then refuse it like
    // any other wrong rank, so they need no null test of their own.
    if (!layout)
      return;
    collectShapeLeaves(layout.getShape(), shape);
    collectStrideLeaves(layout.getStride(), stride);
  }
};

/// The element count of statically packed leaves (row-major, innermost
/// stride 1, positive extents, no overflow); none otherwise.
std::optional<int64_t> getStaticPackedCount(const Leaves &leaves) {
  // An empty list is refused here; otherwise the loop below would not run and a missing layout
  // would count as one packed element.
  if (leaves.shape.empty() || leaves.shape.size() != leaves.stride.size())
    return std::nullopt;
  // The stride the current axis must have: the product of the extents inside it. For shape (4, 16,
  // 8) with strides (128, 8, 1) it runs 1, 8, 128 and ends at 512, the element count returned.
  int64_t expected = 1;
  for (size_t i = leaves.shape.size(); i-- > 0;) {
    // MulOverflow stores the new product in `expected` as well as reporting overflow, so it has to
    // stay last: the stride is compared with the product of the inner axes only, before this axis
    // is multiplied in.
    if (leaves.shape[i] <= 0 || leaves.stride[i] != expected ||
        llvm::MulOverflow(expected, leaves.shape[i], expected))
      return std::nullopt;
  }
  return expected;
}

/// The N1 stride of canonical NZ storage for `c0`, none for anything else
/// and for a stride whose block count does not fit the 32-bit gaps.
std::optional<int64_t> getNzColumnStride(LayoutType layout, int64_t c0) {
  std::optional<int64_t> stride = getCanonicalNzColumnStride(layout, c0);
  // One row of a fractal column is C0 elements, which is one 32-byte block, so stride / C0 is the
  // column pitch in blocks. With C0 = 16 a stride of 1024 elements is 64 blocks. A gap is this
  // pitch less the burst length, so a bounded pitch bounds the gap too.
  if (!stride || *stride / c0 > INT32_MAX)
    return std::nullopt;
  return stride;
}

/// The canonical ZN layout of 8-bit MX scales: (M1, K1, 16, 2) with strides
/// (S, 32, 2, 1), K1 and S static, S a multiple of 32 and at least 32 x K1.
struct ZnScaleLayout {
  // Blocks in one row group: each K1 entry is 16 x 2 one-byte elements, hence 32 bytes. The
  // partitioned ZN copy uses it as its burst length.
  int64_t k1 = 0;
  // Distance from one 16-row group to the next, in elements. It may exceed 32 x K1, and the excess
  // becomes the gap between bursts.
  int64_t rowGroupStride = 0;
};
std::optional<ZnScaleLayout> getZnScaleLayout(LayoutType layout) {
  Leaves leaves(layout);
  if (leaves.shape.size() != 4 || leaves.stride.size() != 4)
    return std::nullopt;
  int64_t k1 = leaves.shape[1], s = leaves.stride[0];
  // M1, leaf 0 of the shape, is left out of the test because the copy takes its group count from
  // the partition span. `s / 32 < k1` refuses overlapping groups: for K1 = 4 the stride is at
  // least 128, and a stride of 160 leaves a gap of one block. The last bound keeps that gap within
  // 32 bits.
  if (leaves.shape[2] != kFractalRows || leaves.shape[3] != 2 ||
      leaves.stride[1] != 32 || leaves.stride[2] != 2 ||
      leaves.stride[3] != 1 || isDynamicLeaf(k1) || k1 <= 0 ||
      isDynamicLeaf(s) || s <= 0 || s % 32 != 0 || s / 32 < k1 ||
      s / 32 > INT32_MAX)
    return std::nullopt;
  return ZnScaleLayout{k1, s};
}

/// The view covers its whole root: same rank, every origin the constant 0
/// and every extent the root's positive static logical extent.
bool isFullBufferAccess(const ResolvedView &view) {
  // A view without a root gets a null type, which the next test turns into "not a full buffer".
  velkir::TensorType root = view.root
                                ? getUnderlyingTensorType(view.root.getType())
                                : velkir::TensorType();
  if (!root || !root.getLogicalLayout())
    return false;
  SmallVector<int64_t, 6> rootShape;
  collectShapeLeaves(root.getLogicalLayout().getShape(), rootShape);
  // Both rank comparisons come before the loop, which indexes `rootShape` by the view's axes.
  if (view.rank != view.rootRank ||
      static_cast<int64_t>(rootShape.size()) != view.rank)
    return false;
  for (int64_t axis = 0; axis < view.rank; ++axis) {
    if (!ViewExpr::isConstantValue(view.origins.lookup(axis), 0))
      return false;
    // The extent has to be a constant. A run-time extent is refused even if it would turn out to
    // equal the root's, because the caller copies a byte count fixed at compile time.
    ViewExprRef extent = view.extents.lookup(axis);
    if (!ViewExpr::isConstant(extent) || rootShape[axis] <= 0 ||
        extent->getConstant() != rootShape[axis])
      return false;
  }
  return true;
}

/// A bit vector of `size` bits with `bits` set.
llvm::BitVector bitsOf(unsigned size, std::initializer_list<unsigned> bits) {
  llvm::BitVector vector(size);
  for (unsigned bit : bits)
    vector.set(bit);
  return vector;
}

/// What a formatted path asks of each view: the root, its residual offset,
/// the origins of both axes, the root's layout map kind and physical
/// layout, and optionally both extents.
ResolveRequest formattedRequest(bool withExtents) {
  // The formatted paths work on rank-2 views, hence the two-bit axis sets. Callers ask for extents
  // where they read them: on the destination for M and N, and on the source just for the
  // full-buffer test of the ZN copy.
  ResolveRequest request;
  request.needRoot = true;
  request.wantResidualOffset = true;
  request.originAxes = bitsOf(2, {0, 1});
  if (withExtents)
    request.extentAxes = bitsOf(2, {0, 1});
  request.wantRootLayoutMapKind = true;
  request.wantRootPhysicalLayout = true;
  return request;
}

/// One view resolved with its own resolver, kept until it is materialized.
struct ResolvedOperand {
  // Held by pointer, so the resolver keeps its address when the operand is moved out of `resolve`
  // into the caller's optional. `materialize` needs the resolver again together with the view it
  // produced.
  std::unique_ptr<ViewLayoutResolver> resolver;
  ResolvedView view;
};

// The lowering of one copy. `lower` picks a path; the path refuses what it cannot express,
// resolves both views, materializes their addresses and offsets, and builds the copy. A path that
// succeeds has erased `op` itself, so nothing may use `op` after `lower` returns success.
struct Ub2L1Lowering {
  DmaUB2L1Op op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Location loc;
  // `partition` and `partId` are null when the copy has none. A null `partition` selects the
  // unpartitioned paths; a partition with a null `partId` is refused.
  Value dst, src, partition, partId;

  /// Reports the kernel's first lowering error.
  LogicalResult fail(const Twine &message) {
    // Returns failure so that a refusal can be written as one `return fail(...)` statement.
    reportFirstLoweringError(state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }
  /// A resolver reported: the kernel has failed.
  LogicalResult resolutionFailed() {
    // Used where the resolver has already given its message, so no second one is added. Setting
    // `failed` also makes matchAndRewrite turn away later UB->L1 copies that share this state.
    state.failed = true;
    state.reportedOps.insert(op);
    return failure();
  }

  /// Resolves `value` with `request` on a reporting resolver labelled
  /// `label`; none after the resolver reported.
  std::optional<ResolvedOperand> resolve(Value value, int64_t elementBytes,
                                         const ResolveRequest &request,
                                         StringRef label) {
    ResolvedOperand operand;
    // The resolver takes the element width in bits, hence the factor of 8.
    operand.resolver = std::make_unique<ViewLayoutResolver>(
        elementBytes * 8, loc, label, /*reportFailures=*/true);
    operand.view = operand.resolver->resolvePhysicalLayout(value, request);
    if (!operand.view.valid)
      return std::nullopt;
    return operand;
  }

  /// The typed address of the operand's root and its materialized view;
  /// false (nothing reported) when the address cannot be built.
  bool materialize(const ResolvedOperand &operand, Value &address,
                   CopyOperandView &view) {
    // The address is that of the root, not of the view: how far the view lies inside its root
    // comes back separately, as offsets and origins in `view`, and the caller has to add it.
    address = materializeTypedAddress(operand.view.root, loc, rewriter, state);
    if (!address)
      return false;
    view = resolveCopyOperandView(*operand.resolver, operand.view, rewriter);
    return true;
  }

  Value index(int64_t value) {
    return createIndexConstant(value, loc, rewriter);
  }
  // Values pass through checkBurstFields before they reach this cast, so that a static value too
  // large for its field is refused and not narrowed.
  Value i32(Value value) { return castToI32(value, loc, rewriter); }

  /// Builds the strided copy under the positivity guard of `guardValues`;
  /// a static count, length or gap past its 32-bit field is refused, `kind`
  /// naming the path.
  LogicalResult emitStrided(StringRef kind, ArrayRef<Value> guardValues,
                            Value dstAddress, Value dstOffset,
                            Value srcAddress, Value srcOffset, Value count,
                            Value length, Value srcGap, Value dstGap) {
    // The fields are judged at index width, before the casts to i32 below; after the cast a value
    // past 32 bits could no longer be told from a small one.
    if (std::string overflow =
            checkBurstFields(kind, {{"burst count", count},
                                    {"burst length", length},
                                    {"source gap", srcGap},
                                    {"destination gap", dstGap}});
        !overflow.empty())
      return fail(overflow);
    // Only the narrowing casts and the copy are built in the guarded body. Offsets, lengths and
    // gaps were computed by the caller outside it, so a gap may hold a meaningless value when a
    // guard value is zero; it is then not used.
    emitGuarded(guardValues, loc, rewriter, state, [&] {
      rewriter.create<orvvec::CopyUB2L1StridedOp>(
          loc, dstAddress, dstOffset, srcAddress, srcOffset, i32(count),
          i32(length), i32(srcGap), i32(dstGap));
    });
    // Success means the copy was built. `op` is still there, because nz_fold_n_to_m calls this
    // twice; erasing it is left to the caller.
    return success();
  }

  /// The fractal-column copy of an M x N matrix between NZ buffers whose
  /// fractal columns lie `srcStride` and `dstStride` elements apart: every
  /// column moves its M rows rounded up to the row group.
  LogicalResult emitNzColumns(StringRef kind, Value dstAddress,
                              Value dstOffset, Value srcAddress,
                              Value srcOffset, Value m, Value n, int64_t c0,
                              int64_t elementBytes, int64_t srcStride,
                              int64_t dstStride) {
    // For m = 20, n = 40 and 2-byte elements (C0 = 16) the rows round up to 32 and the columns to
    // 48 / 16 = 3. Each burst is 32 x 16 x 2 / 32 = 32 blocks, that is, one block per padded row.
    Value paddedRows = createRoundUp(m, kFractalRows, loc, rewriter);
    Value columns = createDivByConstant(createRoundUp(n, c0, loc, rewriter), c0,
                                        loc, rewriter);
    Value length = createDivByConstant(
        createMulByConstant(paddedRows, c0 * elementBytes, loc, rewriter),
        kBlockBytes, loc, rewriter);
    // A gap runs from the end of one burst to the start of the next, so it is the column pitch
    // less the length. A stride of 1024 two-byte elements is 64 blocks, and with bursts of 32
    // blocks the gap is 32.
    Value srcGap = rewriter.create<arith::SubIOp>(
        loc, index(srcStride * elementBytes / kBlockBytes), length);
    Value dstGap = rewriter.create<arith::SubIOp>(
        loc, index(dstStride * elementBytes / kBlockBytes), length);
    // The guard takes the extents as they are, not the rounded ones: a matrix with no rows or no
    // columns at run time makes no copy.
    return emitStrided(kind, {m, n}, dstAddress, dstOffset, srcAddress,
                       srcOffset, columns, length, srcGap, dstGap);
  }

  // Chooses the path: nz_fold_n_to_m first, then any other partitioned copy, then by the layout
  // map kind of the destination's base and by whether that base is a tile.
  LogicalResult lower();
  // Two packed views become one copy of element size times all extents. Otherwise the last two
  // axes form one strided copy, with the innermost axis as the burst and the next one as the burst
  // count, and the axes further out become loops around it.
  LogicalResult lowerRegular(velkir::TensorType srcType,
                             velkir::TensorType dstType);
  LogicalResult lowerUntiledFormatted(velkir::TensorType srcType,
                                      velkir::TensorType dstType);
  /// The fractal-column copy between NZ roots shared by the untiled and
  /// tiled paths; `kind` names the path in its refusals.
  LogicalResult lowerNzToNz(StringRef kind, ResolvedOperand &srcOperand,
                            ResolvedOperand &dstOperand, int64_t c0,
                            int64_t eb);
  LogicalResult lowerTiledNz(velkir::TensorType srcType,
                             velkir::TensorType dstType, Value tile);
  LogicalResult lowerPartitioned();
  LogicalResult lowerPartitionedZn(velkir::TensorType srcType,
                                   velkir::TensorType dstType,
                                   PartitionTilerType tiler,
                                   ResolvedOperand &srcOperand,
                                   ResolvedOperand &dstOperand);
  // The UB source holds this part's columns twice over, side by side: the first group of columns
  // carries the upper rows of the part, the second group the rows below them. The destination
  // wants one group of columns of double height, so the second group is copied underneath the
  // first.
  LogicalResult lowerNzFold();
};

} // namespace

//===----------------------------------------------------------------------===//
// Regular ND and strided identity
//===----------------------------------------------------------------------===//

LogicalResult Ub2L1Lowering::lowerRegular(velkir::TensorType srcType,
                                          velkir::TensorType dstType) {
  if (!srcType || !dstType)
    return fail("regular ND UB->L1 requires memref operands");
  // Not zero: `lower` has already refused element types that are not byte-addressable, so the
  // block arithmetic below can rely on it.
  int64_t eb = getByteAddressableElementSize(srcType.getPointer().getDtype());
  Leaves srcLeaves(srcType.getLogicalLayout());
  Leaves dstLeaves(dstType.getLogicalLayout());
  // Both views have to be packed. One padded side is enough to need the strided copy, since a
  // single run of bytes would carry the padding along or write over it.
  bool regular = hasPackedLogicalLayout(src) && hasPackedLogicalLayout(dst);
  size_t rank = srcLeaves.shape.size();

  if (!regular) {
    const char *prefix = "strided Identity UB->L1 requires ";
    // The strided copy needs a row axis and an axis that counts rows, hence rank 2 or more. The
    // size tests also let the code below index shapes and strides of both views with the same
    // axis.
    if (srcType.getLayoutMapKind() != LayoutMapKind::identity ||
        dstType.getLayoutMapKind() != LayoutMapKind::identity ||
        rank != dstLeaves.shape.size() || rank < 2 ||
        srcLeaves.stride.size() != rank || dstLeaves.stride.size() != rank)
      return fail(Twine(prefix) +
                  "equal source/destination ranks of at least 2");
    // Only two static extents can be compared here; a pair with a dynamic side passes. The extents
    // used to build the copy are read from the source view.
    for (size_t axis = 0; axis < rank; ++axis) {
      int64_t a = srcLeaves.shape[axis], b = dstLeaves.shape[axis];
      if (!isDynamicLeaf(a) && !isDynamicLeaf(b) && a != b)
        return fail(Twine(prefix) +
                    "compatible source and destination logical extents");
    }
    // `inner` is the axis of the elements in a row, `outer` the axis that counts the rows of one
    // strided copy; its stride is the row pitch.
    size_t inner = rank - 1, outer = rank - 2;
    int64_t extent = srcLeaves.shape[inner];
    // Comparing the destination's extent with a source extent known to be static refuses a dynamic
    // destination extent as well.
    if (isDynamicLeaf(extent) || extent != dstLeaves.shape[inner] ||
        isDynamicLeaf(srcLeaves.stride[inner]) ||
        isDynamicLeaf(srcLeaves.stride[outer]) ||
        isDynamicLeaf(dstLeaves.stride[inner]) ||
        isDynamicLeaf(dstLeaves.stride[outer]))
      return fail(Twine(prefix) +
                  "a static equal inner extent and static row-major pitches");
    if (srcLeaves.stride[inner] != 1 || dstLeaves.stride[inner] != 1)
      return fail(Twine(prefix) + "unit innermost strides");
    int64_t srcPitch = srcLeaves.stride[outer];
    int64_t dstPitch = dstLeaves.stride[outer];
    // A pitch shorter than the row would make rows overlap and the gap negative: a row of 16
    // elements at a pitch of 12 would give a gap of -4 elements.
    if (extent > std::min(srcPitch, dstPitch))
      return fail(Twine(prefix) + "non-overlapping row pitches");
    // Lengths and gaps are divided down to 32-byte blocks, so a remainder would be lost: 12
    // elements of 4 bytes are 48 bytes and would be copied as one block. A size that overflows
    // counts as not aligned.
    auto aligned = [&](int64_t elements) {
      int64_t bytes;
      return !llvm::MulOverflow(elements, eb, bytes) &&
             bytes % kBlockBytes == 0;
    };
    if (!aligned(extent) || !aligned(srcPitch) || !aligned(dstPitch))
      return fail(Twine(prefix) + "32-byte aligned row length and pitches");
    // These strides feed the loop offsets. Keeping them aligned means that moving from one
    // iteration to the next does not change how a row start lies within its 32-byte block.
    for (size_t axis = 0; axis < outer; ++axis) {
      int64_t a = srcLeaves.stride[axis], b = dstLeaves.stride[axis];
      if (isDynamicLeaf(a) || isDynamicLeaf(b) || !aligned(a) || !aligned(b))
        return fail(Twine(prefix) + "statically 32-byte aligned outer strides");
    }
  }

  StringRef kind = regular ? "regular ND" : "strided Identity";
  std::string copy = (kind + " UB->L1").str();
  // The contiguous copy moves the source's bytes: the destination must hold
  // them (the strided copy's extents agree already).
  if (regular)
    if (std::string overrun = describeElementCountOverrun(copy, "L1", src, dst);
        !overrun.empty())
      return fail(overrun);
  // The copy takes its extents from the source; the destination is asked for its offset alone, and
  // for strides on the strided path.
  ResolveRequest srcRequest;
  srcRequest.needRoot = true;
  srcRequest.wantOffset = true;
  srcRequest.extentAxes.resize(rank);
  srcRequest.extentAxes.set();
  ResolveRequest dstRequest;
  dstRequest.needRoot = true;
  dstRequest.wantOffset = true;
  if (!regular) {
    srcRequest.strideAxes.resize(rank);
    // The range is half open, so it covers each axis but the innermost, whose stride was checked
    // to be 1 above.
    srcRequest.strideAxes.set(0, rank - 1);
    dstRequest.strideAxes = srcRequest.strideAxes;
  }
  std::optional<ResolvedOperand> srcOperand =
      resolve(src, eb, srcRequest, (kind + " UB->L1 source access").str());
  if (!srcOperand)
    return resolutionFailed();
  std::optional<ResolvedOperand> dstOperand =
      resolve(dst, eb, dstRequest, (kind + " UB->L1 destination access").str());
  if (!dstOperand)
    return resolutionFailed();

  // Both addresses and both offsets are needed before any arithmetic is built. A missing one is
  // plain failure without a message of its own.
  Value srcAddress, dstAddress;
  CopyOperandView srcView, dstView;
  if (!materialize(*srcOperand, srcAddress, srcView) ||
      !materialize(*dstOperand, dstAddress, dstView) || !srcView.offset ||
      !dstView.offset)
    return failure();
  SmallVector<Value, 6> extents;
  for (size_t axis = 0; axis < rank; ++axis) {
    // An axis the view could not supply comes back as a null value and ends the lowering.
    extents.push_back(srcView.extents.lookup(axis));
    if (!extents.back())
      return failure();
  }

  if (regular) {
    // Starts at the element size, so the product is in bytes: extents 8 x 16 of 4-byte elements
    // give 512. Unlike the strided copy, this one takes a byte count and needs no 32-byte
    // alignment.
    Value bytes = index(eb);
    for (Value extent : extents)
      bytes = rewriter.create<arith::MulIOp>(loc, bytes, extent);
    if (std::string overflow = checkBurstFields(copy, {{"byte count", bytes}});
        !overflow.empty())
      return fail(overflow);
    // The byte count is zero as soon as one extent is zero, so guarding on it alone covers an
    // empty extent on any axis.
    emitGuarded({bytes}, loc, rewriter, state, [&] {
      rewriter.create<orvvec::CopyUB2L1Op>(loc, dstAddress, dstView.offset,
                                           srcAddress, srcView.offset,
                                           i32(bytes));
    });
    rewriter.eraseOp(op);
    return success();
  }

  SmallVector<Value, 6> srcStrides, dstStrides;
  // Stops before the innermost axis, whose stride was not requested.
  for (size_t axis = 0; axis + 1 < rank; ++axis) {
    srcStrides.push_back(srcView.strides.lookup(axis));
    dstStrides.push_back(dstView.strides.lookup(axis));
    if (!srcStrides.back() || !dstStrides.back())
      return failure();
  }
  size_t inner = rank - 1, outer = rank - 2;
  // Multiplies before it divides. Dividing 16 elements by 32 first would give zero, while 16 x 4 /
  // 32 is the 2 blocks wanted; the alignment checks above make the division exact.
  auto blocks = [&](Value elements) {
    return createDivByConstant(createMulByConstant(elements, eb, loc, rewriter),
                               kBlockBytes, loc, rewriter);
  };
  // Example: shape (2, 4, 16) of 4-byte elements, source strides (128, 32, 1), destination strides
  // (64, 16, 1). A row is 2 blocks, the source gap (32 - 16) x 4 / 32 = 2 blocks and the
  // destination gap 0, so each copy has 4 bursts.
  Value length = blocks(extents[inner]);
  Value srcGap = blocks(
      rewriter.create<arith::SubIOp>(loc, srcStrides[outer], extents[inner]));
  Value dstGap = blocks(
      rewriter.create<arith::SubIOp>(loc, dstStrides[outer], extents[inner]));

  // The loops below move the insertion point into their bodies. This puts it back behind them on
  // return, on the failing paths as well.
  OpBuilder::InsertionGuard restore(rewriter);
  Value zero = index(0), one = index(1);
  Value srcOffset = srcView.offset, dstOffset = dstView.offset;
  // Each pass nests one loop deeper and adds its own step to the offsets inside that loop. In the
  // example above one loop of two iterations starts the source at +0 and +128 and the destination
  // at +0 and +64. Rank 2 has no outer axes, so no loop is built.
  for (size_t axis = 0; axis < outer; ++axis) {
    auto loop = rewriter.create<scf::ForOp>(loc, zero, extents[axis], one);
    rewriter.setInsertionPointToStart(loop.getBody());
    Value iv = loop.getInductionVar();
    srcOffset = rewriter.create<arith::AddIOp>(
        loc, srcOffset,
        rewriter.create<arith::MulIOp>(loc, iv, srcStrides[axis]));
    dstOffset = rewriter.create<arith::AddIOp>(
        loc, dstOffset,
        rewriter.create<arith::MulIOp>(loc, iv, dstStrides[axis]));
  }
  // Rows of a dynamic count may be none at run time.
  SmallVector<Value, 1> guardValues;
  // Only the burst count needs a guard: the innermost extent is static, and an outer axis of
  // extent zero already makes its loop run no iterations.
  if (isDynamicLeaf(srcLeaves.shape[outer]))
    guardValues.push_back(extents[outer]);
  // Built at the current insertion point, the body of the innermost loop, with the offsets
  // accumulated through all the loops.
  if (failed(emitStrided(copy, guardValues, dstAddress, dstOffset, srcAddress,
                         srcOffset, extents[outer], length, srcGap, dstGap)))
    return failure();
  rewriter.eraseOp(op);
  return success();
}

//===----------------------------------------------------------------------===//
// Untiled and tiled formatted destinations
//===----------------------------------------------------------------------===//

/// The element offset of a resolved NZ view whose root's fractal columns
/// lie `columnStride` elements apart: residual + origin0 x C0 +
/// (origin1 / C0) x stride.
static Value nzElementOffset(const CopyOperandView &view, int64_t columnStride,
                             int64_t c0, Location loc, OpBuilder &builder) {
  // A copy is changed so that the caller's view keeps its flag. With `compact` cleared, the offset
  // is to follow the given column stride. By the formula above, origins (32, 16) with C0 = 16 and
  // a stride of 1024 give 32 x 16 + 1 x 1024 = 1536 elements past the residual offset.
  CopyOperandView plain = view;
  plain.compact = false;
  return computeL0CNzOffset(plain, columnStride, c0, loc, builder);
}

// Copies into an NZ or ZN buffer whose base is not a tile. A ZN destination is handled here as one
// run of bytes; an NZ one goes on to lowerNzToNz. The kind that decides is that of the resolved
// root, which the view's own type need not show.
LogicalResult Ub2L1Lowering::lowerUntiledFormatted(velkir::TensorType srcType,
                                                   velkir::TensorType dstType) {
  if (!srcType || !dstType ||
      Leaves(srcType.getLogicalLayout()).shape.size() != 2 ||
      Leaves(dstType.getLogicalLayout()).shape.size() != 2)
    return fail("untiled formatted UB->L1 requires rank-2 memref operands");
  int64_t eb = getByteAddressableElementSize(dstType.getPointer().getDtype());
  // Elements in one 32-byte block, the width of a fractal column: 32 for 1-byte, 16 for 2-byte and
  // 8 for 4-byte elements.
  int64_t c0 = kBlockBytes / eb;

  // Source extents are read by isFullBufferAccess only, so they are requested just when a ZN
  // destination is expected.
  bool dstZn = dstType.getLayoutMapKind() == LayoutMapKind::dn2nz;
  std::optional<ResolvedOperand> srcOperand =
      resolve(src, eb, formattedRequest(/*withExtents=*/dstZn),
              "untiled formatted UB->L1 source access");
  if (!srcOperand)
    return resolutionFailed();
  std::optional<ResolvedOperand> dstOperand =
      resolve(dst, eb, formattedRequest(/*withExtents=*/true),
              "untiled formatted UB->L1 destination access");
  if (!dstOperand)
    return resolutionFailed();
  const ResolvedView &s = srcOperand->view;
  const ResolvedView &d = dstOperand->view;

  Value srcAddress, dstAddress;
  CopyOperandView srcView, dstView;
  if (d.rootLayoutMapKind == LayoutMapKind::dn2nz) {
    if (s.rootLayoutMapKind != LayoutMapKind::dn2nz)
      return fail("untiled ZN UB->L1 requires a DN2NZ source layout");
    // Equal packed layouts put each element at the same place in both buffers and leave no holes,
    // which is what allows the bytes to be copied without looking at rows or columns.
    Leaves srcPhysical(s.rootPhysicalLayout), dstPhysical(d.rootPhysicalLayout);
    std::optional<int64_t> srcCount = getStaticPackedCount(srcPhysical);
    std::optional<int64_t> dstCount = getStaticPackedCount(dstPhysical);
    if (!srcCount || !dstCount || srcPhysical.shape != dstPhysical.shape ||
        srcPhysical.stride != dstPhysical.stride || *srcCount != *dstCount)
      return fail("untiled ZN UB->L1 requires identical statically packed "
                  "source/destination physical layouts");
    // One run of bytes moves the whole allocation. For a smaller view it would also overwrite
    // destination elements outside the view.
    if (!isFullBufferAccess(s) || !isFullBufferAccess(d))
      return fail(
          "untiled ZN UB->L1 currently supports only full-buffer accesses");
    // Tested by division, before the multiplication that could overflow.
    if (*dstCount > INT64_MAX / eb)
      return fail("untiled ZN UB->L1 physical byte size overflows int64");
    // For a physical shape of (2, 4, 16, 2) with 1-byte elements this is 256 bytes. It is positive
    // because the packed count is a product of positive extents.
    int64_t bytes = *dstCount * eb;
    if (bytes % kBlockBytes != 0 || bytes > INT32_MAX)
      return fail("untiled ZN UB->L1 requires a positive 32-byte aligned "
                  "physical byte size representable as i32");
    if (!materialize(*srcOperand, srcAddress, srcView) ||
        !materialize(*dstOperand, dstAddress, dstView) ||
        !srcView.residualOffset || !dstView.residualOffset)
      return failure();
    // No run-time guard is needed: the byte count is a positive constant. The residual offsets are
    // enough because both views have zero origins.
    rewriter.create<orvvec::CopyUB2L1Op>(
        loc, dstAddress, dstView.residualOffset, srcAddress,
        srcView.residualOffset,
        createI32Constant(loc, rewriter, static_cast<int32_t>(bytes)));
    rewriter.eraseOp(op);
    return success();
  }
  if (d.rootLayoutMapKind != LayoutMapKind::nd2nz)
    return fail(
        "untiled formatted UB->L1 currently requires an NZ destination");
  return lowerNzToNz("untiled NZ UB->L1", *srcOperand, *dstOperand, c0, eb);
}

// Both callers have resolved the two operands and found the destination root to be NZ; the source
// root is checked here. The destination's extents must have been requested, since M and N come
// from its view.
LogicalResult Ub2L1Lowering::lowerNzToNz(StringRef kind,
                                         ResolvedOperand &srcOperand,
                                         ResolvedOperand &dstOperand,
                                         int64_t c0, int64_t eb) {
  const ResolvedView &s = srcOperand.view;
  const ResolvedView &d = dstOperand.view;
  if (s.rootLayoutMapKind != LayoutMapKind::nd2nz)
    return fail(kind + " requires an ND2NZ source layout");
  // Both strides have to be static because the gaps are built as constant pitches less the burst
  // length.
  std::optional<int64_t> dstStride =
      getNzColumnStride(d.rootPhysicalLayout, c0);
  if (!dstStride)
    return fail(kind +
                " requires a statically 32-byte aligned destination N1 stride");
  std::optional<int64_t> srcStride =
      getNzColumnStride(s.rootPhysicalLayout, c0);
  if (!srcStride)
    return fail(kind +
                " requires a statically 32-byte aligned NZ source N1 stride");
  // The destination's M x N are read from the source view: it must hold
  // them.
  if (std::string overrun = describeExtentOverrun(kind, "UB", dst, src);
      !overrun.empty())
    return fail(overrun);

  Value srcAddress, dstAddress;
  CopyOperandView srcView, dstView;
  if (!materialize(srcOperand, srcAddress, srcView) ||
      !materialize(dstOperand, dstAddress, dstView))
    return failure();
  // Source and destination each use their own column stride. The two buffers may have different
  // capacities in M, and so different distances between columns.
  Value srcOffset = nzElementOffset(srcView, *srcStride, c0, loc, rewriter);
  Value dstOffset = nzElementOffset(dstView, *dstStride, c0, loc, rewriter);
  // The extents are the destination's. The source view was possibly resolved without any, so its
  // extents must not be read here.
  Value m = dstView.extents.lookup(0), n = dstView.extents.lookup(1);
  if (!srcOffset || !dstOffset || !m || !n)
    return failure();
  if (failed(emitNzColumns(kind, dstAddress, dstOffset, srcAddress, srcOffset,
                           m, n, c0, eb, *srcStride, *dstStride)))
    return failure();
  rewriter.eraseOp(op);
  return success();
}

// Copies into an NZ tile of a larger L1 matrix. `tile` is the value produced by the tile slice,
// with a local slice on top of it already removed by `lower`; it supplies the tile's nominal
// extents, while M and N come from the resolved destination view.
LogicalResult Ub2L1Lowering::lowerTiledNz(velkir::TensorType srcType,
                                          velkir::TensorType dstType,
                                          Value tile) {
  velkir::TensorType tileType = getUnderlyingTensorType(tile.getType());
  if (!srcType || !dstType || !tileType ||
      Leaves(dstType.getLogicalLayout()).shape.size() != 2)
    return fail("tiled NZ UB->L1 requires rank-2 memref operands");
  int64_t eb = getByteAddressableElementSize(dstType.getPointer().getDtype());
  int64_t c0 = kBlockBytes / eb;
  Leaves tileLeaves(tileType.getLogicalLayout());
  // lowerNzToNz rounds rows and columns up to whole fractals. In a tile of 24 rows the burst would
  // cover 32 and write over the first 8 rows of the tile below; with aligned extents the rounding
  // stays inside the tile.
  if (tileLeaves.shape.size() != 2 || isDynamicLeaf(tileLeaves.shape[0]) ||
      isDynamicLeaf(tileLeaves.shape[1]) ||
      tileLeaves.shape[0] % kFractalRows != 0 || tileLeaves.shape[1] % c0 != 0)
    return fail("tiled NZ UB->L1 requires static fractal-aligned tile extents");

  std::optional<ResolvedOperand> srcOperand =
      resolve(src, eb, formattedRequest(/*withExtents=*/false),
              "tiled NZ UB->L1 source access");
  if (!srcOperand)
    return resolutionFailed();
  std::optional<ResolvedOperand> dstOperand =
      resolve(dst, eb, formattedRequest(/*withExtents=*/true),
              "tiled NZ UB->L1 destination access");
  if (!dstOperand)
    return resolutionFailed();
  if (dstOperand->view.rootLayoutMapKind != LayoutMapKind::nd2nz)
    return fail("tiled M/N UB->L1 currently requires an NZ destination");
  return lowerNzToNz("tiled NZ UB->L1", *srcOperand, *dstOperand, c0, eb);
}

//===----------------------------------------------------------------------===//
// Partitioned destinations
//===----------------------------------------------------------------------===//

namespace {
/// The partition geometry of one part: its actual span, its offset along
/// the partition axis and the actual extent of the other axis.
struct PartGeometry {
  // Symbolic expressions, not values: resolving them builds no operations, so a failure can still
  // refuse the copy beforehand. The callers materialize them later.
  ViewExprRef span, offset, other;
};
} // namespace

/// The part geometry of `partition` on a reporting resolver labelled
/// `label`; none after the resolver reported.
static std::optional<PartGeometry>
resolvePartGeometry(Value partition, Value partId, int64_t axis,
                    StringRef label, Location loc) {
  ViewLayoutResolver resolver(8, loc, label, /*reportFailures=*/true);
  PartGeometry geometry;
  // The resolver reports on its own, so each step just returns none, and the callers answer with
  // resolutionFailed instead of a second message.
  geometry.span = resolvePartitionActualSpan(resolver, partition, partId);
  if (!geometry.span)
    return std::nullopt;
  geometry.offset = resolvePartitionOffset(resolver, partition, partId);
  if (!geometry.offset)
    return std::nullopt;
  // `1 - axis` names the other of two axes, which requires `axis` to be 0 or 1; lowerPartitioned
  // checks that before it calls.
  geometry.other = resolvePartitionActualExtent(resolver, partition, 1 - axis);
  if (!geometry.other)
    return std::nullopt;
  return geometry;
}

// Copies this core's part, held in its own UB, to the part's place in the shared destination
// matrix. The partition supplies rows and columns; the part's offset is added on the destination
// side only. A ZN destination branches off to lowerPartitionedZn.
LogicalResult Ub2L1Lowering::lowerPartitioned() {
  if (!partId)
    return fail("a UB->L1 partition requires part_id (a partition without "
                "part_id is the L0C->UB dual-destination fixpipe mode)");
  velkir::TensorType srcType = getUnderlyingTensorType(src.getType());
  velkir::TensorType dstType = getUnderlyingTensorType(dst.getType());
  auto tiler = dyn_cast<PartitionTilerType>(partition.getType());
  if (!srcType || !dstType || !tiler ||
      (tiler.getAxis() != 0 && tiler.getAxis() != 1) ||
      Leaves(dstType.getLogicalLayout()).shape.size() != 2)
    return fail("partitioned NZ UB->L1 requires rank-2 M- or N-axis "
                "partitions");
  int64_t eb = getByteAddressableElementSize(dstType.getPointer().getDtype());
  int64_t c0 = kBlockBytes / eb;
  int64_t axis = tiler.getAxis();

  // The source is resolved without extents: the size of the part comes from the partition, and the
  // overrun check below compares it with what the source holds.
  std::optional<ResolvedOperand> srcOperand =
      resolve(src, eb, formattedRequest(/*withExtents=*/false),
              "partitioned NZ UB->L1 source access");
  if (!srcOperand)
    return resolutionFailed();
  std::optional<ResolvedOperand> dstOperand =
      resolve(dst, eb, formattedRequest(/*withExtents=*/true),
              "partitioned NZ UB->L1 destination access");
  if (!dstOperand)
    return resolutionFailed();
  const ResolvedView &s = srcOperand->view;
  const ResolvedView &d = dstOperand->view;
  // The part is read from the UB source: it must hold the part's rows and
  // columns.
  if (std::string overrun =
          describePartitionOverrun("partitioned UB->L1", "UB", partition, src);
      !overrun.empty())
    return fail(overrun);
  // The destination root decides the form. ND data is not converted on the way, so an identity
  // destination is refused and does not fall back to the contiguous copy.
  switch (d.rootLayoutMapKind) {
  case LayoutMapKind::identity:
    return fail("partitioned UB->L1 currently requires an NZ/ZN destination; "
                "convert ND UB to NZ before copying to L1");
  case LayoutMapKind::dn2nz:
    return lowerPartitionedZn(srcType, dstType, tiler, *srcOperand,
                              *dstOperand);
  case LayoutMapKind::nd2nz:
    break;
  default:
    return fail("partitioned NZ UB->L1 requires an NZ destination");
  }
  if (s.rootLayoutMapKind != LayoutMapKind::nd2nz)
    return fail("partitioned NZ UB->L1 requires an NZ source");
  std::optional<int64_t> srcStride =
      getNzColumnStride(s.rootPhysicalLayout, c0);
  std::optional<int64_t> dstStride =
      getNzColumnStride(d.rootPhysicalLayout, c0);
  if (!srcStride || !dstStride)
    return fail("partitioned NZ UB->L1 requires statically 32-byte aligned "
                "source/destination N1 strides");
  // Resolved while nothing has been built yet, like the checks above it.
  std::optional<PartGeometry> part = resolvePartGeometry(
      partition, partId, axis, "partitioned UB->L1 partition geometry", loc);
  if (!part)
    return resolutionFailed();

  Value srcAddress, dstAddress;
  CopyOperandView srcView, dstView;
  if (!materialize(*srcOperand, srcAddress, srcView) ||
      !materialize(*dstOperand, dstAddress, dstView))
    return failure();
  IndexExprMaterializer materializer(loc, rewriter);
  Value span = materializer.materializeIndexExpr(part->span);
  Value offset = materializer.materializeIndexExpr(part->offset);
  Value other = materializer.materializeIndexExpr(part->other);
  if (!span || !offset || !other)
    return failure();
  // Axis 0 splits the rows, so the span is M and the other extent N; axis 1 splits the columns and
  // swaps the two roles.
  Value m = axis == 0 ? span : other;
  Value n = axis == 0 ? other : span;
  // A part of run-time extent reads no more than the UB source holds (a
  // static one that does not fit was refused above).
  if (SmallVector<int64_t, 6> held;
      getLogicalShapeLeaves(src, held) && held.size() == 2) {
    if (!hasStaticPartitionExtent(partition, 0))
      m = clipRuntimeExtent(m, held[0], loc, rewriter);
    if (!hasStaticPartitionExtent(partition, 1))
      n = clipRuntimeExtent(n, held[1], loc, rewriter);
  }
  // Rounds up to whole fractal columns: 40 columns with C0 = 16 give (40 + 15) / 16 = 3 bursts.
  Value columns = createDivByConstant(
      rewriter.create<arith::AddIOp>(loc, n, index(c0 - 1)), c0, loc, rewriter);
  // A row of a fractal column is one block, so M serves directly as the burst length. Unlike
  // emitNzColumns, the rows are not rounded up to the row group: with a pitch of 64 blocks and m =
  // 20 the burst is 20 blocks and the gap 44.
  Value srcGap = rewriter.create<arith::SubIOp>(
      loc, index(*srcStride * eb / kBlockBytes), m);
  Value dstGap = rewriter.create<arith::SubIOp>(
      loc, index(*dstStride * eb / kBlockBytes), m);
  Value srcOffset = nzElementOffset(srcView, *srcStride, c0, loc, rewriter);
  Value origin = dstView.origins.lookup(axis);
  // Both destination origins are tested because nzElementOffset reads both, although only the one
  // on the partition axis is changed.
  if (!srcOffset || !origin || !dstView.origins.lookup(1 - axis) ||
      !dstView.residualOffset)
    return failure();
  // Has to come before the destination offset is computed, which picks the part's offset up from
  // the origin. The source offset is left as it is, because the UB buffer starts with this part.
  dstView.origins[axis] = rewriter.create<arith::AddIOp>(loc, origin, offset);
  Value dstOffset = nzElementOffset(dstView, *dstStride, c0, loc, rewriter);
  if (failed(emitStrided("partitioned NZ UB->L1", {m, n}, dstAddress,
                         dstOffset, srcAddress, srcOffset, columns, m, srcGap,
                         dstGap)))
    return failure();
  rewriter.eraseOp(op);
  return success();
}

// One burst per 16-row group, each moving the full K1 blocks. Example with K1 = 4, a stride of 160
// on both sides, a span of 40 rows and a part offset of 32: 3 bursts of 4 blocks with gaps of 160
// / 32 - 4 = 1 block, written from element 2 x 160 = 320 on.
LogicalResult Ub2L1Lowering::lowerPartitionedZn(velkir::TensorType srcType,
                                                velkir::TensorType dstType,
                                                PartitionTilerType tiler,
                                                ResolvedOperand &srcOperand,
                                                ResolvedOperand &dstOperand) {
  if (tiler.getAxis() != 0)
    return fail("partitioned ZN UB->L1 supports only axis-0 (M) partitions");
  Type dtype = dstType.getPointer().getDtype();
  // With this type one element is one byte, so the element strides of the layout can be divided by
  // 32 directly to give blocks.
  if (!isa<FP8E8M0Type>(dtype) || srcType.getPointer().getDtype() != dtype)
    return fail("partitioned ZN UB->L1 currently supports only fp8_e8m0 scale "
                "operands (source and destination must share the dtype)");
  const ResolvedView &s = srcOperand.view;
  const ResolvedView &d = dstOperand.view;
  if (s.rootLayoutMapKind != LayoutMapKind::dn2nz)
    return fail("partitioned ZN UB->L1 requires a DN2NZ (zn) source layout");
  std::optional<ZnScaleLayout> srcLayout =
      getZnScaleLayout(s.rootPhysicalLayout);
  std::optional<ZnScaleLayout> dstLayout =
      getZnScaleLayout(d.rootPhysicalLayout);
  // K1 has to agree because a single burst length serves both sides. The row group strides may
  // differ; each side has its own gap.
  if (!srcLayout || !dstLayout || srcLayout->k1 != dstLayout->k1)
    return fail("partitioned ZN UB->L1 requires canonical ZN fp8_e8m0 scale "
                "physical layouts with matching K extents");
  // The destination offset counts whole row groups as part offset / 16. A part starting at row 24
  // would lose 8 rows in that division.
  if (tiler.getAlignment() % kFractalRows != 0)
    return fail("partitioned ZN UB->L1 requires an M0-multiple (16-row) "
                "partition alignment");
  // The offsets built below use the residual offset of each view and no origins, so an origin
  // other than zero would be left out of the address.
  for (const ResolvedView *view : {&s, &d})
    if (!ViewExpr::isConstantValue(view->origins.lookup(0), 0) ||
        !ViewExpr::isConstantValue(view->origins.lookup(1), 0))
      return fail("partitioned ZN UB->L1 requires statically zero logical "
                  "origins on the source and destination");
  std::optional<PartGeometry> part =
      resolvePartGeometry(partition, partId, /*axis=*/0,
                          "partitioned ZN UB->L1 partition geometry", loc);
  if (!part)
    return resolutionFailed();

  IndexExprMaterializer materializer(loc, rewriter);
  Value span = materializer.materializeIndexExpr(part->span);
  Value offset = materializer.materializeIndexExpr(part->offset);
  // K enters only the guard, so that an empty matrix makes no copy. The bursts move K1 blocks
  // whatever K is at run time.
  Value k = materializer.materializeIndexExpr(part->other);
  if (!span || !offset || !k)
    return failure();
  Value srcAddress, dstAddress;
  CopyOperandView srcView, dstView;
  if (!materialize(srcOperand, srcAddress, srcView) ||
      !materialize(dstOperand, dstAddress, dstView) ||
      !srcView.residualOffset || !dstView.residualOffset)
    return failure();
  // One byte per element: a 16-row group is K1 blocks long.
  int64_t k1 = dstLayout->k1;
  Value groups = createDivByConstant(
      rewriter.create<arith::AddIOp>(loc, span, index(kFractalRows - 1)),
      kFractalRows, loc, rewriter);
  // The part's first row group times the destination's stride between groups. The source is read
  // from its residual offset on, since it holds just this part.
  Value dstOffset = rewriter.create<arith::AddIOp>(
      loc, dstView.residualOffset,
      createMulByConstant(
          createDivByConstant(offset, kFractalRows, loc, rewriter),
          dstLayout->rowGroupStride, loc, rewriter));
  // Both gaps are constants and not negative, because getZnScaleLayout accepted only strides of at
  // least 32 x K1.
  if (failed(emitStrided("partitioned ZN UB->L1", {span, k}, dstAddress,
                         dstOffset, srcAddress, srcView.residualOffset, groups,
                         index(k1),
                         index(srcLayout->rowGroupStride / kBlockBytes - k1),
                         index(dstLayout->rowGroupStride / kBlockBytes - k1))))
    return failure();
  rewriter.eraseOp(op);
  return success();
}

//===----------------------------------------------------------------------===//
// nz_fold_n_to_m
//===----------------------------------------------------------------------===//

LogicalResult Ub2L1Lowering::lowerNzFold() {
  if (!partition || !partId)
    return fail("nz_fold_n_to_m requires an axis-1 partition with part_id");
  auto tiler = dyn_cast<PartitionTilerType>(partition.getType());
  if (!tiler || tiler.getAxis() != 1)
    return fail("nz_fold_n_to_m requires an axis-1 partition");
  // A single local slice with zero offset is looked through, so the capacity checks below see the
  // type of the whole slot and not that of the slice.
  Value source = src;
  if (auto slice = source.getDefiningOp<LocalSliceOp>()) {
    // Covers both the offset given as a value and the one given in bytes. The second group of
    // columns is found from the start of the slot, so the source has to begin there.
    if (slice.getOffset() || slice.getOffsetBytes() != 0)
      return fail("nz_fold_n_to_m source local_slice must have zero offset");
    source = slice->getOperand(0);
  }
  // Tested after one slice has been removed, so this refuses a slice of a slice as well as any
  // tile.
  if (source.getDefiningOp<LocalSliceOp>() ||
      source.getDefiningOp<TileSliceOp>())
    return fail("nz_fold_n_to_m source must be a full NZ slot or one "
                "zero-origin local_slice");
  velkir::TensorType srcType = getUnderlyingTensorType(source.getType());
  velkir::TensorType dstType = getUnderlyingTensorType(dst.getType());
  if (!srcType || !dstType)
    return fail("nz_fold_n_to_m requires typed UB/L1 operands");
  Leaves srcLogical(srcType.getLogicalLayout());
  if (srcLogical.shape.size() != 2 ||
      Leaves(dstType.getLogicalLayout()).shape.size() != 2)
    return fail("nz_fold_n_to_m requires rank-2 source/destination");
  Type dtype = dstType.getPointer().getDtype();
  if (srcType.getPointer().getDtype() != dtype)
    return fail("nz_fold_n_to_m requires matching source/destination dtype");
  unsigned bits = getElementBitWidth(dtype);
  if (bits != 16 && bits != 32)
    return fail("nz_fold_n_to_m currently supports 16-bit or 32-bit data");
  int64_t eb = bits / 8;
  int64_t c0 = kBlockBytes / eb;

  std::optional<ResolvedOperand> srcOperand =
      resolve(source, eb, formattedRequest(/*withExtents=*/false),
              "nz_fold_n_to_m source access");
  if (!srcOperand)
    return resolutionFailed();
  std::optional<ResolvedOperand> dstOperand =
      resolve(dst, eb, formattedRequest(/*withExtents=*/true),
              "nz_fold_n_to_m destination access");
  if (!dstOperand)
    return resolutionFailed();
  const ResolvedView &s = srcOperand->view;
  const ResolvedView &d = dstOperand->view;
  if (s.rootLayoutMapKind != LayoutMapKind::nd2nz ||
      d.rootLayoutMapKind != LayoutMapKind::nd2nz)
    return fail("nz_fold_n_to_m requires canonical NZ source/destination");
  std::optional<int64_t> srcStride =
      getNzColumnStride(s.rootPhysicalLayout, c0);
  std::optional<int64_t> dstStride =
      getNzColumnStride(d.rootPhysicalLayout, c0);
  Leaves srcPhysical(s.rootPhysicalLayout), dstPhysical(d.rootPhysicalLayout);
  // The strides are tested first: once they exist the layouts are known to be canonical NZ, and
  // the physical shapes can be indexed.
  if (!srcStride || !dstStride || isDynamicLeaf(srcPhysical.shape[0]) ||
      isDynamicLeaf(srcPhysical.shape[1]) ||
      isDynamicLeaf(dstPhysical.shape[0]) ||
      isDynamicLeaf(dstPhysical.shape[1]))
    return fail("nz_fold_n_to_m requires static canonical NZ capacity and "
                "32-byte aligned N1 strides");

  // Capacities: (N1, M1) are physical leaves 0 and 1.
  int64_t srcN1 = srcPhysical.shape[0], srcM1 = srcPhysical.shape[1];
  int64_t dstN1 = dstPhysical.shape[0], dstM1 = dstPhysical.shape[1];
  // Rows the source holds in one fractal column, and the row at which the fold takes place. The
  // capacity products saturate, so an oversized one compares as very large and does not wrap to a
  // small number.
  int64_t mCap = saturatingMul(kFractalRows, srcM1);
  ArrayRef<int64_t> fullShape = tiler.getFullShape();
  // The full matrix is exactly two source heights: a source of 32 rows goes with a full shape of
  // 64.
  if (fullShape.size() < 2 || fullShape[0] != saturatingMul(2, mCap))
    return fail("nz_fold_n_to_m requires destination M capacity to be twice "
                "the source M capacity");
  // The second half is placed mCap rows down in the destination, so the first half has to be able
  // to fill all mCap rows.
  if (srcLogical.shape[0] != mCap)
    return fail(
        "nz_fold_n_to_m source logical M must cover its full NZ M capacity");
  if (saturatingMul(kFractalRows, dstM1) < saturatingMul(2, mCap))
    return fail("nz_fold_n_to_m destination root M capacity is smaller than "
                "the partition full shape");
  // The source stores two groups of columns, each as wide as the part: a maximum span of 32 needs
  // room for 64 columns.
  if (saturatingMul(c0, srcN1) < saturatingMul(2, tiler.getMaxSpan()))
    return fail("nz_fold_n_to_m source N capacity is smaller than twice the "
                "maximum partition span");
  if (saturatingMul(c0, dstN1) < fullShape[1])
    return fail("nz_fold_n_to_m destination N capacity is smaller than the "
                "partition full shape");

  // The actual row count, resolved before anything is built.
  ViewLayoutResolver rowResolver(eb * 8, loc, "nz_fold_n_to_m actual extent",
                                 /*reportFailures=*/true);
  ViewExprRef rowsExpr =
      resolvePartitionActualExtent(rowResolver, partition, 0);
  if (!rowsExpr)
    return failure();

  Value srcAddress, dstAddress;
  CopyOperandView srcView, dstView;
  if (!materialize(*srcOperand, srcAddress, srcView) ||
      !materialize(*dstOperand, dstAddress, dstView))
    return failure();
  Value srcOffset = nzElementOffset(srcView, *srcStride, c0, loc, rewriter);
  if (!srcOffset)
    return failure();
  PartitionSpanInfo spanInfo =
      buildPartitionSpan(rewriter, loc, partition, partId);
  if (!spanInfo.valid)
    return fail("cannot materialize nz_fold_n_to_m partition span");
  Value column = rewriter.create<arith::IndexCastOp>(
      loc, rewriter.getIndexType(), spanInfo.offset);
  Value origin1 = dstView.origins.lookup(1);
  if (!origin1 || !dstView.origins.lookup(0) || !dstView.residualOffset)
    return failure();
  // Moves the destination to the part's first column before its offset is computed. The source
  // offset stays at the start of the slot, which holds this part alone.
  dstView.origins[1] = rewriter.create<arith::AddIOp>(loc, origin1, column);
  Value dstOffset = nzElementOffset(dstView, *dstStride, c0, loc, rewriter);
  IndexExprMaterializer materializer(loc, rewriter);
  Value rows = materializer.materializeIndexExpr(rowsExpr);
  if (!rows)
    return failure();

  Value span = rewriter.create<arith::IndexCastOp>(loc, rewriter.getIndexType(),
                                                   spanInfo.span);
  Value columns = createDivByConstant(span, c0, loc, rewriter);
  Value capacity = index(mCap);
  // Splits the rows at the source height of 32, for example: 50 rows give 32 and 18, and 20 rows
  // give 20 and 0.
  Value first = rewriter.create<arith::MinUIOp>(loc, rows, capacity);
  Value beyond = rewriter.create<arith::CmpIOp>(loc, arith::CmpIPredicate::ugt,
                                                rows, capacity);
  // The subtraction is evaluated even when there are fewer rows than the capacity, and then wraps;
  // the select discards that result and yields 0.
  Value second = rewriter.create<arith::SelectOp>(
      loc, beyond, rewriter.create<arith::SubIOp>(loc, rows, capacity),
      index(0));
  Value srcBlocks = index(*srcStride * eb / kBlockBytes);
  Value dstBlocks = index(*dstStride * eb / kBlockBytes);
  // One row is one block, so the number of rows is the burst length and the pitch less the rows is
  // the gap. The guard on the rows drops the second copy when the first one already holds all of
  // them.
  auto half = [&](Value rowsOfHalf, Value srcAt, Value dstAt) {
    return emitStrided(
        "nz_fold_n_to_m", {rowsOfHalf, columns}, dstAddress, dstAt, srcAddress,
        srcAt, columns, rowsOfHalf,
        rewriter.create<arith::SubIOp>(loc, srcBlocks, rowsOfHalf),
        rewriter.create<arith::SubIOp>(loc, dstBlocks, rowsOfHalf));
  };
  if (failed(half(first, srcOffset, dstOffset)))
    return failure();
  // Skips the first group: with 2 fractal columns per group the lower rows start 2 x source stride
  // into the buffer.
  Value srcSecond = rewriter.create<arith::AddIOp>(
      loc, srcOffset, createMulByConstant(columns, *srcStride, loc, rewriter));
  // The same columns, mCap rows further down: 32 rows with C0 = 16 are 512 elements.
  Value dstSecond = rewriter.create<arith::AddIOp>(
      loc, dstOffset, index(saturatingMul(mCap, c0)));
  if (failed(half(second, srcSecond, dstSecond)))
    return failure();
  // Erased only after both halves have been built; until then a failure leaves the original
  // operation in place.
  rewriter.eraseOp(op);
  return success();
}

//===----------------------------------------------------------------------===//
// Dispatch
//===----------------------------------------------------------------------===//

LogicalResult Ub2L1Lowering::lower() {
  // Compared as a raw number, so that an attribute value beyond nz_fold_n_to_m is refused before
  // it is used to choose a path.
  auto transform = static_cast<uint32_t>(op.getLayoutTransform());
  if (transform > static_cast<uint32_t>(CopyLayoutTransform::nz_fold_n_to_m))
    return fail("unsupported UB->L1 layout_transform");

  // Block and fractal arithmetic divides by the element size: elements
  // narrower than a byte are refused before any geometry.
  for (Value value : {dst, src})
    if (velkir::TensorType tensor = getUnderlyingTensorType(value.getType()))
      if (!tensor.getPointer() ||
          getByteAddressableElementSize(tensor.getPointer().getDtype()) == 0)
        return fail("requires byte-addressable elements");

  // Tested before the partition because the fold is itself partitioned and would otherwise be
  // taken for an ordinary partitioned copy.
  if (transform == static_cast<uint32_t>(CopyLayoutTransform::nz_fold_n_to_m))
    return lowerNzFold();
  if (partition)
    return lowerPartitioned();

  velkir::TensorType srcType = getUnderlyingTensorType(src.getType());
  velkir::TensorType dstType = getUnderlyingTensorType(dst.getType());
  Value base = dst;
  // Looks through one local slice, so that a slice of a tile still counts as a tile and takes its
  // layout map kind from there.
  if (auto slice = base.getDefiningOp<LocalSliceOp>())
    base = slice->getOperand(0);
  velkir::TensorType baseType = getUnderlyingTensorType(base.getType());
  if (!baseType)
    return lowerRegular(srcType, dstType);
  LayoutMapKind kind = baseType.getLayoutMapKind();
  bool formatted = kind == LayoutMapKind::nd2nz || kind == LayoutMapKind::dn2nz;
  if (!formatted)
    return lowerRegular(srcType, dstType);
  // Untiled and tiled destinations end in the same NZ copy, but a tile has neighbours in the same
  // buffer and must first pass the alignment check on its extents.
  if (base.getDefiningOp<TileSliceOp>())
    return lowerTiledNz(srcType, dstType, base);
  return lowerUntiledFormatted(srcType, dstType);
}

/// The first value of operand group `group` of `op`, read as a plain
/// operand; null for an empty group.
static Value getGroupOperand(DmaUB2L1Op op, unsigned group) {
  // The group is located through the generated index table, so it is found correctly whether or
  // not earlier optional groups are empty.
  auto [start, length] = op.getODSOperandIndexAndLength(group);
  return length ? op->getOperand(start) : Value();
}

LogicalResult LowerDmaUb2L1::matchAndRewrite(DmaUB2L1Op op,
                                             PatternRewriter &rewriter) const {
  // Once the kernel has failed or this copy has been reported, another attempt would do no more
  // than repeat the work, so the pattern declines at once.
  if (state->failed || isLoweringReported(*state, op))
    return failure();
  // Created before the lowering builds anything and committed only on success, which is why the
  // paths can return failure midway without removing what they built.
  LoweringScratch scratch(rewriter);
  // Aggregate initialization follows the field order, so operand groups 0 to 3 become `dst`,
  // `src`, `partition` and `partId`. Reordering the fields would silently swap operands.
  Ub2L1Lowering lowering{op,
                         rewriter,
                         *state,
                         op.getLoc(),
                         getGroupOperand(op, 0),
                         getGroupOperand(op, 1),
                         getGroupOperand(op, 2),
                         getGroupOperand(op, 3)};
  if (succeeded(lowering.lower())) {
    scratch.commit();
    return success();
  }
  // Whatever reported (or not), the copy is not tried again.
  state->reportedOps.insert(op);
  return failure();
}
