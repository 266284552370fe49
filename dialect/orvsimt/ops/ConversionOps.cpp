//===- ConversionOps.cpp - SIMT conversions -------------------------------===//
//
// The generated classes of ops/ConversionOps.td, the type rules of `cast`
// and `bitcast`, and the dialect's one canonicalization pattern, which
// removes a bitcast to the type it already has.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvsimt/OrvSimtOps.h"

using namespace mlir;
using namespace mlir::orvsimt;

#define GET_OP_CLASSES
#include "dialect/orvsimt/ConversionOps.cpp.inc"

//===----------------------------------------------------------------------===//
// Type rules
//===----------------------------------------------------------------------===//

/// A type the casts convert: `index`, an integer or float type, or a SIMT
/// short vector.
static bool isSimtScalarOrVector(Type type) {
  return !type || isa<IndexType, IntegerType, FloatType, SimtVectorType>(type);
}

/// The type rule shared by `orvsimt.cast` and `orvsimt.bitcast`: both types
/// scalars or both SIMT short vectors, of equal ABI bit width when
/// `requireEqualWidths`; types without an ABI width pass only when neither
/// is a scalar or short vector. Reports on `op`.
static LogicalResult verifySimtCastTypes(Operation *op, Type input,
                                         Type result,
                                         bool requireEqualWidths) {
  std::optional<unsigned> inputWidth =
      input ? getSimtAbiBitWidth(input) : std::nullopt;
  std::optional<unsigned> resultWidth =
      result ? getSimtAbiBitWidth(result) : std::nullopt;
  if (inputWidth && resultWidth) {
    if (isa<SimtVectorType>(input) != isa<SimtVectorType>(result))
      return op->emitOpError("input and result must both be scalar or both be "
                             "SIMT short-vectors");
    if (requireEqualWidths && *inputWidth != *resultWidth)
      return op->emitOpError(
          "bitcast input and result must have the same ABI bit width");
    return success();
  }
  // Types without an ABI width (memrefs, other dialects' types) are not
  // this rule's business, unless one side is a scalar or short vector.
  if (isSimtScalarOrVector(input) || isSimtScalarOrVector(result))
    return op->emitOpError(
        "input and result must be scalar or SIMT short-vector types");
  return success();
}

LogicalResult CastOp::verify() {
  if (getInput().getType() == getResult().getType())
    return emitOpError("input and result types must differ");
  return verifySimtCastTypes(*this, getInput().getType(),
                             getResult().getType(),
                             /*requireEqualWidths=*/false);
}

LogicalResult BitcastOp::verify() {
  return verifySimtCastTypes(*this, getInput().getType(),
                             getResult().getType(),
                             /*requireEqualWidths=*/true);
}

//===----------------------------------------------------------------------===//
// Canonicalization
//===----------------------------------------------------------------------===//

namespace {

/// Replaces a cast whose result type equals its operand's type by the
/// operand. Chains of casts are left alone.
template <typename CastOpT>
struct ElideSameTypeSimtCast : OpRewritePattern<CastOpT> {
  using OpRewritePattern<CastOpT>::OpRewritePattern;

  LogicalResult matchAndRewrite(CastOpT op,
                                PatternRewriter &rewriter) const override {
    Value input = op->getOperand(0);
    if (op->getResult(0).getType() != input.getType())
      return failure();
    rewriter.replaceOp(op, input);
    return success();
  }
};

} // namespace

void BitcastOp::getCanonicalizationPatterns(RewritePatternSet &patterns,
                                            MLIRContext *context) {
  patterns.add<ElideSameTypeSimtCast<BitcastOp>>(context);
}

void CastOp::getCanonicalizationPatterns(RewritePatternSet &,
                                         MLIRContext *) {}
