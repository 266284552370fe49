//===- ControlSelectPatterns.cpp - selects, branches, layout leaves -------===//
//
// Choices among candidates by an i64 selector become `arith.cmpi eq` /
// `arith.select` chains: directly for `velkir.int_select`; for a
// `velkir.tensor_select` the chain is over typed addresses and its users
// build it (once, cached) when they materialize the selection's address,
// so the pattern only records the candidates' common physical format and
// removes the selection once nothing reads it. Two `scf.if` shapes around
// generated synchronization and small integer arithmetic disappear, and the
// layout-leaf and partition queries become i64 values.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "transforms/layout/PartitionSpan.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::detail;

//===----------------------------------------------------------------------===//
// Selects
//===----------------------------------------------------------------------===//

LogicalResult
LowerTensorSelect::matchAndRewrite(TensorSelectOp op,
                                   PatternRewriter &rewriter) const {
  OperandRange candidates = op.getODSOperands(1);
  if (candidates.empty())
    return failure();
  if (candidates.size() == 1) {
    rewriter.replaceOp(op, Value(candidates.front()));
    return success();
  }
  SmallVector<Value, 4> values(candidates.begin(), candidates.end());
  llvm::SmallPtrSet<Value, 16> path;
  if (std::optional<uint32_t> code =
          getCommonPhysicalFormat(*state, values, path))
    assignPhysicalFormat(*state, op->getResult(0), *code);
  if (!op->getResult(0).use_empty())
    return failure();
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerIntSelect::matchAndRewrite(IntSelectOp op,
                                              PatternRewriter &rewriter) const {
  OperandRange candidates = op.getODSOperands(1);
  OperandRange selector = op.getODSOperands(0);
  if (candidates.empty() || selector.size() != 1)
    return failure();
  if (candidates.size() == 1) {
    rewriter.replaceOp(op, Value(candidates.front()));
    return success();
  }
  SmallVector<Value, 4> values(candidates.begin(), candidates.end());
  Value chain =
      buildSelectionChain(selector.front(), values, op.getLoc(), rewriter);
  if (!chain)
    return failure();
  rewriter.replaceOp(op, chain);
  return success();
}

//===----------------------------------------------------------------------===//
// scf.if
//===----------------------------------------------------------------------===//

/// The integer constant `value` folds to, if it has one.
static std::optional<APInt> getConstantInteger(Value value) {
  APInt constant;
  if (value && matchPattern(value, m_ConstantInt(&constant)))
    return constant;
  return std::nullopt;
}

LogicalResult
FoldGeneratedSyncIf::matchAndRewrite(scf::IfOp op,
                                     PatternRewriter &rewriter) const {
  if (op.getNumResults() != 0 || !op.getElseRegion().empty())
    return failure();
  Block *thenBlock = op.thenBlock();
  for (Operation &inner : thenBlock->without_terminator())
    if (!inner.getAttr(attr::kBufferGeneratedSync))
      return failure();
  std::optional<APInt> condition = getConstantInteger(op.getCondition());
  if (!condition)
    return failure();
  if (!condition->isZero()) {
    rewriter.eraseOp(thenBlock->getTerminator());
    rewriter.inlineBlockBefore(thenBlock, op);
  }
  rewriter.eraseOp(op);
  return success();
}

/// The most non-constant operations both branches of a flattened `scf.if`
/// may hold together.
static constexpr unsigned kMaxSelectedIfOps = 8;

static bool isIntegerOrIndex(Type type) {
  return isa<IntegerType, IndexType>(type);
}

/// A division or remainder by a positive power of two.
static bool isPowerOfTwoDivision(Operation *op) {
  if (!isa<arith::DivSIOp, arith::DivUIOp, arith::RemSIOp, arith::RemUIOp>(op))
    return false;
  std::optional<APInt> divisor = getConstantInteger(op->getOperand(1));
  return divisor && !divisor->isNegative() && divisor->isPowerOf2();
}

/// An operation a flattened branch may hold.
static bool isSelectableIntegerOp(Operation *op) {
  if (!isa<arith::ConstantOp, arith::AddIOp, arith::SubIOp, arith::MulIOp,
           arith::CmpIOp, arith::AndIOp, arith::OrIOp, arith::XOrIOp,
           arith::MinSIOp, arith::MinUIOp, arith::MaxSIOp, arith::MaxUIOp,
           arith::ExtSIOp, arith::ExtUIOp, arith::TruncIOp, arith::IndexCastOp,
           arith::IndexCastUIOp, arith::SelectOp>(op) &&
      !isPowerOfTwoDivision(op))
    return false;
  return llvm::all_of(op->getResultTypes(), isIntegerOrIndex) && isPure(op);
}

LogicalResult
SelectPureIntegerIf::matchAndRewrite(scf::IfOp op,
                                     PatternRewriter &rewriter) const {
  if (op.getNumResults() == 0 || op.getElseRegion().empty() ||
      !llvm::all_of(op.getResultTypes(), isIntegerOrIndex))
    return failure();
  unsigned count = 0;
  for (Block *block : {op.thenBlock(), op.elseBlock()})
    for (Operation &inner : block->without_terminator()) {
      if (!isSelectableIntegerOp(&inner))
        return failure();
      if (!isa<arith::ConstantOp>(inner) && ++count > kMaxSelectedIfOps)
        return failure();
    }
  auto inlineBranch = [&](Block *block) {
    Operation *yield = block->getTerminator();
    SmallVector<Value, 4> values(yield->getOperands());
    rewriter.eraseOp(yield);
    rewriter.inlineBlockBefore(block, op);
    return values;
  };
  SmallVector<Value, 4> thenValues = inlineBranch(op.thenBlock());
  SmallVector<Value, 4> elseValues = inlineBranch(op.elseBlock());
  rewriter.setInsertionPoint(op);
  SmallVector<Value, 4> selects;
  for (auto [thenValue, elseValue] : llvm::zip(thenValues, elseValues))
    selects.push_back(rewriter.create<arith::SelectOp>(
        op.getLoc(), op.getCondition(), thenValue, elseValue));
  rewriter.replaceOp(op, selects);
  return success();
}

//===----------------------------------------------------------------------===//
// Layout leaves
//===----------------------------------------------------------------------===//

/// The dynamic values of the shape, stride or coordinate `value` when its
/// producer lists them: a `velkir.make_shape`, `make_stride` or
/// `make_coord`, or the shape or stride of a `velkir.make_layout`.
static std::optional<OperandRange> getDynamicLeafValues(Value value) {
  Operation *def = value.getDefiningOp();
  if (isa_and_nonnull<MakeShapeOp, MakeStrideOp, MakeCoordOp>(def))
    return def->getOperands();
  if (!isa_and_nonnull<ExtractShapeOp, ExtractStrideOp>(def))
    return std::nullopt;
  auto makeLayout = def->getOperand(0).getDefiningOp<MakeLayoutOp>();
  if (!makeLayout)
    return std::nullopt;
  Operation *tree = isa<ExtractShapeOp>(def)
                        ? makeLayout.getShape().getDefiningOp<MakeShapeOp>()
                        : makeLayout.getStride().getDefiningOp<MakeStrideOp>();
  if (!tree)
    return std::nullopt;
  return tree->getOperands();
}

/// The tensor whose layout the shape or stride `value` was extracted from:
/// a `velkir.extract_shape` or `extract_stride` of a tensor's
/// `velkir.extract_layout` or `extract_physical_layout`.
static Value getExtractedLayoutTensor(Value value) {
  Operation *def = value.getDefiningOp();
  if (!isa_and_nonnull<ExtractShapeOp, ExtractStrideOp>(def))
    return Value();
  Operation *layout = def->getOperand(0).getDefiningOp();
  if (!isa_and_nonnull<ExtractLayoutOp, ExtractPhysicalLayoutOp>(layout) ||
      layout->getNumOperands() == 0)
    return Value();
  Value tensor = layout->getOperand(0);
  if (isa<BlockArgument>(tensor) || !getUnderlyingTensorType(tensor.getType()))
    return Value();
  return tensor;
}

LogicalResult
LowerExtractDim::matchAndRewrite(ExtractDimOp op,
                                 PatternRewriter &rewriter) const {
  // Inside a `velkir.vf` the leaves belong to the vector function's own
  // lowering, which binds them at the region boundary.
  if (op->getParentOfType<VfOp>())
    return failure();
  Value source = op.getSource();
  SmallVector<int64_t, 6> leaves;
  bool isCoord = false;
  if (auto shape = dyn_cast<ShapeType>(source.getType())) {
    collectShapeLeaves(shape, leaves);
  } else if (auto stride = dyn_cast<StrideType>(source.getType())) {
    collectStrideLeaves(stride, leaves);
  } else if (auto coord = dyn_cast<CoordType>(source.getType())) {
    collectCoordLeaves(coord, leaves);
    isCoord = true;
  } else {
    return failure();
  }
  int64_t index = static_cast<int64_t>(op.getIndex());
  if (index < 0 || index >= static_cast<int64_t>(leaves.size()))
    return failure();
  auto isDynamic = [&](int64_t leaf) {
    return isCoord ? leaf == -1 || leaf == -2 : isDynamicLeaf(leaf);
  };
  if (!isDynamic(leaves[index])) {
    rewriter.replaceOpWithNewOp<arith::ConstantOp>(
        op, rewriter.getI64IntegerAttr(leaves[index]));
    return success();
  }
  size_t k =
      llvm::count_if(ArrayRef<int64_t>(leaves).take_front(index), isDynamic);
  if (std::optional<OperandRange> values = getDynamicLeafValues(source)) {
    if (k >= values->size())
      return failure();
    rewriter.replaceOp(op, Value((*values)[k]));
    return success();
  }
  Value tensor = isCoord ? Value() : getExtractedLayoutTensor(source);
  if (!tensor || isLoweringReported(*state, op))
    return failure();

  // The leaf of a tensor's layout: ask the view resolver for it.
  bool isShape = isa<ShapeType>(source.getType());
  llvm::BitVector demanded(leaves.size());
  demanded.set(index);
  ResolveRequest request;
  (isShape ? request.extentAxes : request.strideAxes) = demanded;
  velkir::TensorType tensorType = getUnderlyingTensorType(tensor.getType());
  Type elementType =
      tensorType.getPointer() ? tensorType.getPointer().getDtype() : Type();
  ViewLayoutResolver resolver(getElementBitWidth(elementType) / 8 * 8,
                              op.getLoc(), "extract_dim logical leaf",
                              /*reportFailures=*/!state->failed);
  ResolvedView resolution = resolver.resolvePhysicalLayout(tensor, request);
  if (!resolution.valid) {
    state->failed = true;
    state->reportedOps.insert(op);
    return failure();
  }
  LoweringScratch scratch(rewriter);
  rewriter.setInsertionPoint(op);
  CopyOperandView view = resolveCopyOperandView(resolver, resolution, rewriter);
  Value leaf = (isShape ? view.extents : view.strides).lookup(index);
  if (!leaf) {
    reportFirstLoweringError(*state, op,
                             "resolved access is missing the demanded dynamic "
                             "leaf",
                             LoweringErrorStyle::OpError);
    return failure();
  }
  rewriter.replaceOpWithNewOp<arith::IndexCastOp>(op, rewriter.getI64Type(),
                                                  leaf);
  scratch.commit();
  return success();
}

/// Replaces `op` by the value `pick` chooses from the partition arithmetic
/// of `tiler` for the part index `buildPartIndex` gives; reports `message`
/// when the tiler cannot be materialized.
template <typename PickFn, typename IndexFn>
static LogicalResult
rewritePartitionQuery(Operation *op, Value tiler, IndexFn buildPartIndex,
                      PickFn pick, StringRef message, PatternRewriter &rewriter,
                      KernelLoweringState &state) {
  if (isLoweringReported(state, op))
    return failure();
  LoweringScratch scratch(rewriter);
  rewriter.setInsertionPoint(op);
  PartitionSpanInfo info =
      buildPartitionSpan(rewriter, op->getLoc(), tiler, buildPartIndex());
  Value result = info.valid ? pick(info) : Value();
  if (!result) {
    reportFirstLoweringError(state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }
  rewriter.replaceOp(op, result);
  scratch.commit();
  return success();
}

LogicalResult
LowerPartitionSpan::matchAndRewrite(PartitionSpanOp op,
                                    PatternRewriter &rewriter) const {
  return rewritePartitionQuery(
      op, op.getTiler(), [&] { return i64Constant(rewriter, op.getLoc(), 0); },
      [](const PartitionSpanInfo &info) { return info.span; },
      "could not materialize the partition span from its tiler", rewriter,
      *state);
}

LogicalResult
LowerPartitionValid::matchAndRewrite(PartitionValidOp op,
                                     PatternRewriter &rewriter) const {
  return rewritePartitionQuery(
      op, op.getTiler(), [&] { return op.getPartId(); },
      [](const PartitionSpanInfo &info) { return info.validExtent; },
      "could not materialize the partition valid extent from its tiler",
      rewriter, *state);
}
