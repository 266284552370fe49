//===- OrvSimtTypes.cpp - the orvsimt types -------------------------------===//
//
// The short-vector type and the ABI bit widths the cast rules compare. The
// name check is the one of `!velkir.simt_vector`: the lowering maps each
// velkir short vector to the orvsimt one of the same name, so both dialects
// accept exactly the same names.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvsimt/OrvSimtTypes.h"

#include "dialect/velkir/SimtVectorSupport.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/StringSwitch.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace mlir::orvsimt;

#define GET_TYPEDEF_CLASSES
#include "dialect/orvsimt/OrvSimtTypes.cpp.inc"

void OrvSimtDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "dialect/orvsimt/OrvSimtTypes.cpp.inc"
      >();
}

//===----------------------------------------------------------------------===//
// SimtVectorType
//===----------------------------------------------------------------------===//

LogicalResult
SimtVectorType::verifyParams(function_ref<InFlightDiagnostic()> emitError,
                             StringRef name) {
  return velkir::SimtVectorType::verifyParams(emitError, name);
}

SimtVectorType
SimtVectorType::getChecked(function_ref<InFlightDiagnostic()> emitError,
                           MLIRContext *context, StringRef name) {
  return velkir::getCheckedSimtVector<SimtVectorType>(emitError, context,
                                                      name);
}

Type SimtVectorType::parse(AsmParser &parser) {
  return velkir::parseSimtVector<SimtVectorType>(parser);
}

void SimtVectorType::print(AsmPrinter &printer) const {
  velkir::printSimtVector(printer, getName());
}

bool SimtVectorType::isHalfVector() const {
  return getName().starts_with("half");
}

bool SimtVectorType::isBFloat16Vector() const {
  return getName().starts_with("bfloat16");
}

bool SimtVectorType::isFloat8Vector() const {
  return getName().starts_with("float8_") || getName().starts_with("zufloat8");
}

//===----------------------------------------------------------------------===//
// ABI bit widths
//===----------------------------------------------------------------------===//

/// Width of a short vector by its name; see getSimtAbiBitWidth.
static std::optional<unsigned> getSimtVectorAbiBitWidth(StringRef name) {
  if (name == "half2" || name == "bfloat16x2_t")
    return 32;
  if (name == "zufloat8x2_t" || name == "float8_e4m3x2_t" ||
      name == "float8_e5m2x2_t")
    return 16;
  StringRef base = name.rtrim("0123456789");
  StringRef digits = name.drop_front(base.size());
  if (digits.empty() || base.empty())
    return std::nullopt;
  uint64_t lanes = 0;
  if (digits.getAsInteger(10, lanes) || lanes == 0 || lanes > UINT32_MAX)
    return std::nullopt;
  unsigned baseBits = llvm::StringSwitch<unsigned>(base)
                          .Cases("char", "uchar", 8)
                          .Cases("short", "ushort", 16)
                          .Cases("int", "uint", "float", 32)
                          .Cases("long", "ulong", "longlong", "ulonglong", 64)
                          .Default(0);
  if (baseBits == 0)
    return std::nullopt;
  // The product is taken in 32-bit unsigned arithmetic.
  return static_cast<unsigned>(static_cast<uint32_t>(lanes) * baseBits);
}

std::optional<unsigned> mlir::orvsimt::getSimtAbiBitWidth(Type type) {
  if (auto vector = dyn_cast<SimtVectorType>(type))
    return getSimtVectorAbiBitWidth(vector.getName());
  if (!type.isIntOrFloat())
    return std::nullopt;
  unsigned width = type.getIntOrFloatBitWidth();
  if (width == 0)
    return std::nullopt;
  return width;
}
