//===- PrinterSupport.cpp - texts shared by the operation printers --------===//
//
// The quantization modes and scale set-up of the L0C copies, the one
// L0C-to-GM copy call, conversion intrinsic names, byte forms of element
// counts and the address expressions of the GM to L1 copies.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/PrinterSupport.h"
#include "target/orvanec/OrvaneCEmitter.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/Format.h"

using namespace mlir;
using namespace mlir::orvanec;

// An accumulator of "int32_t" selects the integer rows and every other text the float rows. The
// vector scale wins when both flags are set. For example, "int32_t" to "half" with only the scalar
// scale gives "QuantMode_t::DEQF16", and "float" to "half" without a scale gives
// "QuantMode_t::F322F16".
std::string mlir::orvanec::getQuantModeName(StringRef accumulatorType,
                                            StringRef destinationType,
                                            bool vectorScale,
                                            bool scalarScale) {
  // Each row: destination, then the modes with a table, with one scale and
  // without any scale.
  struct Row {
    // Where the `none` column repeats the `scalar` one, the mode is the same with and without a
    // scale.
    StringRef destination, vector, scalar, none;
  };
  static const Row floatRows[] = {
      {"half", "VQF322F16_PRE", "QF322F16_PRE", "F322F16"},
      {"float", "VQF322F32_PRE", "QF322F32_PRE", "NoQuant"},
      {"bfloat16_t", "VQF322BF16_PRE", "QF322BF16_PRE", "F322BF16"},
      {"zufloat8_t", "VQF322ZUF8_PRE", "QF322ZUF8_PRE", "QF322ZUF8_PRE"},
      {"fp8_e4m3fn_t", "VQF322FP8_PRE", "QF322FP8_PRE", "QF322FP8_PRE"},
      {"int8_t", "VQF322B8_PRE", "QF322B8_PRE", "QF322B8_PRE"},
      {"uint8_t", "VQF322B8_PRE", "QF322B8_PRE", "QF322B8_PRE"},
  };
  static const Row integerRows[] = {
      {"half", "VDEQF16", "DEQF16", "DEQF16"},
      {"bfloat16_t", "VQS322BF16_PRE", "QS322BF16_PRE", "QS322BF16_PRE"},
      {"int8_t", "VREQ8", "REQ8", "REQ8"},
      {"uint8_t", "VREQ8", "REQ8", "REQ8"},
  };
  ArrayRef<Row> rows = accumulatorType == "int32_t" ? ArrayRef<Row>(integerRows)
                                                    : ArrayRef<Row>(floatRows);
  // Stands when no row names the destination, for instance "int32_t" to "int32_t". An unknown type
  // name is therefore not reported here.
  StringRef mode = "NoQuant";
  for (const Row &row : rows) {
    if (row.destination != destinationType)
      continue;
    mode = vectorScale ? row.vector : scalarScale ? row.scalar : row.none;
    break;
  }
  return ("QuantMode_t::" + mode).str();
}

// The empty result is ambiguous: mode 6 is a valid mode without a suffix, and modes from 8 up are
// out of range. A caller that must tell them apart has to look at the number, as
// `getConversionIntrinsicName` does.
StringRef mlir::orvanec::getRoundingSuffix(uint32_t roundingMode) {
  static const StringRef suffixes[] = {"rn", "rna", "rd", "ru",
                                       "rz", "ro",  "",   "rh"};
  if (roundingMode >= std::size(suffixes))
    return "";
  return suffixes[roundingMode];
}

namespace {
// These values are positions in the `suffixes` table of `getRoundingSuffix`, except that position
// 6 holds the empty suffix. Reordering the table means changing them too.
enum : uint32_t { kRn = 0, kRna = 1, kRo = 5, kNa = 6 };

// Stricter than `isOtherInteger` in OrvaneCTypes.cpp: explicitly signed integers do not match, so
// a conversion from or to si32 finds no name.
bool isSignless(Type type, unsigned width) {
  return type.isSignlessInteger(width);
}
bool isUnsigned(Type type, unsigned width) {
  return type.isUnsignedInteger(width);
}
} // namespace

