//===- ScalarPrinters.cpp - scalar arith operations as C statements -------===//
//
// Scalar integer, index and floating-point arithmetic, constants, casts,
// comparisons, selections, minimum and maximum and the floating-point
// remainder. Integer constants and what folds from them are not declared:
// their C name is their decimal literal, recorded in `foldedConstants`. A
// literal recorded for an integer result narrower than 64 bits is reduced
// to that width first, so that it equals the value the operation computes.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"
#include "llvm/ADT/SmallString.h"

#include <limits>

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// `value` as a value of `type`: i1 keeps bit 0, other integer widths below
/// 64 sign-extend from their top bit, index and 64-bit integers keep it.
int64_t reduceToWidth(int64_t value, Type type) {
  auto integer = dyn_cast<IntegerType>(type);
  if (!integer || integer.getWidth() >= 64)
    return value;
  unsigned width = integer.getWidth();
  if (width == 1)
    return value & 1;
  uint64_t bits = static_cast<uint64_t>(value);
  uint64_t mask = (uint64_t{1} << width) - 1;
  bits &= mask;
  uint64_t sign = uint64_t{1} << (width - 1);
  if (bits & sign)
    bits |= ~mask;
  return static_cast<int64_t>(bits);
}

/// Wrapping 64-bit arithmetic through unsigned numbers.
int64_t wrap(uint64_t value) { return static_cast<int64_t>(value); }
} // namespace

//===----------------------------------------------------------------------===//
// Shared pieces
//===----------------------------------------------------------------------===//

bool OrvaneCEmitter::tryFoldIntegerOperation(Value result, Value lhs,
                                             Value rhs, StringRef opText) {
  auto left = foldedConstants.find(lhs);
  auto right = foldedConstants.find(rhs);
  if (left == foldedConstants.end() || right == foldedConstants.end())
    return false;
  if (opText.size() != 1)
    return false;
  int64_t a = left->second;
  int64_t b = right->second;
  uint64_t ua = static_cast<uint64_t>(a);
  uint64_t ub = static_cast<uint64_t>(b);
  int64_t value;
  switch (opText[0]) {
  case '+':
    value = wrap(ua + ub);
    break;
  case '-':
    value = wrap(ua - ub);
    break;
  case '*':
    value = wrap(ua * ub);
    break;
  case '/':
  case '%':
    // No 64-bit result exists for these pairs; C leaves them undefined.
    if (b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1))
      return false;
    value = opText[0] == '/' ? a / b : a % b;
    break;
  case '&':
    value = a & b;
    break;
  case '|':
    value = a | b;
    break;
  case '^':
    value = a ^ b;
    break;
  default:
    return false;
  }
  value = reduceToWidth(value, result.getType());
  valueNames[result] = std::to_string(value);
  foldedConstants[result] = value;
  return true;
}

void OrvaneCEmitter::printOperandNames(ValueRange operands,
                                       llvm::raw_ostream &stream) {
  llvm::interleave(
      operands, stream, [&](Value operand) { stream << getSsaName(operand); },
      ", ");
}

