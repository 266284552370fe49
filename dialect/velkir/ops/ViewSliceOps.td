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
    The same bytes of a flat identity/ND tensor read as elements of `dtype`:
    the shape and strides are rescaled by the ratio of the element widths
    (innermost stride 1). Both element types must be 8-, 16-, 32- or 64-bit
    storage scalars (no `i1`, no 4-bit types), every extent and stride
    positive, and the ratio must divide the shape and strides exactly.

    Syntax: `velkir.dtype_view %source {dtype = T} : SOURCE`, the result
    type inferred.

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
    The storage of an on-chip tensor read as `dtype` from `offset_bytes`
    (default 0) on, with the result's shape: a typed window checked against
    every allocation the source may address, so it must fit inside each.
    Used with `storage_type` on `velkir.onchip_alloc` to place a view at a
    byte offset of a larger slot.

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
    A view of the buffer `source` with the shape of `tile`, read as `dtype`,
    starting `offset_bytes` (default 0) bytes in; `user_stride` gives
    explicit strides, `preserve_layout` (default false) keeps the parent's
    strides and physical layout. With the source's element type it is an
    access window checked as `velkir.local_slice` is; with another element
    type a compact typed window checked against every allocation the source
    may address. `dtype` must equal the result's element type.

    Syntax: `velkir.reinterpret_view %source, %tile attr-dict : SOURCE,
    TILE`, the result type inferred.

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
    A flat GM tensor with its axes reordered: result axis i is source axis
    `dims[i]`, strides permuted alike; no data moves. `dims` must name every
    axis exactly once, and the logical and physical layouts must be flat and
    of one rank.

    Syntax: `velkir.permute_view %source dims = [d0, d1, ...] attr-dict :
    SOURCE`, the result type inferred.

    ```mlir
    %0 = velkir.permute_view %g dims = [1, 0] : !gm32
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, DenseI64ArrayAttr:$dims);
}

def Velkir_ReshapeViewOp : Velkir_InferredViewOp<"reshape_view"> {
  let summary = "contiguous flat tensor with a new row-major shape";
  let description = [{
    A contiguous flat tensor seen with the row-major shape `new_shape`; a -1
    extent is dynamic and takes the next of `dynamic_values`. The source
    must be flat, of rank one or more, of an 8- to 64-bit storage scalar;
    every static extent positive, one value per dynamic extent, and the
    packed layout representable in 64 bits.

    Syntax: `velkir.reshape_view %source new_shape = [..] ((%v, ...))?
    attr-dict : SOURCE`, the result type inferred.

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
    The tile of `source` at tile coordinate `coord`: along each of the
    tile's axes (the trailing axes of the source), the slice starts at
    `coord[i] * tile[i]` and is `tile[i]` long, keeping the source's
    strides. The last tile of an axis that the tile does not divide is
    partial: its extent is `extent - start` when the coordinate is static,
    and dynamic (-1) when the coordinate is known only at run time, so a GM
    `tile_slice` at a run-time coordinate has a dynamic extent on that axis.
    The result type is inferred. The verifier checks that every tile leaf is
    a positive constant or carries a tile alignment (`<(16, -1), align = [1,
    16]>`), that dynamic tile leaves slice only an identity/ND GM tensor,
    that a tile on an NZ tensor follows its fractal grid, and that on an
    on-chip tensor a static coordinate selects a tile inside the axis (GM
    coordinates are not bounded).

    Syntax: `velkir.tile_slice %source, %tile, %coord attr-dict : SOURCE,
    TILE, COORD`, each type in its short form, the result type inferred.

    ```mlir
    %t = velkir.make_tile() : <(16, 16)>
    %c = velkir.make_coord() : <(1, 2)>
    %0 = velkir.tile_slice %g, %t, %c : !gm16, <(16, 16)>, <(1, 2)>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$source, Velkir_Tile:$tile,
                       Velkir_Coord:$coord);
}

def Velkir_MemRefSliceOp
    : Velkir_InferredViewOp<"memref_slice", [FormattedGMMetadataConsumer]> {
  let summary = "points or intervals of a tensor, nesting and strides kept";
  let description = [{
    Points or intervals of a tensor. Without `sizes`, each leaf of `coord`
    fixes a position on its axis, which the result keeps with extent 1, and
    the keep marker -2 keeps the whole axis. With `sizes` (the interval
    form) a leaf starts an interval of `sizes[i]` elements; kept axes write
    the size placeholder 1. Nesting and strides are kept; the result type is
    inferred. The verifier checks the coordinate's nesting against the
    source's shape, that fixed positions and intervals lie inside their axis
    (non-negative starts, positive sizes, start plus size within the
    extent), that interval slices are of identity/ND tensors or of L1 NZ row
    intervals with contiguous rows, and that a dynamic interval size comes
    from `velkir.assume_positive` (the tail idiom `min(N - i, T)`).

    Syntax: `velkir.memref_slice %source, %coord (, %sizes)? attr-dict :
    SOURCE, COORD (, SIZES)?`, the sizes' type in full.

    ```mlir
    %s = velkir.assume_positive %n : i64
    %z = velkir.make_shape(%s) : <(-1, 1)>
    %i = velkir.make_coord() : <(2, -2)>
    %1 = velkir.memref_slice %g, %i, %z : !gm32, <(2, -2)>, !velkir.shape<(-1, 1)>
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
    An access window of an on-chip buffer with the explicit shape of `tile`,
    starting `offset_bytes` (default 0) bytes into the buffer, or at the
    run-time offset `offset`. Without `user_stride` the window's rows are
    padded (a `(16, 10)` f16 window gets strides `(16, 1)`); `user_stride`
    gives its strides; `layout_map` re-anchors it in another layout map (1:
    NZ). The result type is inferred. The window rules check that the window
    fits the buffer's capacity, that `offset_bytes` is non-negative, a whole
    number of elements and a multiple of the memory's window alignment (128
    bytes on BIAS), and that a run-time offset comes from
    `velkir.assume_positive`.

    Syntax: `velkir.local_slice %source, %tile (offset(%offset))? attr-dict
    : SOURCE, TILE`; `offset_bytes` 0 is left out.

    ```mlir
    %o = velkir.assume_positive %n : i64
    %4 = velkir.local_slice %u, %t offset(%o) : !ub16, <(16, 10)>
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
    The candidate tensor numbered `selector` (0 for the first), chosen at
    run time; all candidates have the result's type. This is how a kernel
    names a slot chosen at run time, such as the half of a double buffer a
    loop iteration fills; the synchronization passes track every candidate
    it may select. The verifier requires at least one candidate.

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