// Finds the first matching type pair and joins its stem with the suffixes that pair takes:
// rounding, saturation, part. f32 to i32 with mode 4, saturation and part 2 gives
// "orv_float2int32_rz_sat_v2". An empty result means there is no intrinsic for the request, either
// because the pair is unknown or because the pair refuses the mode or the saturation.
std::string
mlir::orvanec::getConversionIntrinsicName(Type source, Type destination,
                                          uint32_t roundingMode, int64_t part,
                                          bool hasPart, bool saturate) {
  if (!source || !destination)
    return "";
  std::string r = getRoundingSuffix(roundingMode).str();
  // Only mode 6 may go on with an empty suffix; a mode from 8 up is refused for every pair, even
  // those whose name has no rounding part.
  if (r.empty() && roundingMode != kNa)
    return "";
  std::string t = saturate ? "_sat" : "";
  // Part 0 is the unsuffixed form, so "_v0" is never written, and `part` is ignored unless
  // `hasPart` is set.
  std::string v = hasPart && part != 0 ? "_v" + std::to_string(part) : "";
  bool ro = roundingMode == kRo;
  bool na = roundingMode == kNa;
  // Used by pairs whose name has no rounding suffix: a directed mode is refused there, since the
  // name could not express it.
  bool rnOrNa = roundingMode == kRn || na;
  Type s = source, d = destination;
  // The name is built before the refusal is known, so its pieces must be valid to join even for a
  // refused request.
  auto refuseOr = [](bool refused, std::string name) {
    return refused ? std::string() : std::move(name);
  };

  // The only name here that can carry "ro"; the other pairs that spell the rounding mode refuse
  // mode 5.
  if (s.isF32() && d.isF16())
    return "orv_float2half_" + r + t + v;
  if (s.isF32() && d.isBF16())
    return refuseOr(ro, "orv_float2bfloat16_" + r + t + v);
  if (s.isF16() && d.isF32())
    return refuseOr(!rnOrNa, "orv_half2float" + v);
  if (s.isBF16() && d.isF32())
    return refuseOr(!rnOrNa, "orv_bfloat162float" + v);
  if (s.isF32() && isSignless(d, 32))
    return refuseOr(ro, "orv_float2int32_" + r + t + v);
  // A fixed name: the permitted modes, saturation and part all give the same text.
  if (s.isF32() && isSignless(d, 64))
    return refuseOr(ro || na, "TOLVERNDSL_F32_I64");
  if (s.isF16() && isSignless(d, 8))
    return refuseOr(ro, "orv_half2int8_" + r + t + v);
  // Both sides are 16 bits wide and the name has no part suffix, so `part` has no effect. The same
  // holds for the other pairs between 16-bit types below.
  if (s.isBF16() && d.isF16())
    return refuseOr(ro, "orv_bfloat162half_" + r + t);
  if (s.isBF16() && isSignless(d, 32))
    return refuseOr(ro, "orv_bfloat162int32_" + r + t + v);
  if (s.isF32() && isSignless(d, 16))
    return refuseOr(ro, "orv_float2int16_" + r + t + v);
  // Saturation is refused, not dropped, because this name has no "_sat" form.
  if (s.isF16() && d.isBF16())
    return refuseOr(ro || saturate, "orv_half2bfloat16_" + r);
  if (s.isF16() && isSignless(d, 16))
    return refuseOr(ro, "orv_half2int16_" + r + t);
  if (s.isF16() && isSignless(d, 32))
    return refuseOr(ro || saturate, "orv_half2int32_" + r + v);
  if (s.isF16() && isUnsigned(d, 8))
    return refuseOr(ro, "orv_half2uint8_" + r + t + v);
  if (isSignless(s, 16) && d.isF32())
    return refuseOr(saturate, "orv_int162float" + v);
  if (isSignless(s, 16) && d.isF16())
    return refuseOr(ro || saturate, "orv_int162half_" + r);
  if (isSignless(s, 16) && isUnsigned(d, 8))
    return "orv_int162uint8" + t + v;
  if (isSignless(s, 16) && isUnsigned(d, 32))
    return refuseOr(saturate, "orv_int162uint32" + v);
  // The integer narrowings spell saturation and part but no rounding; the mode only has to be a
  // valid one.
  if (isSignless(s, 32) && isSignless(d, 16))
    return "orv_int322int16" + t + v;
  if (isSignless(s, 32) && isUnsigned(d, 16))
    return "orv_int322uint16" + t + v;
  if (isSignless(s, 32) && isUnsigned(d, 8))
    return "orv_int322uint8" + t + v;
  if (isSignless(s, 8) && d.isF16())
    return refuseOr(saturate, "orv_int82half" + v);
  if (isSignless(s, 8) && isSignless(d, 16))
    return refuseOr(saturate, "orv_int82int16" + v);
  if (isSignless(s, 8) && isSignless(d, 32))
    return refuseOr(saturate, "orv_int82int32" + v);
  if (isUnsigned(s, 32) && isSignless(d, 16))
    return "orv_uint322int16" + t + v;
  if (isUnsigned(s, 32) && isUnsigned(d, 16))
    return "orv_uint322uint16" + t + v;
  if (isUnsigned(s, 8) && d.isF16())
    return refuseOr(saturate, "orv_uint82half" + v);
  if (isUnsigned(s, 8) && isUnsigned(d, 16))
    return refuseOr(saturate, "orv_uint82uint16" + v);
  if (isUnsigned(s, 8) && isUnsigned(d, 32))
    return refuseOr(saturate, "orv_uint82uint32" + v);
  if (isSignless(s, 32) && d.isF32())
    return refuseOr(ro, "orv_int322float_" + r + v);
  if (s.isF32() && d.isFloat8E4M3FN())
    return refuseOr(roundingMode != kRn, "orv_float2e4m3_rn" + t + v);
  if (s.isF32() && d.isFloat8E5M2())
    return refuseOr(roundingMode != kRn, "orv_float2e5m2_rn" + t + v);
  if (s.isFloat8E4M3FN() && d.isF32())
    return refuseOr(!rnOrNa || saturate, "orv_e4m32float" + v);
  if (s.isFloat8E5M2() && d.isF32())
    return refuseOr(!rnOrNa || saturate, "orv_e5m22float" + v);
  if (s.isBF16() && isa<velkir::Fp4x2E2M1Type>(d))
    return refuseOr(ro || na || saturate, "orv_bfloat162e2m1x2_" + r + v);
  if (s.isBF16() && isa<velkir::Fp4x2E1M2Type>(d))
    return refuseOr(ro || na || saturate, "orv_bfloat162e1m2x2_" + r + v);
  // This pair always writes its part, as "_p0" to "_p3", instead of the optional "_v" suffix.
  // Without a part it uses 0, and anything outside 0 to 3 is refused. `selectCastIntrinsicName`
  // passes its layout unshifted for this reason.
  if (isa<velkir::Fp4x2E2M1Type>(s) && d.isBF16()) {
    int64_t k = hasPart ? part : 0;
    return refuseOr(!rnOrNa || saturate || k < 0 || k > 3,
                    "tolverndsl_92::tolverndsl_e2m1x22bfloat16_p" +
                        std::to_string(k));
  }
  if (isa<velkir::Fp4x2E1M2Type>(s) && d.isBF16())
    return refuseOr(!rnOrNa || saturate, "orv_e1m2x22bfloat16" + v);
  if (isa<velkir::Int4x2Type>(s) && d.isBF16())
    return refuseOr(saturate, "orv_int4x22bfloat16" + v);
  if (isa<velkir::Int4x2Type>(s) && d.isF16())
    return refuseOr(saturate, "orv_int4x22half" + v);
  if (isa<velkir::Int4x2Type>(s) && isSignless(d, 16))
    return refuseOr(saturate, "orv_int4x22int16" + v);
  if (s.isF16() && isa<velkir::Int4x2Type>(d))
    return refuseOr(ro, "orv_half2int4x2_" + r + t + v);
  // These two stems do not use the common suffix `r`: mode 0 is written "rh" and mode 1 "rna", and
  // all other modes are refused.
  if ((s.isF16() || s.isF32()) && isa<velkir::ZuFloat8Type>(d)) {
    if (roundingMode != kRn && roundingMode != kRna)
      return "";
    std::string rounding = roundingMode == kRn ? "rh" : "rna";
    return (s.isF16() ? "orv_half2zuf8_" : "orv_float2zuf8_") + rounding + t +
           v;
  }
  if (isa<velkir::ZuFloat8Type>(s) && d.isF16())
    return refuseOr(!rnOrNa || saturate, "orv_zuf82half" + v);
  if (isa<velkir::ZuFloat8Type>(s) && d.isF32())
    return refuseOr(!rnOrNa || saturate, "orv_zuf82float" + v);
  if (isSignless(s, 64) && d.isF32())
    return refuseOr(ro || na || saturate, "orv_int642float_" + r + v);
  if (isSignless(s, 32) && isSignless(d, 64))
    return refuseOr(saturate, "orv_int322int64" + v);
  if (isSignless(s, 64) && isSignless(d, 32))
    return "orv_int642int32" + t + v;
  if (isUnsigned(s, 16) && isUnsigned(d, 32))
    return "orv_uint162uint32" + v;
  if (isSignless(s, 16) && isSignless(d, 32))
    return "orv_int162int32" + v;
  if (isUnsigned(s, 32) && isUnsigned(d, 8))
    return "orv_uint322uint8" + t + v;
  if (isUnsigned(s, 16) && isUnsigned(d, 8))
    return "orv_uint162uint8" + t + v;
  if (s.isBF16() && isa<velkir::FP8E8M0Type>(d))
    return refuseOr(!rnOrNa || saturate, "BF16E8M0");
  // No intrinsic converts any other pair: the empty text makes the caller
  // report an unsupported conversion instead of writing a name that does
  // not exist.
  return "";
}

