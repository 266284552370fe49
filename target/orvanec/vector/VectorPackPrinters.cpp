//===- VectorPackPrinters.cpp - pack, unpack, carry and two-result multiply
//===//
//
// Width-changing conversions between register halves, the expansion of a
// mask into a register, the additions and subtractions with a carry (or
// borrow) mask and the multiplication with two result registers. None of
// them has an "orv_ext::" form.
//
// Pack calls the helper library's pack functions through unsigned views of
// the registers; the library defines them only for the view pairs that
// `getPackViews` accepts, so every other pair is refused before anything is
// written.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/vector/VectorRegisterText.h"

#include "dialect/orvvec/OrvVecOps.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::orvanec;

namespace {
struct PackViews {
  StringRef destination, source;
};

/// The destination and source views of a pack from `srcBits` to `dstBits`
/// elements, or nothing for a pair the helper library has no function for.
std::optional<PackViews> getPackViews(int32_t srcBits, int32_t dstBits) {
  auto viewOf = [](int64_t bits, StringRef otherwise) -> StringRef {
    if (bits == 8)
      return "vector_uint8_t";
    if (bits == 16)
      return "vector_uint16_t";
    if (bits == 32)
      return "vector_uint32_t";
    return otherwise;
  };
  PackViews views;
  views.destination = viewOf(dstBits, "vector_bool");
  views.source = srcBits == 1
                     ? StringRef("vector_bool")
                     : viewOf(std::max<int64_t>(2 * int64_t(dstBits), srcBits),
                              "vector_uint32_t");
  static const PackViews defined[] = {
      {"vector_uint8_t", "vector_uint16_t"},
      {"vector_uint16_t", "vector_uint32_t"},
      {"vector_bool", "vector_bool"},
  };
  for (const PackViews &pair : defined)
    if (pair.destination == views.destination && pair.source == views.source)
      return views;
  return std::nullopt;
}
} // namespace

LogicalResult OrvaneCEmitter::emitVPackOp(Operation *op) {
  auto pack = cast<orvvec::VPackOp>(op);
  std::optional<PackViews> views =
      getPackViews(static_cast<int32_t>(pack.getSrcElemBits()),
                   static_cast<int32_t>(pack.getDstElemBits()));
  if (!views)
    return op->emitOpError("unsupported pack element widths");
  StringRef function = pack.getPart() == "high"
                           ? "tolverndsl_92::tolverndsl_pack_to_high"
                           : "tolverndsl_92::tolverndsl_pack_to_low";
  std::string name = declareVectorResult(*this, pack.getResult());
  std::string source = getSsaName(pack.getSrc());
  indent() << function << "(*(" << views->destination << "*)&" << name << ", *("
           << views->source << "*)&" << source << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitVUnpackOp(Operation *op) {
  auto unpack = cast<orvvec::VUnpackOp>(op);
  std::string name = declareVectorResult(*this, unpack.getResult());
  std::string source = getSsaName(unpack.getSrc());
  indent() << (unpack.getPart() == "upper" ? "orv_unpack_upper"
                                           : "orv_unpack_lower")
           << "(" << name << ", " << source << ");\n";
  return success();
}

LogicalResult OrvaneCEmitter::emitUnsqueezeOp(Operation *op) {
  return emitRegisterResultCall(*this, op, "orv_unsqueeze",
                                /*extForm=*/false);
}

namespace {
/// The carry-out mask and the result, then one call: "<base>c" with the
/// carry-in before the mask, `base` without one.
template <typename CarryOp>
LogicalResult emitCarryArithmetic(OrvaneCEmitter &emitter, CarryOp op,
                                  StringRef base) {
  StringRef vectorType = getOrvVectorTypeName(getVRegElementType(op.getDst()));
  std::string result = emitter.bindValueName(op.getDst(), "v");
  std::string carry = emitter.bindValueName(op.getCarry(), "c");
  std::string lhs = emitter.getSsaName(op.getLhs());
  std::string rhs = emitter.getSsaName(op.getRhs());
  std::string mask = emitter.getSsaName(op.getMask());
  Value in = op.getCarryIn();
  std::string carryIn = in ? emitter.getSsaName(in) : "";
  emitter.indent() << "vector_bool " << carry << ";\n";
  emitter.indent() << vectorType << " " << result << ";\n";
  emitter.indent() << base << (in ? "c" : "") << "(" << carry << ", " << result
                   << ", " << lhs << ", " << rhs << ", ";
  if (in)
    emitter.os << carryIn << ", ";
  emitter.os << mask << ");\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitAddcOp(Operation *op) {
  return emitCarryArithmetic(*this, cast<orvvec::VAddcOp>(op), "orv_add");
}

LogicalResult OrvaneCEmitter::emitSubcOp(Operation *op) {
  return emitCarryArithmetic(*this, cast<orvvec::VSubcOp>(op), "orv_sub");
}

LogicalResult OrvaneCEmitter::emitMullOp(Operation *op) {
  StringRef vectorType =
      getOrvVectorTypeName(getVRegElementType(op->getResult(0)));
  std::string first = bindValueName(op->getResult(0), "v");
  std::string second = bindValueName(op->getResult(1), "v");
  std::string lhs = getSsaName(op->getOperand(0));
  std::string rhs = getSsaName(op->getOperand(1));
  std::string mask = getSsaName(op->getOperand(2));
  indent() << vectorType << " " << first << ";\n";
  indent() << vectorType << " " << second << ";\n";
  indent() << "orv_mull(" << first << ", " << second << ", " << lhs << ", "
           << rhs << ", " << mask << ");\n";
  return success();
}
