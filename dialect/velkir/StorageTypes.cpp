//===- StorageTypes.cpp - storage element and SIMT vector types -----------===//
//
// The five storage element types are parameterless singletons whose text
// form is the mnemonic alone; everything about them is generated.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"
#include "dialect/velkir/SimtVectorSupport.h"

#include "mlir/IR/DialectImplementation.h"

using namespace mlir;
using namespace mlir::velkir;

// A name passes either whole, from the fixed list, or as a base name followed by a single lane
// digit. For example, "float4" splits into "float" and "4" and passes, while "float" (no digit)
// and "float8" (8 is no lane count) fail.
bool SimtVectorType::isSupportedName(StringRef name) {
  static constexpr StringLiteral kFixedNames[] = {
      "half2", "bfloat16x2_t", "zufloat8x2_t", "float8_e4m3x2_t",
      "float8_e5m2x2_t"};
  static constexpr StringLiteral kBaseNames[] = {
      "char", "uchar", "short",    "ushort",    "int",  "uint",
      "long", "ulong", "longlong", "ulonglong", "float"};
  // The fixed names are matched whole because the split below would refuse them: "half2" would
  // leave "half", which is no base name.
  if (llvm::is_contained(kFixedNames, name))
    return true;
  if (name.size() < 2)
    return false;
  // Exactly one character is taken as the lane count, so "int16" is tried as "int1" and "6" and is
  // refused.
  StringRef lanes = name.take_back();
  return (lanes == "2" || lanes == "3" || lanes == "4") &&
         llvm::is_contained(kBaseNames, name.drop_back());
}

LogicalResult
SimtVectorType::verifyParams(function_ref<InFlightDiagnostic()> emitError,
                             StringRef name) {
  if (isSupportedName(name))
    return success();
  return reportParamError(emitError,
                          "unsupported SIMT short vector type: ", name);
}

SimtVectorType
SimtVectorType::getChecked(function_ref<InFlightDiagnostic()> emitError,
                           MLIRContext *context, StringRef name) {
  // The diagnostic is emitted during the check, and the caller then sees a null type.
  return getCheckedSimtVector<SimtVectorType>(emitError, context, name);
}

Type SimtVectorType::parse(AsmParser &parser) {
  return parseSimtVector<SimtVectorType>(parser);
}

void SimtVectorType::print(AsmPrinter &printer) const {
  printSimtVector(printer, getName());
}
