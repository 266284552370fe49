//===- TensorTypes.td - pointer and tensor types ---------------------------===//

#ifndef VELKIR_TENSORTYPES_TD
#define VELKIR_TENSORTYPES_TD

def PointerType : Velkir_Type<"Pointer", "ptr"> {
  let summary = "VELKIR Pointer type containing memory location and data type";
  let description = [{
    A typed address in one memory location. Every pair of parameters is a
    valid pointer whose element does not nest velkir types deeper than the
    type parser reads. The element type prints in full form.

    Example: `!velkir.ptr<gm, f16>`, `!velkir.ptr<l1, !velkir.fp8_e8m0>`.
  }];
  let parameters = (ins "MemLoc":$memloc, "Type":$dtype);
  let genVerifyDecl = 1;
  let assemblyFormat = "`<` $memloc `,` $dtype `>`";
}

def TensorType : Velkir_Type<"Tensor", "tensor"> {
  let summary = "VELKIR Tensor type";
  let description = [{
    A pointer, the logical layout seen by operations, the physical layout of
    the storage, and the map kind relating the two. The type is checked only
    when parsed from text (or built through `getChecked`); builders are
    responsible for a consistent physical layout, normally the one from
    `derivePhysicalLayout`.

    Example: `!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>,
    <<(16, 32)>, <(32, 1)>>, identity>`.
  }];
  let parameters = (ins "PointerType":$pointer, "LayoutType":$logical_layout,
                        "LayoutType":$physical_layout,
                        "LayoutMapKind":$layout_map_kind);
  // Parsed by hand so that the tensor rules run; the messages are those of
  // the generated declarative parser.
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    /// The tensor rules (identity padding, fractal canonical shapes, SmallC0,
    /// MX scale, ...); the first violated one is the only diagnostic.
    static ::llvm::LogicalResult verifyParams(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        PointerType pointer, LayoutType logicalLayout,
        LayoutType physicalLayout, LayoutMapKind layoutMapKind);

    /// The uniqued tensor after `verifyParams`; null when it fails.
    static TensorType getChecked(
        ::llvm::function_ref<::mlir::InFlightDiagnostic()> emitError,
        ::mlir::MLIRContext *context, PointerType pointer,
        LayoutType logicalLayout, LayoutType physicalLayout,
        LayoutMapKind layoutMapKind);
  }];
}

#endif // VELKIR_TENSORTYPES_TD
