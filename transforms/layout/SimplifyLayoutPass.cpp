//===- SimplifyLayoutPass.cpp - fold view chains and layout arithmetic ----===//
//
// `velkir-simplify-layout`: straightens dtype-changing pointer pairs, then
// applies, to every region of its operation, the folds of permutations,
// identity reshapes and static coordinate arithmetic, followed by the
// lowering of the remaining index-to-coordinate conversions and ceiling
// divisions into integer arithmetic (LayoutArithmeticPatterns.h).
//
// A fold whose replacement has another type than the value it replaces
// (a static coordinate for a dynamic one, say) is made only when every user
// is a `velkir` operation without regions that is no terminator: those
// accept the more precise type, while a `func.return`, an `scf.yield` or a
// loop operand would no longer verify.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"
#include "transforms/layout/LayoutArithmeticPatterns.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "llvm/Support/MathExtras.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_SIMPLIFYLAYOUTPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Whether every use of `value` may see `type` instead of its own.
bool usersAcceptType(Value value, Type type) {
  if (value.getType() == type)
    return true;
  return llvm::all_of(value.getUsers(), [](Operation *user) {
    return isa<VelkirDialect>(user->getDialect()) &&
           user->getNumRegions() == 0 &&
           !user->hasTrait<OpTrait::IsTerminator>();
  });
}

bool isIdentityPermutation(ArrayRef<int64_t> dims) {
  for (auto [k, dim] : llvm::enumerate(dims))
    if (dim != static_cast<int64_t>(k))
      return false;
  return true;
}

/// Drops identity permutations and composes a permutation of a permutation.
struct FoldPermuteViews : OpRewritePattern<PermuteViewOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(PermuteViewOp op,
                                PatternRewriter &rewriter) const override {
    ArrayRef<int64_t> outer = op.getDims();
    Value result = op.getResult();
    if (isIdentityPermutation(outer)) {
      if (!usersAcceptType(result, op.getSource().getType()))
        return failure();
      rewriter.replaceOp(op, op.getSource());
      return success();
    }
    auto inner = op.getSource().getDefiningOp<PermuteViewOp>();
    if (!inner || inner.getDims().size() != outer.size())
      return failure();
    ArrayRef<int64_t> innerDims = inner.getDims();
    int64_t n = static_cast<int64_t>(outer.size());
    SmallVector<int64_t> composed;
    for (int64_t dim : outer) {
      if (dim < 0 || dim >= n)
        return failure();
      composed.push_back(innerDims[dim]);
    }
    Value root = inner.getSource();
    if (isIdentityPermutation(composed)) {
      if (!usersAcceptType(result, root.getType()))
        return failure();
      rewriter.replaceOp(op, root);
      return success();
    }

    // The inferring builder stops the process on a failed inference: infer
    // first and decline when it fails.
    MLIRContext *context = op.getContext();
    OperationState state(op.getLoc(), PermuteViewOp::getOperationName());
    PermuteViewOp::build(rewriter, state, Type(), root,
                         rewriter.getDenseI64ArrayAttr(composed));
    state.types.clear();
    SmallVector<Type> inferred;
    if (failed(PermuteViewOp::inferReturnTypes(
            context, state.location, state.operands,
            state.attributes.getDictionary(context), state.getRawProperties(),
            state.regions, inferred)) ||
        inferred.size() != 1 || !usersAcceptType(result, inferred.front()))
      return failure();
    state.addTypes(inferred);
    rewriter.replaceOp(op, rewriter.create(state)->getResults());
    return success();
  }
};

/// Drops a reshape into the static shape its source already has.
struct FoldIdentityReshapeView : OpRewritePattern<ReshapeViewOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(ReshapeViewOp op,
                                PatternRewriter &rewriter) const override {
    Value source = op.getSource();
    if (op.getResult().getType() != source.getType())
      return failure();
    ArrayRef<int64_t> newShape = op.getNewShape();
    if (llvm::any_of(newShape, isDynamicLeaf))
      return failure();
    velkir::TensorType tensor = getUnderlyingTensorType(source.getType());
    if (!tensor || !tensor.getLogicalLayout())
      return failure();
    LeafVector extents;
    collectShapeLeaves(tensor.getLogicalLayout().getShape(), extents);
    if (llvm::any_of(extents, isDynamicLeaf) ||
        ArrayRef<int64_t>(extents) != newShape)
      return failure();
    rewriter.replaceOp(op, source);
    return success();
  }
};

