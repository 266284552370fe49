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
#include "dialect/velkir/TypeParamParse.h"

#include "mlir/IR/DialectImplementation.h"

namespace mlir {
namespace velkir {

/// Reports a broken parameter rule through `emitError`, with `args` streamed
/// into the diagnostic, and fails. An emitter may hand back an inactive
/// diagnostic (a caller checking without reporting, like MLIR's
/// `emitOptionalError` without a location): nothing is streamed into it,
/// since an inactive diagnostic takes no arguments, and the check still
/// fails, since the failure never comes from the diagnostic (an inactive one
/// converts to success). Every checker that may be handed such an emitter
/// reports through here rather than streaming into `emitError()` itself.
template <typename... Args>
LogicalResult reportParamError(function_ref<InFlightDiagnostic()> emitError,
                               Args &&...args) {
  InFlightDiagnostic diag = emitError();
  if (Diagnostic *active = diag.getUnderlyingDiagnostic())
    (*active << ... << std::forward<Args>(args));
  return failure();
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
