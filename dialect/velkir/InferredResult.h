//===- InferredResult.h - reported result-type inference --------*- C++ -*-===//
//
// Running an operation's result-type inference on an operation state so that
// a failure is never silent: an inference that reports nothing itself is
// reported by the caller. Used by the custom parsers (VelkirOpAsm.h) and by
// `createWithInferredResult`, the checked alternative to the inferring
// builders that ODS generates (those stop the process on a failed inference).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_INFERREDRESULT_H
#define TOLVERNDSL_DIALECT_VELKIR_INFERREDRESULT_H

#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/STLExtras.h"

namespace mlir {
namespace velkir {

/// Runs `OpT`'s result-type inference on the operands, attributes and
/// properties of `state`, at `state.location`, appending to `inferred`. When
/// it fails without an error diagnostic of its own, `report` is called to
/// emit one; the result is then failure either way.
template <typename OpT>
LogicalResult
inferResultTypesOrReport(OperationState &state, SmallVectorImpl<Type> &inferred,
                         function_ref<InFlightDiagnostic()> report) {
  MLIRContext *context = state.getContext();
  bool reported = false;
  LogicalResult result = failure();
  {
    // Notice whether the inference reports an error itself; leave the
    // reporting to the handlers in place.
    ScopedDiagnosticHandler notice(context, [&](Diagnostic &diag) {
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        reported = true;
      return failure();
    });
    result = OpT::inferReturnTypes(context, state.location, state.operands,
                                   state.attributes.getDictionary(context),
                                   state.getRawProperties(), state.regions,
                                   inferred);
  }
  if (succeeded(result))
    return success();
  if (!reported) {
    InFlightDiagnostic diag = report();
    llvm::interleaveComma(state.operands, diag,
                          [&](Value v) { diag << v.getType(); });
  }
  return failure();
}

/// Creates an `OpT` whose result type is inferred, from the arguments of its
/// generated builder that takes the result type first (that type is left
/// out here). When inference fails, the failure is reported at `loc` and no
/// operation is created. For code that builds operations from input it has
/// not checked; the inferring builders stop the process instead.
template <typename OpT, typename... Args>
FailureOr<OpT> createWithInferredResult(OpBuilder &builder, Location loc,
                                        Args &&...args) {
  OperationState state(loc, OpT::getOperationName());
  OpT::build(builder, state, Type(), std::forward<Args>(args)...);
  state.types.clear();
  SmallVector<Type> inferred;
  if (failed(inferResultTypesOrReport<OpT>(state, inferred, [&] {
        return mlir::emitError(loc)
               << "cannot infer the result type from operand type(s) ";
      })))
    return failure();
  state.addTypes(inferred);
  return cast<OpT>(builder.create(state));
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_INFERREDRESULT_H
