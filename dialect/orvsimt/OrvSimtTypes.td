//===- OrvSimtTypes.td - the orvsimt types ---------------------------------===//
//
// The short vector of the SIMT C programming interface, named by its C type.
// As with the velkir types, plain `get` never checks: the check is the static
// `verifyParams` (MLIR's `get` would assert a function named `verify` in
// builds without NDEBUG), `getChecked` and the parser run it.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_TYPES_TD
#define ORVSIMT_TYPES_TD

include "mlir/IR/AttrTypeBase.td"
include "dialect/orvsimt/OrvSimtDialect.td"

def OrvSimt_SimtVectorType : TypeDef<OrvSimt_Dialect, "SimtVector"> {
  let mnemonic = "simt_vector";
  let summary = "SIMT short vector named by its device C type";
  let description = [{
    A two-, three- or four-lane vector of a C scalar type, or a pair of
    16-bit or 8-bit floats, identified by the C name alone. It accepts the
    same names as `!velkir.simt_vector`.

    Example: `!orvsimt.simt_vector<"half2">`.
  }];
  let parameters = (ins StringRefParameter<>:$name);
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// Fails with "unsupported SIMT short vector type: <name>" for a name
    /// that is not one of the accepted device short vector type names.
    static ::llvm::LogicalResult verifyParams(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::llvm::StringRef name);

    /// The uniqued type after `verifyParams`; null when it fails.
    static SimtVectorType getChecked(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::MLIRContext *context, ::llvm::StringRef name);

    /// The name begins with "half".
    bool isHalfVector() const;
    /// The name begins with "bfloat16".
    bool isBFloat16Vector() const;
    /// The name begins with "float8_" or "zufloat8".
    bool isFloat8Vector() const;
  }];
}

#endif // ORVSIMT_TYPES_TD