std::string mlir::orvanec::selectCastIntrinsicName(Type source,
                                                   Type destination,
                                                   uint32_t roundingMode,
                                                   uint32_t layout,
                                                   bool hasLayout,
                                                   bool saturate) {
  uint32_t value = hasLayout ? layout : 0;
  // The null tests protect `isa` and `isBF16`; a null type then passes on and yields the empty
  // name.
  bool e2m1ToBf16 = source && destination &&
                    isa<velkir::Fp4x2E2M1Type>(source) && destination.isBF16();
  // Nonzero layouts move up by one, so layouts 0, 1, 2 and 3 become no suffix, "_v2", "_v3" and
  // "_v4", and "_v1" does not come from here. For e2m1 to bf16 the layout is the part itself:
  // shifted, layout 3 would become 4 and be refused. The addition is done in 64 bits so that the
  // largest layout cannot wrap to 0.
  int64_t part = e2m1ToBf16 || value == 0 ? value : int64_t(value) + 1;
  return getConversionIntrinsicName(source, destination, roundingMode, part,
                                    hasLayout, saturate);
}

// Only sub-byte elements change the count. For elements of 8 bits or more the text comes back as
// given, not multiplied by the element size: "n" elements of f32 give "n". The count is put in
// parentheses because it may itself be an expression.
std::string mlir::orvanec::elementCountToByteExpr(StringRef count,
                                                  Type elementType) {
  if (!elementType ||
      isa<velkir::FP8E8M0Type, velkir::ZuFloat8Type>(elementType))
    return count.str();
  // Sub-byte values count a last partial byte whole.
  if (isa<velkir::Fp4x2E2M1Type, velkir::Fp4x2E1M2Type, velkir::Int4x2Type>(
          elementType))
    return ("((" + count + ") + 1) / 2").str();
  // An i1 takes a byte of its own, as in its declaration and in the copies
  // and scalar accesses that address it.
  unsigned width = 0;
  // Other types, such as index, keep width 0 and leave the count unchanged.
  if (isa<IntegerType, FloatType>(elementType))
    width = velkir::getMemoryElementBitWidth(elementType).value_or(0);
  if (width >= 1 && width <= 7) {
    // Whole elements per byte, rounded down: width 2 gives 4 and the text "((n) + 3) / 4", so 5
    // elements take 2 bytes. Width 3 gives 2 per byte, and widths 5 to 7 give 1.
    unsigned perByte = 8 / width;
    if (perByte == 1)
      return ("(" + count + ") / 1").str();
    return ("((" + count + ") + " + Twine(perByte - 1) + ") / " +
            Twine(perByte))
        .str();
  }
  return count.str();
}

