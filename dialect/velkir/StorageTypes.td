//===- StorageTypes.td - storage element and SIMT vector types -------------===//
//
// Narrow number formats the builtin types do not offer. They are storage
// only (no arithmetic) and can be the element type of builtin memrefs. Their
// per-element storage widths (8 or 4 bits) are answered by
// getStorageElementBitWidth (PhysicalLayout.h).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_STORAGETYPES_TD
#define VELKIR_STORAGETYPES_TD

class Velkir_StorageElementType<string name, string typeMnemonic>
    : Velkir_Type<name, typeMnemonic, [MemRefElementTypeInterface]> {
  let description = [{
    Storage only: tensors, pointers, memrefs and data-struct fields may hold
    it and copies move it, but no operation computes on it.
  }];
}

def FP8E8M0Type : Velkir_StorageElementType<"FP8E8M0", "fp8_e8m0"> {
  let summary = "8-bit exponent-only scale value (MX scale data)";
}
def ZuFloat8Type : Velkir_StorageElementType<"ZuFloat8", "zufloat8"> {
  let summary = "ZuFloat8, an 8-bit floating-point storage format";
  let description = [{
    One byte per element; storage only: tensors, pointers, memrefs and
    data-struct fields may hold it, copies move it and the cube consumes it
    (with `velkir.cube_enable_zuf8`), but no operation computes on it. The
    OrvaneC emitter names it `zufloat8_t`.
  }];
}
def Fp4x2E2M1Type : Velkir_StorageElementType<"Fp4x2E2M1", "fp4x2_e2m1"> {
  let summary = "4-bit float (2 exponent, 1 mantissa bit), two per byte";
}
def Fp4x2E1M2Type : Velkir_StorageElementType<"Fp4x2E1M2", "fp4x2_e1m2"> {
  let summary = "4-bit float (1 exponent, 2 mantissa bits), two per byte";
}
def Int4x2Type : Velkir_StorageElementType<"Int4x2", "int4x2"> {
  let summary = "4-bit integer, two per byte";
}

def SimtVectorType : Velkir_Type<"SimtVector", "simt_vector"> {
  let summary = "SIMT short vector named by its device C type";
  let description = [{
    A short vector value of the SIMT programming model, named by its device
    C type name: a base name (char, uchar, short, ushort, int, uint, long,
    ulong, longlong, ulonglong, float) followed by 2, 3 or 4 lanes, or one of
    half2, bfloat16x2_t, zufloat8x2_t, float8_e4m3x2_t, float8_e5m2x2_t.

    Example: `!velkir.simt_vector<"float4">`.
  }];
  let parameters = (ins StringRefParameter<>:$name);
  // Hand-written so the text form is checked (plain `get` never checks);
  // the messages are those of the generated declarative parser.
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// True for the accepted device short vector type names.
    static bool isSupportedName(::llvm::StringRef name);

    /// Fails with "unsupported SIMT short vector type: <name>" for a name
    /// that is not accepted.
    static ::llvm::LogicalResult verifyParams(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::llvm::StringRef name);

    /// The uniqued type after `verifyParams`; null when it fails.
    static SimtVectorType getChecked(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::MLIRContext *context, ::llvm::StringRef name);
  }];
}

#endif // VELKIR_STORAGETYPES_TD
