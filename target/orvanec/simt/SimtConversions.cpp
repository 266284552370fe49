//===- SimtConversions.cpp - SIMT conversions and short vectors -----------===//
//
// A value conversion (`orvsimt.cast`) is written as a call of the device
// library's conversion intrinsic when one exists for the pair of types,
// with the rounding mode and saturation spelled into its name, and as a C
// cast between scalars only where that conversion is the cast's own (a
// scalar pair whose mode or saturation C does not compute, and a
// short-vector pair without an intrinsic, are refused); a reinterpretation (`orvsimt.bitcast`) as a device
// reinterpretation intrinsic or a pointer pun. SIMT short vectors are built
// by `orvsimt.vector_pack` and read lane by lane by
// `orvsimt.vector_extract`; `orvsimt.nan` makes a quiet NaN from its tag,
// written as a C string literal.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/simt/SimtForms.h"
#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTypes.h"
#include "target/orvanec/PrinterSupport.h"

#include "dialect/orvsimt/OrvSimtOps.h"

#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
enum : uint32_t {
  kRoundToNearest = 0,
  kRoundTowardZero = 4,
  kRoundToOdd = 5,
  kRoundHalf = 7
};

bool isHalfOrBFloat16(Type type) { return type.isF16() || type.isBF16(); }
} // namespace

std::string orvanec::getSimtConversionName(Type source, Type destination,
                                           uint32_t roundingMode,
                                           bool saturate) {
  std::string r = getRoundingSuffix(roundingMode).str();
  std::string s = saturate ? "_sat" : "";
  if (source.isF32() && destination.isF16())
    return "__float2half_" + r + s;
  if (source.isF32() && destination.isBF16() && roundingMode != kRoundToOdd)
    return "__float2bfloat16_" + r + s;
  if (source.isF16() && destination.isF32())
    return "__half2float";
  if (source.isBF16() && destination.isF32())
    return "__bfloat162float";
  if (source.isF16() && destination.isBF16() && !saturate)
    return "__half2bfloat16_" + r;
  if (source.isBF16() && destination.isF16())
    return "__bfloat162half_" + r + s;
  if (source.isF16() && destination.isF16() && !saturate)
    return "__half2half_" + r;
  if (source.isBF16() && destination.isBF16() && !saturate)
    return "__bfloat162bfloat16_" + r;
  if (isHalfOrBFloat16(source)) {
    std::string name = getIntegerShortTypeName(destination);
    if (!name.empty())
      return (source.isF16() ? "__half2" : "__bfloat162") + name + "_" +
             (destination.getIntOrFloatBitWidth() == 8 ? std::string("rz")
                                                       : r);
  }
  if (isHalfOrBFloat16(destination)) {
    std::string name = getIntegerShortTypeName(source);
    if (!name.empty())
      return "__" + name + (destination.isF16() ? "2half_" : "2bfloat16_") +
             r + s;
  }
  return "";
}

