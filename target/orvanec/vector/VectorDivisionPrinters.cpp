//===- VectorDivisionPrinters.cpp - precision division, two-address MACs --===//
//
// Precision-mode division goes through the register-compute interface with
// a division-mode constant of its own, in a brace scope of its own. The
// two-address multiply-accumulates update their accumulator in place: the
// result takes the accumulator's C name and nothing is declared.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/vector/VectorRegisterText.h"

using namespace mlir;
using namespace mlir::orvanec;

LogicalResult OrvaneCEmitter::emitVDivPrecisionOp(Operation *op) {
  Type element = getVRegElementType(op->getResult(0));
  if (!element || !element.isF32())
    return op->emitError("vdiv precision_mode only supports f32 operands");
  std::string name = bindValueName(op->getResult(0), "v");
  std::string lhs = getSsaName(op->getOperand(0));
  std::string rhs = getSsaName(op->getOperand(1));
  std::string mask = getSsaName(op->getOperand(2));
  std::string mode = freshName("div_mode_");
  static constexpr llvm::StringLiteral view =
      "*(OrvaneC::Reg::RegTensor<float>*)&";
  indent() << "vector_float " << name << ";\n";
  indent() << "{\n";
  ++indentLevel;
  indent() << "static constexpr OrvaneC::Reg::DivSpecificMode " << mode
           << " = {\n";
  indent() << "    OrvaneC::Reg::MaskMergeMode::ZEROING, true, "
              "OrvaneC::DivAlgo::PRECISION_0ULP_FTZ_TRUE};\n";
  indent() << "OrvaneC::Reg::Div<float, &" << mode
           << ", OrvaneC::Reg::RegTensor<float>>(" << view << name << ", "
           << view << lhs << ", " << view << rhs << ", " << mask << ");\n";
  --indentLevel;
  indent() << "}\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitMaddTwoAddressOp(Operation *op) {
  return emitTwoAddressCall(*this, op, "orv_madd");
}

LogicalResult OrvaneCEmitter::emitMulaTwoAddressOp(Operation *op) {
  return emitTwoAddressCall(*this, op, "orv_mula");
}