namespace {
/// The body shared by the wrapping integer printers.
LogicalResult emitWrappingIntegerOp(OrvaneCEmitter &emitter, Operation *op,
                                    StringRef opText) {
  Value result = op->getResult(0);
  Value lhs = op->getOperand(0);
  Value rhs = op->getOperand(1);
  std::string type = emitter.getCTypeName(result.getType(), op);
  if (auto integer = dyn_cast<IntegerType>(result.getType())) {
    std::string name = emitter.bindValueName(result, "t");
    std::string a = emitter.getUnsignedOperand(lhs, /*promote=*/true);
    std::string b = emitter.getUnsignedOperand(rhs, /*promote=*/true);
    emitter.indent() << type << " " << name << " = (" << type << ")(";
    if (integer.getWidth() == 1)
      emitter.os << "(" << a << " " << opText << " " << b << ") & 1u";
    else
      emitter.os << a << " " << opText << " " << b;
    emitter.os << ");\n";
    return success();
  }
  if (emitter.tryFoldIntegerOperation(result, lhs, rhs, opText))
    return success();
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(lhs);
  std::string b = emitter.getSsaName(rhs);
  emitter.indent() << type << " " << name << " = " << a << " " << opText << " "
                   << b << ";\n";
  return success();
}

/// The body shared by the plain two-operand printers.
LogicalResult emitPlainBinaryOp(OrvaneCEmitter &emitter, Operation *op,
                                StringRef opText) {
  Value result = op->getResult(0);
  Value lhs = op->getOperand(0);
  Value rhs = op->getOperand(1);
  if (emitter.tryFoldIntegerOperation(result, lhs, rhs, opText))
    return success();
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(lhs);
  std::string b = emitter.getSsaName(rhs);
  emitter.indent() << type << " " << name << " = " << a << " " << opText << " "
                   << b << ";\n";
  return success();
}

/// The body shared by the unsigned division printers.
LogicalResult emitUnsignedDivisionOp(OrvaneCEmitter &emitter, Operation *op,
                                     StringRef opText) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  auto integer = dyn_cast<IntegerType>(result.getType());
  if (!integer || integer.getWidth() == 64) {
    std::string a = emitter.getSsaName(op->getOperand(0));
    std::string b = emitter.getSsaName(op->getOperand(1));
    emitter.indent() << type << " " << name << " = " << a << " " << opText
                     << " " << b << ";\n";
    return success();
  }
  std::string a = emitter.getUnsignedOperand(op->getOperand(0), true);
  std::string b = emitter.getUnsignedOperand(op->getOperand(1), true);
  emitter.indent() << type << " " << name << " = (" << type << ")(" << a << " "
                   << opText << " " << b << ");\n";
  return success();
}
} // namespace