std::string mlir::orvanec::castAddressExpr(StringRef qualifier, StringRef type,
                                           StringRef base, StringRef offset) {
  // The offset is added before the cast, so it counts in steps of `base`'s own type and not of
  // `type`. Neither text gets its own parentheses, so both must be expressions that a surrounding
  // "+" does not regroup.
  return ("(" + qualifier + " " + type + "*)(" + base + " + " + offset + ")")
      .str();
}

std::string mlir::orvanec::roundUpTo16Expr(StringRef value, bool keepCount,
                                           StringRef count) {
  // The comparison is on the text: exactly "0" means the value was not given and is derived from
  // `count`. Any other spelling, such as "(0)", is returned as it is.
  if (value != "0")
    return value.str();
  if (keepCount)
    return count.str();
  // Integer division does the rounding in the emitted code: a count of 20 gives (35 / 16) * 16 =
  // 32, and 16 stays 16.
  return ("((" + count + " + 15) / 16) * 16").str();
}

// Different texts give different results, because the underscore is escaped too and so always
// introduces two hex digits: "a_b" becomes "a_5fb" and "a+b" becomes "a_2bb". The result may start
// with a digit or be empty, so callers put a prefix before it.
std::string mlir::orvanec::escapeIdentifierText(StringRef text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (llvm::isAlnum(c)) {
      result += c;
      continue;
    }
    result += '_';
    // The cast to unsigned keeps bytes from 0x80 up from turning into negative digit values.
    result += llvm::hexdigit(static_cast<unsigned char>(c) >> 4, true);
    result += llvm::hexdigit(static_cast<unsigned char>(c) & 15, true);
  }
  return result;
}

