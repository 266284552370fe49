//===- VectorCastPrinters.cpp - vector casts and reinterpretations --------===//
//
// A cast takes its conversion name from `selectCastIntrinsicName` and is
// written in one of five forms: the bf16 to e8m0 scale cast and the
// layout-aware f32 to bf16 cast through a register-compute cast trait, the
// f32 to i64 cast through the helper library, the in-place conversion into
// a `partial` register, and the plain call (with the source re-viewed as its
// own register type for a widening cast without layout).
//
// A configuration without a conversion is refused, and so is a `partial`
// register given to a form that cannot convert in place: a new register
// would lose the partial register's other lanes.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/PrinterSupport.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/LayoutUtils.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
using orvenum::RoundingMode;

constexpr llvm::StringLiteral kUnsupportedCast =
    "unsupported cast configuration for source/destination type";

/// Writes a cast through a register-compute cast trait named from
/// `traitPrefix`: the trait constant, the result declaration and the call.
void emitTraitCast(OrvaneCEmitter &emitter, orvvec::VCastOp cast,
                   StringRef traitPrefix, StringRef layout, StringRef satMode,
                   StringRef roundMode, StringRef destinationScalar,
                   StringRef sourceScalar, StringRef source, StringRef mask) {
  std::string name = emitter.bindValueName(cast.getResult(), "v");
  std::string trait = emitter.freshName(traitPrefix);
  emitter.indent() << "static constexpr OrvaneC::Reg::CastTrait " << trait
                   << " = {OrvaneC::Reg::RegLayout::" << layout
                   << ", OrvaneC::Reg::SatMode::" << satMode
                   << ", OrvaneC::Reg::MaskMergeMode::ZEROING, "
                      "OrvaneC::RoundMode::"
                   << roundMode << "};\n";
  emitter.indent() << getOrvVectorTypeName(getVRegElementType(cast.getResult()))
                   << " " << name << ";\n";
  emitter.indent() << "OrvaneC::Reg::Cast<" << destinationScalar << ", "
                   << sourceScalar << ", " << trait
                   << ">(*(OrvaneC::Reg::RegTensor<" << destinationScalar
                   << ">*)&" << name << ", *(OrvaneC::Reg::RegTensor<"
                   << sourceScalar << ">*)&" << source << ", " << mask
                   << ");\n";
}
} // namespace

LogicalResult OrvaneCEmitter::emitVCastOp(Operation *op) {
  auto cast = llvm::cast<orvvec::VCastOp>(op);
  Type source = getVRegElementType(cast.getSrc());
  Type destination = getVRegElementType(cast.getResult());
  std::optional<velkir::RegLayout> layoutAttr = cast.getRegLayout();
  uint32_t layout = layoutAttr ? static_cast<uint32_t>(*layoutAttr) : 0;
  RoundingMode rounding = cast.getRounding();
  bool saturate = cast.getSaturate();
  Value partial = cast.getPartial();

  std::string name = selectCastIntrinsicName(
      source, destination, static_cast<uint32_t>(rounding), layout,
      layoutAttr.has_value(), saturate);
  if (name.empty())
    return op->emitOpError(kUnsupportedCast);
  bool e8m0 = name == "BF16E8M0";
  bool toInt64 = name == "TOLVERNDSL_F32_I64";
  bool bf16Trait =
      source.isF32() && destination.isBF16() && layoutAttr && layout <= 1 &&
      !saturate &&
      (rounding == RoundingMode::rn || rounding == RoundingMode::na);
  if (toInt64 && rounding == RoundingMode::rh)
    return op->emitOpError("unsupported f32 to i64 rounding mode");
  if ((e8m0 || toInt64 || bf16Trait) && partial)
    return op->emitOpError(kUnsupportedCast);

  std::string sourceName = getSsaName(cast.getSrc());
  std::string mask = getSsaName(cast.getMask());
  StringRef layoutName = layoutAttr && layout == 1 ? "ONE" : "ZERO";
  if (e8m0) {
    emitTraitCast(*this, cast, "castTraitE8m0", layoutName, "UNKNOWN",
                  "CAST_NONE", "fp8_e8m0_t", "bfloat16_t", sourceName, mask);
    return success();
  }
  if (toInt64) {
    std::string result = declareVectorResult(*this, cast.getResult());
    indent() << "tolverndsl_92::tolverndsl_float2int64_"
             << getRoundingSuffix(static_cast<uint32_t>(rounding)) << "_"
             << (saturate ? "sat" : "nosat") << "_"
             << (layoutAttr && layout == 1 ? "odd" : "even") << "(" << result
             << ", " << sourceName << ", " << mask << ");\n";
    return success();
  }
  if (bf16Trait) {
    emitTraitCast(*this, cast, "castTraitBf16Rint", layoutName, "NO_SAT",
                  "CAST_RINT", "bfloat16_t", "float", sourceName, mask);
    return success();
  }
  if (partial) {
    // The conversion writes into the partial register, which the result
    // then names.
    std::string target = getSsaName(partial);
    valueNames[cast.getResult()] = target;
    indent() << name << "(" << target << ", " << sourceName << ", " << mask
             << ");\n";
    return success();
  }
  std::string result = declareVectorResult(*this, cast.getResult());
  bool widening = layout == 0 && velkir::getElementBitWidth(source) <
                                     velkir::getElementBitWidth(destination);
  indent() << name << "(" << result << ", ";
  if (widening)
    os << "*(" << getOrvVectorTypeName(source) << "*)&";
  os << sourceName << ", " << mask << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitReinterpretOp(Operation *op) {
  StringRef vectorType =
      getOrvVectorTypeName(getVRegElementType(op->getResult(0)));
  std::string name = bindValueName(op->getResult(0), "r");
  std::string source = getSsaName(op->getOperand(0));
  indent() << vectorType << " &" << name << " = (" << vectorType << " &)"
           << source << ";\n";
  return success();
}
