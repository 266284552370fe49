//===- VelkirOpAsm.h - shared parse machinery of velkir ops -----*- C++ -*-===//
//
// Helpers for the hand-written custom forms of velkir operations. Forms are
// declarative wherever ODS can produce them (ops/README.md); these cover
// what the generated parsers do not.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIROPASM_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIROPASM_H

#include "dialect/velkir/InferredResult.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/STLExtras.h"

namespace mlir {
namespace velkir {

/// Adds to `state` the result types that `OpT` infers from the operands,
/// attributes and properties parsed so far. Result-type inference may fail
/// without a diagnostic of its own; the parse then reports at `loc` that the
/// result types could not be inferred, so that malformed text never fails
/// to parse silently.
template <typename OpT>
ParseResult parseInferredResultTypes(OpAsmParser &parser, SMLoc loc,
                                     OperationState &state) {
  SmallVector<Type> inferred;
  if (failed(inferResultTypesOrReport<OpT>(state, inferred, [&] {
        return parser.emitError(loc, "cannot infer the result type from "
                                     "operand type(s) ");
      })))
    return failure();
  state.addTypes(inferred);
  return success();
}

/// Prints `type` in its stripped form when it is a `TypeT`, as the
/// declarative forms print a single velkir type class; in full otherwise.
template <typename TypeT>
void printTypeStrippedAs(OpAsmPrinter &printer, Type type) {
  if (auto typed = dyn_cast<TypeT>(type))
    printer.printStrippedAttrOrType(typed);
  else
    printer << type;
}

/// Reads an optional attribute dictionary into `state` and checks the
/// inherent attributes found in it with `OpT`'s generated attribute checks,
/// reporting as a declarative form does ("'<op>' op attribute ...").
template <typename OpT>
ParseResult parseCheckedAttrDict(OpAsmParser &parser, OperationState &state) {
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(state.attributes))
    return failure();
  return OpT::verifyInherentAttrs(state.name, state.attributes, [&]() {
    return parser.emitError(loc)
           << "'" << state.name.getStringRef() << "' op ";
  });
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIROPASM_H
