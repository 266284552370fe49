//===- ViewSliceOps.td - view and slice operations -------------------------===//
//
// The operations that derive a new tensor from an existing one without
// moving data: element-type views (`dtype_view`, `storage_cast`,
// `reinterpret_view`), a permutation (`permute_view`), a reshape
// (`reshape_view`), three kinds of slice (`tile_slice`, `memref_slice`,
// `local_slice`) and a run-time choice among tensors (`tensor_select`). All
// nine are pure and produce one tensor.
//
// Hand-written rules and result-type inference live in ViewSliceSemantics.cpp;
// the custom forms in ViewSliceOps.cpp. The operations that infer their
// result get the inferring builders ODS generates; those stop the process on
// a failed inference, so code building views from unchecked input uses
// `createWithInferredResult` (ViewSliceOps.h) instead.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_VIEW_SLICE_OPS_TD
#define VELKIR_VIEW_SLICE_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

class Velkir_ViewOp<string mnemonic, list<Trait> traits = []>
    : Velkir_Op<mnemonic, !listconcat([Pure], traits)> {
  let results = (outs Velkir_Tensor:$result);
  let hasVerifier = 1;
  let hasCustomAssemblyFormat = 1;
}

// A view whose result type is inferred by hand.
class Velkir_InferredViewOp<string mnemonic, list<Trait> traits = []>
    : Velkir_ViewOp<mnemonic, !listconcat(traits,
          [DeclareOpInterfaceMethods<InferTypeOpInterface>])>;

// A view inferred by hand and compared with a declared type by its own rule.
class Velkir_CompatibleViewOp<string mnemonic, list<Trait> traits = []>
    : Velkir_InferredViewOp<mnemonic, traits> {
  let extraClassDeclaration = [{
    static bool isCompatibleReturnTypes(::mlir::TypeRange inferred,
                                        ::mlir::TypeRange declared);
  }];
}

//===----------------------------------------------------------------------===//
// Element-type views
//===----------------------------------------------------------------------===//

def Velkir_DTypeViewOp
    : Velkir_InferredViewOp<"dtype_view",
                            [TypedAddressBoundaryOpInterface]> {
  let summary = "flat tensor read under another element width";
  let arguments = (ins Velkir_Tensor:$source, TypeAttr:$dtype);
}

def Velkir_StorageCastOp
    : Velkir_ViewOp<"storage_cast", [TypedAddressBoundaryOpInterface]> {
  let summary = "on-chip tensor read as another element type at a byte offset";
  let arguments = (ins Velkir_Tensor:$source, TypeAttr:$dtype,
                       DefaultValuedAttr<I64Attr, "0">:$offset_bytes);
  let hasCustomAssemblyFormat = 0;
  let assemblyFormat =
      "$source attr-dict `:` type($source) `->` type($result)";
}

def Velkir_ReinterpretViewOp : Velkir_CompatibleViewOp<"reinterpret_view"> {
  let summary = "tile-shaped view of a buffer, optionally re-typed";
  let arguments = (ins Velkir_Tensor:$source, Velkir_Tile:$shape,
                       TypeAttr:$dtype,
                       DefaultValuedAttr<I64Attr, "0">:$offset_bytes,
                       OptionalAttr<I64ArrayAttr>:$user_stride,
                       UnitAttr:$preserve_layout);
}

//===----------------------------------------------------------------------===//
// Permutation and reshape
//===----------------------------------------------------------------------===//

def Velkir_PermuteViewOp : Velkir_InferredViewOp<"permute_view"> {
  let summary = "flat GM tensor with its axes reordered";
  let arguments = (ins Velkir_Tensor:$source, DenseI64ArrayAttr:$dims);
}

def Velkir_ReshapeViewOp : Velkir_InferredViewOp<"reshape_view"> {
  let summary = "contiguous flat tensor with a new row-major shape";
  let arguments = (ins Velkir_Tensor:$source, Variadic<I64>:$dynamic_values,
                       DenseI64ArrayAttr:$new_shape);
}

//===----------------------------------------------------------------------===//
// Slices
//===----------------------------------------------------------------------===//

def Velkir_TileSliceOp
    : Velkir_CompatibleViewOp<"tile_slice", [FormattedGMMetadataConsumer]> {
  let summary = "one tile of a tensor at a tile coordinate";
  let arguments = (ins Velkir_Tensor:$source, Velkir_Tile:$tile,
                       Velkir_Coord:$coord);
}

def Velkir_MemRefSliceOp
    : Velkir_InferredViewOp<"memref_slice", [FormattedGMMetadataConsumer]> {
  let summary = "points or intervals of a tensor, nesting and strides kept";
  let arguments = (ins Velkir_Tensor:$memref, Velkir_Coord:$coord,
                       Optional<Velkir_Shape>:$sizes);
  let extraClassDeclaration = [{
    /// Whether the operation is the interval form (it has `sizes`).
    bool hasSizes() { return getNumOperands() > 2; }
  }];
}

def Velkir_LocalSliceOp : Velkir_CompatibleViewOp<"local_slice"> {
  let summary = "explicit-shape access window of an on-chip buffer";
  let arguments = (ins Velkir_Tensor:$source, Velkir_Tile:$tile,
                       DefaultValuedAttr<I64Attr, "0">:$offset_bytes,
                       Optional<I64>:$offset,
                       OptionalAttr<I64ArrayAttr>:$user_stride,
                       OptionalAttr<I64Attr>:$layout_map);
}

//===----------------------------------------------------------------------===//
// Selection
//===----------------------------------------------------------------------===//

def Velkir_TensorSelectOp : Velkir_ViewOp<"tensor_select"> {
  let summary = "selects one of its candidate tensors by index";
  let arguments = (ins I64:$selector, Variadic<Velkir_Tensor>:$candidates);
  let hasCustomAssemblyFormat = 0;
  let assemblyFormat = [{
    $selector `,` $candidates attr-dict `:`
    custom<TensorSelectTypes>(ref($candidates), type($candidates),
                              type($result))
  }];
}

#endif // VELKIR_VIEW_SLICE_OPS_TD
