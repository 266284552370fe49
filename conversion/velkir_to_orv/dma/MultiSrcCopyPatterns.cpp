//===- MultiSrcCopyPatterns.cpp - multi-source copies as one DMA ----------===//
//
// A `velkir.multi_src_copy` lays its sources down one after the other into
// its destination. It becomes exactly one DMA instruction: GM to UB
// (`orvvec.copy_gm2ub`), GM to an ND L1 tile (`orvcube.copy_gm2l1_burst`),
// GM to an NZ L1 tile (`orvcube.copy_gm2l1` with ND2NZ conversion) or UB to
// L1 (`orvvec.copy_ub2l1_strided`). When the sources cannot be proven to
// form one regular transfer the copy is refused with the reason; it is never
// split into several instructions.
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
#include <numeric>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// `velkir.multi_src_copy` to one DMA instruction.
struct LowerMultiSrcCopy : OpRewritePattern<MultiSrcCopyOp> {
  // `state` is kept as a raw, non-owning pointer; the const `matchAndRewrite` still records failed
  // copies through it.
  LowerMultiSrcCopy(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<MultiSrcCopyOp>(context, /*benefit=*/1),
        state(state) {}
  LogicalResult matchAndRewrite(MultiSrcCopyOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// Where one operand lies: its root's typed address and its element offset.
struct OperandAddress {
  Value address;
  Value offset;
};

// Upper bounds for byte quantities. They are divided by `eb` before comparing, so the check itself
// never multiplies and cannot overflow.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

/// One match of the pattern.
struct MultiSrcLowering {
  // Only cheap members are set here. `loc` is copied out of the op, so it stays usable after
  // `emit` has erased the copy.
  MultiSrcLowering(MultiSrcCopyOp op, PatternRewriter &rewriter,
                   KernelLoweringState &state)
      : op(op), rewriter(rewriter), state(state), loc(op.getLoc()),
        prover(op->getContext()) {}

  // Validates the operands, collects traversals and addresses, proves the sources evenly spaced,
  // then hands over to `lowerNd2nz` or `lowerBurst`. Those two rely on the members filled here and
  // cannot be called on their own.
  LogicalResult run();
  /// An instruction was built (an empty copy is erased with nothing).
  bool built = false;

private:
  // Returns `failure()` so that a check can end with `return fail(...)`. Callees that have already
  // reported are followed by a plain `return failure()` instead.
  LogicalResult fail(const Twine &message) {
    reportLoweringError(state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }
  // Nothing for a null value and for a value not known statically. Range checks built on it
  // therefore refuse what is known to be out of range and let dynamic values pass.
  std::optional<int64_t> constant(Value value) const {
    return value ? getConstantIntThroughCasts(value) : std::nullopt;
  }
  // False means "not proven", not "different". A dynamic value that happens to match at run time
  // is still refused where this is required.
  bool equal(Value a, Value b) { return prover.areProvablyEqual(a, b); }
  bool isOne(Value value) { return prover.isProvablyConstant(value, 1); }
  Value index(int64_t value) {
    return rewriter.create<arith::ConstantIndexOp>(loc, value);
  }
  // `constant(total)` and similar checks read results of these three helpers, so static inputs
  // should go through them rather than through a raw arith op.
  Value add(Value a, Value b) { return createOrFoldAdd(a, b, loc, rewriter); }
  Value sub(Value a, Value b) { return createOrFoldSub(a, b, loc, rewriter); }
  Value mul(Value a, Value b) { return createOrFoldMul(a, b, loc, rewriter); }
  /// The product of `values[begin, end)`, 1 for an empty range.
  Value product(ArrayRef<Value> values, int64_t begin, int64_t end) {
    // Starts from the member `one`, so `run` must have created the constants first.
    Value result = one;
    for (int64_t i = begin; i < end; ++i)
      result = mul(result, values[i]);
    return result;
  }
  /// The root's typed address and the view's offset, resolved with a
  /// reporting resolver; nothing (after its report) on failure.
  std::optional<OperandAddress> resolveAddress(Value value);
  /// Emits `build` under the guard on the combined source size and erases
  /// the copy.
  LogicalResult emit(function_ref<void()> build) {
    // Operands are built by the callers before this point; just the instruction itself is created
    // inside `build`, under the guard.
    emitGuarded({total}, loc, rewriter, state, build);
    // Tells `matchAndRewrite` to keep the new operations. Paths that erase the copy without coming
    // through here leave it false.
    built = true;
    rewriter.eraseOp(op);
    return success();
  }

  // NZ destination tile in L1: describes the copy as rows, width and matrices, with one pitch for
  // the rows and one for the matrices.
  LogicalResult lowerNd2nz();
  // All other destinations: reduces both sides to `count` bursts of `len` elements with one pitch
  // each, then picks the GM or the UB instruction.
  LogicalResult lowerBurst();
  // Here `len` and both pitches are in elements; the conversion to bytes happens inside.
  LogicalResult lowerGmBurst(const OperandAddress &src,
                             const OperandAddress &dst, Value count, Value len,
                             Value srcPitch, Value dstPitch, bool innerMatch,
                             bool sizeExact);
  // Takes pitches in elements from burst start to burst start, and turns them into gaps between
  // bursts, counted in 32-byte blocks.
  LogicalResult lowerUb2l1(const OperandAddress &src, const OperandAddress &dst,
                           Value count, Value len, Value srcPitch,
                           Value dstPitch);

  MultiSrcCopyOp op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Location loc;
  SymbolicIndexProver prover;
  /// Traversals report through this pattern's own messages.
  std::optional<ViewLayoutResolver> traversalResolver;

  Value dst;
  Value l2CacheCtl;
  SmallVector<Value, 4> sources;
  bool dstInL1 = false;
  bool srcInUb = false;
  // Bytes per element, taken from the destination type and never 0 once `run` has passed its
  // check.
  int64_t eb = 0;
  // Elements per 32-byte block, `32 / eb`: 16 for 2-byte elements, 8 for 4-byte ones. Alignment
  // checks on element counts use it in place of 32 bytes.
  int64_t c0 = 0;
  Value zero, one;
  // Runs parallel to `sources` and `srcAddresses`: index i means the same source in all three.
  SmallVector<TensorTraversal, 4> srcTraversals;
  SmallVector<OperandAddress, 4> srcAddresses;
  // `lowerBurst` modifies this one in place, replacing its extents by the part that is really
  // written.
  TensorTraversal dstTraversal;
  // Sum of the sources' logical sizes in elements; also the value the emitted instruction is
  // guarded on.
  Value total;
  // Element distance between the starts of neighbouring sources, proven the same for all pairs;
  // zero for a single source.
  Value interval;
};

} // namespace

std::optional<OperandAddress> MultiSrcLowering::resolveAddress(Value value) {
  // Despite its name the helper serves UB sources and the UB or L1 destination of a burst copy as
  // well. The ND2NZ destination does not come this way, since its offset is computed from the NZ
  // layout.
  auto [address, offset] = materializeGmScalarAddress(
      value, loc, rewriter, state, "multi-source copy geometry");
  if (!address || !offset)
    return std::nullopt;
  return OperandAddress{address, offset};
}

//===----------------------------------------------------------------------===//
// Instructions
//===----------------------------------------------------------------------===//

/// The ND2NZ `orvcube.copy_gm2l1`: rows of `width` elements, `matrices`
/// matrices; pitches in bytes, the destination matrix stride in blocks.
static void buildNd2nzCopy(const OperandAddress &dst, const OperandAddress &src,
                           Value l2CacheCtl, Value rows, Value width,
                           Value rowPitchBytes, Value matrices,
                           Value srcMatrixBytes, Value dstMatrixBlocks,
                           Value c0Stride, Location loc, OpBuilder &builder) {
  // `dstMatrixBlocks` and `c0Stride` count 32-byte blocks while the source pitches count bytes.
  // Mixing up the two units would still build a well-formed operation, so callers must convert
  // before the call.
  builder.create<orvcube::CopyGM2L1Op>(
      loc, dst.address, dst.offset, src.address, src.offset, l2CacheCtl, rows,
      width, rowPitchBytes, matrices, srcMatrixBytes, dstMatrixBlocks,
      c0Stride, /*nd2nz=*/true, /*dn2nz=*/false, /*mx_scale=*/false,
      /*dst_n_stride=*/1u, /*m_start=*/0u, /*k_start=*/0u, /*dst_stride=*/0u,
      /*smallc0_en=*/false);
}

/// `count` bursts of `burstBytes` from GM: `orvcube.copy_gm2l1_burst` into
/// L1, else `orvvec.copy_gm2ub` with `rightPad` elements after each burst.
static void buildBurstCopy(bool toL1, const OperandAddress &dst,
                           const OperandAddress &src, Value l2CacheCtl,
                           Value count, Value burstBytes, Value srcPitchBytes,
                           Value dstPitchBytes, Value rightPad, Location loc,
                           OpBuilder &builder) {
  // `rightPad` has no counterpart in the L1 form and is ignored there; `lowerGmBurst` passes zero
  // for it in that case.
  Value zero32 = createI32Constant(loc, builder, 0);
  if (toL1)
    builder.create<orvcube::CopyGM2L1BurstOp>(
        loc, dst.address, dst.offset, src.address, src.offset, l2CacheCtl,
        count, burstBytes, srcPitchBytes, dstPitchBytes, zero32, zero32,
        zero32);
  else
    builder.create<orvvec::CopyGM2UBOp>(
        loc, dst.address, dst.offset, src.address, src.offset, l2CacheCtl,
        count, burstBytes, srcPitchBytes, dstPitchBytes, zero32, rightPad);
}

/// `count` bursts of `blocks` 32-byte blocks from UB to L1, with gaps in
/// blocks.
static void buildUb2l1StridedCopy(const OperandAddress &dst,
                                  const OperandAddress &src, Value count,
                                  Value blocks, Value srcGapBlocks,
                                  Value dstGapBlocks, Location loc,
                                  OpBuilder &builder) {
  // The last two operands are gaps from the end of one burst to the start of the next, not
  // start-to-start pitches as in the GM copies.
  builder.create<orvvec::CopyUB2L1StridedOp>(
      loc, dst.address, dst.offset, src.address, src.offset, count, blocks,
      srcGapBlocks, dstGapBlocks);
}

//===----------------------------------------------------------------------===//
// Entry
//===----------------------------------------------------------------------===//

LogicalResult MultiSrcLowering::run() {
  // Operands are read by group, untyped: earlier rewrites may have retyped
  // them.
  auto dstGroup = op.getODSOperands(0);
  auto l2Group = op.getODSOperands(1);
  auto srcGroup = op.getODSOperands(2);
  // Must come before the `front()` calls below, which need non-empty groups.
  if (dstGroup.empty() || l2Group.empty() || srcGroup.empty())
    return fail("requires a destination, l2_cache_ctl and sources");
  dst = dstGroup.front();
  l2CacheCtl = l2Group.front();
  sources.assign(srcGroup.begin(), srcGroup.end());
  velkir::TensorType dstType = getUnderlyingTensorType(dst.getType());
  // The first source decides the memory space for all. The common-base check further down requires
  // the others to share its root address.
  velkir::TensorType srcType = getUnderlyingTensorType(sources[0].getType());
  if (!dstType || !dstType.getPointer() || !srcType || !srcType.getPointer())
    return fail("requires Tensor operands");
  dstInL1 = dstType.getPointer().getMemloc() == MemLoc::l1;
  srcInUb = srcType.getPointer().getMemloc() == MemLoc::ub;
  eb = getByteAddressableElementSize(dstType.getPointer().getDtype());
  // A zero size has to be refused before the division that yields `c0`.
  if (eb == 0)
    return fail("requires byte-addressable elements");
  c0 = 32 / eb;
  traversalResolver.emplace(eb * 8, loc, "multi-source copy geometry",
                            /*reportFailures=*/false);
  zero = index(0);
  one = index(1);

  // One pass collects the traversal, the running total and the address of each source, in operand
  // order, because the order decides where a source lands in the destination.
  total = zero;
  for (Value source : sources) {
    TensorTraversal t = resolveTensorTraversal(*traversalResolver, source,
                                               /*wantStrides=*/true, loc,
                                               rewriter);
    if (!t.valid)
      return fail("cannot resolve source layout or logical size overflows "
                  "int64");
    // The overflow test works when both the sum so far and the next size are static; with a
    // dynamic size nothing is checked here.
    std::optional<int64_t> sum = constant(total);
    std::optional<int64_t> size = constant(t.logicalSize);
    int64_t ignored;
    if (sum && size && llvm::AddOverflow(*sum, *size, ignored))
      return fail("combined source logical size overflows int64");
    total = add(total, t.logicalSize);
    srcTraversals.push_back(std::move(t));
    std::optional<OperandAddress> address = resolveAddress(source);
    // `resolveAddress` has reported already, so a second message is avoided.
    if (!address)
      return failure();
    srcAddresses.push_back(*address);
  }

  // Both conditions are needed: a destination outside L1, or one in L1 without the nd2nz layout,
  // is treated as plain bursts.
  bool isNd2nz =
      dstInL1 && dstType.getLayoutMapKind() == LayoutMapKind::nd2nz;
  // Strides are not requested for an NZ tile, as `lowerNd2nz` reads the physical strides of the
  // root layout itself.
  dstTraversal = resolveTensorTraversal(*traversalResolver, dst,
                                        /*wantStrides=*/!isNd2nz, loc,
                                        rewriter);
  if (!dstTraversal.valid)
    return fail("cannot resolve destination layout or logical size overflows "
                "int64");
  // Runs when the payload is static. The capacity test comes before the empty-copy exit, and a
  // zero payload passes it for any non-negative capacity.
  if (std::optional<int64_t> size = constant(total)) {
    std::optional<int64_t> capacity = constant(dstTraversal.logicalSize);
    if (capacity && *capacity < *size)
      return fail("destination logical capacity is smaller than the source "
                  "payload");
    if (*size == 0) {
      // Nothing to copy: the copy goes, and nothing is built.
      rewriter.eraseOp(op);
      return success();
    }
  }

  // Compares the SSA values themselves and proves nothing: two bases that are equal at run time
  // but held in different values are refused. One instruction has a single source base, so offsets
  // can be subtracted only under a common one.
  for (const OperandAddress &address : srcAddresses)
    if (address.address != srcAddresses.front().address)
      return fail(Twine("one-DMA multi-source copy requires sources with a "
                        "provable common ") +
                  (srcInUb ? "UB" : "GM") + " base");
  // Offsets 0, 64, 128 give an interval of 64. The same source listed twice gives 0, which is
  // accepted and simply reads the same place again.
  interval = sources.size() == 1
                 ? zero
                 : sub(srcAddresses[1].offset, srcAddresses[0].offset);
  if (std::optional<int64_t> c = constant(interval); c && *c < 0)
    return fail("one-DMA multi-source copy requires non-negative source "
                "address intervals; sources are not reordered");
  // With offsets 0, 64, 160 the second difference is 96, not 64, and the copy is refused. A single
  // source or a pair never enters this loop.
  for (size_t i = 2; i < sources.size(); ++i)
    if (!equal(sub(srcAddresses[i].offset, srcAddresses[i - 1].offset),
               interval))
      return fail("one-DMA multi-source copy requires equal source address "
                  "intervals; intervals differ or cannot be proven equal");
  return isNd2nz ? lowerNd2nz() : lowerBurst();
}

//===----------------------------------------------------------------------===//
// ND2NZ
//===----------------------------------------------------------------------===//

LogicalResult MultiSrcLowering::lowerNd2nz() {
  const TensorTraversal &d = dstTraversal;
  int64_t rank = d.extents.size();
  int64_t n = sources.size();
  if (rank < 2)
    return fail("ND2NZ destination requires matrix axes");
  if (srcTraversals.front().extents.empty())
    return fail("ND2NZ sources require a column axis");
  // The first source sets the width; the loop below proves the others equal to it.
  Value width = srcTraversals.front().extents.back();
  // True as soon as one source has a different number of axes than the destination. Such sources
  // are flattened, so for batched tiles they face the stricter extent checks below.
  bool rankChange = llvm::any_of(srcTraversals, [&](const TensorTraversal &t) {
    return static_cast<int64_t>(t.extents.size()) != rank;
  });

  // Both stay null while no source constrains them: a source with one row has no row pitch to
  // honour, one with a single matrix no matrix pitch. Defaults are chosen after the loop.
  Value rowPitch, matrixPitch;
  SmallVector<Value, 4> counts;
  Value firstRows;
  for (const TensorTraversal &t : srcTraversals) {
    int64_t r = t.extents.size();
    // The `r == 0` test has to stand first, since `back()` needs at least one axis.
    if (r == 0 || !equal(t.extents.back(), width) || !isOne(t.strides.back()))
      return fail("ND2NZ sources require equal column extents and unit "
                  "innermost stride");
    Value rows, pitch;
    if (rank == 2) {
      // For a plain matrix destination all leading source axes fold into rows. Extents [2, 3, 8]
      // give 6 rows of width 8.
      rows = product(t.extents, 0, r - 1);
      // A one-axis source is one row. Its pitch is a filler that the `isOne(rows)` test below
      // keeps out of `rowPitch`.
      pitch = r == 1 ? width : t.strides[r - 2];
    } else {
      if (r < 2)
        return fail("batched ND2NZ sources require matrix axes");
      rows = t.extents[r - 2];
      pitch = t.strides[r - 2];
    }
    if (!firstRows)
      firstRows = rows;
    // A single row is never stepped over, so its stride may differ from the common pitch without
    // harm.
    if (!isOne(rows)) {
      if (rowPitch && !equal(pitch, rowPitch))
        return fail("ND2NZ source rows require one common physical pitch");
      rowPitch = pitch;
    }
    if (rank == 2) {
      // The stride each leading leaf needs grows outwards by one extent.
      Value expected = pitch;
      // Checks that the folded axes are evenly spaced. For extents [2, 3, 8] with row stride 8,
      // axis 0 must have stride 8 * 3 = 24; a stride of 32 would leave a gap after every third
      // row.
      for (int64_t j = r - 3; j >= 0; --j) {
        expected = mul(expected, t.extents[j + 1]);
        if (!equal(t.strides[j], expected))
          return fail("ND2NZ source leading axes do not form regular rows");
      }
      // For a rank-2 destination `counts` holds rows per source; in the batched case below it
      // holds matrices.
      counts.push_back(rows);
      continue;
    }
    if (rankChange) {
      // With flattened batches the matrices map one to one onto destination matrices, so they must
      // have exactly the same size.
      if (!equal(rows, d.extents[rank - 2]) ||
          !equal(width, d.extents[rank - 1]))
        return fail("rank-changing batched ND2NZ requires full destination "
                    "matrix extents");
    } else {
      // Starts at axis 1 because sources of equal rank are joined along axis 0, which alone may
      // differ.
      for (int64_t j = 1; j < rank; ++j)
        if (!equal(t.extents[j], srcTraversals.front().extents[j]))
          return fail("batched ND2NZ requires matching source inner extents");
    }
    // Batch axes fold into a matrix count: extents [2, 3, 4, 8] hold 6 matrices of 4 by 8. Without
    // batch axes the product is empty, which gives one matrix and pitch zero.
    Value matrices = product(t.extents, 0, r - 2);
    Value pitchOfMatrices = r > 2 ? t.strides[r - 3] : zero;
    Value expected = pitchOfMatrices;
    // The same regularity test as for rows, one level up: an outer batch stride must equal the
    // next inner stride times its extent.
    for (int64_t j = r - 4; j >= 0; --j) {
      expected = mul(expected, t.extents[j + 1]);
      if (!equal(t.strides[j], expected))
        return fail("ND2NZ source batches do not form one regular matrix "
                    "stream");
    }
    if (!isOne(matrices)) {
      if (matrixPitch && !equal(pitchOfMatrices, matrixPitch))
        return fail("ND2NZ source matrices require one common physical pitch");
      matrixPitch = pitchOfMatrices;
    }
    counts.push_back(matrices);
  }

  Value totalCount = zero;
  for (Value count : counts)
    totalCount = add(totalCount, count);
  // No source has a proven multi-row block here. For a rank-2 tile with several sources the rows
  // are then `interval` apart; otherwise `width` merely fills the operand.
  if (!rowPitch)
    rowPitch = rank == 2 && n >= 2 ? interval : width;

  auto columnsTooFew = [&]() {
    std::optional<int64_t> w = constant(width);
    std::optional<int64_t> columns = constant(d.extents[rank - 1]);
    return w && columns && *columns < *w;
  };
  Value rows, matrices, srcMatrixStride, dstMatrixStride;
  if (rank == 2) {
    // Two sources of 4 rows with row pitch 8 and interval 32 follow on directly and become one
    // matrix of 8 rows. With interval 64 they become 2 matrices of 4 rows, 64 elements apart in
    // the source.
    bool oneStream = true;
    for (int64_t i = 1; i < n && oneStream; ++i)
      oneStream = equal(interval, mul(counts[i - 1], rowPitch));
    if (oneStream) {
      rows = totalCount;
      matrices = one;
      srcMatrixStride = zero;
      dstMatrixStride = zero;
    } else {
      // The instruction has one row count for all matrices, so separated sources must have equal
      // heights.
      if (!allProvablyEqual(prover, counts))
        return fail("one-DMA ND2NZ source blocks require equal row counts or "
                    "a regular concatenated row stream");
      rows = counts.front();
      matrices = index(n);
      srcMatrixStride = interval;
      // In NZ one row of a C0 stripe is one 32-byte block, so placing the next source
      // `counts.front()` rows lower means that same number of blocks.
      dstMatrixStride = counts.front();
    }
    std::optional<int64_t> sum = constant(totalCount);
    std::optional<int64_t> dstRows = constant(d.extents[0]);
    if (sum && dstRows && *sum > *dstRows)
      return fail("ND2NZ destination row extent is smaller than the "
                  "concatenated sources");
    if (columnsTooFew())
      return fail("ND2NZ destination column extent is smaller than the "
                  "sources");
    // A flattened source no longer corresponds axis by axis to the destination, so partial columns
    // are not accepted for it.
    if (llvm::any_of(srcTraversals,
                     [](const TensorTraversal &t) {
                       return t.extents.size() != 2;
                     }) &&
        !equal(width, d.extents[rank - 1]))
      return fail("rank-changing ND2NZ copies require matching destination "
                  "column extents");
  } else {
    matrices = totalCount;
    // The first source's row count holds for all: the loop proved the inner extents equal, either
    // to each other or to the destination.
    rows = firstRows;
    bool checkStream = true;
    // Every source is a single matrix if no pitch was recorded. Several of them are `interval`
    // apart; a lone one needs no stride and no boundary check.
    if (!matrixPitch) {
      if (n >= 2) {
        matrixPitch = interval;
      } else {
        matrixPitch = zero;
        checkStream = false;
      }
    }
    // The next source must begin where the previous matrix stream would continue. With 3 matrices
    // at pitch 32, the interval has to be 96.
    if (checkStream)
      for (int64_t i = 0; i + 1 < n; ++i)
        if (!equal(interval, mul(counts[i], matrixPitch)))
          return fail("ND2NZ source boundary interrupts the regular matrix "
                      "stream");
    if (rankChange) {
      std::optional<int64_t> sum = constant(totalCount);
      std::optional<int64_t> capacity =
          constant(product(d.extents, 0, rank - 2));
      if (sum && capacity && *sum > *capacity)
        return fail("batched ND2NZ destination has insufficient matrix "
                    "capacity");
    } else {
      Value outer = zero;
      for (const TensorTraversal &t : srcTraversals)
        outer = add(outer, t.extents[0]);
      std::optional<int64_t> sum = constant(outer);
      std::optional<int64_t> capacity = constant(d.extents[0]);
      if (sum && capacity && *sum > *capacity)
        return fail("batched ND2NZ destination extent is smaller than the "
                    "source payload");
      // Batch axes inside axis 0 must be filled completely. Sources with 2 matrices in a
      // destination batch of 3 would need a jump after every second matrix, which a single matrix
      // stride cannot express.
      for (int64_t j = 1; j <= rank - 3; ++j)
        if (!equal(srcTraversals.front().extents[j], d.extents[j]))
          return fail("batched ND2NZ destination batch gaps require multiple "
                      "DMA instructions");
    }
    if (columnsTooFew())
      return fail("ND2NZ destination column extent is smaller than the "
                  "sources");
    srcMatrixStride = matrixPitch;
  }
  // A partial last C0 group is allowed only if the copy spans the full column extent. With `c0`
  // 16, width 24 into 32 columns is refused, while 32 into 48 passes.
  if (!equal(width, d.extents[rank - 1]) &&
      !prover.isProvablyMultipleOf(width, c0))
    return fail("preserving untouched NZ columns requires C0-aligned source "
                "widths");

  // The destination tile inside its NZ root.
  ViewLayoutResolver resolver(eb * 8, loc, "multi-source ND2NZ destination",
                              /*reportFailures=*/true);
  // Origins are requested for all axes, because the tile may be a view into a larger NZ root and
  // the instruction needs its offset from that root.
  ResolveRequest request;
  request.needRoot = true;
  request.wantResidualOffset = true;
  request.wantRootLayoutMapKind = true;
  request.wantRootPhysicalLayout = true;
  request.originAxes.resize(rank);
  request.originAxes.set();
  ResolvedView resolved = resolver.resolvePhysicalLayout(dst, request);
  if (!resolved.valid)
    return failure();
  // Both stay empty when the root has no physical layout; the size tests in `canonical` then
  // refuse the copy.
  SmallVector<int64_t, 8> shape, strides;
  if (resolved.rootPhysicalLayout) {
    collectShapeLeaves(resolved.rootPhysicalLayout.getShape(), shape);
    collectStrideLeaves(resolved.rootPhysicalLayout.getStride(), strides);
  }
  // The leaves are the batch axes, then C0 stripes, groups of 16 rows, 16 rows and `c0` columns.
  // With `c0` 16, a tile of 64 rows by 32 columns has shape [2, 4, 16, 16] and strides [1024, 256,
  // 16, 1].
  size_t leaves = rank + 2;
  // The size comparisons precede the indexing and keep it in range through short-circuiting.
  bool canonical = resolved.rootLayoutMapKind == LayoutMapKind::nd2nz &&
                   shape.size() == leaves && strides.size() == leaves &&
                   shape[rank] == 16 && shape[rank + 1] == c0 &&
                   strides[rank - 1] == 16 * c0 && strides[rank] == c0 &&
                   strides[rank + 1] == 1 && strides[rank - 2] > 0 &&
                   strides[rank - 2] % c0 == 0;
  if (!canonical)
    return fail("ND2NZ requires a canonical NZ destination physical layout");
  // Elements from one C0 stripe to the next; divided by `c0` it gives blocks. In the 64 by 32
  // example that is 1024 / 16 = 64.
  int64_t columnStride = strides[rank - 2];
  int64_t c0Stride = columnStride / c0;
  int64_t rowGroups = shape[rank - 1];
  // A stripe of 4 row groups takes 64 blocks, so a C0 stride of 64 just fits and one of 48 would
  // make stripes overwrite each other.
  if (rowGroups > 0 && rowGroups > c0Stride / 16)
    return fail("ND2NZ destination C0 stripes must not overlap");
  if (c0Stride > 65535)
    return fail("ND2NZ C0 stride exceeds the instruction range");
  if (rank > 2) {
    // Distance between neighbouring matrices in elements. It must hold all stripes of one matrix:
    // 2 stripes at 1024 need at least 2048.
    int64_t t = strides[rank - 3];
    if (t <= 0 || t % c0 != 0 || shape[rank - 2] <= 0 ||
        shape[rank - 2] > t / columnStride)
      return fail("ND2NZ requires an aligned non-overlapping destination "
                  "matrix stride");
    // Batch axes must be dense among themselves, as the instruction steps through them with the
    // one stride `t`. The innermost may have padding after each matrix, the outer ones none.
    for (int64_t j = rank - 3; j >= 1; --j)
      if (shape[j] <= 0 || strides[j] <= 0 || strides[j - 1] % strides[j] != 0 ||
          strides[j - 1] / strides[j] != shape[j])
        return fail("ND2NZ destination batches do not form one regular "
                    "matrix stream");
    dstMatrixStride = index(t / c0);
  }
  // The divisions by `c0` and 16 below would drop a remainder, so an origin inside a fractal has
  // to be refused first.
  if (!isViewExprMultipleOf(resolved.origins.lookup(rank - 2), 16) ||
      !isViewExprMultipleOf(resolved.origins.lookup(rank - 1), c0) ||
      !isViewExprMultipleOf(resolved.residualOffset, c0))
    return fail("ND2NZ destination origin must be fractal and 32-byte "
                "aligned");
  CopyOperandView view = resolveCopyOperandView(resolver, resolved, rewriter);
  Value rowOrigin = view.origins.lookup(rank - 2);
  Value columnOrigin = view.origins.lookup(rank - 1);
  if (!view.residualOffset || !rowOrigin || !columnOrigin)
    return failure();
  // Turns the logical origin into an offset in the NZ root. With `c0` 16 and a column stride of
  // 1024, row 32 and column 16 give 1 * 1024 + 2 * 256 = 1536, plus the residual offset.
  Value dstOffset = add(
      view.residualOffset,
      mul(createDivByConstant(columnOrigin, c0, loc, rewriter),
          index(columnStride)));
  dstOffset =
      add(dstOffset, mul(createDivByConstant(rowOrigin, 16, loc, rewriter),
                         index(16 * c0)));
  for (int64_t j = 0; j < rank - 2; ++j) {
    Value origin = view.origins.lookup(j);
    if (!origin)
      return failure();
    dstOffset = add(dstOffset, mul(origin, index(strides[j])));
  }

  // The cast makes a negative constant a huge unsigned number, so one comparison refuses both ends
  // of the range.
  for (Value value : {rows, width, matrices, dstMatrixStride})
    if (std::optional<int64_t> c = constant(value);
        c && static_cast<uint64_t>(*c) > 65535)
      return fail("ND2NZ extent or matrix stride exceeds the instruction "
                  "range");
  for (Value value : {rowPitch, srcMatrixStride})
    if (std::optional<int64_t> c = constant(value);
        c && (*c < 0 || *c > kInt64Max / eb))
      return fail("ND2NZ source pitch is not representable as a non-negative "
                  "byte offset");
  Value dstAddress =
      materializeTypedAddress(resolved.root, loc, rewriter, state);
  if (!dstAddress)
    return failure();

  // The instruction starts at the first source; the others are reached through the row and matrix
  // pitches alone.
  const OperandAddress &src = srcAddresses.front();
  OperandAddress dstOperand{dstAddress, dstOffset};
  Value rows32 = castToI32(rows, loc, rewriter);
  Value width32 = castToI32(width, loc, rewriter);
  Value pitchBytes = materializeScaledOffsetI64(rowPitch, eb, loc, rewriter);
  Value matrices32 = castToI32(matrices, loc, rewriter);
  Value srcMatrixBytes =
      materializeScaledOffsetI64(srcMatrixStride, eb, loc, rewriter);
  // The factor is 1 because this stride is in blocks already, unlike the source pitches, which are
  // scaled by `eb` to bytes.
  Value dstMatrix = materializeScaledOffsetI64(dstMatrixStride, 1, loc, rewriter);
  Value c0Stride32 = createI32Constant(loc, rewriter, c0Stride);
  return emit([&] {
    buildNd2nzCopy(dstOperand, src, l2CacheCtl, rows32, width32, pitchBytes,
                   matrices32, srcMatrixBytes, dstMatrix, c0Stride32, loc,
                   rewriter);
  });
}

//===----------------------------------------------------------------------===//
// Bursts
//===----------------------------------------------------------------------===//

LogicalResult MultiSrcLowering::lowerBurst() {
  TensorTraversal &d = dstTraversal;
  size_t rank = d.extents.size();
  // Whether the payload provably fills the destination. `lowerGmBurst` needs this to decide if a
  // partly filled last block could touch values that must survive.
  bool sizeExact = equal(total, d.logicalSize);
  bool innerMatch = true;
  // With equal ranks the sources are joined along axis 0 and checked axis by axis. If a rank
  // differs, this block is skipped, `innerMatch` stays true and the copy is judged by its linear
  // traversal.
  if (rank > 0 && llvm::all_of(srcTraversals, [&](const TensorTraversal &t) {
        return t.extents.size() == rank;
      })) {
    const TensorTraversal &first = srcTraversals.front();
    SmallVector<Value, 6> concatenated(first.extents.begin(),
                                       first.extents.end());
    // Sources [2, 8] and [3, 8] give [5, 8].
    concatenated[0] = zero;
    for (const TensorTraversal &t : srcTraversals) {
      concatenated[0] = add(concatenated[0], t.extents[0]);
      for (size_t j = 1; j < rank; ++j)
        if (!equal(t.extents[j], first.extents[j]))
          return fail("cannot prove matching inner extents for axis-zero "
                      "source concatenation");
    }
    for (size_t j = 0; j < rank; ++j) {
      std::optional<int64_t> need = constant(concatenated[j]);
      std::optional<int64_t> have = constant(d.extents[j]);
      if (need && have && *have < *need)
        return fail("destination extent is smaller than the concatenated "
                    "source extent");
    }
    // Becomes false when an inner destination axis is wider or not provably equal, which means
    // untouched elements may lie between the written runs.
    for (size_t j = 1; j < rank; ++j)
      innerMatch = innerMatch && equal(concatenated[j], d.extents[j]);
    // From here on the destination traversal covers just the written part, so that it matches
    // `total`. For [5, 8] written into [8, 8] that is 40 elements instead of 64.
    d.extents.assign(concatenated.begin(), concatenated.end());
  }

  // Fills in `singleBurst`, `burstLength` and `burstPitch`, which the code below reads; both
  // classifications must therefore come first.
  for (TensorTraversal &t : srcTraversals)
    if (!classifyBurstTraversal(prover, t, t.logicalSize, loc, rewriter))
      return fail("source traversal cannot be represented by one regular DMA "
                  "burst sequence");
  if (!classifyBurstTraversal(prover, d, total, loc, rewriter))
    return fail("destination traversal cannot be represented by one regular "
                "DMA burst sequence");

  // Null as long as no side dictates a length. A contiguous side can be cut anywhere: 16
  // contiguous elements written to runs of 8 with gaps become two bursts of 8.
  Value len = d.singleBurst ? Value() : d.burstLength;
  for (const TensorTraversal &t : srcTraversals) {
    if (t.singleBurst)
      continue;
    if (len && !equal(t.burstLength, len))
      return fail("source and destination gaps require incompatible DMA "
                  "burst lengths");
    len = t.burstLength;
  }
  // Everything is contiguous in itself. Equal sources become one burst each; otherwise a common
  // divisor is used, so sizes 24 and 40 become 3 and 5 bursts of 8.
  if (!len) {
    Value firstSize = srcTraversals.front().logicalSize;
    if (llvm::all_of(srcTraversals, [&](const TensorTraversal &t) {
          return equal(t.logicalSize, firstSize);
        })) {
      len = firstSize;
    } else {
      // `std::gcd(0, x)` is x, so the first factor is taken over unchanged.
      int64_t g = 0;
      for (const TensorTraversal &t : srcTraversals) {
        std::optional<int64_t> factor = getConstantFactorProduct(t.logicalSize);
        if (!factor)
          return fail("static layout factors overflow int64");
        g = std::gcd(g, *factor);
      }
      len = index(g);
    }
  }

  SmallVector<Value, 4> counts;
  SmallVector<size_t, 4> nonEmpty;
  Value totalCount = zero, srcPitch;
  for (size_t i = 0; i < srcTraversals.size(); ++i) {
    const TensorTraversal &t = srcTraversals[i];
    std::optional<Value> count =
        exactQuotient(prover, t.logicalSize, len, loc, rewriter);
    if (!count)
      return fail("source payload cannot be divided into equal DMA bursts");
    // Empty sources are recorded too, which keeps `counts` indexed like `srcTraversals`; they are
    // merely left out of `nonEmpty`.
    counts.push_back(*count);
    totalCount = add(totalCount, *count);
    if (prover.isProvablyConstant(*count, 0))
      continue;
    nonEmpty.push_back(i);
    // A lone burst has no internal step and puts no demand on the common pitch.
    if (isOne(*count))
      continue;
    Value pitch = t.singleBurst ? len : t.burstPitch;
    if (srcPitch && !equal(pitch, srcPitch))
      return fail("source traversals require different internal DMA pitches");
    srcPitch = pitch;
  }
  if (nonEmpty.empty()) {
    rewriter.eraseOp(op);
    return success();
  }
  // Each remaining source is a single burst, so the step between the first two gives the pitch,
  // and the loop below holds the others to it.
  if (!srcPitch)
    srcPitch = nonEmpty.size() == 1
                   ? zero
                   : sub(srcAddresses[nonEmpty[1]].offset,
                         srcAddresses[nonEmpty[0]].offset);
  // Burst counts may differ and empty sources are skipped, so the equal intervals proven in `run`
  // do not suffice. With 3 bursts at pitch 8, the next non-empty source must start 24 elements
  // later.
  for (size_t k = 1; k < nonEmpty.size(); ++k) {
    size_t a = nonEmpty[k - 1], b = nonEmpty[k];
    if (!equal(sub(srcAddresses[b].offset, srcAddresses[a].offset),
               mul(counts[a], srcPitch)))
      return fail("source boundary interrupts the regular DMA burst "
                  "sequence");
  }
  Value dstPitch = d.singleBurst ? len : d.burstPitch;
  Value count = totalCount;
  // Done after the boundary check, which needs the uncollapsed counts and pitch. In the example
  // above, 3 + 5 bursts of 8 turn into one burst of 64.
  if (equal(srcPitch, len) && equal(dstPitch, len)) {
    // Contiguous on both sides: one burst of everything.
    count = one;
    len = total;
    srcPitch = zero;
    dstPitch = total;
  }

  std::optional<OperandAddress> dstAddress = resolveAddress(dst);
  if (!dstAddress)
    return failure();
  // Leading empty sources are passed over, as the pitch and boundary checks were also based on the
  // first non-empty one.
  const OperandAddress &src = srcAddresses[nonEmpty.front()];
  if (srcInUb)
    return lowerUb2l1(src, *dstAddress, count, len, srcPitch, dstPitch);
  return lowerGmBurst(src, *dstAddress, count, len, srcPitch, dstPitch,
                      innerMatch, sizeExact);
}

LogicalResult MultiSrcLowering::lowerGmBurst(const OperandAddress &src,
                                             const OperandAddress &dstAddress,
                                             Value count, Value len,
                                             Value srcPitch, Value dstPitch,
                                             bool innerMatch, bool sizeExact) {
  const TensorTraversal &d = dstTraversal;
  // Applies when the destination is wider than the payload or contiguous but not provably filled.
  // With `c0` 16, a burst of 24 elements would end inside a block and is refused; 32 passes.
  if ((!innerMatch || (d.singleBurst && !sizeExact)) &&
      !exactQuotient(prover, len, index(c0), loc, rewriter))
    return fail("preserving untouched destination values requires 32-byte "
                "aligned DMA bursts");
  if (std::optional<int64_t> c = constant(count); c && *c > 65535)
    return fail("one-DMA burst count exceeds uint16 range");
  // Length and destination pitch become 32-bit byte operands, whereas the source pitch is 64-bit,
  // hence the two different limits.
  std::optional<int64_t> staticLen = constant(len);
  std::optional<int64_t> staticDstPitch = constant(dstPitch);
  if ((staticLen && *staticLen > kUint32Max / eb) ||
      (staticDstPitch && *staticDstPitch > kUint32Max / eb))
    return fail("one-DMA burst length or destination pitch exceeds uint32 "
                "byte range");
  if (std::optional<int64_t> c = constant(srcPitch);
      c && (*c < 0 || *c > kInt64Max / eb))
    return fail("source DMA pitch is not representable as non-negative byte "
                "offset");
  if (staticLen && staticDstPitch && *staticDstPitch < *staticLen)
    return fail("destination DMA pitch is smaller than its burst payload");
  // Checked for several bursts, where each later one starts at a multiple of the pitch. With
  // 2-byte elements a pitch of 24 is 48 bytes and is refused, while 32 is 64 bytes and passes.
  if (!isOne(count) && staticDstPitch && (*staticDstPitch * eb) % 32 != 0)
    return fail("destination DMA pitch must be 32-byte aligned for multiple "
                "bursts");
  if (dstInL1)
    if (std::optional<int64_t> c = constant(dstAddress.offset);
        c && *c % c0 != 0)
      return fail("GM-to-L1 destination offset must be 32-byte aligned");

  Value elementBytes = index(eb);
  Value burstBytes = castToI32(mul(len, elementBytes), loc, rewriter);
  Value dstPitchBytes = castToI32(mul(dstPitch, elementBytes), loc, rewriter);
  Value srcPitchBytes = materializeScaledOffsetI64(srcPitch, eb, loc, rewriter);
  Value count32 = castToI32(count, loc, rewriter);
  Value zero32 = createI32Constant(loc, rewriter, 0);
  Value pad = zero32;
  // With `c0` 16, length 20 and pitch 32, the burst rounds up to 32 and 12 elements are padded; a
  // pitch below 32 gives no padding. The choice is a select because length and pitch may be
  // dynamic. If inner extents differ, the elements behind a burst may belong to untouched data, so
  // none are padded.
  if (!dstInL1 && !d.singleBurst && innerMatch) {
    // Fill each burst up to its next block when the pitch leaves room.
    Value rounded = createRoundUp(len, c0, loc, rewriter);
    Value fits = rewriter.create<arith::CmpIOp>(loc, arith::CmpIPredicate::uge,
                                                dstPitch, rounded);
    Value fill = rewriter.create<arith::SelectOp>(loc, fits, sub(rounded, len),
                                                  zero);
    pad = castToI32(fill, loc, rewriter);
  }
  return emit([&] {
    buildBurstCopy(dstInL1, dstAddress, src, l2CacheCtl, count32, burstBytes,
                   srcPitchBytes, dstPitchBytes, pad, loc, rewriter);
  });
}

LogicalResult MultiSrcLowering::lowerUb2l1(const OperandAddress &src,
                                           const OperandAddress &dstAddress,
                                           Value count, Value len,
                                           Value srcPitch, Value dstPitch) {
  // Alignment has to be proven here, because the operands are whole blocks and a remainder would
  // be lost. This is stricter than the range checks below, which let dynamic values pass.
  if (!prover.isProvablyMultipleOf(src.offset, c0))
    return fail("UB-to-L1 source offset must be 32-byte aligned");
  if (!prover.isProvablyMultipleOf(dstAddress.offset, c0))
    return fail("UB-to-L1 destination offset must be 32-byte aligned");
  if (!prover.isProvablyMultipleOf(len, c0))
    return fail("UB-to-L1 burst length must be 32-byte aligned");
  // A single burst has no gap. Its pitch may be zero after the contiguous case was merged, and
  // `srcPitch - len` would then be negative.
  bool single = isOne(count);
  Value srcGap = single ? zero : sub(srcPitch, len);
  Value dstGap = single ? zero : sub(dstPitch, len);
  if (!prover.isProvablyMultipleOf(srcGap, c0))
    return fail("UB-to-L1 source gap must be 32-byte aligned");
  if (!prover.isProvablyMultipleOf(dstGap, c0))
    return fail("UB-to-L1 destination gap must be 32-byte aligned");
  // False for dynamic values; both bounds are inclusive.
  auto outside = [&](Value value, int64_t low, int64_t high) {
    std::optional<int64_t> c = constant(value);
    return c && (*c < low || *c > high);
  };
  if (outside(count, 1, 4095))
    return fail("UB-to-L1 burst count must be in [1, 4095]");
  if (outside(len, c0, 65535 * c0))
    return fail("UB-to-L1 burst length must be in [1, 65535] DataBlocks");
  // The lower bound also refuses a pitch smaller than the burst length, which would show up as a
  // negative gap.
  if (outside(srcGap, 0, 65535 * c0))
    return fail("UB-to-L1 source gap must be in [0, 65535] DataBlocks");
  if (outside(dstGap, 0, 65535 * c0))
    return fail("UB-to-L1 destination gap must be in [0, 65535] DataBlocks");

  Value count32 = castToI32(count, loc, rewriter);
  // These divisions are exact, since all three values were proven multiples of `c0`. Pitch 48 and
  // length 32 with `c0` 16 give 2 blocks and a gap of 1.
  Value blocks =
      castToI32(createDivByConstant(len, c0, loc, rewriter), loc, rewriter);
  Value srcGapBlocks =
      castToI32(createDivByConstant(srcGap, c0, loc, rewriter), loc, rewriter);
  Value dstGapBlocks =
      castToI32(createDivByConstant(dstGap, c0, loc, rewriter), loc, rewriter);
  return emit([&] {
    buildUb2l1StridedCopy(dstAddress, src, count32, blocks, srcGapBlocks,
                          dstGapBlocks, loc, rewriter);
  });
}

LogicalResult
LowerMultiSrcCopy::matchAndRewrite(MultiSrcCopyOp op,
                                   PatternRewriter &rewriter) const {
  // A copy that failed before is left alone, so its error is reported once and not on each visit
  // of the driver.
  if (state->failed || isLoweringReported(*state, op))
    return failure();
  // Collects what `run` builds while it is still proving the copy. Without `commit` those helper
  // operations do not stay, so a refused copy leaves none of them behind.
  LoweringScratch scratch(rewriter);
  MultiSrcLowering lowering(op, rewriter, *state);
  if (succeeded(lowering.run())) {
    // A copy erased with nothing to move keeps nothing it built.
    if (lowering.built)
      scratch.commit();
    return success();
  }
  // Reported or not, the copy is not tried again.
  state->reportedOps.insert(op);
  return failure();
}

// The pattern stores the address of `state`, which must therefore outlive the pattern set and any
// rewrite that uses it.
void mlir::velkir::populateMultiSrcCopyPatterns(RewritePatternSet &patterns,
                                                KernelLoweringState &state) {
  patterns.add<LowerMultiSrcCopy>(patterns.getContext(), &state);
}
