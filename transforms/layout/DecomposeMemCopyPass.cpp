//===- DecomposeMemCopyPass.cpp - mem_copy to direction-specific copies ---===//
//
// `decompose-mem-copy`: every `velkir.mem_copy` becomes the one `velkir`
// operation that performs its direction of transfer (DMA between GM, UB and
// L1, the UB copy, the cube loads out of L1, the raw L1 -> UB copy, the
// fixpipe stores out of L0C), with the operand groups that operation takes,
// the resolved copy engine where one is needed, and the VF tags of the copy.
//
// The pattern settles the direction, the engine and (L1 -> UB) the burst
// before it creates anything. A copy it cannot decompose is reported once,
// stays in place, and makes the pass fail after the driver; so does a
// replacement that its own verifier rejects.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "llvm/ADT/SmallPtrSet.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_DECOMPOSEMEMCOPYPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The directions a `velkir.mem_copy` decomposes into.
enum class Direction {
  GmToUb,
  UbToGm,
  UbToL1,
  UbToUb,
  GmToL1,
  L1ToL0A,
  L1ToL0B,
  L1ToBias,
  L1ToUb,
  L0CToGm,
  L0CToUb,
  L0CToL1,
};

std::optional<Direction> getDirection(MemLoc src, MemLoc dst) {
  using M = MemLoc;
  static constexpr struct {
    M src, dst;
    Direction direction;
  } kDirections[] = {
      {M::gm, M::ub, Direction::GmToUb},
      {M::ub, M::gm, Direction::UbToGm},
      {M::ub, M::l1, Direction::UbToL1},
      {M::ub, M::ub, Direction::UbToUb},
      {M::gm, M::l1, Direction::GmToL1},
      {M::l1, M::l0a, Direction::L1ToL0A},
      {M::l1, M::l0b, Direction::L1ToL0B},
      {M::l1, M::bias, Direction::L1ToBias},
      {M::l1, M::ub, Direction::L1ToUb},
      {M::l0c, M::gm, Direction::L0CToGm},
      {M::l0c, M::ub, Direction::L0CToUb},
      {M::l0c, M::l1, Direction::L0CToL1},
  };
  for (const auto &entry : kDirections)
    if (entry.src == src && entry.dst == dst)
      return entry.direction;
  return std::nullopt;
}

/// The bursts of an L1 -> UB copy: `count` bursts of `length` 32-byte
/// blocks, `srcGap` and `dstGap` blocks between them.
struct L1ToUbBursts {
  int64_t count = 1, length = 0, srcGap = 0, dstGap = 0;
};

/// The elements of `shape` from axis 1 inward when its strides lay them
/// out packed (axes of extent 1 aside), else nullopt.
std::optional<int64_t> packedInnerElements(ArrayRef<int64_t> shape,
                                           ArrayRef<int64_t> strides) {
  int64_t elements = 1;
  for (size_t axis = shape.size(); axis-- > 1;) {
    if (shape[axis] <= 0)
      return std::nullopt;
    if (shape[axis] == 1)
      continue;
    if (strides[axis] != elements)
      return std::nullopt;
    elements *= shape[axis];
  }
  return elements;
}

