//===- VectorBinaryPrinters.cpp - element-wise vector binary operations ---===//
//
// Each printer declares the result register and writes one intrinsic call:
// the result first, then the operands in order, the mask last. Registers of
// 64-bit integers call the intrinsic's form in `orv_ext`; the dialect's
// verifier keeps them away from operations that have no such form.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"

#include "mlir/IR/BuiltinTypes.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
Type resultElementType(Operation *op) {
  return getVRegElementType(op->getResult(0));
}
} // namespace

LogicalResult OrvaneCEmitter::emitVectorBinaryOp(Operation *op,
                                                 StringRef intrinsic) {
  return emitRegisterResultCall(*this, op, intrinsic, /*extForm=*/true);
}

LogicalResult OrvaneCEmitter::emitVectorAndOp(Operation *op) {
  return emitVectorBinaryOp(op, "orv_and");
}

LogicalResult OrvaneCEmitter::emitVectorXorOp(Operation *op) {
  return emitVectorBinaryOp(op, "orv_xor");
}

LogicalResult OrvaneCEmitter::emitVectorSelectOp(Operation *op) {
  return emitVectorBinaryOp(op, "orv_select");
}

LogicalResult OrvaneCEmitter::emitVectorOrOp(Operation *op) {
  Type element = resultElementType(op);
  bool bytes = element && (element.isFloat8E4M3FN() || element.isFloat8E5M2() ||
                           isa<velkir::FP8E8M0Type>(element));
  bool bf16 = element && element.isBF16();
  if (!bytes && !bf16)
    return emitVectorBinaryOp(op, "orv_or");
  // These element types have no OR of their own: the registers are seen as
  // bytes or as 16-bit integers.
  std::string name = declareVectorResult(*this, op->getResult(0));
  std::string a = getSsaName(op->getOperand(0));
  std::string b = getSsaName(op->getOperand(1));
  std::string mask = getSsaName(op->getOperand(2));
  StringRef view =
      bytes ? "*(vector_uint8_t*)&" : "*(OrvaneC::Reg::RegTensor<uint16_t>*)&";
  indent() << (bytes ? "orv_or(" : "OrvaneC::Reg::Or(") << view << name << ", "
           << view << a << ", " << view << b << ", " << mask << ");\n";
  return success();
}

namespace {
LogicalResult emitShift(OrvaneCEmitter &emitter, Operation *op,
                        int32_t shiftBits, StringRef intrinsic) {
  std::string name = declareVectorResult(emitter, op->getResult(0));
  std::string source = emitter.getSsaName(op->getOperand(0));
  std::string mask = emitter.getSsaName(op->getOperand(1));
  emitter.indent() << getOrvExtPrefix(resultElementType(op)) << intrinsic << "("
                   << name << ", " << source << ", " << shiftBits << ", "
                   << mask << ");\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitVShlOp(Operation *op) {
  auto shift = cast<orvvec::VShlOp>(op);
  return emitShift(*this, op, static_cast<int32_t>(shift.getShiftBits()),
                   "orv_shiftleft_scalar");
}

LogicalResult OrvaneCEmitter::emitVShrOp(Operation *op) {
  auto shift = cast<orvvec::VShrOp>(op);
  return emitShift(*this, op, static_cast<int32_t>(shift.getShiftBits()),
                   "orv_shiftright_scalar");
}
