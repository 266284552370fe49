//===- ScalarPrinters.cpp - scalar arith operations as C statements -------===//
//
// Scalar integer, index and floating-point arithmetic, shifts, rounded
// divisions, constants, casts, comparisons, selections, minimum and maximum
// and the floating-point remainder. Integer constants and what folds from
// them are not declared: their C name is their literal, recorded in
// `foldedConstants`. A literal recorded for an integer result narrower
// than 64 bits is reduced to that width first, so that it equals the value
// the operation computes.
//
// The text computes what the operations compute in MLIR: integer and index
// arithmetic wraps (through the unsigned type of the width), unsigned
// division divides the unsigned views, an i1 read as signed (signed
// comparisons, minimum and maximum, sign extension) has true = -1, an
// integer narrowed to i1 keeps its bit 0, a float constant denotes its
// exact bits and a conversion rounds once, in its own mode.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"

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

/// Records `value` as the literal of `result`: its C name and its entry in
/// `foldedConstants`.
void bindLiteral(OrvaneCEmitter &emitter, Value result, int64_t value) {
  emitter.valueNames[result] = getIntegerConstantText(value);
  emitter.foldedConstants[result] = value;
}

bool isBool(Type type) { return type.isInteger(1); }

/// An integer text narrowed to i1: bit 0, not C's test against zero.
std::string lowestBitText(StringRef text) {
  return ("(" + text + " & 1) != 0").str();
}
} // namespace

//===----------------------------------------------------------------------===//
// Shared pieces
//===----------------------------------------------------------------------===//

std::string orvanec::getIntegerConstantText(int64_t value) {
  // `-9223372036854775808` would negate an unsigned number.
  if (value == std::numeric_limits<int64_t>::min())
    return "(int64_t)(-9223372036854775807LL - 1)";
  return std::to_string(value);
}

std::string orvanec::getFloatConstantText(const APFloat &value, Type type) {
  std::string typeName = getOrvaneCTypeName(type);
  bool isDouble = type.isF64();
  bool isNarrow = type.isF16() || type.isBF16();
  if (value.isNaN()) {
    // No literal or builtin keeps the sign and payload of every NaN.
    unsigned width = type.getIntOrFloatBitWidth();
    llvm::SmallString<24> bits;
    value.bitcastToAPInt().toStringUnsigned(bits, 16);
    std::string unsignedType = "uint" + std::to_string(width) + "_t";
    return "__builtin_bit_cast(" + typeName + ", (" + unsignedType + ")0x" +
           bits.str().str() + (isDouble ? "ull" : "u") + ")";
  }
  std::string text;
  if (value.isInfinity()) {
    text = (value.isNegative() ? "-" : "") +
           std::string(isDouble ? "__builtin_inf()" : "__builtin_inff()");
  } else {
    // A bf16 value is written as the f32 number it equals (exact), with the
    // digits of f32, so that the literal denotes the value itself; bf16's
    // own few digits only come near it.
    APFloat number = value;
    if (type.isBF16()) {
      bool losesInfo = false;
      number.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven,
                     &losesInfo);
    }
    // The natural precision of the semantics: digits that read back to the
    // same number (9 for f32, 17 for f64).
    llvm::SmallString<32> formatted;
    number.toString(formatted);
    text = formatted.str().str();
    if (!StringRef(text).contains('.') &&
        !StringRef(text).contains_insensitive("e"))
      text += ".0";
    if (!isDouble)
      text += "f";
  }
  if (isNarrow)
    return "(" + typeName + ")" + text;
  return text;
}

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
    if (b == 0)
      return false;
    // Any number leaves no remainder by -1; C leaves the most negative one
    // undefined, and its quotient has no 64-bit value.
    if (b == -1) {
      if (opText[0] == '/' && a == std::numeric_limits<int64_t>::min())
        return false;
      value = opText[0] == '/' ? wrap(0 - ua) : 0;
      break;
    }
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

