//===- OrvVecOpAsm.h - custom directives of the orvvec forms ----*- C++ -*-===//
//
// Directives that several operation families share in their declarative
// assembly formats (`custom<Name>(...)` calls `parseName`/`printName`).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVVEC_ORVVECOPASM_H
#define TOLVERNDSL_DIALECT_ORVVEC_ORVVECOPASM_H

#include "mlir/IR/Builders.h"
#include "mlir/IR/OpImplementation.h"

namespace mlir::orvvec {

/// custom<StringValue>: a string property written on its own as a quoted
/// string without a type (`"norm"`). Anything else standing there is
/// "invalid kind of attribute specified"; an attribute parsed in full would
/// take the `: type` that follows in the form as its own.
inline ParseResult parseStringValue(OpAsmParser &parser, StringAttr &value) {
  SMLoc loc = parser.getCurrentLocation();
  std::string text;
  if (failed(parser.parseOptionalString(&text)))
    return parser.emitError(loc, "invalid kind of attribute specified");
  value = parser.getBuilder().getStringAttr(text);
  return success();
}

inline void printStringValue(OpAsmPrinter &printer, Operation *,
                             StringAttr value) {
  printer.printAttributeWithoutType(value);
}

} // namespace mlir::orvvec

#endif // TOLVERNDSL_DIALECT_ORVVEC_ORVVECOPASM_H
