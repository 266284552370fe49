//===- ScalarPrinters.cpp - scalar arith operations as C statements -------===//
//
// Scalar integer, index and floating-point arithmetic, constants, casts,
// comparisons, selections, minimum and maximum and the floating-point
// remainder. Integer constants and what folds from them are not declared:
// their C name is their literal, recorded in `foldedConstants`. A
// literal recorded for an integer result narrower than 64 bits is reduced
// to that width first, so that it equals the value the operation computes.
//
// The text computes what the operations compute in MLIR: integer and index
// arithmetic wraps (through the unsigned type of the width), unsigned
// division divides the unsigned views, an i1 read as signed (signed
// comparisons, minimum and maximum, sign extension) has true = -1, and an
// integer narrowed to i1 keeps its bit 0.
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

/// `value` as the unsigned number of the width of `type` (index and 64-bit
/// integers keep all 64 bits).
uint64_t unsignedAtWidth(int64_t value, Type type) {
  auto integer = dyn_cast<IntegerType>(type);
  uint64_t bits = static_cast<uint64_t>(value);
  if (!integer || integer.getWidth() >= 64)
    return bits;
  return bits & ((uint64_t{1} << integer.getWidth()) - 1);
}

/// The C text of an integer literal. The most negative 64-bit value has no
/// literal of its own (`-9223372036854775808` negates an unsigned number),
/// so it is written as an expression of the signed type.
std::string integerLiteralText(int64_t value) {
  if (value == std::numeric_limits<int64_t>::min())
    return "(int64_t)(-9223372036854775807LL - 1)";
  return std::to_string(value);
}

/// Records `value` as the literal of `result`: its C name and its entry in
/// `foldedConstants`.
void bindLiteral(OrvaneCEmitter &emitter, Value result, int64_t value) {
  emitter.valueNames[result] = integerLiteralText(value);
  emitter.foldedConstants[result] = value;
}

bool isBool(Type type) { return type.isInteger(1); }

/// The operand read as a signed number: an i1 (a C `bool`, 0 or 1) is
/// sign-extended, so that true reads as -1.
std::string getSignedOperand(OrvaneCEmitter &emitter, Value value) {
  std::string name = emitter.getSsaName(value);
  if (isBool(value.getType()))
    return "-(int32_t)" + name;
  return name;
}

/// An integer text narrowed to i1: bit 0, not C's test against zero.
std::string lowestBitText(StringRef text) {
  return ("(" + text + " & 1) != 0").str();
}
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
    // `arith.divui` and `arith.remui` divide the unsigned numbers.
    if (isa_and_nonnull<arith::DivUIOp, arith::RemUIOp>(
            result.getDefiningOp())) {
      // The unsigned numbers of the operands' width.
      uint64_t ux = unsignedAtWidth(a, lhs.getType());
      uint64_t uy = unsignedAtWidth(b, rhs.getType());
      if (uy == 0)
        return false;
      value = wrap(opText[0] == '/' ? ux / uy : ux % uy);
      break;
    }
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
  bindLiteral(*this, result, reduceToWidth(value, result.getType()));
  return true;
}

void OrvaneCEmitter::printOperandNames(ValueRange operands,
                                       llvm::raw_ostream &stream) {
  llvm::interleave(
      operands, stream, [&](Value operand) { stream << getSsaName(operand); },
      ", ");
}

