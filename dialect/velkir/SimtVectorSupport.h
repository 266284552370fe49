//===- SimtVectorSupport.h - short-vector types of two dialects -*- C++ -*-===//
//
// `!velkir.simt_vector<"name">` and `!orvsimt.simt_vector<"name">` are one
// type in two dialects: the lowering maps each velkir short vector to the
// orvsimt one of the same name. Both accept the names of
// `velkir::SimtVectorType::isSupportedName` and share the checked
// construction and the text form below; `T` is either type class.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_SIMTVECTORSUPPORT_H
#define TOLVERNDSL_DIALECT_VELKIR_SIMTVECTORSUPPORT_H

#include "dialect/velkir/TypeParamParse.h"

#include "mlir/IR/DialectImplementation.h"

#include <string>

namespace mlir {
namespace velkir {

/// The uniqued short vector `T` named `name` after `T::verifyParams`; null
/// when the name is not accepted.
template <typename T>
T getCheckedSimtVector(function_ref<InFlightDiagnostic()> emitError,
                       MLIRContext *context, StringRef name) {
  if (failed(T::verifyParams(emitError, name)))
    return {};
  return T::get(context, name);
}

/// Parses `<"name">` after the mnemonic, with the messages of a generated
/// declarative parser, and checks the name (reported at the `<`).
template <typename T>
Type parseSimtVector(AsmParser &parser) {
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseLess())
    return {};
  FailureOr<std::string> name = parseTypeParameter<std::string>(
      parser, "SimtVectorType", "name", "::llvm::StringRef");
  if (failed(name) || parser.parseGreater())
    return {};
  return parser.getChecked<T>(loc, parser.getContext(), StringRef(*name));
}

/// Prints `<"name">`, the name with the printer's string escapes.
inline void printSimtVector(AsmPrinter &printer, StringRef name) {
  printer << '<';
  printer.printString(name);
  printer << '>';
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_SIMTVECTORSUPPORT_H
