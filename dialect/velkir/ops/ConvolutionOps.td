//===- ConvolutionOps.td - data movers of a 2-D convolution --------------===//
//
// The operations that move the operands and the result of a convolution
// computed on the cube unit: filter and feature map from GM to L1, the
// image-to-column load (Load3D) from L1 to L0A, zeroing L0A from an L1
// staging buffer, and the store of the output from L0C to GM. The geometry
// travels as 32-bit integer attributes, the run-time quantities as index
// operands.
//
// Attributes are declared in the order their constraints are checked;
// presence of the required ones is checked alphabetically, and the
// parse-time check follows the storage (name) order.
//
// Hand-written rules (ops/CubeMovementSemantics.cpp): every `verify` and
// `ConvFilterGM2L1Op::verifyFilterPacking`.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_CONVOLUTION_OPS_TD
#define VELKIR_CONVOLUTION_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

defvar Velkir_ConvDst = (ins Arg<Velkir_Tensor, "destination", [MemWrite]>:$dst);
defvar Velkir_ConvSrc = (ins Arg<Velkir_Tensor, "source", [MemRead]>:$src);
defvar Velkir_ConvOperands =
    !con(Velkir_ConvDst, Velkir_ConvSrc);
defvar Velkir_ThreeIndices = (ins Index:$index0, Index:$index1, Index:$index2);
defvar Velkir_SevenIndices =
    (ins Index:$index0, Index:$index1, Index:$index2, Index:$index3,
         Index:$index4, Index:$index5, Index:$index6);
defvar Velkir_ConvL2CacheCtl =
    (ins Tolvern_DefaultValuedAttr<I32Attr, "0">:$l2_cache_ctl);

// The window of a Load3D.
defvar Velkir_Load3DAttrs =
    (ins I32Attr:$input_width, I32Attr:$pad_left, I32Attr:$pad_right,
         I32Attr:$stride_h, I32Attr:$stride_w, I32Attr:$filter_h,
         I32Attr:$filter_w, I32Attr:$dilation_h, I32Attr:$dilation_w);

// GM to L1: `$dst, $src[$index0], $index1, $index2`.
defvar Velkir_ConvGM2L1Format = [{
  $dst `,` $src `[` $index0 `]` `,` $index1 `,` $index2 attr-dict `:`
  type($dst) `,` type($src)
}];
defvar Velkir_Load3DFormat = [{
  $dst `,` $src `,` $index0 `,` $index1 `,` $index2 `,` $index3 `,`
  $index4 `,` $index5 `,` $index6 attr-dict `:` type($dst) `,` type($src)
}];

def Velkir_ConvFilterGM2L1Op : Velkir_PipeOp<"conv_filter_gm2l1", 1, 5> {
  let summary = "packs a convolution filter from GM into L1";
  let description = [{
    Packs a convolution filter from GM into L1. Defaults: `l2_cache_ctl`
    (default `0`). One of the data movers of a 2-D convolution computed on
    the cube unit: the geometry travels as 32-bit integer attributes, the
    run-time quantities as `index` operands.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.conv_filter_gm2l1 %l1zn, %gm[%i], %j, %k {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32, l2_cache_ctl = 0 : i32} : !l1zn, !gmh
    ```
  }];
  let arguments = !con(Velkir_ConvOperands, Velkir_ThreeIndices,
      (ins I32Attr:$input_channels_per_group, I32Attr:$filter_h,
           I32Attr:$filter_w, I32Attr:$bn),
      Velkir_ConvL2CacheCtl);
  let hasVerifier = 1;
  let assemblyFormat = Velkir_ConvGM2L1Format;
  let extraClassDeclaration = [{
    /// The filter-packing rules: group channels, filter extents, the packed
    /// block count `bn`, the formats and the L2 cache control.
    ::llvm::LogicalResult verifyFilterPacking();
  }];
}

def Velkir_ConvFmapGM2L1Op : Velkir_PipeOp<"conv_fmap_gm2l1", 1, 5> {
  let summary = "moves a convolution feature map from GM into L1";
  let description = [{
    Moves a convolution feature map from GM into L1. Defaults:
    `l2_cache_ctl` (default `0`). The verifier reports: "feature-map GM and
    raw NC1HWC0 L1 operands require identity layouts". One of the data
    movers of a 2-D convolution computed on the cube unit: the geometry
    travels as 32-bit integer attributes, the run-time quantities as `index`
    operands.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.conv_fmap_gm2l1 %l1, %gm[%i], %j, %k {input_height = 32 : i32, input_width = 64 : i32, l2_cache_ctl = 4 : i32} : !l1h, !gmh
    ```
  }];
  let arguments = !con(Velkir_ConvOperands, Velkir_ThreeIndices,
      (ins I32Attr:$input_height, I32Attr:$input_width),
      Velkir_ConvL2CacheCtl);
  let hasVerifier = 1;
  let assemblyFormat = Velkir_ConvGM2L1Format;
}