//===----------------------------------------------------------------------===//
// Arithmetic
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitMulIOp(Operation *op, StringRef opText) {
  return emitWrappingIntegerOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitAddIOp(Operation *op, StringRef opText) {
  return emitWrappingIntegerOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitSubIOp(Operation *op, StringRef opText) {
  return emitWrappingIntegerOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitMulFOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitAddFOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitSubFOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitDivFOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitRemSIOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitDivSIOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitAndIOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitOrIOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitXOrIOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitRemUIOp(Operation *op, StringRef opText) {
  return emitUnsignedDivisionOp(*this, op, opText);
}
LogicalResult OrvaneCEmitter::emitDivUIOp(Operation *op, StringRef opText) {
  return emitUnsignedDivisionOp(*this, op, opText);
}

LogicalResult OrvaneCEmitter::emitNegFOp(Operation *op) {
  Value result = op->getResult(0);
  std::string type = getCTypeName(result.getType(), op);
  std::string name = bindValueName(result, "t");
  std::string a = getSsaName(op->getOperand(0));
  indent() << type << " " << name << " = -" << a << ";\n";
  return success();
}

//===----------------------------------------------------------------------===//
// Constants and casts
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitConstantOp(Operation *op) {
  Value result = op->getResult(0);
  Attribute value = op->getAttr("value");
  if (auto integer = dyn_cast_or_null<IntegerAttr>(value)) {
    if (isa<IntegerType, IndexType>(integer.getType())) {
      const APInt &bits = integer.getValue();
      if (bits.getBitWidth() > 64) {
        op->emitError("OrvaneC scalar constant wider than 64 bits is not "
                      "supported");
        return failure();
      }
      int64_t number = bits.getBitWidth() == 1
                           ? static_cast<int64_t>(bits.getZExtValue() & 1)
                           : bits.getSExtValue();
      valueNames[result] = std::to_string(number);
      foldedConstants[result] = number;
      return success();
    }
  }
  auto floating = dyn_cast_or_null<FloatAttr>(value);
  if (!floating) {
    // A name that is never declared would only fail in the C compiler.
    op->emitError("OrvaneC scalar constant requires an integer or "
                  "floating-point value");
    return failure();
  }
  std::string name = bindValueName(result, "c");
  llvm::SmallString<32> formatted;
  floating.getValue().toString(formatted);
  StringRef text = formatted;
  std::string literal;
  bool special = false;
  if (text.contains_insensitive("i")) {
    literal = text.starts_with("-") ? "-__builtin_inff()" : "__builtin_inff()";
    special = true;
  } else if (text.contains_insensitive("n")) {
    literal = "__builtin_nanf(\"\")";
    special = true;
  } else {
    literal = text.str();
    if (!text.contains('.') && !text.contains_insensitive("e"))
      literal += ".0";
  }
  Type type = result.getType();
  indent();
  if (type.isF16())
    os << "half " << name << " = (half)" << literal;
  else if (type.isF64())
    os << "double " << name << " = " << literal;
  else
    os << "float " << name << " = " << literal;
  // A double literal keeps its precision and range: no float suffix.
  if (!special && !type.isF64())
    os << "f";
  os << ";\n";
  return success();
}

namespace {
/// The body shared by `arith.index_cast`, `arith.trunci` and `arith.extsi`:
/// a known literal is copied (reduced to the result's width), anything else
/// converted; `explicitCast` writes the C cast.
LogicalResult emitLiteralCopyOrCast(OrvaneCEmitter &emitter, Operation *op,
                                    bool explicitCast) {
  Value result = op->getResult(0);
  Value source = op->getOperand(0);
  auto known = emitter.foldedConstants.find(source);
  if (known != emitter.foldedConstants.end()) {
    int64_t value = reduceToWidth(known->second, result.getType());
    emitter.valueNames[result] = std::to_string(value);
    emitter.foldedConstants[result] = value;
    return success();
  }
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(source);
  emitter.indent() << type << " " << name << " = ";
  if (explicitCast)
    emitter.os << "(" << type << ")";
  emitter.os << a << ";\n";
  return success();
}

/// The body shared by the casts of the unsigned view.
LogicalResult emitUnsignedViewCast(OrvaneCEmitter &emitter, Operation *op) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getUnsignedOperand(op->getOperand(0), false);
  emitter.indent() << type << " " << name << " = (" << type << ")" << a
                   << ";\n";
  return success();
}

/// The body shared by the plain casts.
LogicalResult emitPlainCast(OrvaneCEmitter &emitter, Operation *op) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(op->getOperand(0));
  emitter.indent() << type << " " << name << " = (" << type << ")" << a
                   << ";\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitIndexCastOp(Operation *op) {
  return emitLiteralCopyOrCast(*this, op, /*explicitCast=*/false);
}
LogicalResult OrvaneCEmitter::emitTruncIOp(Operation *op) {
  return emitLiteralCopyOrCast(*this, op, /*explicitCast=*/true);
}
LogicalResult OrvaneCEmitter::emitExtSIOp(Operation *op) {
  return emitLiteralCopyOrCast(*this, op, /*explicitCast=*/true);
}
LogicalResult OrvaneCEmitter::emitIndexCastUIOp(Operation *op) {
  return emitUnsignedViewCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitExtUIOp(Operation *op) {
  return emitUnsignedViewCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitUIToFPOp(Operation *op) {
  return emitUnsignedViewCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitExtFOp(Operation *op) {
  return emitPlainCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitTruncFOp(Operation *op) {
  return emitPlainCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitSIToFPOp(Operation *op) {
  return emitPlainCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitFPToSIOp(Operation *op) {
  return emitPlainCast(*this, op);
}

LogicalResult OrvaneCEmitter::emitFPToUIOp(Operation *op) {
  Value result = op->getResult(0);
  unsigned width = result.getType().getIntOrFloatBitWidth();
  StringRef unsignedType = width == 16   ? "uint16_t"
                           : width < 16  ? "uint8_t"
                           : width == 32 ? "uint32_t"
                                         : "uint64_t";
  std::string type = getCTypeName(result.getType(), op);
  std::string name = bindValueName(result, "t");
  std::string a = getSsaName(op->getOperand(0));
  indent() << type << " " << name << " = (" << type << ")(" << unsignedType
           << ")" << a << ";\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitBitcastOp(Operation *op) {
  auto from = dyn_cast<IntegerType>(op->getOperand(0).getType());
  auto to = dyn_cast<IntegerType>(op->getResult(0).getType());
  if (!from || !to || from.getWidth() != to.getWidth()) {
    op->emitError("OrvaneC scalar bitcast requires equal-width integer types");
    return failure();
  }
  return emitPlainCast(*this, op);
}

//===----------------------------------------------------------------------===//
// Comparisons, selection, minimum and maximum, remainder
//===----------------------------------------------------------------------===//

LogicalResult OrvaneCEmitter::emitCmpFOp(Operation *op) {
  auto compare = cast<arith::CmpFOp>(op);
  std::string name = bindValueName(op->getResult(0), "cmp");
  std::string a = getSsaName(op->getOperand(0));
  std::string b = getSsaName(op->getOperand(1));
  std::string nanTest =
      "((" + a + " != " + a + ") || (" + b + " != " + b + "))";
  std::string expression;
  using P = arith::CmpFPredicate;
  auto ordered = [&](StringRef cmp) { return a + " " + cmp.str() + " " + b; };
  auto unordered = [&](StringRef cmp) {
    return "(" + nanTest + " || " + a + " " + cmp.str() + " " + b + ")";
  };
  switch (compare.getPredicate()) {
  case P::AlwaysFalse:
    expression = "false";
    break;
  case P::AlwaysTrue:
    expression = "true";
    break;
  case P::OEQ:
    expression = ordered("==");
    break;
  case P::OGT:
    expression = ordered(">");
    break;
  case P::OGE:
    expression = ordered(">=");
    break;
  case P::OLT:
    expression = ordered("<");
    break;
  case P::OLE:
    expression = ordered("<=");
    break;
  case P::ONE:
    expression = "(!" + nanTest + " && " + a + " != " + b + ")";
    break;
  case P::ORD:
    expression = "!" + nanTest;
    break;
  case P::UEQ:
    expression = unordered("==");
    break;
  case P::UGT:
    expression = unordered(">");
    break;
  case P::UGE:
    expression = unordered(">=");
    break;
  case P::ULT:
    expression = unordered("<");
    break;
  case P::ULE:
    expression = unordered("<=");
    break;
  case P::UNE:
    expression = unordered("!=");
    break;
  case P::UNO:
    expression = nanTest;
    break;
  }
  indent() << "bool " << name << " = " << expression << ";\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitCmpIOp(Operation *op) {
  auto compare = cast<arith::CmpIOp>(op);
  std::string name = bindValueName(op->getResult(0), "cmp");
  using P = arith::CmpIPredicate;
  StringRef cmp;
  bool isUnsigned = false;
  switch (compare.getPredicate()) {
  case P::eq:
    cmp = "==";
    break;
  case P::ne:
    cmp = "!=";
    break;
  case P::slt:
    cmp = "<";
    break;
  case P::sle:
    cmp = "<=";
    break;
  case P::sgt:
    cmp = ">";
    break;
  case P::sge:
    cmp = ">=";
    break;
  case P::ult:
    cmp = "<";
    isUnsigned = true;
    break;
  case P::ule:
    cmp = "<=";
    isUnsigned = true;
    break;
  case P::ugt:
    cmp = ">";
    isUnsigned = true;
    break;
  case P::uge:
    cmp = ">=";
    isUnsigned = true;
    break;
  }
  std::string x = isUnsigned ? getUnsignedOperand(op->getOperand(0), true)
                             : getSsaName(op->getOperand(0));
  std::string y = isUnsigned ? getUnsignedOperand(op->getOperand(1), true)
                             : getSsaName(op->getOperand(1));
  indent() << "bool " << name << " = " << x << " " << cmp << " " << y << ";\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitSelectOp(Operation *op) {
  Value result = op->getResult(0);
  std::string type = getCTypeName(result.getType(), op);
  std::string name = bindValueName(result, "sel");
  std::string c = getSsaName(op->getOperand(0));
  std::string x = getSsaName(op->getOperand(1));
  std::string y = getSsaName(op->getOperand(2));
  indent() << type << " " << name << " = " << c << " ? " << x << " : " << y
           << ";\n";
  return success();
}

namespace {
/// The body shared by the integer minimum and maximum printers; the
/// unsigned ones compare the promoted unsigned views.
LogicalResult emitIntegerMinMax(OrvaneCEmitter &emitter, Operation *op,
                                StringRef cmpText, bool isUnsigned) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(op->getOperand(0));
  std::string b = emitter.getSsaName(op->getOperand(1));
  std::string x =
      isUnsigned ? emitter.getUnsignedOperand(op->getOperand(0), true) : a;
  std::string y =
      isUnsigned ? emitter.getUnsignedOperand(op->getOperand(1), true) : b;
  emitter.indent() << type << " " << name << " = (" << x << " " << cmpText
                   << " " << y << " ? " << a << " : " << b << ");\n";
  return success();
}

/// The body shared by `arith.minnumf` and `arith.maxnumf`.
LogicalResult emitFloatMinMax(OrvaneCEmitter &emitter, Operation *op,
                              bool device, bool isMin) {
  Value result = op->getResult(0);
  Type type = result.getType();
  StringRef builtin;
  if (device) {
    if (type.isF32())
      builtin = isMin ? "__builtin_qzt_fminf" : "__builtin_qzt_fmaxf";
    else if (type.isF16())
      builtin = isMin ? "__builtin_qzt_fminf16" : "__builtin_qzt_fmaxf16";
    else {
      op->emitError("OrvaneC device scalar floating-point minnum/maxnum "
                    "requires f16 or f32");
      return failure();
    }
  } else {
    if (type.isF64())
      builtin = isMin ? "__builtin_fmin" : "__builtin_fmax";
    else if (type.isF32())
      builtin = isMin ? "__builtin_fminf" : "__builtin_fmaxf";
    else {
      op->emitError("OrvaneC host scalar floating-point minnum/maxnum "
                    "requires f32 or f64");
      return failure();
    }
  }
  std::string typeName = emitter.getCTypeName(type, op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(op->getOperand(0));
  std::string b = emitter.getSsaName(op->getOperand(1));
  emitter.indent() << typeName << " " << name << " = (" << typeName << ")"
                   << builtin << "(" << a << ", " << b << ");\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitMinUIOp(Operation *op, StringRef cmpText) {
  return emitIntegerMinMax(*this, op, cmpText, /*isUnsigned=*/true);
}
LogicalResult OrvaneCEmitter::emitMaxUIOp(Operation *op, StringRef cmpText) {
  return emitIntegerMinMax(*this, op, cmpText, /*isUnsigned=*/true);
}
LogicalResult OrvaneCEmitter::emitMinSIOp(Operation *op, StringRef cmpText) {
  return emitIntegerMinMax(*this, op, cmpText, /*isUnsigned=*/false);
}
LogicalResult OrvaneCEmitter::emitMaxSIOp(Operation *op, StringRef cmpText) {
  return emitIntegerMinMax(*this, op, cmpText, /*isUnsigned=*/false);
}
LogicalResult OrvaneCEmitter::emitMinNumFOp(Operation *op, bool device) {
  return emitFloatMinMax(*this, op, device, /*isMin=*/true);
}
LogicalResult OrvaneCEmitter::emitMaxNumFOp(Operation *op, bool device) {
  return emitFloatMinMax(*this, op, device, /*isMin=*/false);
}

LogicalResult OrvaneCEmitter::emitRemFOp(Operation *op, bool device) {
  Value result = op->getResult(0);
  Type type = result.getType();
  if (!device) {
    if (!type.isF32() && !type.isF64()) {
      op->emitError("OrvaneC host scalar floating-point remainder requires "
                    "f32 or f64");
      return failure();
    }
    StringRef builtin = type.isF64() ? "__builtin_fmod" : "__builtin_fmodf";
    std::string typeName = getCTypeName(type, op);
    std::string name = bindValueName(result, "t");
    std::string a = getSsaName(op->getOperand(0));
    std::string b = getSsaName(op->getOperand(1));
    indent() << typeName << " " << name << " = (" << typeName << ")" << builtin
             << "(" << a << ", " << b << ");\n";
    return success();
  }
  if (!type.isF32()) {
    op->emitError(
        "OrvaneC scalar floating-point remainder currently requires f32");
    return failure();
  }
  // The device has no fmod: the quotient is truncated towards zero by hand.
  std::string a = getSsaName(op->getOperand(0));
  std::string b = getSsaName(op->getOperand(1));
  std::string quotient = freshName("fmod_q");
  indent() << "float " << quotient << " = " << a << " / " << b << ";\n";
  std::string truncated = freshName("fmod_trunc");
  indent() << "float " << truncated << " = (" << quotient
           << " < 0.0f) ? __builtin_qzt_ceil_f(" << quotient
           << ") : __builtin_qzt_floor_f(" << quotient << ");\n";
  std::string name = bindValueName(result, "t");
  indent() << "float " << name << " = " << a << " - " << truncated << " * "
           << b << ";\n";
  return success();
}