/// The bursts that move L1 -> UB, `spanBytes` being the destination's
/// physical span. A source laid out as its destination, or a whole L1
/// tensor, moves as one burst of the span (the byte image of the
/// destination). A view into a larger L1 tensor (a tile_slice) keeps its
/// root's strides: its outermost physical axis (the fractal columns of an
/// NZ tile, the rows of a plain one) lies further apart than in the
/// destination, so each of its packed inner blocks is one burst, the gaps
/// the two sides' outer strides less the block. Anything else is refused:
/// one burst would read the root's bytes that follow the view's origin,
/// not the view's.
FailureOr<L1ToUbBursts> planL1ToUbBursts(MemCopyOp op, velkir::TensorType dst,
                                         velkir::TensorType src,
                                         int64_t spanBytes) {
  L1ToUbBursts bursts;
  bursts.length = spanBytes / 32;
  SmallVector<int64_t, 6> srcShape, srcStrides, dstShape, dstStrides;
  collectShapeLeaves(src.getPhysicalLayout().getShape(), srcShape);
  collectStrideLeaves(src.getPhysicalLayout().getStride(), srcStrides);
  collectShapeLeaves(dst.getPhysicalLayout().getShape(), dstShape);
  collectStrideLeaves(dst.getPhysicalLayout().getStride(), dstStrides);
  if ((srcShape == dstShape && srcStrides == dstStrides) ||
      getViewRootOrOwnTensorType(op.getSrc()) == src)
    return bursts;
  auto refuse = [&]() -> FailureOr<L1ToUbBursts> {
    op.emitOpError()
        << "L1 -> UB source view lies in its L1 tensor with other strides "
           "than its UB destination, in blocks that are no whole 32-byte "
           "bursts; copy a tile_slice of whole fractal columns (whole "
           "32-byte rows) of the L1 tensor, or the whole tensor";
    return failure();
  };
  unsigned bits = getElementBitWidth(src.getPointer().getDtype());
  if (srcShape != dstShape || srcShape.empty() ||
      srcStrides.size() != srcShape.size() ||
      dstStrides.size() != dstShape.size() || bits % 8 != 0 || bits == 0)
    return refuse();
  const int64_t eb = bits / 8;
  std::optional<int64_t> srcBlock = packedInnerElements(srcShape, srcStrides);
  std::optional<int64_t> dstBlock = packedInnerElements(dstShape, dstStrides);
  if (!srcBlock || !dstBlock || *srcBlock != *dstBlock)
    return refuse();
  const int64_t block = *srcBlock * eb;
  const int64_t srcPitch = srcStrides[0] * eb, dstPitch = dstStrides[0] * eb;
  if (block % 32 != 0 || srcPitch < block || dstPitch < block ||
      srcPitch % 32 != 0 || dstPitch % 32 != 0)
    return refuse();
  bursts.count = srcShape[0];
  bursts.length = block / 32;
  bursts.srcGap = (srcPitch - block) / 32;
  bursts.dstGap = (dstPitch - block) / 32;
  if (bursts.count > 4095 || bursts.length > 65535 || bursts.srcGap > 65535 ||
      bursts.dstGap > 65535)
    return refuse();
  return bursts;
}

struct DecomposeMemCopyPattern : OpRewritePattern<MemCopyOp> {
  DecomposeMemCopyPattern(MLIRContext *context,
                          llvm::SmallPtrSetImpl<Operation *> &reported,
                          SmallVectorImpl<Operation *> &created)
      : OpRewritePattern(context), reported(reported), created(created) {}

