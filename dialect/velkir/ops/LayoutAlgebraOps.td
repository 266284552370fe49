//===- LayoutAlgebraOps.td - layout-algebra operations -------------------===//
//
// The operations that build and take apart shapes, strides, coordinates,
// tiles, layouts and partition tilers, convert between coordinates and
// linear indices, and query tensors for their layouts. All of them are pure
// and produce one result.
//
// Static tree structure and static leaves live in the result type; the
// constructors take one i64 operand per dynamic (-1) leaf of their result.
//
// Hand-written rules (LayoutAlgebraSemantics.cpp): `verify` where
// `hasVerifier` is set, `inferReturnTypes` where InferTypeOpInterface is
// declared with DeclareOpInterfaceMethods. The other inferring operations
// get a generated inference: ODS adds InferTypeOpInterface by itself to an
// operation whose result type is buildable (i64 here), and generates it
// from operand 0 where SameOperandsAndResultType is listed with the
// interface.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_LAYOUT_ALGEBRA_OPS_TD
#define VELKIR_LAYOUT_ALGEBRA_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

//===----------------------------------------------------------------------===//
// Tree constructors
//===----------------------------------------------------------------------===//

class Velkir_MakeTreeOp<string mnemonic, Type resultType>
    : Velkir_Op<mnemonic, [Pure]> {
  let arguments = (ins Variadic<I64>:$dynamic_values);
  let results = (outs resultType:$result);
  let hasVerifier = 1;
  let assemblyFormat =
      "`(` $dynamic_values `)` attr-dict `:` type($result)";
}

def Velkir_MakeShapeOp : Velkir_MakeTreeOp<"make_shape", Velkir_Shape> {
  let summary = "builds a shape from its type and its dynamic extents";
  let description = [{
    A shape value of the result type; the type fixes the tree and its static
    extents, and `dynamic_values` supply the -1 leaves in depth-first order
    (the verifier requires exactly one `i64` per -1 leaf). An extent known
    at run time, such as a tail length, is written this way.

    ```mlir
    %s = velkir.make_shape(%n) : <-1>
    ```
  }];
}
def Velkir_MakeStrideOp : Velkir_MakeTreeOp<"make_stride", Velkir_Stride> {
  let summary = "builds a stride from its type and its dynamic strides";
  let description = [{
    A stride value of the result type; `dynamic_values` supply its -1 leaves
    in depth-first order, one `i64` each (checked).

    ```mlir
    %st = velkir.make_stride() : <(1)>
    ```
  }];
}
def Velkir_MakeTileOp : Velkir_MakeTreeOp<"make_tile", Velkir_Tile> {
  let summary = "builds a tile from its type and its dynamic extents";
  let description = [{
    A tile value of the result type (`!velkir.tile`), the extents of one
    tile for `velkir.tile_slice`, `velkir.local_slice` and
    `velkir.ceil_div`; `dynamic_values` supply its -1 leaves, one `i64` each
    (checked).

    ```mlir
    %k = velkir.make_tile() : <4>
    ```
  }];
}
def Velkir_MakeCoordOp : Velkir_MakeTreeOp<"make_coord", Velkir_Coord> {
  let summary = "builds a coordinate from its type and its dynamic values";
  let description = [{
    A coordinate value of the result type; `dynamic_values` supply its -1
    leaves in depth-first order, one `i64` each (checked). A run-time
    position, such as the tile index of a loop, is a -1 leaf; -2 is the keep
    marker of `velkir.memref_slice`.

    ```mlir
    %c = velkir.make_coord() : <(1, 2)>
    ```
  }];
}

def Velkir_MakeLayoutOp : Velkir_Op<"make_layout", [Pure]> {
  let summary = "pairs a shape with a stride";
  let description = [{
    A layout from a shape and a stride (its extents and strides); the result
    type is `!velkir.layout<SHAPE, STRIDE>`.

    ```mlir
    %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
    ```
  }];
  let arguments = (ins Velkir_Shape:$shape, Velkir_Stride:$stride);
  let results = (outs Velkir_Layout:$result);
  let assemblyFormat = [{
    $shape `,` $stride attr-dict `:` type($shape) `,` type($stride) `->`
    type($result)
  }];
}

