//===- VelkirTypes.h - the velkir types -------------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRTYPES_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRTYPES_H

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypeInterfaces.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Types.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirEnums.h"

#define GET_TYPEDEF_CLASSES
#include "dialect/velkir/VelkirTypes.h.inc"

#include "dialect/velkir/IntTuple.h"

#include "mlir/IR/DialectImplementation.h"

namespace mlir {
namespace velkir {

/// Parses one parameter of a velkir type exactly as a generated declarative
/// type parser does: the parameter's `FieldParser`, and when that fails the
/// standard message "failed to parse <typeName> parameter '<paramName>' which
/// is to be a `<cppType>`" at the current location. Hand-written parsers of
/// checked types use it so their messages match the generated ones.
template <typename T>
FailureOr<T> parseTypeParameter(AsmParser &parser, StringRef typeName,
                                StringRef paramName, StringRef cppType) {
  FailureOr<T> result = FieldParser<T>::parse(parser);
  if (failed(result))
    parser.emitError(parser.getCurrentLocation())
        << "failed to parse " << typeName << " parameter '" << paramName
        << "' which is to be a `" << cppType << "`";
  return result;
}

/// Prints a type parameter in stripped form (an alias, or the body without
/// prefix and mnemonic); a null parameter, which only unchecked `get` can
/// produce, prints as MLIR prints a null type.
template <typename T>
void printStrippedType(AsmPrinter &printer, T type) {
  if (type)
    printer.printStrippedAttrOrType(type);
  else
    printer << Type();
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRTYPES_H