  LogicalResult matchAndRewrite(MemCopyOp op,
                                PatternRewriter &rewriter) const override {
    // A copy refused once would be refused again for the same reason; its
    // one report stands.
    if (reported.contains(op))
      return failure();
    // The operands as plain values: the pass also meets copies its verifier
    // has not accepted, which the typed accessors would reject.
    velkir::TensorType dst =
        getUnderlyingTensorType(op->getOperand(0).getType());
    velkir::TensorType src =
        getUnderlyingTensorType(op->getOperand(1).getType());
    if (!dst || !src) {
      op.emitOpError("mem_copy operand is neither TensorType nor ChannelType");
      return refuse(op);
    }
    MemLoc dstLoc = dst.getPointer().getMemloc();
    MemLoc srcLoc = src.getPointer().getMemloc();
    std::optional<Direction> direction = getDirection(srcLoc, dstLoc);
    if (!direction) {
      op.emitOpError() << "unsupported mem_copy direction: "
                       << stringifyMemLoc(srcLoc) << " -> "
                       << stringifyMemLoc(dstLoc);
      return refuse(op);
    }
    L1ToUbBursts bursts;
    if (*direction == Direction::L1ToUb) {
      // The verifier's span rule: the bursts then cover the destination
      // exactly.
      FailureOr<int64_t> bytes = verifyL1ToUBSpan(op, dst, src);
      if (failed(bytes))
        return refuse(op);
      FailureOr<L1ToUbBursts> planned =
          planL1ToUbBursts(op, dst, src, *bytes);
      if (failed(planned))
        return refuse(op);
      bursts = *planned;
    }

    CopyEngineType engine = op.getResolvedCopyEngine();
    Value engineOperand = op.getEngine();
    bool needsEngine =
        engine.getKind() == CopyEngineKind::nddma ||
        engine.getFormatTransform() != CopyFormatTransform::identity;
    bool buildEngine =
        engineOperand ? engineOperand.getType() != engine : needsEngine;
    bool passEngine = engineOperand || buildEngine;
    BoolAttr relu = rewriter.getBoolAttr(passEngine && engine.getRelu());
    BoolAttr atomic = rewriter.getBoolAttr(op.getAtomicAdd());
    BoolAttr transpose = rewriter.getBoolAttr(engine.getFormatTransform() ==
                                              CopyFormatTransform::transpose);

    Location loc = op.getLoc();
    if (buildEngine)
      engineOperand = rewriter.create<MakeCopyEngineOp>(loc, engine);
    Value d = op.getDst(), s = op.getSrc();
    Operation *replacement = nullptr;
    switch (*direction) {
    case Direction::GmToUb:
      replacement = rewriter.create<DmaGM2UBOp>(
          loc, d, s, op.getL2CacheCtl(), engineOperand, op.getPartition(),
          op.getPartId(), op.getPadValue(), op.getLeftPadding(),
          op.getRightPadding());
      break;
    case Direction::UbToGm:
      replacement = rewriter.create<DmaUB2GMOp>(
          loc, d, s, op.getL2CacheCtl(), op.getPartition(), op.getPartId(),
          op.getAtomicAddValue(), atomic);
      break;
    case Direction::UbToL1:
      replacement = rewriter.create<DmaUB2L1Op>(
          loc, d, s,
          CopyLayoutTransformAttr::get(getContext(),
                                       engine.getLayoutTransform()),
          op.getPartition(), op.getPartId());
      break;
    case Direction::UbToUb:
      replacement = rewriter.create<UBCopyOp>(loc, d, s);
      break;
    case Direction::GmToL1:
      replacement = rewriter.create<DmaGM2L1Op>(
          loc, d, s, op.getL2CacheCtl(), engineOperand, op.getPadValue(),
          op.getLeftPadding(), op.getRightPadding());
      break;
    case Direction::L1ToL0A:
      replacement = rewriter.create<CubeLoadAOp>(loc, d, s, engineOperand,
                                                 op.getMxScale(), transpose);
      break;
    case Direction::L1ToL0B:
      replacement = rewriter.create<CubeLoadBOp>(loc, d, s, engineOperand,
                                                 op.getMxScale(), transpose);
      break;
    case Direction::L1ToBias:
      replacement = rewriter.create<CubeLoadBiasOp>(loc, d, s);
      break;
    case Direction::L1ToUb: {
      auto i32 = [&](int64_t value) -> Value {
        return rewriter.create<arith::ConstantIntOp>(loc, value, 32);
      };
      Value subBlock = op.getDstSubblock();
      if (!subBlock)
        subBlock = i32(0);
      Value dstGap = i32(bursts.dstGap), srcGap = i32(bursts.srcGap);
      Value length = i32(bursts.length), count = i32(bursts.count);
      replacement = rewriter.create<RawL12UBOp>(loc, d, s, subBlock, count,
                                                length, srcGap, dstGap);
      break;
    }
    case Direction::L0CToGm:
      replacement = rewriter.create<CubeStoreGMOp>(
          loc, d, s, op.getUnitFlag(), op.getL2CacheCtl(), engineOperand,
          op.getDeqScale(), op.getAtomicAddValue(), atomic, relu);
      break;
    case Direction::L0CToUb:
      replacement = rewriter.create<CubeStoreUBOp>(
          loc, d, s, op.getUnitFlag(), op.getDstSubblock(), engineOperand,
          op.getDeqScale(), op.getPartition(), relu);
      break;
    case Direction::L0CToL1:
      replacement = rewriter.create<CubeStoreL1Op>(
          loc, d, s, op.getUnitFlag(), engineOperand, op.getDeqScale(), relu);
      break;
    }
    for (StringRef name : {attr::kVfGroup, attr::kVfUnroll})
      if (Attribute tag = op->getAttr(name))
        replacement->setAttr(name, tag);
    created.push_back(replacement);
    rewriter.eraseOp(op);
    return success();
  }

private:
  /// Remembers that `op` has been reported; fails.
  LogicalResult refuse(MemCopyOp op) const {
    reported.insert(op);
    return failure();
  }

  llvm::SmallPtrSetImpl<Operation *> &reported;
  SmallVectorImpl<Operation *> &created;
};

struct DecomposeMemCopyPass
    : velkir::impl::DecomposeMemCopyPassBase<DecomposeMemCopyPass> {
  using DecomposeMemCopyPassBase::DecomposeMemCopyPassBase;

  void runOnOperation() override {
    MLIRContext *context = &getContext();
    llvm::SmallPtrSet<Operation *, 4> reported;
    SmallVector<Operation *> created;
    RewritePatternSet patterns(context);
    patterns.add<DecomposeMemCopyPattern>(context, reported, created);
    FrozenRewritePatternSet frozen(std::move(patterns));
    bool converged = true;
    for (Region &region : getOperation()->getRegions())
      if (failed(applyPatternsAndFoldGreedily(region, frozen)))
        converged = false;
    // The direction-specific copies check more than `velkir.mem_copy` does
    // (a formatted GM -> L1 copy needs a declared L1 destination, say): a
    // replacement that breaks its own rules is reported by its verifier and
    // fails the pass rather than leaving invalid IR behind. The copies have
    // memory effects and no folds, so the driver keeps every one created.
    bool valid = true;
    for (Operation *copy : created)
      if (failed(verify(copy)))
        valid = false;
    if (!converged || !reported.empty() || !valid)
      signalPassFailure();
  }
};

} // namespace