//===----------------------------------------------------------------------===//
// Extractors
//===----------------------------------------------------------------------===//

class Velkir_ExtractFromLayoutOp<string mnemonic, Type resultType>
    : Velkir_Op<mnemonic,
                [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let arguments = (ins Velkir_Layout:$layout);
  let results = (outs resultType:$result);
  let assemblyFormat =
      "$layout attr-dict `:` type($layout) `->` type($result)";
}

def Velkir_ExtractShapeOp
    : Velkir_ExtractFromLayoutOp<"extract_shape", Velkir_Shape> {
  let summary = "shape of a layout";
  let description = [{
    Shape of a layout.

    From test/dialect/velkir/ops/layout-algebra-canonicalize.mlir:

    ```mlir
    %s = velkir.extract_shape %l : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
    ```
  }];
}
def Velkir_ExtractStrideOp
    : Velkir_ExtractFromLayoutOp<"extract_stride", Velkir_Stride> {
  let summary = "stride of a layout";
  let description = [{
    Stride of a layout.

    From test/dialect/velkir/ops/layout-algebra.mlir:

    ```mlir
    %1 = velkir.extract_stride %l : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
    ```
  }];
}
def Velkir_ExtractPhysicalShapeOp
    : Velkir_ExtractFromLayoutOp<"extract_physical_shape", Velkir_Shape> {
  let summary = "shape of a physical layout";
  let description = [{
    Shape of a physical layout.

    From test/dialect/velkir/ops/layout-algebra-canonicalize.mlir:

    ```mlir
    %ps = velkir.extract_physical_shape %pl : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
    ```
  }];
}
def Velkir_ExtractPhysicalStrideOp
    : Velkir_ExtractFromLayoutOp<"extract_physical_stride", Velkir_Stride> {
  let summary = "stride of a physical layout";
  let description = [{
    Stride of a physical layout.

    From test/dialect/velkir/ops/layout-algebra.mlir:

    ```mlir
    %3 = velkir.extract_physical_stride %l : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
    ```
  }];
}

class Velkir_ExtractTensorLayoutOp<string mnemonic>
    : Velkir_Op<mnemonic,
                [Pure, FormattedGMMetadataConsumer,
                 DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let arguments = (ins Velkir_TensorOrChannel:$source);
  let results = (outs Velkir_Layout:$result);
  // `$source attr-dict : type($source)` with the result inferred; written
  // by hand so that a source the inference rejects is reported.
  let hasCustomAssemblyFormat = 1;
}

def Velkir_ExtractLayoutOp : Velkir_ExtractTensorLayoutOp<"extract_layout"> {
  let summary = "logical layout of a tensor (or of a channel's tensors)";
  let description = [{
    The logical layout (shape and stride) of a tensor, or of the slot
    tensors of a channel; the result type is inferred from the operand's
    type.

    Syntax: `velkir.extract_layout %source attr-dict : SOURCE`.

    ```mlir
    %l = velkir.extract_layout %u : !ub
    ```
  }];
}
def Velkir_ExtractPhysicalLayoutOp
    : Velkir_ExtractTensorLayoutOp<"extract_physical_layout"> {
  let summary = "physical layout of a tensor (or of a channel's tensors)";
  let description = [{
    The physical layout (how the elements lie in storage, e.g. the fractal
    shape of an NZ tensor) of a tensor, or of the slot tensors of a channel;
    the result type is inferred.

    Syntax: `velkir.extract_physical_layout %source attr-dict : SOURCE`.

    ```mlir
    %l = velkir.extract_physical_layout %u : !ub
    ```
  }];
}

