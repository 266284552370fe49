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
    (ins DefaultValuedAttr<I32Attr, "0">:$l2_cache_ctl);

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
  let arguments = !con(Velkir_ConvDst,
      (ins Arg<Velkir_Tensor, "source", [MemRead, MemWrite]>:$src),
      Velkir_SevenIndices, Velkir_Load3DAttrs);
  let hasVerifier = 1;
  let assemblyFormat = Velkir_Load3DFormat;
}

def Velkir_RawConvLoad3DOp : Velkir_PipeOp<"raw_conv_load3d", 1, 4> {
  let summary = "image-to-column load bound to the mte1 pipe";
  let arguments = !con(Velkir_ConvOperands, Velkir_SevenIndices,
                       Velkir_Load3DAttrs);
  let hasVerifier = 1;
  let assemblyFormat = Velkir_Load3DFormat;
}

def Velkir_ConvZeroL1ToL0AOp : Velkir_PipeOp<"conv_zero_l1_to_l0a", 1, 4> {
  let summary = "fills L0A with zeros from an L1 staging buffer";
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
  let arguments = !con(Velkir_ConvOperands, Velkir_ThreeIndices,
      (ins I32Attr:$output_spatial_stride), Velkir_ConvL2CacheCtl);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $dst `[` $index0 `]` `,` $src `,` $index1 `,` $index2 attr-dict `:`
    type($dst) `,` type($src)
  }];
}

#endif // VELKIR_CONVOLUTION_OPS_TD
