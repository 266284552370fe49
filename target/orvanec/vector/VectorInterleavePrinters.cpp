//===- VectorInterleavePrinters.cpp - interleaves, arange and histograms --===//
//
// Interleave and de-interleave of two registers or two masks, the index
// sequence of `orvvec.arange` and the frequency and cumulative histograms.
// (`orvvec.squeeze` goes to the unary printer.) Unsigned registers take the
// sequence through the signed view of their width; histograms over 16-bit
// integers read their source as bytes.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// Two results declared with the type of the first, then one call with the
/// results first and the two sources after them.
LogicalResult emitTwoResultCall(OrvaneCEmitter &emitter, Operation *op,
                                StringRef declaredType, StringRef prefix,
                                const llvm::Twine &intrinsic) {
  std::string lhs = emitter.getSsaName(op->getOperand(0));
  std::string rhs = emitter.getSsaName(op->getOperand(1));
  std::string first = emitter.bindValueName(op->getResult(0), prefix);
  std::string second = emitter.bindValueName(op->getResult(1), prefix);
  emitter.indent() << declaredType << " " << first << ";\n";
  emitter.indent() << declaredType << " " << second << ";\n";
  emitter.indent() << intrinsic << "(" << first << ", " << second << ", " << lhs
                   << ", " << rhs << ");\n";
  return success();
}

LogicalResult emitRegisterShuffle(OrvaneCEmitter &emitter, Operation *op,
                                  StringRef intrinsic) {
  return emitTwoResultCall(
      emitter, op, getOrvVectorTypeName(getVRegElementType(op->getResult(0))),
      "v", intrinsic);
}

LogicalResult emitMaskShuffle(OrvaneCEmitter &emitter, Operation *op,
                              int32_t elemBits, StringRef intrinsic) {
  if (elemBits != 8 && elemBits != 16 && elemBits != 32)
    return op->emitOpError("elem_bits must be 8, 16, or 32");
  return emitTwoResultCall(emitter, op, "vector_bool", "m",
                           intrinsic + llvm::Twine(elemBits));
}

bool is16BitInteger(Type type) {
  auto integer = dyn_cast_or_null<IntegerType>(type);
  return integer && integer.getWidth() == 16;
}

/// The sources of a histogram call: as they are, or the 16-bit integer
/// register viewed as bytes with its mask.
std::string getHistogramSources(OrvaneCEmitter &emitter, Value source,
                                Value mask) {
  std::string sourceName = emitter.getSsaName(source);
  std::string maskName = emitter.getSsaName(mask);
  if (is16BitInteger(getVRegElementType(source)))
    return "*(vector_uint8_t*)&" + sourceName + ", *(vector_bool*)&" + maskName;
  return sourceName + ", " + maskName;
}
} // namespace

LogicalResult OrvaneCEmitter::emitInterleaveOp(Operation *op) {
  return emitRegisterShuffle(*this, op, "orv_intlv");
}

LogicalResult OrvaneCEmitter::emitDeinterleaveOp(Operation *op) {
  return emitRegisterShuffle(*this, op, "orv_deintlv");
}

LogicalResult OrvaneCEmitter::emitMaskInterleaveOp(Operation *op) {
  auto shuffle = cast<orvvec::MaskInterleaveOp>(op);
  return emitMaskShuffle(*this, op, static_cast<int32_t>(shuffle.getElemBits()),
                         "orv_intlv_b");
}

LogicalResult OrvaneCEmitter::emitMaskDeinterleaveOp(Operation *op) {
  auto shuffle = cast<orvvec::MaskDeinterleaveOp>(op);
  return emitMaskShuffle(*this, op, static_cast<int32_t>(shuffle.getElemBits()),
                         "orv_deintlv_b");
}

LogicalResult OrvaneCEmitter::emitVArangeOp(Operation *op) {
  auto arange = cast<orvvec::VArangeOp>(op);
  StringRef function =
      arange.getOrder() == "dec" ? "orv_arange_descend" : "orv_arange";
  std::string name = declareVectorResult(*this, arange.getResult());
  std::string start = getSsaName(arange.getStart());
  Type element = getVRegElementType(arange.getResult());
  auto integer = dyn_cast_or_null<IntegerType>(element);
  unsigned width = integer ? integer.getWidth() : 0;
  indent() << function << "(";
  if (integer && integer.isUnsigned() &&
      (width == 8 || width == 16 || width == 32))
    os << "*(vector_int" << width << "_t*)&" << name << ", static_cast<int"
       << width << "_t>(" << start << "));\n";
  else
    os << name << ", " << start << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitVFrequencyHistogramOp(Operation *op) {
  auto histogram = cast<orvvec::VFrequencyHistogramOp>(op);
  std::string name = declareVectorResult(*this, histogram.getResult());
  std::string sources =
      getHistogramSources(*this, histogram.getSrc(), histogram.getMask());
  indent() << "orv_duplicate_scalar(" << name
           << ", static_cast<uint16_t>(0));\n";
  indent() << "orv_frequency_histogram_bin"
           << (static_cast<int32_t>(histogram.getBin()) != 0 ? "1" : "0") << "("
           << name << ", " << sources << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitVCumulativeHistogramOp(Operation *op) {
  auto histogram = cast<orvvec::VCumulativeHistogramOp>(op);
  StringRef vectorType =
      getOrvVectorTypeName(getVRegElementType(histogram.getResult()));
  std::string name = bindValueName(histogram.getResult(), "v");
  std::string accumulator = getSsaName(histogram.getAcc());
  std::string sources =
      getHistogramSources(*this, histogram.getSrc(), histogram.getMask());
  // The result starts as a copy of the accumulator, which stays unchanged.
  indent() << vectorType << " " << name << " = " << accumulator << ";\n";
  indent() << "orv_cumulative_histogram_bin"
           << (static_cast<int32_t>(histogram.getBin()) != 0 ? "1" : "0") << "("
           << name << ", " << sources << ");\n";
  return success();
}