def Velkir_ExtractDimOp
    : Velkir_Op<"extract_dim", [Pure]> {
  let summary = "one flattened leaf of a shape, stride or coordinate";
  let description = [{
    One flattened leaf of a shape, stride or coordinate. The verifier
    reports: "operand must be ShapeType, StrideType, or CoordType"; "index …
    out of range [0, …)".

    From test/dialect/velkir/ops/layout-algebra-canonicalize.mlir:

    ```mlir
    %d = velkir.extract_dim %s[0] : !velkir.shape<-1>
    ```
  }];
  let arguments = (ins Velkir_ShapeStrideOrCoord:$source, I64Attr:$index);
  let results = (outs I64:$result);
  let hasVerifier = 1;
  // `index` is read by a custom directive so that a non-integer between the
  // brackets (a float literal included) is reported as the wrong kind of
  // attribute rather than by MLIR's literal parser.
  let assemblyFormat =
      "$source `[` custom<DimIndex>($index) `]` attr-dict `:` type($source)";
}

def Velkir_SizeOp : Velkir_Op<"size", [Pure]> {
  let summary = "number of elements a layout covers";
  let description = [{
    The number of elements the layout's shape covers (the product of its
    extents), as an `i64`.

    ```mlir
    %4 = velkir.size %l : <<(16, 32)>, <(32, 1)>>
    ```
  }];
  let arguments = (ins Velkir_Layout:$layout);
  let results = (outs I64:$result);
  let assemblyFormat = "$layout attr-dict `:` type($layout)";
}

//===----------------------------------------------------------------------===//
// Coordinate arithmetic
//===----------------------------------------------------------------------===//

def Velkir_Crd2IdxOp : Velkir_Op<"crd2idx", [Pure]> {
  let summary = "linear index of a coordinate under a layout";
  let description = [{
    The linear index of `coord` under `layout`: the sum of each coordinate
    leaf times its stride. The coordinate must have the nesting of the
    layout's shape. `velkir-simplify-layout` folds it to a constant when
    coordinate and strides are static.

    ```mlir
    %0 = velkir.crd2idx %c, %l : <(1, -1)>, <<(4, 8)>, <(8, 1)>>
    ```
  }];
  let arguments = (ins Velkir_Coord:$coord, Velkir_Layout:$layout);
  let results = (outs I64:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $coord `,` $layout attr-dict `:` type($coord) `,` type($layout)
  }];
}

def Velkir_Idx2CrdOp
    : Velkir_Op<"idx2crd",
                [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "coordinate of a linear index in a shape";
  let description = [{
    The coordinate of the linear index `index` in `shape` (the inverse of
    `velkir.crd2idx` under the shape's compact row-major strides); the
    result has the shape's nesting. `velkir-simplify-layout` folds a
    constant index over static extents.

    ```mlir
    %q = velkir.idx2crd %x, %s : <(16, 32)>
    ```
  }];
  let arguments = (ins I64:$index, Velkir_Shape:$shape);
  let results = (outs Velkir_Coord:$result);
  let assemblyFormat = "$index `,` $shape attr-dict `:` type($shape)";
}

def Velkir_CeilDivOp
    : Velkir_Op<"ceil_div",
                [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "per-leaf ceiling quotient of a shape by a tile";
  let description = [{
    How many tiles cover a shape: each trailing leaf of `input` divided by
    the matching tile leaf, rounded up; leading leaves the tile does not
    reach are kept. The tile's rank may not exceed the shape's and no tile
    leaf may be zero.

    ```mlir
    %q = velkir.ceil_div %s, %k : <(10, 7)>, <4> -> <(10, 2)>
    ```
  }];
  let arguments = (ins Velkir_Shape:$input, Velkir_Tile:$tiler);
  let results = (outs Velkir_Shape:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $input `,` $tiler attr-dict `:` type($input) `,` type($tiler) `->`
    type($result)
  }];
}

//===----------------------------------------------------------------------===//
// Partition tilers
//===----------------------------------------------------------------------===//

