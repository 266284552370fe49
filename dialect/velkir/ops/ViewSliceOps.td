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
  let description = [{
    Flat tensor read under another element width. The verifier reports:
    "source and destination dtype must be canonical 8/16/32/64-bit storage
    scalar types (bool and sub-byte types are unsupported)"; "supports only
    flat Identity/ND Tensors"; "requires a flat Tensor with rank greater
    than zero"; "requires innermost stride 1"; "shape[…] must be positive";
    "stride[…] must be positive"; "dtype ratio cannot be represented by the
    input shape/stride without division remainder or overflow".

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %4 = velkir.dtype_view %g {dtype = f16} : !gm32
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, TypeAttr:$dtype);
}

def Velkir_StorageCastOp
    : Velkir_ViewOp<"storage_cast", [TypedAddressBoundaryOpInterface]> {
  let summary = "on-chip tensor read as another element type at a byte offset";
  let description = [{
    On-chip tensor read as another element type at a byte offset. Defaults:
    `offset_bytes` (default `0`).

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %8 = velkir.storage_cast %slot {dtype = i8} : !slot -> !velkir.tensor<<ub, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, TypeAttr:$dtype,
                       Tolvern_DefaultValuedAttr<I64Attr, "0">:$offset_bytes);
  let hasCustomAssemblyFormat = 0;
  let assemblyFormat =
      "$source attr-dict `:` type($source) `->` type($result)";
}

def Velkir_ReinterpretViewOp : Velkir_CompatibleViewOp<"reinterpret_view"> {
  let summary = "tile-shaped view of a buffer, optionally re-typed";
  let description = [{
    Tile-shaped view of a buffer, optionally re-typed. Defaults:
    `offset_bytes` (default `0`), `preserve_layout` (default `false`). The
    verifier reports: "dtype must equal result element type"; "omitted shape
    must preserve the input logical shape".

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %5 = velkir.reinterpret_view %slot, %t {dtype = i8} : !slot, <(16, 16)>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, Velkir_Tile:$shape,
                       TypeAttr:$dtype,
                       Tolvern_DefaultValuedAttr<I64Attr, "0">:$offset_bytes,
                       OptionalAttr<I64ArrayAttr>:$user_stride,
                       UnitAttr:$preserve_layout);
}

//===----------------------------------------------------------------------===//
// Permutation and reshape
//===----------------------------------------------------------------------===//

def Velkir_PermuteViewOp : Velkir_InferredViewOp<"permute_view"> {
  let summary = "flat GM tensor with its axes reordered";
  let description = [{
    Flat GM tensor with its axes reordered. The verifier reports: "currently
    supports only GM memrefs"; "currently supports only flat logical and
    physical layouts"; "logical and physical layouts must have the same
    rank"; "dims must contain exactly one entry for each of … axes";
    "dims[…] = … is out of range for rank"; "dims contains duplicate axis";
    "failed to infer the permuted result type".

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %0 = velkir.permute_view %g dims = [1, 0] : !gm32
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, DenseI64ArrayAttr:$dims);
}

def Velkir_ReshapeViewOp : Velkir_InferredViewOp<"reshape_view"> {
  let summary = "contiguous flat tensor with a new row-major shape";
  let description = [{
    Contiguous flat tensor with a new row-major shape. The verifier reports:
    "currently supports only flat Tensor layouts"; "does not support rank-0
    input"; "supports only canonical 8/16/32/64-bit storage scalar types
    (bool and sub-byte types are unsupported)"; "new_shape must not be
    empty"; "new_shape[…] = … must be positive"; "new_shape has … dynamic
    leaves but … dynamic values were supplied"; "new_shape packed row-major
    layout cannot be represented in int64"; "failed to infer the reshaped
    result type".

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %3 = velkir.reshape_view %g new_shape = [2, 16] : !gm32
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, Variadic<I64>:$dynamic_values,
                       DenseI64ArrayAttr:$new_shape);
}

//===----------------------------------------------------------------------===//
// Slices
//===----------------------------------------------------------------------===//

def Velkir_TileSliceOp
    : Velkir_CompatibleViewOp<"tile_slice", [FormattedGMMetadataConsumer]> {
  let summary = "one tile of a tensor at a tile coordinate";
  let description = [{
    One tile of a tensor at a tile coordinate. The verifier reports:
    "requires a TileType tile operand"; "tile leaf … must be a positive
    compile-time constant or carry a TileType alignment declaration"; "tile
    leaf … must be positive, got"; "dynamic tile leaves currently require an
    Identity/ND GM input".

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %3 = velkir.tile_slice %nz, %t4, %z : !nz, <(16, 8)>, <(0, 0)>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, Velkir_Tile:$tile,
                       Velkir_Coord:$coord);
}

def Velkir_MemRefSliceOp
    : Velkir_InferredViewOp<"memref_slice", [FormattedGMMetadataConsumer]> {
  let summary = "points or intervals of a tensor, nesting and strides kept";
  let description = [{
    Points or intervals of a tensor, nesting and strides kept. The verifier
    reports: "coord tree must match the parent logical shape tree"; "could
    not infer the … slice result type"; "result type … does not match
    inferred slice type"; "dynamic fixed coordinate at axis … is outside [0,
    0)"; "fixed coordinate at axis … must be non-negative, got"; "fixed
    coordinate … at axis … is outside [0, …)"; "interval slices support
    Identity/ND or L1 NZ row intervals with contiguous physical rows and
    other axes kept"; "interval coord and sizes trees must be isomorphic to
    the parent logical shape tree"; "keep axis … must use the canonical size
    placeholder 1"; "interval start at axis … must be non-negative, got";
    "interval size at axis … must be strictly positive, got"; "interval axis
    … has a zero parent extent"; "interval start … at axis … is outside [0,
    …)"; "interval size … at axis … exceeds parent extent"; "interval at
    axis … with start … and size … exceeds parent extent"; "dynamic interval
    size at axis … requires a velkir.assume_positive witness".

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %0 = velkir.memref_slice %g, %c : !gm32, <(1, -2)>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$memref, Velkir_Coord:$coord,
                       Optional<Velkir_Shape>:$sizes);
  let extraClassDeclaration = [{
    /// Whether the operation is the interval form (it has `sizes`).
    bool hasSizes() { return getNumOperands() > 2; }
  }];
}

def Velkir_LocalSliceOp : Velkir_CompatibleViewOp<"local_slice"> {
  let summary = "explicit-shape access window of an on-chip buffer";
  let description = [{
    Explicit-shape access window of an on-chip buffer. Defaults:
    `offset_bytes` (default `0`).

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %0 = velkir.local_slice %u, %t : !ub16, <(16, 10)>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, Velkir_Tile:$tile,
                       Tolvern_DefaultValuedAttr<I64Attr, "0">:$offset_bytes,
                       Optional<I64>:$offset,
                       OptionalAttr<I64ArrayAttr>:$user_stride,
                       OptionalAttr<I64Attr>:$layout_map);
}

//===----------------------------------------------------------------------===//
// Selection
//===----------------------------------------------------------------------===//

def Velkir_TensorSelectOp : Velkir_ViewOp<"tensor_select"> {
  let summary = "selects one of its candidate tensors by index";
  let description = [{
    Selects one of its candidate tensors by index. The verifier reports:
    "requires at least one tensor operand"; "tensor #… type … does not match
    result type".

    From test/dialect/velkir/ops/view-slice.mlir:

    ```mlir
    %0 = velkir.tensor_select %s, %a, %b : !ub16
    ```
  }];
  let arguments = (ins I64:$selector, Variadic<Velkir_Tensor>:$candidates);
  let hasCustomAssemblyFormat = 0;
  let assemblyFormat = [{
    $selector `,` $candidates attr-dict `:`
    custom<TensorSelectTypes>(ref($candidates), type($candidates),
                              type($result))
  }];
}

#endif // VELKIR_VIEW_SLICE_OPS_TD
