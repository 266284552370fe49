//===- StringValueAsm.h - string properties without type --------*- C++ -*-===//
//
// The `custom<StringValue>` directive of the declarative assembly formats of
// every dialect: a string property written on its own as a quoted string
// (`"norm"`). Header-only, so that a dialect using it gains no library.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_COMMON_STRINGVALUEASM_H
#define TOLVERNDSL_DIALECT_COMMON_STRINGVALUEASM_H

#include "mlir/IR/Builders.h"
#include "mlir/IR/OpImplementation.h"

namespace mlir::tolvern {

/// Reads a quoted string without a type into `value`. The string is read on
/// its own: an attribute parsed in full would take the `: type` that follows
/// in the form as its own. Anything else standing there is "invalid kind of
/// attribute specified", reported where it stands.
///
/// With `readOther`, a value of another kind is read before that report (a
/// number alone, so that the type list after it is not taken for its type),
/// so that a malformed one reports its own fault instead.
inline ParseResult parseStringValue(OpAsmParser &parser, StringAttr &value,
                                    bool readOther = false) {
  SMLoc loc = parser.getCurrentLocation();
  std::string text;
  if (succeeded(parser.parseOptionalString(&text))) {
    value = parser.getBuilder().getStringAttr(text);
    return success();
  }
  if (readOther) {
    APInt number;
    OptionalParseResult integer = parser.parseOptionalInteger(number);
    if (integer.has_value() && failed(*integer))
      return failure();
    Attribute other;
    if (!integer.has_value() && parser.parseAttribute(other))
      return failure();
  }
  return parser.emitError(loc, "invalid kind of attribute specified");
}

/// Prints what parseStringValue reads: the quoted string alone.
inline void printStringValue(OpAsmPrinter &printer, Operation *,
                             StringAttr value) {
  printer.printAttributeWithoutType(value);
}

} // namespace mlir::tolvern

#endif // TOLVERNDSL_DIALECT_COMMON_STRINGVALUEASM_H
