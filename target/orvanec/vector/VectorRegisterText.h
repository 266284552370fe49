//===- VectorRegisterText.h - texts the vector printers share -*- C++ -*-===//
//
// Small helpers of the vector register printers: the element type of a
// register value, the 64-bit test behind the "orv_ext::" forms, and the
// declaration of a result register. Internal to the emitter.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_VECTORREGISTERTEXT_H
#define TOLVERNDSL_TARGET_ORVANEC_VECTORREGISTERTEXT_H

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "dialect/orvvec/OrvVecTypes.h"

#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Operation.h"

#include <string>

namespace mlir {
namespace orvanec {

/// The element type of a vector register value; null for anything else.
inline Type getVRegElementType(Value reg) {
  if (auto type = llvm::dyn_cast_or_null<orvvec::VRegType>(reg ? reg.getType()
                                                               : Type()))
    return type.getElementType();
  return {};
}

/// Integers of 64 bits of any signedness, whose intrinsics live in
/// `orv_ext`.
inline bool is64BitInteger(Type type) {
  auto integer = llvm::dyn_cast_or_null<IntegerType>(type);
  return integer && integer.getWidth() == 64;
}

/// "orv_ext::" for registers of 64-bit integers, else nothing.
inline llvm::StringRef getOrvExtPrefix(Type elementType) {
  return is64BitInteger(elementType) ? "orv_ext::" : "";
}

/// Binds `result` under the prefix "v" and declares it with the register C
/// type of its element type; returns its name.
inline std::string declareVectorResult(OrvaneCEmitter &emitter, Value result) {
  llvm::StringRef vectorType = getOrvVectorTypeName(getVRegElementType(result));
  std::string name = emitter.bindValueName(result, "v");
  emitter.indent() << vectorType << " " << name << ";\n";
  return name;
}

/// The declare-and-call shape: binds result 0 under `prefix` and declares
/// it as `declaredType`, then calls `extPrefix` `intrinsic` with the result
/// first and every operand after it, in order.
inline LogicalResult emitResultAndOperandsCall(OrvaneCEmitter &emitter,
                                               Operation *op,
                                               llvm::StringRef declaredType,
                                               llvm::StringRef prefix,
                                               llvm::StringRef extPrefix,
                                               llvm::StringRef intrinsic) {
  std::string name = emitter.bindValueName(op->getResult(0), prefix);
  std::string call = (extPrefix + intrinsic + "(").str() + name;
  for (Value operand : op->getOperands())
    call += ", " + emitter.getSsaName(operand);
  emitter.indent() << declaredType << " " << name << ";\n";
  emitter.indent() << call << ");\n";
  return success();
}

/// The declare-and-call shape of a register result ("v<N>", the register C
/// type of its element type), with the "orv_ext::" form for 64-bit integer
/// elements when `extForm`.
inline LogicalResult emitRegisterResultCall(OrvaneCEmitter &emitter,
                                            Operation *op,
                                            llvm::StringRef intrinsic,
                                            bool extForm) {
  Type element = getVRegElementType(op->getResult(0));
  return emitResultAndOperandsCall(emitter, op, getOrvVectorTypeName(element),
                                   "v", extForm ? getOrvExtPrefix(element) : "",
                                   intrinsic);
}

/// The call of a two-address operation, which updates its operand 0 in
/// place: the result takes that operand's C name (no declaration, no new
/// name), and the call passes every operand in order.
inline LogicalResult emitTwoAddressCall(OrvaneCEmitter &emitter, Operation *op,
                                        llvm::StringRef intrinsic) {
  std::string call = (intrinsic + "(").str();
  std::string accumulator;
  for (OpOperand &operand : op->getOpOperands()) {
    std::string name = emitter.getSsaName(operand.get());
    if (operand.getOperandNumber() == 0)
      accumulator = name;
    else
      call += ", ";
    call += name;
  }
  emitter.valueNames[op->getResult(0)] = accumulator;
  emitter.indent() << call << ");\n";
  return success();
}

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_VECTORREGISTERTEXT_H