/// The body shared by the plain two-operand printers; `isSigned` reads the
/// operands as signed numbers.
LogicalResult emitPlainBinaryOp(OrvaneCEmitter &emitter, Operation *op,
                                StringRef opText, bool isSigned = false) {
  Value result = op->getResult(0);
  Value lhs = op->getOperand(0);
  Value rhs = op->getOperand(1);
  if (emitter.tryFoldIntegerOperation(result, lhs, rhs, opText))
    return success();
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = isSigned ? emitter.getSignedOperand(lhs)
                           : emitter.getSsaName(lhs);
  std::string b = isSigned ? emitter.getSignedOperand(rhs)
                           : emitter.getSsaName(rhs);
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
  Value result = op->getResult(0);
  Value lhs = op->getOperand(0);
  Value rhs = op->getOperand(1);
  if (tryFoldIntegerOperation(result, lhs, rhs, opText))
    return success();
  // A divisor of -1 leaves no remainder; C's `%` is undefined for the most
  // negative number and -1.
  std::string type = getCTypeName(result.getType(), op);
  std::string name = bindValueName(result, "t");
  std::string a = getSignedOperand(lhs);
  std::string b = getSignedOperand(rhs);
  indent() << type << " " << name << " = (" << b << " == -1) ? (" << type
           << ")0 : (" << type << ")(" << a << " " << opText << " " << b
           << ");\n";
  return success();
}
LogicalResult OrvaneCEmitter::emitDivSIOp(Operation *op, StringRef opText) {
  return emitPlainBinaryOp(*this, op, opText, /*isSigned=*/true);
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
  indent() << getCTypeName(type, op) << " " << name << " = "
           << getFloatConstantText(floating.getValue(), type) << ";\n";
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
  std::string a = emitter.getSignedOperand(source);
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

namespace {
/// The binary interchange format of a float type: fraction bits, exponent
/// bias and width.
struct FloatFormat {
  unsigned fractionBits;
  int bias;
  unsigned width;
};

FloatFormat getFloatFormat(Type type) {
  const llvm::fltSemantics &semantics =
      cast<FloatType>(type).getFloatSemantics();
  return {APFloat::semanticsPrecision(semantics) - 1,
          1 - APFloat::semanticsMinExponent(semantics),
          APFloat::semanticsSizeInBits(semantics)};
}

std::string hexText(uint64_t value) {
  return "0x" + llvm::utohexstr(value) + "ull";
}

/// An integer text converted to `half` through float: `half` is built from
/// float, double or int alone (any other integer is ambiguous), and the
/// float conversion rounds once. Every integer below 2^24 is exact in
/// float; one at 2^24 or beyond becomes a float at 2^24 or beyond, which
/// overflows f16 to the same infinity as the number itself does.
std::string halfSourceText(StringRef integer) {
  return ("(float)" + integer).str();
}

/// Whether a conversion to bf16 would round twice through the C cast: the
/// `bfloat16_t` conversion is exact only from float, and an integer wider
/// than 24 bits or an f64 is rounded to float first.
bool needsSingleRoundingToBF16(Operation *op) {
  if (!op->getResult(0).getType().isBF16())
    return false;
  Type source = op->getOperand(0).getType();
  if (source.isF64())
    return true;
  if (isa<IndexType>(source))
    return true;
  auto integer = dyn_cast<IntegerType>(source);
  return integer && integer.getWidth() > 24;
}

/// Writes the conversion of `op`'s float or integer operand to its float
/// result, rounded once in `mode`, by bit arithmetic. The operand is taken
/// apart into a sign and the number m * 2^e (a NaN or an infinity of a
/// float operand is written at once: the NaN keeps its sign and the top of
/// its payload and becomes quiet, as MLIR converts it); the number is then
/// rounded to the result's precision at its exponent (or at the least
/// normal exponent, for a subnormal result), and a result past the largest
/// finite number is the infinity or, where the mode rounds towards zero,
/// the largest finite number.
LogicalResult emitRoundedFloatConversion(OrvaneCEmitter &emitter,
                                         Operation *op,
                                         arith::RoundingMode mode) {
  Value source = op->getOperand(0);
  Value result = op->getResult(0);
  Type sourceType = source.getType();
  Type resultType = result.getType();
  std::string type = emitter.getCTypeName(resultType, op);
  std::string a = emitter.getSsaName(source);
  FloatFormat to = getFloatFormat(resultType);
  uint64_t infinity = ((uint64_t{1} << (to.width - 1 - to.fractionBits)) - 1)
                      << to.fractionBits;
  std::string p = emitter.freshName("rnd");
  std::string bits = p + "_bits";
  std::string sign = p + "_sign", m = p + "_m", e = p + "_e";
  emitter.indent() << "uint64_t " << bits << " = 0;\n";
  emitter.indent() << "{\n";
  ++emitter.indentLevel;
  emitter.indent() << "uint64_t " << sign << ";\n";
  emitter.indent() << "uint64_t " << m << ";\n";
  emitter.indent() << "int32_t " << e << " = 0;\n";
  if (isa<FloatType>(sourceType)) {
    FloatFormat from = getFloatFormat(sourceType);
    uint64_t fieldMask = (uint64_t{1} << (from.width - 1 - from.fractionBits)) - 1;
    std::string u = p + "_u", field = p + "_field";
    emitter.indent() << "uint64_t " << u << " = (uint64_t)__builtin_bit_cast(uint"
                     << from.width << "_t, " << a << ");\n";
    emitter.indent() << sign << " = " << u << " >> " << from.width - 1
                     << ";\n";
    emitter.indent() << "uint64_t " << field << " = (" << u << " >> "
                     << from.fractionBits << ") & " << hexText(fieldMask)
                     << ";\n";
    emitter.indent() << m << " = " << u << " & "
                     << hexText((uint64_t{1} << from.fractionBits) - 1)
                     << ";\n";
    emitter.indent() << "if (" << field << " == " << hexText(fieldMask)
                     << ") {\n";
    emitter.indent() << "    " << bits << " = (" << sign << " << "
                     << to.width - 1 << ") | " << hexText(infinity) << " | ("
                     << m << " != 0 ? ("
                     << hexText(uint64_t{1} << (to.fractionBits - 1)) << " | ("
                     << m << " >> " << from.fractionBits - to.fractionBits
                     << ")) : 0);\n";
    emitter.indent() << "} else {\n";
    ++emitter.indentLevel;
    emitter.indent() << "if (" << field << " != 0)\n";
    emitter.indent() << "    " << m << " |= "
                     << hexText(uint64_t{1} << from.fractionBits) << ";\n";
    emitter.indent() << e << " = (" << field << " != 0 ? (int32_t)" << field
                     << " : 1) - " << from.bias + int(from.fractionBits)
                     << ";\n";
  } else if (isa<arith::UIToFPOp>(op)) {
    emitter.indent() << sign << " = 0;\n";
    emitter.indent() << m << " = " << emitter.getUnsignedOperand(source, false)
                     << ";\n";
  } else {
    a = emitter.getSignedOperand(source);
    emitter.indent() << sign << " = " << a << " < 0 ? 1 : 0;\n";
    emitter.indent() << m << " = " << a << " < 0 ? 0 - (uint64_t)" << a
                     << " : (uint64_t)" << a << ";\n";
  }
  // The exponent of the result's last place, the low bits of m below it
  // and their half.
  std::string top = p + "_top", quantum = p + "_q", drop = p + "_k";
  std::string keep = p + "_keep", rest = p + "_rest", half = p + "_half";
  int leastExponent = 1 - to.bias;
  emitter.indent() << "int32_t " << top << " = 0;\n";
  emitter.indent() << "while (" << top << " < 63 && (" << m << " >> (" << top
                   << " + 1)) != 0)\n";
  emitter.indent() << "    ++" << top << ";\n";
  emitter.indent() << "int32_t " << quantum << " = (" << m << " != 0 && " << e
                   << " + " << top << " > " << leastExponent << ") ? " << e
                   << " + " << top << " : " << leastExponent << ";\n";
  emitter.indent() << "int32_t " << drop << " = " << quantum << " - "
                   << to.fractionBits << " - " << e << ";\n";
  emitter.indent() << "uint64_t " << keep << " = 0, " << rest << " = 0, "
                   << half << " = 0;\n";
  emitter.indent() << "if (" << drop << " <= 0) {\n";
  // Only a zero is shifted by more than the fraction's bits.
  emitter.indent() << "    " << keep << " = -" << drop << " < 64 ? " << m
                   << " << -" << drop << " : 0;\n";
  emitter.indent() << "} else if (" << drop << " < 64) {\n";
  emitter.indent() << "    " << keep << " = " << m << " >> " << drop << ";\n";
  emitter.indent() << "    " << rest << " = " << m << " & ((1ull << " << drop
                   << ") - 1);\n";
  emitter.indent() << "    " << half << " = 1ull << (" << drop << " - 1);\n";
  emitter.indent() << "} else {\n";
  emitter.indent() << "    " << rest << " = " << m << ";\n";
  emitter.indent() << "    " << half << " = ~0ull;\n";
  emitter.indent() << "}\n";
  using RM = arith::RoundingMode;
  std::string up;
  std::string towardZeroOnOverflow;
  switch (mode) {
  case RM::to_nearest_even:
    up = rest + " > " + half + " || (" + rest + " == " + half + " && " +
         rest + " != 0 && (" + keep + " & 1) != 0)";
    towardZeroOnOverflow = "false";
    break;
  case RM::to_nearest_away:
    up = rest + " != 0 && " + rest + " >= " + half;
    towardZeroOnOverflow = "false";
    break;
  case RM::upward:
    up = rest + " != 0 && " + sign + " == 0";
    towardZeroOnOverflow = sign + " != 0";
    break;
  case RM::downward:
    up = rest + " != 0 && " + sign + " != 0";
    towardZeroOnOverflow = sign + " == 0";
    break;
  case RM::toward_zero:
    towardZeroOnOverflow = "true";
    break;
  }
  if (!up.empty()) {
    emitter.indent() << "if (" << up << ")\n";
    emitter.indent() << "    ++" << keep << ";\n";
  }
  // A carry out of the fraction moves the number to the next exponent.
  emitter.indent() << bits << " = ((uint64_t)(" << quantum << " + "
                   << to.bias - 1 << ") << " << to.fractionBits << ") + "
                   << keep << ";\n";
  emitter.indent() << "if (" << bits << " >= " << hexText(infinity) << ")\n";
  emitter.indent() << "    " << bits << " = (" << towardZeroOnOverflow
                   << ") ? " << hexText(infinity - 1) << " : "
                   << hexText(infinity) << ";\n";
  emitter.indent() << bits << " |= " << sign << " << " << to.width - 1
                   << ";\n";
  if (isa<FloatType>(sourceType)) {
    --emitter.indentLevel;
    emitter.indent() << "}\n";
  }
  --emitter.indentLevel;
  emitter.indent() << "}\n";
  std::string name = emitter.bindValueName(result, "t");
  emitter.indent() << type << " " << name << " = __builtin_bit_cast(" << type
                   << ", (uint" << to.width << "_t)" << bits << ");\n";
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
  if (needsSingleRoundingToBF16(op))
    return emitRoundedFloatConversion(*this, op, arith::RoundingMode::to_nearest_even);
  if (op->getResult(0).getType().isF16())
    return emitPlainCast(*this, op,
                         halfSourceText(getUnsignedOperand(op->getOperand(0),
                                                           false)));
  return emitUnsignedViewCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitExtFOp(Operation *op) {
  return emitPlainCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitTruncFOp(Operation *op) {
  // The C conversion rounds to nearest, ties to even.
  auto mode = cast<arith::TruncFOp>(op).getRoundingmode().value_or(
      arith::RoundingMode::to_nearest_even);
  if (mode != arith::RoundingMode::to_nearest_even ||
      needsSingleRoundingToBF16(op))
    return emitRoundedFloatConversion(*this, op, mode);
  return emitPlainCast(*this, op);
}
LogicalResult OrvaneCEmitter::emitSIToFPOp(Operation *op) {
  if (needsSingleRoundingToBF16(op))
    return emitRoundedFloatConversion(*this, op, arith::RoundingMode::to_nearest_even);
  std::string a = getSignedOperand(op->getOperand(0));
  if (op->getResult(0).getType().isF16())
    a = halfSourceText(a);
  return emitPlainCast(*this, op, a);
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
  Type from = op->getOperand(0).getType();
  Type to = op->getResult(0).getType();
  if (isa<IntegerType>(from) && isa<IntegerType>(to))
    return emitPlainCast(*this, op);
  // The operand is first given its own C type, so that a literal has the
  // width of the bits it stands for.
  std::string sourceType = getCTypeName(from, op);
  std::string type = getCTypeName(to, op);
  std::string name = bindValueName(op->getResult(0), "t");
  std::string a = getSsaName(op->getOperand(0));
  indent() << type << " " << name << " = __builtin_bit_cast(" << type << ", ("
           << sourceType << ")" << a << ");\n";
  return success();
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
    return isEquality ? getSsaName(value) : getSignedOperand(value);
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
                      : emitter.getSignedOperand(value);
  };
  std::string x = view(op->getOperand(0));
  std::string y = view(op->getOperand(1));
  emitter.indent() << type << " " << name << " = (" << x << " " << cmpText
                   << " " << y << " ? " << a << " : " << b << ");\n";
  return success();
}

/// The text of the minimum (`isMin`) or maximum of the floats `a` and `b`
/// of `type`, -0 below +0; a NaN operand is the result where `nanWins`
/// (`arith.minimumf`, `arith.maximumf`), the other operand otherwise.
std::string floatMinMaxText(Type type, StringRef a, StringRef b, bool isMin,
                            bool nanWins) {
  auto isNan = [](StringRef x) { return ("(" + x + " != " + x + ")").str(); };
  auto signBit = [&](StringRef x) {
    return ("__builtin_signbit(" + StringRef(type.isF64() ? "" : "(float)") +
            x + ")")
        .str();
  };
  std::string first = nanWins ? a.str() : b.str();
  std::string second = nanWins ? b.str() : a.str();
  // Equal numbers differ at most in the sign of a zero: the negative one is
  // the minimum.
  std::string equal = signBit(a) + " ? " + (isMin ? a : b).str() + " : " +
                      (isMin ? b : a).str();
  std::string ordered = (isMin ? b + " < " + a : a + " < " + b).str() +
                        " ? " + b.str() + " : " + a.str();
  return isNan(a) + " ? " + first + " : " + isNan(b) + " ? " + second +
         " : (" + a.str() + " == " + b.str() + " ? (" + equal + ") : (" +
         ordered + "))";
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
  } else {
    if (type.isF64())
      builtin = isMin ? "__builtin_fmin" : "__builtin_fmax";
    else if (type.isF32())
      builtin = isMin ? "__builtin_fminf" : "__builtin_fmaxf";
  }
  std::string typeName = emitter.getCTypeName(type, op);
  std::string name = emitter.bindValueName(result, "t");
  std::string a = emitter.getSsaName(op->getOperand(0));
  std::string b = emitter.getSsaName(op->getOperand(1));
  if (builtin.empty()) {
    // No builtin of the type: the operand that is not NaN, else the
    // smaller (larger) one, -0 below +0.
    emitter.indent() << typeName << " " << name << " = ("
                     << floatMinMaxText(type, a, b, isMin,
                                        /*nanWins=*/false)
                     << ");\n";
    return success();
  }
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
  if (!device && (type.isF32() || type.isF64())) {
    StringRef builtin = type.isF64() ? "__builtin_fmod" : "__builtin_fmodf";
    std::string typeName = getCTypeName(type, op);
    std::string name = bindValueName(result, "t");
    std::string a = getSsaName(op->getOperand(0));
    std::string b = getSsaName(op->getOperand(1));
    indent() << typeName << " " << name << " = (" << typeName << ")" << builtin
             << "(" << a << ", " << b << ");\n";
    return success();
  }
  // f16 and bf16 operands are divided as the f32 numbers they equal; the
  // remainder is exact there and fits the narrower type again. f64 is
  // divided the same way in double.
  bool isDouble = type.isF64();
  StringRef work = isDouble ? "double" : "float";
  StringRef suffix = isDouble ? "" : "f";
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
  bool isNarrow = !type.isF32() && !isDouble;
  if (isNarrow) {
    a = "((float)" + a + ")";
    b = "((float)" + b + ")";
  }
  std::string typeName = getCTypeName(type, op);
  std::string name = bindValueName(result, "t");
  std::string value = isNarrow ? freshName("fmod_value") : name;
  std::string rest = freshName("fmod_rest");
  std::string divisor = freshName("fmod_div");
  std::string multiple = freshName("fmod_mul");
  std::string zero = ("0.0" + suffix).str();
  std::string nan = isDouble ? "__builtin_nan(\"\")" : "__builtin_nanf(\"\")";
  std::string infinity = isDouble ? "__builtin_inf()" : "__builtin_inff()";
  indent() << work << " " << value << " = " << a << ";\n";
  indent() << "{\n";
  ++indentLevel;
  indent() << work << " " << rest << " = " << a << " < " << zero << " ? -" << a
           << " : " << a << ";\n";
  indent() << work << " " << divisor << " = " << b << " < " << zero << " ? -"
           << b << " : " << b << ";\n";
  indent() << "if (!(" << rest << " < " << infinity << ") || !(" << divisor
           << " > " << zero << ")) {\n";
  indent() << "    " << value << " = " << a << " != " << a << " ? " << a
           << " : (" << b << " != " << b << " ? " << b << " : " << nan
           << ");\n";
  indent() << "} else if (" << rest << " >= " << divisor << ") {\n";
  ++indentLevel;
  indent() << work << " " << multiple << " = " << divisor << ";\n";
  indent() << "while (" << multiple << " + " << multiple << " <= " << rest
           << ")\n";
  indent() << "    " << multiple << " = " << multiple << " + " << multiple
           << ";\n";
  indent() << "while (" << multiple << " >= " << divisor << ") {\n";
  indent() << "    if (" << rest << " >= " << multiple << ")\n";
  indent() << "        " << rest << " = " << rest << " - " << multiple
           << ";\n";
  indent() << "    " << multiple << " = " << multiple << " * 0.5" << suffix
           << ";\n";
  indent() << "}\n";
  indent() << value << " = " << a << " < " << zero << " ? -" << rest << " : "
           << rest << ";\n";
  --indentLevel;
  indent() << "}\n";
  --indentLevel;
  indent() << "}\n";
  if (isNarrow)
    indent() << typeName << " " << name << " = (" << typeName << ")" << value
             << ";\n";
  return success();
}

//===----------------------------------------------------------------------===//
// Shifts, rounded divisions, minimum and maximum
//===----------------------------------------------------------------------===//

namespace {
/// The number of bits of an integer or index type.
unsigned getIntegerWidth(Type type) {
  if (auto integer = dyn_cast<IntegerType>(type))
    return integer.getWidth();
  return 64;
}

/// Writes "<type> <name> = <expression>;" for an integer result; an i1
/// result keeps bit 0 of the expression.
void writeIntegerResult(OrvaneCEmitter &emitter, Operation *op,
                        StringRef expression) {
  Value result = op->getResult(0);
  std::string type = emitter.getCTypeName(result.getType(), op);
  std::string name = emitter.bindValueName(result, "t");
  emitter.indent() << type << " " << name << " = ";
  if (isBool(result.getType()))
    emitter.os << lowestBitText(expression) << ";\n";
  else
    emitter.os << "(" << type << ")(" << expression << ");\n";
}
} // namespace

LogicalResult OrvaneCEmitter::emitShiftOp(Operation *op) {
  // An amount of the width or more gives poison in MLIR: any value does,
  // but C's shift is undefined there, so such an amount gives 0.
  Value lhs = op->getOperand(0);
  std::string amount = getUnsignedOperand(op->getOperand(1), true);
  std::string width = std::to_string(getIntegerWidth(lhs.getType()));
  std::string shifted;
  if (isa<arith::ShLIOp>(op))
    shifted = getUnsignedOperand(lhs, true) + " << " + amount;
  else if (isa<arith::ShRUIOp>(op))
    shifted = getUnsignedOperand(lhs, true) + " >> " + amount;
  else if (foldedConstants.count(lhs) && !isBool(lhs.getType()))
    // A literal's C type follows its value (`int` for a small one): it is
    // shifted at the operation's width.
    shifted = "(" + getOrvaneCTypeName(lhs.getType()) + ")" +
              getSsaName(lhs) + " >> " + amount;
  else
    shifted = getSignedOperand(lhs) + " >> " + amount;
  writeIntegerResult(*this, op,
                     amount + " < " + width + " ? (" + shifted + ") : 0");
  return success();
}

LogicalResult OrvaneCEmitter::emitRoundedDivisionOp(Operation *op) {
  Value lhs = op->getOperand(0);
  Value rhs = op->getOperand(1);
  if (isa<arith::CeilDivUIOp>(op)) {
    // The quotient plus one for a remainder: no sum that could overflow.
    std::string a = getUnsignedOperand(lhs, true);
    std::string b = getUnsignedOperand(rhs, true);
    writeIntegerResult(*this, op,
                       a + " / " + b + " + (" + a + " % " + b + " != 0u)");
    return success();
  }
  // C's quotient truncates; it moves one away from zero (`ceildivsi`) or
  // towards minus infinity (`floordivsi`) when a remainder is left whose
  // sign says so. A divisor of -1 negates through the unsigned view, as the
  // most negative number divided by -1 has no value in C.
  std::string a = getSignedOperand(lhs);
  std::string b = getSignedOperand(rhs);
  std::string remainder = "(" + a + " % " + b + ")";
  std::string adjust =
      isa<arith::CeilDivSIOp>(op)
          ? "(" + remainder + " != 0 && (" + remainder + " > 0) == (" + b +
                " > 0) ? 1 : 0)"
          : "-(" + remainder + " != 0 && (" + remainder + " < 0) != (" + b +
                " < 0) ? 1 : 0)";
  std::string negated = "0u - " + getUnsignedOperand(lhs, true);
  writeIntegerResult(*this, op,
                     "(" + b + " == -1) ? (" + negated + ") : (" + a + " / " +
                         b + " + " + adjust + ")");
  return success();
}

LogicalResult OrvaneCEmitter::emitMinimumMaximumFOp(Operation *op) {
  Value result = op->getResult(0);
  std::string type = getCTypeName(result.getType(), op);
  std::string name = bindValueName(result, "t");
  std::string a = getSsaName(op->getOperand(0));
  std::string b = getSsaName(op->getOperand(1));
  indent() << type << " " << name << " = ("
           << floatMinMaxText(result.getType(), a, b,
                              isa<arith::MinimumFOp>(op), /*nanWins=*/true)
           << ");\n";
  return success();
}