namespace {
/// The intrinsic of a cast between two SIMT short vectors, and the 8-bit
/// float kind of the pair form (empty for the one-call forms).
struct VectorConversion {
  std::string function;
  StringRef fp8Kind;
};

VectorConversion getVectorConversion(StringRef destination, StringRef source,
                                     uint32_t roundingMode, bool saturate) {
  std::string r = getRoundingSuffix(roundingMode).str();
  std::string s = saturate ? "_sat" : "";
  if (destination == "half2" && source == "float2")
    return {"__float22half2_" + r + s, ""};
  if (destination == "bfloat16x2_t" && source == "float2" &&
      roundingMode != kRoundToOdd)
    return {"__float22bfloat162_" + r + s, ""};
  if (destination == "float2") {
    StringRef function = llvm::StringSwitch<StringRef>(source)
                             .Case("half2", "__half22float2")
                             .Case("bfloat16x2_t", "__bfloat1622float2")
                             .Case("float8_e4m3x2_t", "__e4m3x22float2")
                             .Case("float8_e5m2x2_t", "__e5m2x22float2")
                             .Case("zufloat8x2_t", "__zuf822float2")
                             .Default("");
    return {function.str(), ""};
  }
  if (destination == "half2" && source == "zufloat8x2_t")
    return {"__zuf822half2", ""};
  if (destination == "zufloat8x2_t" &&
      (source == "float2" || source == "half2"))
    return {(source == "float2" ? "__float22zuf82_" : "__half22zuf82_") +
                std::string(roundingMode == kRoundHalf ? "rh" : "rna") + s,
            ""};
  if (source == "float2" && destination == "float8_e4m3x2_t")
    return {"__orv_cvt_float2_to_fp8x2", "__ORV_E4M3"};
  if (source == "float2" && destination == "float8_e5m2x2_t")
    return {"__orv_cvt_float2_to_fp8x2", "__ORV_E5M2"};
  return {};
}

/// The name of a rounding mode in a diagnostic.
StringRef getRoundingModeName(uint32_t mode) {
  static constexpr StringRef names[] = {"rn", "rna", "rd", "ru",
                                        "rz", "ro",  "na", "rh"};
  return mode < std::size(names) ? names[mode] : StringRef("unknown");
}

/// Whether C's conversion between the scalars computes the cast exactly:
/// between integers without saturation (the rounding mode does not apply),
/// an integer to f32 rounded to nearest (saturation cannot change it) and
/// f32 to an integer truncated without saturation. Any other mode or
/// saturation has no C form; C's conversion of a float out of the integer's
/// range is undefined besides. (Device code has no f64.)
bool isExactCCast(Type source, Type destination, uint32_t mode,
                  bool saturate) {
  if (isa<IntegerType>(source) && isa<IntegerType>(destination))
    return !saturate;
  if (isa<IntegerType>(source) && destination.isF32())
    return mode == kRoundToNearest;
  if (source.isF32() && isa<IntegerType>(destination))
    return mode == kRoundTowardZero && !saturate;
  return false;
}

bool emitCast(OrvaneCEmitter &emitter, orvsimt::CastOp op) {
  Type source = op.getInput().getType();
  Type destination = op.getResult().getType();
  auto mode = static_cast<uint32_t>(op.getRounding());
  bool saturate = op.getSaturate();
  StringRef sat = saturate ? "__ORV_SATFINITE" : "__ORV_NOSAT";

  auto sourceVector = dyn_cast<orvsimt::SimtVectorType>(source);
  auto destinationVector = dyn_cast<orvsimt::SimtVectorType>(destination);
  VectorConversion conversion;
  std::string function;
  if (sourceVector && destinationVector) {
    conversion = getVectorConversion(
        destinationVector.getName(), sourceVector.getName(), mode, saturate);
    function = conversion.function;
  } else if (!sourceVector && !destinationVector) {
    if (source.isF32() &&
        (destination.isFloat8E4M3FN() || destination.isFloat8E5M2()))
      conversion = {"__orv_cvt_float_to_fp8",
                    destination.isFloat8E4M3FN() ? "__ORV_E4M3" : "__ORV_E5M2"};
    else
      function = getSimtConversionName(source, destination, mode, saturate);
  }
  bool fp8 = !conversion.fp8Kind.empty();
  if (!fp8 && function.empty()) {
    // Short vectors are structs: a C cast between two of them, or between
    // one and a scalar, does not compile.
    if (sourceVector || destinationVector) {
      op.emitOpError() << "OrvaneC translation has no conversion from "
                       << source << " to " << destination;
      return false;
    }
    if (!isExactCCast(source, destination, mode, saturate)) {
      op.emitOpError() << "OrvaneC translation has no exact conversion from "
                       << source << " to " << destination << " with rounding "
                       << getRoundingModeName(mode)
                       << (saturate ? " and saturation" : "");
      return false;
    }
  }

  std::string type = emitter.getCTypeName(destination, op);
  std::string name = emitter.bindValueName(op.getResult(), "cast");
  std::string input = emitter.getSsaName(op.getInput());
  llvm::raw_ostream &os = emitter.indent();
  if (fp8 && sourceVector) {
    os << "__orv_fp8x2_storage_t " << name << "_storage = "
       << conversion.function << "(" << input << ", " << sat << ", "
       << conversion.fp8Kind << ");\n";
    emitter.indent() << type << " " << name << " = *(" << type << "*)&" << name
                     << "_storage;\n";
  } else if (fp8) {
    os << type << " " << name << " = (" << type << ")" << conversion.function
       << "(" << input << ", " << sat << ", " << conversion.fp8Kind << ");\n";
  } else if (function.empty() && destination.isInteger(1)) {
    // An i1 keeps bit 0 of the (truncated) value, not C's test against
    // zero. A float at 2^24 or beyond is an even integer, NaN gives 0.
    if (isa<FloatType>(source))
      os << type << " " << name << " = " << input << " > -16777216.0f && "
         << input << " < 16777216.0f && ((int32_t)" << input
         << " & 1) != 0;\n";
    else
      os << type << " " << name << " = (" << input << " & 1) != 0;\n";
  } else if (function.empty()) {
    os << type << " " << name << " = (" << type << ")" << input << ";\n";
  } else {
    os << type << " " << name << " = " << function << "(" << input << ");\n";
  }
  return true;
}

bool emitBitcast(OrvaneCEmitter &emitter, orvsimt::BitcastOp op) {
  Type source = op.getInput().getType();
  Type destination = op.getResult().getType();
  auto isShort = [](Type type) { return type.isSignlessInteger(16); };
  auto isUShort = [](Type type) { return type.isUnsignedInteger(16); };
  StringRef function;
  if (source.isF16() && isShort(destination))
    function = "__half_as_short";
  else if (source.isF16() && isUShort(destination))
    function = "__half_as_ushort";
  else if (isShort(source) && destination.isF16())
    function = "__short_as_half";
  else if (isUShort(source) && destination.isF16())
    function = "__ushort_as_half";
  else if (source.isBF16() && isShort(destination))
    function = "__bfloat16_as_short";
  else if (source.isBF16() && isUShort(destination))
    function = "__bfloat16_as_ushort";
  else if (isShort(source) && destination.isBF16())
    function = "__short_as_bfloat16";
  else if (isUShort(source) && destination.isBF16())
    function = "__ushort_as_bfloat16";

  std::string type = emitter.getCTypeName(destination, op);
  std::string name = emitter.bindValueName(op.getResult(), "bitcast");
  std::string input = emitter.getSsaName(op.getInput());
  llvm::raw_ostream &os = emitter.indent() << type << " " << name << " = ";
  if (function.empty())
    os << "*(" << type << "*)&" << input << ";\n";
  else
    os << function << "(" << input << ");\n";
  return true;
}

bool emitVectorPack(OrvaneCEmitter &emitter, orvsimt::VectorPackOp op) {
  StringRef dtype = op.getDtype();
  if (!simt::checkIdentifier(op, "short vector type", dtype))
    return false;
  std::string name = emitter.bindValueName(op.getResult(), "vec");
  llvm::raw_ostream &os = emitter.indent() << dtype << " " << name << " = ";
  if (dtype == "half2")
    os << "__halves2half2(";
  else if (dtype == "bfloat16x2_t")
    os << "__halves2bfloat162(";
  else
    os << "make_" << dtype << "(";
  emitter.printOperandNames(op.getInputs(), os);
  os << ");\n";
  return true;
}

bool emitVectorExtract(OrvaneCEmitter &emitter, orvsimt::VectorExtractOp op) {
  auto vector = dyn_cast<orvsimt::SimtVectorType>(op.getVector().getType());
  if (!vector) {
    op.emitOpError("input must be a SIMT short vector");
    return false;
  }
  uint64_t lane = static_cast<uint64_t>(op.getLane());
  if (lane > 3) {
    op.emitOpError("invalid lane");
    return false;
  }
  std::string type = emitter.getCTypeName(op.getResult().getType(), op);
  std::string name = emitter.bindValueName(op.getResult(), "lane");
  std::string input = emitter.getSsaName(op.getVector());
  llvm::raw_ostream &os = emitter.indent() << type << " " << name << " = ";
  StringRef vectorName = vector.getName();
  if (vectorName == "half2")
    os << (lane == 0 ? "__low2half(" : "__high2half(") << input << ")";
  else if (vectorName == "bfloat16x2_t")
    os << (lane == 0 ? "__low2bfloat16(" : "__high2bfloat16(") << input
       << ")";
  else
    os << input << "." << "xyzw"[lane];
  os << ";\n";
  return true;
}

bool emitNan(OrvaneCEmitter &emitter, orvsimt::NanOp op) {
  std::string name = emitter.bindValueName(op.getResult(), "nan");
  emitter.indent() << "float " << name << " = nanf(\""
                   << escapeCString(op.getTag()) << "\");\n";
  return true;
}
} // namespace

bool OrvaneCEmitter::emitSimtConversionForm(Operation *op) {
  return llvm::TypeSwitch<Operation *, bool>(op)
      .Case([&](orvsimt::CastOp cast) { return emitCast(*this, cast); })
      .Case([&](orvsimt::BitcastOp cast) { return emitBitcast(*this, cast); })
      .Case([&](orvsimt::VectorPackOp pack) {
        return emitVectorPack(*this, pack);
      })
      .Case([&](orvsimt::VectorExtractOp extract) {
        return emitVectorExtract(*this, extract);
      })
      .Case([&](orvsimt::NanOp nan) { return emitNan(*this, nan); })
      .Default([](Operation *other) { return simt::rejectOperation(other); });
}