namespace {
/// The body shared by the wrapping integer printers and the unsigned
/// division printers: the operation on the promoted unsigned views of the
/// operands, converted back to the result type (`wraps`: an i1 result keeps
/// bit 0). Literals fold where `fold` allows it.
LogicalResult emitUnsignedViewOp(OrvaneCEmitter &emitter, Operation *op,
                                 StringRef opText, bool fold, bool wraps) {
  Value result = op->getResult(0);
  Value lhs = op->getOperand(0);
  Value rhs = op->getOperand(1);
  if (fold && emitter.tryFoldIntegerOperation(result, lhs, rhs, opText))
    return success();
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getUnsignedOperand(lhs, /*promote=*/true);
  std::string b = emitter.getUnsignedOperand(rhs, /*promote=*/true);
  emitter.indent() << type << " " << name << " = (" << type << ")(";
  if (wraps && isBool(result.getType()))
    emitter.os << "(" << a << " " << opText << " " << b << ") & 1u";
  else
    emitter.os << a << " " << opText << " " << b;
  emitter.os << ");\n";
  return success();
}

/// The body shared by the wrapping integer printers: index results fold,
/// integer results do not.
LogicalResult emitWrappingIntegerOp(OrvaneCEmitter &emitter, Operation *op,
                                    StringRef opText) {
  bool fold = !isa<IntegerType>(op->getResult(0).getType());
  return emitUnsignedViewOp(emitter, op, opText, fold, /*wraps=*/true);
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

/// The body shared by the unsigned division printers: literals fold as
/// unsigned numbers of their width, like the signed division's.
LogicalResult emitUnsignedDivisionOp(OrvaneCEmitter &emitter, Operation *op,
                                     StringRef opText) {
  return emitUnsignedViewOp(emitter, op, opText, /*fold=*/true,
                            /*wraps=*/false);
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
      bindLiteral(*this, result, number);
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
  Type type = result.getType();
  APFloat number = floating.getValue();
  // A bf16 value is written as the f32 number it equals (exact: f32 holds
  // every bf16 value), with the digits of f32, so that the literal denotes
  // the value itself; bf16's own few digits only come near it.
  if (type.isBF16()) {
    bool losesInfo = false;
    number.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven,
                   &losesInfo);
  }
  llvm::SmallString<32> formatted;
  number.toString(formatted);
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
  indent();
  if (type.isF16())
    os << "half " << name << " = (half)" << literal;
  else if (type.isBF16())
    os << "bfloat16_t " << name << " = (bfloat16_t)" << literal;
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
/// converted; `explicitCast` writes the C cast. An i1 source sign-extends
/// (true becomes -1), an i1 result keeps bit 0.
LogicalResult emitLiteralCopyOrCast(OrvaneCEmitter &emitter, Operation *op,
                                    bool explicitCast) {
  Value result = op->getResult(0);
  Value source = op->getOperand(0);
  auto known = emitter.foldedConstants.find(source);
  if (known != emitter.foldedConstants.end()) {
    int64_t value = known->second;
    if (isBool(source.getType()))
      value = -(value & 1);
    bindLiteral(emitter, result, reduceToWidth(value, result.getType()));
    return success();
  }
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  emitter.indent() << type << " " << name << " = ";
  if (isBool(result.getType())) {
    emitter.os << lowestBitText(emitter.getSsaName(source)) << ";\n";
    return success();
  }
  std::string a = getSignedOperand(emitter, source);
  if (explicitCast)
    emitter.os << "(" << type << ")";
  emitter.os << a << ";\n";
  return success();
}

/// The body shared by the casts of the unsigned view; an i1 result keeps
/// bit 0.
LogicalResult emitUnsignedViewCast(OrvaneCEmitter &emitter, Operation *op) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getUnsignedOperand(op->getOperand(0), false);
  emitter.indent() << type << " " << name << " = ";
  if (isBool(result.getType()))
    emitter.os << lowestBitText(a) << ";\n";
  else
    emitter.os << "(" << type << ")" << a << ";\n";
  return success();
}

/// The body shared by the plain casts, of the operand text `a`.
LogicalResult emitPlainCast(OrvaneCEmitter &emitter, Operation *op,
                            StringRef a) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  emitter.indent() << type << " " << name << " = (" << type << ")" << a
                   << ";\n";
  return success();
}

