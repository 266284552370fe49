//===- LayoutArithmeticPatterns.cpp - layout algebra to integer math ------===//
//
// `LowerDynamicIdx2Crd` and `LowerCeilDivOp`. Both read every leaf they
// cannot see in the types with `velkir.extract_dim`, compute in signless
// 64-bit integers without overflow flags, and replace the matched operation
// by a `velkir.make_coord` or `velkir.make_shape` of its own result type, so
// no user sees a type change. Every check is made before the first
// operation is created: a pattern that declines leaves the IR untouched.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/LayoutArithmeticPatterns.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Whether a tree constructor of a type with `leaves` takes one operand per
/// run-time leaf: it takes operands only for -1, so an INT64_MIN leaf would
/// be left without its value.
bool takesEveryRunTimeLeaf(ArrayRef<int64_t> leaves) {
  return llvm::count(leaves, -1) == llvm::count_if(leaves, isDynamicLeaf);
}

Value createI64Constant(PatternRewriter &rewriter, Location loc,
                        int64_t value) {
  return rewriter.create<arith::ConstantIntOp>(loc, value, 64);
}

Value createExtractDim(PatternRewriter &rewriter, Location loc, Value source,
                       int64_t index) {
  return rewriter.create<ExtractDimOp>(loc, rewriter.getI64Type(), source,
                                       rewriter.getI64IntegerAttr(index));
}

/// `velkir.idx2crd` x, S into c_j = (x / T_j) mod E_j, with E_j the extents
/// (static ones as constants, run-time ones read from S) and T_j their
/// row-major strides.
struct LowerDynamicIdx2Crd : OpRewritePattern<Idx2CrdOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(Idx2CrdOp op,
                                PatternRewriter &rewriter) const override {
    Value index = op.getIndex();
    Value shape = op.getShape();
    auto shapeType = dyn_cast<ShapeType>(shape.getType());
    auto coordType = dyn_cast<CoordType>(op.getResult().getType());
    if (!shapeType || !coordType)
      return failure();
    LeafVector extents;
    collectShapeLeaves(shapeType, extents);
    // A constant index over static extents is the static fold's.
    auto constant = index.getDefiningOp<arith::ConstantOp>();
    if (constant && constant.getType().isSignlessInteger() &&
        llvm::none_of(extents, isDynamicLeaf))
      return failure();
    // The coordinate constructor takes one value per -1 leaf.
    LeafVector coordLeaves;
    collectCoordLeaves(coordType, coordLeaves);
    if (coordLeaves.size() != extents.size() ||
        static_cast<size_t>(llvm::count(coordLeaves, -1)) != extents.size())
      return failure();

    Location loc = op.getLoc();
    size_t n = extents.size();
    SmallVector<Value> sizes;
    for (auto [i, extent] : llvm::enumerate(extents))
      sizes.push_back(isDynamicLeaf(extent)
                          ? createExtractDim(rewriter, loc, shape, i)
                          : createI64Constant(rewriter, loc, extent));
    SmallVector<Value> strides(n);
    if (n != 0) {
      strides[n - 1] = createI64Constant(rewriter, loc, 1);
      for (size_t i = n - 1; i-- > 0;)
        strides[i] =
            rewriter.create<arith::MulIOp>(loc, strides[i + 1], sizes[i + 1]);
    }
    SmallVector<Value> coords;
    for (size_t j = 0; j < n; ++j) {
      Value quotient = rewriter.create<arith::DivSIOp>(loc, index, strides[j]);
      coords.push_back(
          rewriter.create<arith::RemSIOp>(loc, quotient, sizes[j]));
    }
    rewriter.replaceOpWithNewOp<MakeCoordOp>(op, coordType, coords);
    return success();
  }
};

/// `velkir.ceil_div` x, t into (E_i + (T_j - 1)) / T_j for each run-time
/// leaf of the result that the tile divides, and E_i itself for one it does
/// not cover.
struct LowerCeilDivOp : OpRewritePattern<CeilDivOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(CeilDivOp op,
                                PatternRewriter &rewriter) const override {
    auto resultType = dyn_cast<ShapeType>(op.getResult().getType());
    auto shapeType = dyn_cast<ShapeType>(op.getInput().getType());
    auto tileType = dyn_cast<TileType>(op.getTiler().getType());
    if (!resultType || !shapeType || !tileType)
      return failure();
    LeafVector resultLeaves;
    collectShapeLeaves(resultType, resultLeaves);
    if (llvm::none_of(resultLeaves, isDynamicLeaf)) {
      rewriter.replaceOpWithNewOp<MakeShapeOp>(op, resultType, ValueRange());
      return success();
    }
    if (!takesEveryRunTimeLeaf(resultLeaves))
      return failure();

    LeafVector shapeLeaves, tileLeaves;
    collectShapeLeaves(shapeType, shapeLeaves);
    collectTileLeaves(tileType, tileLeaves);
    size_t n = shapeLeaves.size(), m = tileLeaves.size();
    if (n < m || resultLeaves.size() != n)
      return failure();
    auto makeTile = op.getTiler().getDefiningOp<MakeTileOp>();
    if (!makeTile)
      return failure();
    ValueRange tileValues = makeTile.getDynamicValues();

    // Settle every divisor before building: the value of a -1 tile leaf is
    // the make_tile operand of that leaf; an INT64_MIN leaf has none.
    size_t lead = n - m;
    SmallVector<std::optional<size_t>> divisorOperand(m);
    for (size_t i = lead; i < n; ++i) {
      size_t j = i - lead;
      if (!isDynamicLeaf(resultLeaves[i]) || !isDynamicLeaf(tileLeaves[j]))
        continue;
      if (tileLeaves[j] != -1)
        return failure();
      size_t k = llvm::count(ArrayRef<int64_t>(tileLeaves).take_front(j), -1);
      if (k >= tileValues.size())
        return failure();
      divisorOperand[j] = k;
    }

    Location loc = op.getLoc();
    Value shape = op.getInput();
    SmallVector<Value> values;
    for (size_t i = 0; i < n; ++i) {
      if (!isDynamicLeaf(resultLeaves[i]))
        continue;
      Value extent = createExtractDim(rewriter, loc, shape, i);
      if (i < lead) {
        values.push_back(extent);
        continue;
      }
      size_t j = i - lead;
      Value divisor = divisorOperand[j]
                          ? tileValues[*divisorOperand[j]]
                          : createI64Constant(rewriter, loc, tileLeaves[j]);
      Value one = createI64Constant(rewriter, loc, 1);
      Value less = rewriter.create<arith::SubIOp>(loc, divisor, one);
      Value sum = rewriter.create<arith::AddIOp>(loc, extent, less);
      values.push_back(rewriter.create<arith::DivUIOp>(loc, sum, divisor));
    }
    rewriter.replaceOpWithNewOp<MakeShapeOp>(op, resultType, values);
    return success();
  }
};

} // namespace

void mlir::velkir::populateLayoutArithmeticPatterns(
    RewritePatternSet &patterns) {
  patterns.add<LowerDynamicIdx2Crd, LowerCeilDivOp>(patterns.getContext());
}
