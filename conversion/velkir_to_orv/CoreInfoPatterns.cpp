//===- CoreInfoPatterns.cpp - core information patterns ===//
//
// One-to-one rewrites of the core and block queries, the whole-cache
// maintenance operations, the squeeze status and the pure scalar bit
// operations into their `orvscalar` namesakes. The set runs over the whole
// module (host functions too) before any kernel is lowered; each rewrite
// keeps the result type and the operands in their order and drops every
// other attribute.
//
// The one-to-one rewrites that the per-kernel scalar set registers are here
// too: device loads and stores through a lowered scalar pointer, the
// communication channel's set-up and drain, and the address extraction.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/Patterns.h"
#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

namespace mlir {
namespace velkir {
namespace detail {

/// A result-only query: same result type, no operands.
template <typename SourceOp, typename TargetOp>
struct LowerCoreInfoOp : OpRewritePattern<SourceOp> {
  using OpRewritePattern<SourceOp>::OpRewritePattern;
  LogicalResult matchAndRewrite(SourceOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.replaceOpWithNewOp<TargetOp>(op, op->getResult(0).getType());
    return success();
  }
};

/// An operation without operands or results.
template <typename SourceOp, typename TargetOp>
struct LowerNullaryOp : OpRewritePattern<SourceOp> {
  using OpRewritePattern<SourceOp>::OpRewritePattern;
  LogicalResult matchAndRewrite(SourceOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.create<TargetOp>(op->getLoc());
    rewriter.eraseOp(op);
    return success();
  }
};

struct LowerDcciEntireOut
    : LowerNullaryOp<DcciEntireOutOp, orvscalar::DcciEntireOutOp> {
  using LowerNullaryOp::LowerNullaryOp;
};
struct LowerDcciEntireAtomic
    : LowerNullaryOp<DcciEntireAtomicOp, orvscalar::DcciEntireAtomicOp> {
  using LowerNullaryOp::LowerNullaryOp;
};
struct LowerDci : LowerNullaryOp<DciOp, orvscalar::DciOp> {
  using LowerNullaryOp::LowerNullaryOp;
};
struct LowerGetSqueezeStatus
    : LowerCoreInfoOp<GetSqueezeStatusOp, orvscalar::GetSqueezeStatusOp> {
  using LowerCoreInfoOp::LowerCoreInfoOp;
};

/// A pure one-operand bit operation.
template <typename SourceOp, typename TargetOp>
struct LowerScalarUnaryPure : OpRewritePattern<SourceOp> {
  using OpRewritePattern<SourceOp>::OpRewritePattern;
  LogicalResult matchAndRewrite(SourceOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.replaceOpWithNewOp<TargetOp>(op, op->getResult(0).getType(),
                                          op->getOperand(0));
    return success();
  }
};

/// A pure bit operation on a value and a bit position.
template <typename SourceOp, typename TargetOp>
struct LowerScalarNthBitPure : OpRewritePattern<SourceOp> {
  using OpRewritePattern<SourceOp>::OpRewritePattern;
  LogicalResult matchAndRewrite(SourceOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.replaceOpWithNewOp<TargetOp>(op, op->getResult(0).getType(),
                                          op->getOperand(0), op->getOperand(1));
    return success();
  }
};

/// The float to i32 conversion; both rounding enumerations share numbers.
struct LowerScalarFloat2Int32 : OpRewritePattern<ScalarFloat2Int32Op> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(ScalarFloat2Int32Op op,
                                PatternRewriter &rewriter) const override {
    auto rounding = static_cast<orvenum::RoundingMode>(
        static_cast<uint32_t>(op.getRounding()));
    rewriter.replaceOpWithNewOp<orvscalar::Float2Int32Op>(
        op, op.getResult().getType(), op.getInput(), rounding);
    return success();
  }
};

} // namespace detail
} // namespace velkir
} // namespace mlir

//===----------------------------------------------------------------------===//
// One-to-one rewrites of the per-kernel scalar set
//===----------------------------------------------------------------------===//

using namespace mlir::velkir::detail;

LogicalResult
LowerScalarLoadDev::matchAndRewrite(ScalarLoadDevOp op,
                                    PatternRewriter &rewriter) const {
  // Plain operands: the pointer is already a lowered scalar pointer, which
  // the typed accessor would reject.
  Value pointer = op->getOperand(0);
  if (!isLoweredScalarPointer(pointer))
    return failure();
  rewriter.replaceOpWithNewOp<orvscalar::LoadDevOp>(
      op, op.getResult().getType(), pointer);
  return success();
}