/// `velkir.crd2idx` of a static coordinate under static strides: the sum of
/// the products, wrapping on overflow.
struct FoldStaticCrd2Idx : OpRewritePattern<Crd2IdxOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(Crd2IdxOp op,
                                PatternRewriter &rewriter) const override {
    auto coord = dyn_cast<CoordType>(op.getCoord().getType());
    auto layout = dyn_cast<LayoutType>(op.getLayout().getType());
    if (!coord || !layout || !layout.getStride())
      return failure();
    LeafVector coords, strides;
    collectCoordLeaves(coord, coords);
    if (llvm::any_of(coords, [](int64_t c) { return c == -1 || c == -2; }))
      return failure();
    // A -1 stride is supplied at run time by `velkir.make_stride`, like an
    // INT64_MIN one.
    collectStrideLeaves(layout.getStride(), strides);
    if (llvm::any_of(strides, isDynamicLeaf) || coords.size() != strides.size())
      return failure();
    uint64_t sum = 0;
    for (auto [c, s] : llvm::zip_equal(coords, strides))
      sum += static_cast<uint64_t>(c) * static_cast<uint64_t>(s);
    rewriter.replaceOpWithNewOp<arith::ConstantIntOp>(
        op, static_cast<int64_t>(sum), 64);
    return success();
  }
};

/// `velkir.idx2crd` of a constant index over positive static extents: the
/// constant coordinate, leaf i being (v / t_i) mod e_i with row-major
/// strides t_i, for an index of at least 0. Extents that are -1 or INT64_MIN
/// are read at run time by `LowerDynamicIdx2Crd`; a zero or negative extent, or
/// strides beyond 64 bits, define no coordinate and leave the operation alone.
struct FoldStaticIdx2Crd : OpRewritePattern<Idx2CrdOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(Idx2CrdOp op,
                                PatternRewriter &rewriter) const override {
    auto shape = dyn_cast<ShapeType>(op.getShape().getType());
    auto constant = op.getIndex().getDefiningOp<arith::ConstantOp>();
    if (!shape || !constant || !constant.getType().isSignlessInteger())
      return failure();
    // A negative index would give negative leaves, which a coordinate type
    // reads as run-time (-1) or keep (-2) markers.
    std::optional<int64_t> index = getArithConstantInt(constant);
    if (!index || *index < 0)
      return failure();
    LeafVector extents;
    collectShapeLeaves(shape, extents);
    if (llvm::any_of(extents, [](int64_t e) { return e <= 0; }))
      return failure();
    size_t n = extents.size();
    LeafVector strides(n, 1);
    for (size_t i = n; i-- > 1;)
      if (llvm::MulOverflow(strides[i], extents[i], strides[i - 1]))
        return failure();
    LeafVector coords;
    for (size_t i = 0; i < n; ++i)
      coords.push_back((*index / strides[i]) % extents[i]);
    size_t used = 0;
    CoordType coordType =
        buildCoordLikeShape(op.getContext(), shape, coords, used);
    if (!coordType || used != n || !usersAcceptType(op.getResult(), coordType))
      return failure();
    rewriter.replaceOpWithNewOp<MakeCoordOp>(op, coordType, ValueRange());
    return success();
  }
};

struct SimplifyLayoutPass
    : velkir::impl::SimplifyLayoutPassBase<SimplifyLayoutPass> {
  using SimplifyLayoutPassBase::SimplifyLayoutPassBase;

  void runOnOperation() override {
    Operation *root = getOperation();
    rewriteDtypeChangingPointerPairs(root);

    MLIRContext *context = &getContext();
    RewritePatternSet patterns(context);
    patterns.add<FoldPermuteViews, FoldIdentityReshapeView, FoldStaticCrd2Idx,
                 FoldStaticIdx2Crd>(context);
    populateLayoutArithmeticPatterns(patterns);
    FrozenRewritePatternSet frozen(std::move(patterns));
    for (Region &region : root->getRegions())
      if (failed(applyPatternsAndFoldGreedily(region, frozen)))
        signalPassFailure();
  }
};

} // namespace