def Velkir_MakePartitionTilerOp
    : Velkir_Op<"make_partition_tiler", [Pure]> {
  let summary = "partition tiler over an actual shape";
  let description = [{
    A partition tiler (`!velkir.partition_tiler<[full_shape], axis, parts,
    alignment>`): the balanced split of one axis of a rank-2 shape into
    `parts` parts, each core handling one, the part boundary aligned to
    `alignment`. `actual_shape` is the shape actually present at run time;
    the result type fixes the static capacity `full_shape`. The verifier
    checks that the ranks agree and that every static actual extent lies in
    [0, full_shape] (a dynamic one's static bound no larger).

    ```mlir
    %pt2 = velkir.make_partition_tiler %s : <(16, 32)> -> <[16, 32], axis = 0, parts = 2, alignment = 16>
    ```
  }];
  let arguments = (ins Velkir_Shape:$actual_shape);
  let results = (outs Velkir_PartitionTiler:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $actual_shape attr-dict `:` type($actual_shape) `->` type($result)
  }];
}

def Velkir_PartitionSpanOp
    : Velkir_Op<"partition_span", [Pure]> {
  let summary = "extent one part of a partition tiler covers";
  let description = [{
    The extent every part of the tiler nominally covers along its axis, an
    `i64` computed at run time.

    ```mlir
    %0 = velkir.partition_span %t : <[64, 128], axis = 0, parts = 2, alignment = 16>
    ```
  }];
  let arguments = (ins Velkir_PartitionTiler:$tiler);
  let results = (outs I64:$result);
  let assemblyFormat = "$tiler attr-dict `:` type($tiler)";
}

def Velkir_PartitionValidOp
    : Velkir_Op<"partition_valid", [Pure]> {
  let summary = "valid extent of one part of a partition tiler";
  let description = [{
    How many elements of the part `part_id` lie inside the actual extent
    along the tiler's axis: the part's span, less what runs past the end; 0
    for a part that starts at or past it. `part_id` must lie in [0, parts)
    when constant.

    ```mlir
    %1 = velkir.partition_valid %t, %p : <[64, 128], axis = 0, parts = 2, alignment = 16>
    ```
  }];
  let arguments = (ins Velkir_PartitionTiler:$tiler, I64:$part_id);
  let results = (outs I64:$result);
  let hasVerifier = 1;
  let assemblyFormat = "$tiler `,` $part_id attr-dict `:` type($tiler)";
}

//===----------------------------------------------------------------------===//
// Scalars
//===----------------------------------------------------------------------===//

def Velkir_AssumePositiveOp
    : Velkir_Op<"assume_positive",
                [Pure, SameOperandsAndResultType, InferTypeOpInterface]> {
  let summary = "asserts that an integer is strictly positive";
  let description = [{
    Returns its operand, and states that it is strictly positive: the
    witness a run-time extent needs where a rule requires a positive size
    (the `min(N - i, T)` of a tail for `velkir.memref_slice` intervals, a
    run-time `velkir.local_slice` offset). A constant operand must be
    positive; no check runs at run time.

    ```mlir
    %2 = velkir.assume_positive %x : i32
    ```
  }];
  let arguments = (ins AnySignlessIntegerOrIndex:$value);
  let results = (outs AnySignlessIntegerOrIndex:$result);
  let hasVerifier = 1;
  let assemblyFormat = "$value attr-dict `:` type($value)";
}

def Velkir_IntSelectOp
    : Velkir_Op<"int_select",
                [Pure, SameOperandsAndResultType, InferTypeOpInterface]> {
  let summary = "selects one of its candidates by index";
  let description = [{
    The candidate numbered `selector` (0 for the first), an `i64`; at least
    one candidate is required.

    ```mlir
    %1 = velkir.int_select %k, %a : i64
    ```
  }];
  let arguments = (ins I64:$selector, Variadic<I64>:$candidates);
  let results = (outs I64:$result);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $selector `,` $candidates attr-dict `:`
    custom<IntSelectTypes>(ref($candidates), type($selector),
                           type($candidates), type($result))
  }];
}

#endif // VELKIR_LAYOUT_ALGEBRA_OPS_TD