LogicalResult
LowerScalarStoreDev::matchAndRewrite(ScalarStoreDevOp op,
                                     PatternRewriter &rewriter) const {
  Value pointer = op->getOperand(1);
  if (!isLoweredScalarPointer(pointer))
    return failure();
  // The device store takes the pointer first.
  rewriter.create<orvscalar::StoreDevOp>(op.getLoc(), pointer,
                                         op.getValue(), op.getCoreAttr());
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerXcommInit::matchAndRewrite(XcommInitOp op,
                                              PatternRewriter &rewriter) const {
  if (isLoweringReported(*state, op))
    return failure();
  LoweringScratch scratch(rewriter);
  rewriter.setInsertionPoint(op);
  Value buffer =
      materializeTypedAddress(op.getBuffer(), op.getLoc(), rewriter, *state);
  if (!buffer)
    return failure();
  rewriter.replaceOpWithNewOp<orvscalar::XcommInitOp>(
      op, rewriter.getI64Type(), buffer, op.getOption(), op.getCoreAttr());
  scratch.commit();
  return success();
}

LogicalResult
LowerXcommDrain::matchAndRewrite(XcommDrainOp op,
                                 PatternRewriter &rewriter) const {
  rewriter.create<orvscalar::XcommDrainOp>(op.getLoc(), op.getComm(),
                                           op.getChannel(), op.getCoreAttr());
  rewriter.eraseOp(op);
  return success();
}

LogicalResult
LowerExtractAddress::matchAndRewrite(ExtractAddressOp op,
                                     PatternRewriter &rewriter) const {
  // The operand as a plain value: an earlier rewrite may already have
  // replaced the pointer by an integer, which the typed accessor rejects.
  Value source = op->getOperand(0);
  // Only a value of the result's own type may stand in for it.
  if (source.getType() == op.getResult().getType()) {
    rewriter.replaceOp(op, source);
    return success();
  }
  if (auto makePointer = source.getDefiningOp<MakePointerOp>()) {
    rewriter.replaceOp(op, makePointer.getAddress());
    return success();
  }
  return failure();
}

void mlir::velkir::populateCoreInfoPatterns(RewritePatternSet &patterns) {
  using namespace detail;
  MLIRContext *context = patterns.getContext();
  patterns.add<LowerCoreInfoOp<GetBlockIdxOp, orvscalar::GetBlockIdxOp>,
               LowerCoreInfoOp<GetBlockNumOp, orvscalar::GetBlockNumOp>,
               LowerCoreInfoOp<GetSubBlockDimOp, orvscalar::GetSubBlockDimOp>,
               LowerCoreInfoOp<GetSubBlockIdOp, orvscalar::GetSubBlockIdOp>,
               LowerCoreInfoOp<GetCoreIdOp, orvscalar::GetCoreIdOp>,
               LowerCoreInfoOp<IsAicOp, orvscalar::IsAicOp>,
               LowerCoreInfoOp<IsAivOp, orvscalar::IsAivOp>,
               LowerCoreInfoOp<GetSystemCycleOp, orvscalar::GetSystemCycleOp>,
               LowerCoreInfoOp<GetStatusOp, orvscalar::GetStatusOp>,
               LowerCoreInfoOp<GetVfLenOp, orvscalar::GetVfLenOp>,
               LowerDcciEntireOut, LowerDcciEntireAtomic,
               LowerGetSqueezeStatus, LowerDci,
               LowerScalarUnaryPure<ScalarPopcOp, orvscalar::PopcOp>,
               LowerScalarUnaryPure<ScalarClzOp, orvscalar::ClzOp>,
               LowerScalarUnaryPure<ScalarZeroBitsCntOp,
                                    orvscalar::ZeroBitsCntOp>,
               LowerScalarUnaryPure<ScalarFfsOp, orvscalar::FfsOp>,
               LowerScalarUnaryPure<ScalarFfzOp, orvscalar::FfzOp>,
               LowerScalarUnaryPure<ScalarSflbitsOp, orvscalar::SflbitsOp>,
               LowerScalarNthBitPure<ScalarSetNthbitOp,
                                     orvscalar::SetNthbitOp>,
               LowerScalarNthBitPure<ScalarClearNthbitOp,
                                     orvscalar::ClearNthbitOp>,
               LowerScalarFloat2Int32>(context);
}
