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

/// Like `parseInferredResultTypes`, for operations whose declared result may
/// differ from the inferred one (a compatible, less static type): an explicit
/// `-> type-list` after the operand types is read as the result types, and
/// without it the result types are inferred.
template <typename OpT>
ParseResult parseInferredOrExplicitResultTypes(OpAsmParser &parser, SMLoc loc,
                                               OperationState &state) {
  if (failed(parser.parseOptionalArrow()))
    return parseInferredResultTypes<OpT>(parser, loc, state);
  SmallVector<Type> types;
  if (parser.parseTypeList(types))
    return failure();
  state.addTypes(types);
  return success();
}

/// The printing half of `parseInferredOrExplicitResultTypes`: prints
/// ` -> type-list` unless inference gives back exactly the op's result types,
/// so that the printed form always reads back as the same operation.
template <typename OpT>
void printResultTypesUnlessInferred(OpAsmPrinter &printer, OpT op) {
  Operation *operation = op.getOperation();
  MLIRContext *context = operation->getContext();
  SmallVector<Type> inferred;
  LogicalResult result = failure();
  {
    // Printing reports nothing: a failed inference only means the types are
    // written out.
    ScopedDiagnosticHandler silence(context,
                                    [](Diagnostic &) { return success(); });
    result = OpT::inferReturnTypes(
        context, operation->getLoc(), operation->getOperands(),
        operation->getAttrDictionary(), operation->getPropertiesStorage(),
        operation->getRegions(), inferred);
  }
  if (succeeded(result) && TypeRange(inferred) == operation->getResultTypes())
    return;
  printer << " -> ";
  llvm::interleaveComma(operation->getResultTypes(), printer);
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