// The "_o" separator cannot occur inside an escaped part, since "o" is no hex digit, so two base
// and offset pairs never share a name. Base "p" with offset "i + 4" gives "_ul_p_oi_20_2b_204".
std::string mlir::orvanec::getUnalignedLoadRegisterName(StringRef base,
                                                        StringRef offset) {
  return "_ul_" + escapeIdentifierText(base) + "_o" +
         escapeIdentifierText(offset);
}

// `collectUnalignedStoreCursors` forms the declared name from the C name of the base operand, so a
// use must pass that same text to reach the declaration.
std::string mlir::orvanec::getUnalignedStoreCursorName(StringRef base) {
  return "_sua_" + escapeIdentifierText(base);
}

// `collectSqueezeStatusPointers` records the unescaped base in its set and uses this name only for
// the declaration; lookups in the set must use the base.
std::string mlir::orvanec::getSqueezeStatusPointerName(StringRef base) {
  return "_sqsts_" + escapeIdentifierText(base);
}

InFlightDiagnostic mlir::orvanec::emitFieldPathError(Operation *op) {
  return op->emitError();
}

uint64_t mlir::orvanec::getElementByteSize(Type elementType) {
  if (!elementType)
    return 0;
  // The division drops a remainder, so a width below 8 bits gives 0, the same as a null type. A
  // caller that divides by the result must deal with 0 first.
  return velkir::getElementBitWidth(elementType) / 8;
}

void OrvaneCEmitter::emitL0cCopyPrequant(double scale) {
  // The scale is passed as the bit pattern of a 32-bit float, so it is narrowed first: 1.0 is
  // written as 1065353216u. The trailing comment prints the narrowed value, which is the one the
  // bits stand for.
  float narrowed = static_cast<float>(scale);
  uint32_t bits = llvm::bit_cast<uint32_t>(narrowed);
  indent() << "orv_set_l0c_copy_prequant(" << bits << "u);  // deq scale = "
           << llvm::format("%.6e", static_cast<double>(narrowed)) << "\n";
  indent() << "orv_sync_pipe(PIPE_FIX);\n";
}

void OrvaneCEmitter::emitL0cCopyCall(ArrayRef<std::string> operandTexts,
                                     StringRef quantMode, bool flagA,
                                     bool flagB, bool flagC) {
  // The texts are positional: the first seven open the argument list, a literal 0 follows, and the
  // eighth comes after it. Fewer than eight would make the access to index 7 run past the end.
  assert(operandTexts.size() == 8 && "the copy call takes eight operands");
  // `indent()` is called once and its stream kept, so the whole call lands on one indented line.
  raw_ostream &line = indent();
  line << "orv_copy_l0c2gm(";
  for (const std::string &text : operandTexts.take_front(7))
    line << text << ", ";
  line << "0, " << operandTexts[7] << ", " << quantMode << ", "
       << (flagA ? "1" : "0") << ", false, " << (flagB ? "true" : "false")
       << ", 0, 0, false, 0, false, false, false, "
       << (flagC ? "true" : "false") << ");\n";
}

Type orvanec::getMemRefElementType(Value value) {
  // A null value and a value that is not a memref both give a null type, which
  // `elementCountToByteExpr` and `getElementByteSize` accept.
  if (!value)
    return {};
  if (auto type = dyn_cast<BaseMemRefType>(value.getType()))
    return type.getElementType();
  return {};
}

// Produces the inside of a C string literal; the surrounding quotes are left to the caller.
std::string mlir::orvanec::escapeCString(StringRef text) {
  std::string escaped;
  llvm::raw_string_ostream os(escaped);
  // Bytes are read as unsigned so that the octal digits come out right: 0xC3 gives \303, while as
  // a negative char its first digit would become 7.
  for (unsigned char c : text) {
    switch (c) {
    case '\\':
      os << "\\\\";
      break;
    case '"':
      os << "\\\"";
      break;
    case '\t':
      os << "\\t";
      break;
    case '\n':
      os << "\\n";
      break;
    default:
      // Three octal digits are always written because a C octal escape ends after the third. Byte
      // 1 followed by the character 7 becomes \0017 and is still read as two characters; a shorter
      // escape would swallow the 7.
      if (c < 0x20 || c > 0x7e)
        os << '\\' << static_cast<char>('0' + ((c >> 6) & 7))
           << static_cast<char>('0' + ((c >> 3) & 7))
           << static_cast<char>('0' + (c & 7));
      else
        os << c;
    }
  }
  return escaped;
}