LogicalResult emitPlainCast(OrvaneCEmitter &emitter, Operation *op) {
  return emitPlainCast(emitter, op, emitter.getSsaName(op->getOperand(0)));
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
  return emitPlainCast(*this, op, getSignedOperand(*this, op->getOperand(0)));
}
LogicalResult OrvaneCEmitter::emitFPToSIOp(Operation *op) {
  // To i1 the value is truncated towards zero first (to 0 or -1), as MLIR
  // converts it; C's conversion to `bool` would test it against zero.
  std::string a = getSsaName(op->getOperand(0));
  if (isBool(op->getResult(0).getType()))
    a = "(int32_t)" + a;
  return emitPlainCast(*this, op, a);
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
  // The signed predicates read an i1 as 0 or -1; equality the plain names.
  bool isEquality = compare.getPredicate() == P::eq ||
                    compare.getPredicate() == P::ne;
  auto operand = [&](Value value) {
    if (isUnsigned)
      return getUnsignedOperand(value, true);
    return isEquality ? getSsaName(value) : getSignedOperand(*this, value);
  };
  std::string x = operand(op->getOperand(0));
  std::string y = operand(op->getOperand(1));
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
/// unsigned ones compare the promoted unsigned views, the signed ones the
/// signed views.
LogicalResult emitIntegerMinMax(OrvaneCEmitter &emitter, Operation *op,
                                StringRef cmpText, bool isUnsigned) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(op->getOperand(0));
  std::string b = emitter.getSsaName(op->getOperand(1));
  auto view = [&](Value value) {
    return isUnsigned ? emitter.getUnsignedOperand(value, true)
                      : getSignedOperand(emitter, value);
  };
  std::string x = view(op->getOperand(0));
  std::string y = view(op->getOperand(1));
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
  // The device has no fmod, and `a - trunc(a / b) * b` loses the remainder
  // of a large quotient. The remainder is formed exactly instead, by long
  // division in binary: the largest multiple b * 2^k not above |a| is found
  // by doubling, then subtracted where it fits while it is halved back to
  // |b|. Each subtraction takes a number in [d, 2d) less d, which f32
  // represents exactly, as it does each doubling and halving (all stay
  // multiples of |b| by powers of two in range). The remainder keeps the
  // sign of `a`, even when it is zero. A NaN operand is the result (`a`
  // first), an infinite `a` or a zero `b` give NaN, an infinite `b` leaves
  // `a` as it is.
  std::string a = getSsaName(op->getOperand(0));
  std::string b = getSsaName(op->getOperand(1));
  std::string name = bindValueName(result, "t");
  std::string rest = freshName("fmod_rest");
  std::string divisor = freshName("fmod_div");
  std::string multiple = freshName("fmod_mul");
  indent() << "float " << name << " = " << a << ";\n";
  indent() << "{\n";
  ++indentLevel;
  indent() << "float " << rest << " = " << a << " < 0.0f ? -" << a << " : "
           << a << ";\n";
  indent() << "float " << divisor << " = " << b << " < 0.0f ? -" << b << " : "
           << b << ";\n";
  indent() << "if (!(" << rest << " < __builtin_inff()) || !(" << divisor
           << " > 0.0f)) {\n";
  indent() << "    " << name << " = " << a << " != " << a << " ? " << a
           << " : (" << b << " != " << b << " ? " << b
           << " : __builtin_nanf(\"\"));\n";
  indent() << "} else if (" << rest << " >= " << divisor << ") {\n";
  ++indentLevel;
  indent() << "float " << multiple << " = " << divisor << ";\n";
  indent() << "while (" << multiple << " + " << multiple << " <= " << rest
           << ")\n";
  indent() << "    " << multiple << " = " << multiple << " + " << multiple
           << ";\n";
  indent() << "while (" << multiple << " >= " << divisor << ") {\n";
  indent() << "    if (" << rest << " >= " << multiple << ")\n";
  indent() << "        " << rest << " = " << rest << " - " << multiple
           << ";\n";
  indent() << "    " << multiple << " = " << multiple << " * 0.5f;\n";
  indent() << "}\n";
  indent() << name << " = " << a << " < 0.0f ? -" << rest << " : " << rest
           << ";\n";
  --indentLevel;
  indent() << "}\n";
  --indentLevel;
  indent() << "}\n";
  return success();
}