// The high-level Load3D reads its source and then writes it (the staging
// buffer is consumed), and is bound to no pipe.
def Velkir_ConvLoad3DOp : Velkir_Op<"conv_load3d"> {
  let summary = "image-to-column load of a feature map from L1 into L0A";
  let description = [{
    Image-to-column load of a feature map from L1 into L0A. One of the data
    movers of a 2-D convolution computed on the cube unit: the geometry
    travels as 32-bit integer attributes, the run-time quantities as `index`
    operands. It reads its source and then writes it (the L1 staging buffer
    is consumed), and is bound to no pipe; `velkir.raw_conv_load3d` is the
    same load on the cube core's MTE1 pipe.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.conv_load3d %l0a, %l1, %i, %j, %k, %i, %j, %k, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 255 : i32, stride_h = 63 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32} : !l0anz, !l1h
    ```
  }];
  let arguments = !con(Velkir_ConvDst,
      (ins Arg<Velkir_Tensor, "source", [MemRead, MemWrite]>:$src),
      Velkir_SevenIndices, Velkir_Load3DAttrs);
  let hasVerifier = 1;
  let assemblyFormat = Velkir_Load3DFormat;
}

def Velkir_RawConvLoad3DOp : Velkir_PipeOp<"raw_conv_load3d", 1, 4> {
  let summary = "image-to-column load bound to the mte1 pipe";
  let description = [{
    Image-to-column load bound to the mte1 pipe. One of the data movers of a
    2-D convolution computed on the cube unit: the geometry travels as
    32-bit integer attributes, the run-time quantities as `index` operands.
    It runs on the cube core's MTE1 pipe.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.raw_conv_load3d %l0a, %l1, %i, %j, %k, %i, %j, %k, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 255 : i32, stride_h = 63 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32} : !l0anz, !l1h
    ```
  }];
  let arguments = !con(Velkir_ConvOperands, Velkir_SevenIndices,
                       Velkir_Load3DAttrs);
  let hasVerifier = 1;
  let assemblyFormat = Velkir_Load3DFormat;
}

def Velkir_ConvZeroL1ToL0AOp : Velkir_PipeOp<"conv_zero_l1_to_l0a", 1, 4> {
  let summary = "fills L0A with zeros from an L1 staging buffer";
  let description = [{
    Fills L0A with zeros from an L1 staging buffer. The verifier reports:
    "requires an identity/raw L1 staging source and NZ L0A destination". One
    of the data movers of a 2-D convolution computed on the cube unit: the
    geometry travels as 32-bit integer attributes, the run-time quantities
    as `index` operands.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.conv_zero_l1_to_l0a %l0a, %l1, %i, %j : !l0anz, !l1h
    ```
  }];
  let arguments = !con(Velkir_ConvOperands,
                       (ins Index:$index0, Index:$index1));
  let hasVerifier = 1;
  let assemblyFormat = [{
    $dst `,` $src `,` $index0 `,` $index1 attr-dict `:` type($dst) `,`
    type($src)
  }];
}

// Written destination first, with its bracketed offset, then the source.
def Velkir_ConvStoreGMOp : Velkir_PipeOp<"conv_store_gm", 1, 11> {
  let summary = "stores a convolution output from L0C into GM";
  let description = [{
    Stores a convolution output from L0C into GM. Defaults: `l2_cache_ctl`
    (default `0`). The verifier reports: "initial Conv2D store requires
    float32 L0C and float16/bfloat16 GM"; "Conv2D store requires an identity
    NCHW GM destination and NZ L0C source". One of the data movers of a 2-D
    convolution computed on the cube unit: the geometry travels as 32-bit
    integer attributes, the run-time quantities as `index` operands.

    From test/dialect/velkir/ops/raw-copy-conv.mlir:

    ```mlir
    velkir.conv_store_gm %gm[%i], %l0c, %j, %k {output_spatial_stride = 16 : i32} : !gmh, !l0cnz
    ```
  }];
  let arguments = !con(Velkir_ConvOperands, Velkir_ThreeIndices,
      (ins I32Attr:$output_spatial_stride), Velkir_ConvL2CacheCtl);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $dst `[` $index0 `]` `,` $src `,` $index1 `,` $index2 attr-dict `:`
    type($dst) `,` type($src)
  }];
}

#endif // VELKIR_CONVOLUTION_OPS_TD
