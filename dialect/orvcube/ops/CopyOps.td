//===- CopyOps.td - orvcube copies out of GM and L1 ------------------------===//
//
// The copies that feed the cube unit: GM to L1 (plain, burst, burst loop,
// multi-dimensional), L1 to L0A/L0B/BIAS/FBUF/UB/GM, the image-to-column load
// into L0A, and the L1 fill. Every copy lists the destination buffer and its
// offset first, then the source buffer and its offset, then instruction
// fields; the text writes the offsets in square brackets.
//
//===----------------------------------------------------------------------===//

#ifndef ORVCUBE_COPYOPS_TD
#define ORVCUBE_COPYOPS_TD

include "dialect/orvcube/OrvCubeOpBase.td"

// The leading four operands of every copy.
defvar CopyBuffers = (ins OrvCube_Buffer:$dst, Index:$dst_offset,
                          OrvCube_Buffer:$src, Index:$src_offset);
defvar CopyHead = "$dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,`";
defvar CopyTail = "attr-dict `:` type($dst) `,` type($src)";

def OrvCube_CopyGM2L1Op : OrvCube_Op<"copy_gm2l1"> {
  let summary = "Copy from GM to L1, with ND/DN-to-NZ conversion";
  let description = [{
    `orvcube.copy_gm2l1`: Copy from GM to L1, with ND/DN-to-NZ conversion.
    Operands and attributes: `dst` (memref), `dst_offset` (index), `src`
    (memref), `src_offset` (index), `l2_cache_ctl` (32-bit signless
    integer), `field5` (32-bit signless integer), `field6` (32-bit signless
    integer), `field7` (64-bit signless integer), `field8` (32-bit signless
    integer), `field9` (64-bit signless integer), `field10` (64-bit signless
    integer), `field11` (32-bit signless integer), `nd2nz` (bool attribute),
    `dn2nz` (bool attribute), `mx_scale` (bool attribute), `dst_n_stride`
    (32-bit signless integer attribute), `m_start` (32-bit signless integer
    attribute), `k_start` (32-bit signless integer attribute), `dst_stride`
    (32-bit signless integer attribute), `smallc0_en` (bool attribute). The
    OrvaneC emitter prints it as `orv_copy_gm2l1_nd2nz(...)` or
    `orv_copy_gm2l1_dn2nz(...)`. `convert-velkir-to-orv` produces it from
    `velkir.dma_gm2l1`, `velkir.multi_dst_copy`, `velkir.multi_src_copy`,
    `velkir.raw_gm2l1`. It
    runs on the cube core's MTE2 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$l2_cache_ctl, I32:$field5, I32:$field6, I64:$field7, I32:$field8,
      I64:$field9, I64:$field10, I32:$field11,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$nd2nz,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$dn2nz,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$mx_scale,
      Tolvern_DefaultValuedAttr<I32Attr, "1">:$dst_n_stride,
      Tolvern_DefaultValuedAttr<I32Attr, "0">:$m_start,
      Tolvern_DefaultValuedAttr<I32Attr, "0">:$k_start,
      Tolvern_DefaultValuedAttr<I32Attr, "0">:$dst_stride,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$smallc0_en));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field5 `,` $field6 `,` $field7 `,` $field8 `,` $field9 `,` $field10 `,`
    $field11 `l2_cache_ctl` $l2_cache_ctl }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyGM2L1BurstOp : OrvCube_Op<"copy_gm2l1_burst"> {
  let summary = "Burst copy from GM to L1 with padding";
  let description = [{
    `orvcube.copy_gm2l1_burst`: Burst copy from GM to L1 with padding.
    Operands and attributes: `dst` (memref), `dst_offset` (index), `src`
    (memref), `src_offset` (index), `l2_cache_ctl` (32-bit signless
    integer), `field5` (32-bit signless integer), `field6` (32-bit signless
    integer), `field7` (64-bit signless integer), `field8` (32-bit signless
    integer), `pad_value` (signless integer or 16-bit float or bfloat16 type
    or 32-bit float), `left_padding` (32-bit signless integer),
    `right_padding` (32-bit signless integer). `convert-velkir-to-orv`
    produces it from `velkir.dma_gm2l1`, `velkir.multi_src_copy`. It runs on
    the cube core's MTE2 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$l2_cache_ctl, I32:$field5, I32:$field6, I64:$field7, I32:$field8,
      OrvCube_PadValueType:$pad_value, I32:$left_padding,
      I32:$right_padding));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field5 `,` $field6 `,` $field7 `,` $field8 `l2_cache_ctl` $l2_cache_ctl
    `pad_value` $pad_value `:` type($pad_value) `left_padding` $left_padding
    `right_padding` $right_padding }], CopyTail);
}

def OrvCube_CopyGM2L1BurstLoopOp : OrvCube_Op<"copy_gm2l1_burst_loop"> {
  let summary = "Repeated burst copy from GM to L1 with padding";
  let description = [{
    `orvcube.copy_gm2l1_burst_loop`: Repeated burst copy from GM to L1 with
    padding. Operands and attributes: `dst` (memref), `dst_offset` (index),
    `src` (memref), `src_offset` (index), `l2_cache_ctl` (32-bit signless
    integer), `field5` (32-bit signless integer), `field6` (32-bit signless
    integer), `field7` (64-bit signless integer), `field8` (32-bit signless
    integer), `pad_value` (signless integer or 16-bit float or bfloat16 type
    or 32-bit float), `left_padding` (32-bit signless integer),
    `right_padding` (32-bit signless integer), `repeat` (32-bit signless
    integer), `stride` (64-bit signless integer). `convert-velkir-to-orv`
    produces it from `velkir.multi_dst_copy`. It runs on the cube core's
    MTE2 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$l2_cache_ctl, I32:$field5, I32:$field6, I64:$field7, I32:$field8,
      OrvCube_PadValueType:$pad_value, I32:$left_padding, I32:$right_padding,
      I32:$repeat, I64:$stride));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field5 `,` $field6 `,` $field7 `,` $field8 `repeat` $repeat
    `stride` $stride `l2_cache_ctl` $l2_cache_ctl
    `pad_value` $pad_value `:` type($pad_value) `left_padding` $left_padding
    `right_padding` $right_padding }], CopyTail);
}

def OrvCube_CopyGM2L1HighDimOp : OrvCube_Op<"copy_gm2l1_highdim"> {
  let summary = "Multi-dimensional copy from GM to L1";
  let description = [{
    `orvcube.copy_gm2l1_highdim`: Multi-dimensional copy from GM to L1.
    Operands and attributes: `dst` (memref), `dst_offset` (index), `src`
    (memref), `src_offset` (index), `n_burst` (32-bit signless integer),
    `len_burst` (32-bit signless integer), `pad_func_mode` (32-bit signless
    integer), `field7` (64-bit signless integer), `field8` (32-bit signless
    integer), `pad_value` (32-bit signless integer attribute).
    `convert-velkir-to-orv` produces it from `velkir.raw_gm2l1_highdim`. It
    runs on the cube core's MTE2 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$n_burst, I32:$len_burst, I32:$pad_func_mode, I64:$field7,
      I32:$field8,
      Tolvern_DefaultValuedAttr<I32Attr, "0">:$pad_value));
  let assemblyFormat = !strconcat(CopyHead, [{
    $n_burst `,` $len_burst `,` $pad_func_mode `,` $field7 `,` $field8
  }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12BTOp : OrvCube_Op<"copy_l12bt"> {
  let summary = "Copy from L1 to the BIAS table";
  let description = [{
    `orvcube.copy_l12bt`: Copy from L1 to the BIAS table. Operands and
    attributes: `dst` (memref), `dst_offset` (index), `src` (memref),
    `src_offset` (index), `conv_control` (32-bit signless integer),
    `n_burst` (32-bit signless integer), `len_burst` (32-bit signless
    integer), `src_gap` (32-bit signless integer), `dst_gap` (32-bit
    signless integer). The OrvaneC emitter prints it as
    `orv_copy_l12bt(...)`. `convert-velkir-to-orv` produces it from
    `velkir.cube_load_bias`. It runs on the cube core's MTE1 pipe and writes
    `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$conv_control, I32:$n_burst, I32:$len_burst, I32:$src_gap,
      I32:$dst_gap));
  let assemblyFormat = !strconcat(CopyHead, [{
    $conv_control `,` $n_burst `,` $len_burst `,` $src_gap `,` $dst_gap
  }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12BTSizeOp : OrvCube_Op<"copy_l12bt_size"> {
  let summary = "Copy of a byte size from L1 to the BIAS table";
  let description = [{
    `orvcube.copy_l12bt_size`: Copy of a byte size from L1 to the BIAS
    table. Operands and attributes: `dst` (memref), `dst_offset` (index),
    `src` (memref), `src_offset` (index), `size` (32-bit signless integer).
    `convert-velkir-to-orv` produces it from `velkir.raw_l12bt_size`. It
    runs on the cube core's MTE1 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins I32:$size));
  let assemblyFormat = !strconcat(CopyHead, " $size ", CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12FBOp : OrvCube_Op<"copy_l12fb"> {
  let summary = "Copy from L1 to the fixed-function buffer";
  let description = [{
    `orvcube.copy_l12fb`: Copy from L1 to the fixed-function buffer.
    Operands and attributes: `dst` (memref), `dst_offset` (index), `src`
    (memref), `src_offset` (index), `n_burst` (32-bit signless integer),
    `len_burst` (32-bit signless integer), `src_gap` (32-bit signless
    integer), `dst_gap` (32-bit signless integer). The OrvaneC emitter
    prints it as `orv_copy_l12fb(...)`. `convert-velkir-to-orv` produces it
    from `velkir.raw_l12fb`. It runs on the cube core's FIXPIPE pipe and
    writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$n_burst, I32:$len_burst, I32:$src_gap, I32:$dst_gap));
  let assemblyFormat = !strconcat(CopyHead, [{
    $n_burst `,` $len_burst `,` $src_gap `,` $dst_gap }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12FBSizeOp : OrvCube_Op<"copy_l12fb_size"> {
  let summary = "Copy of a byte size from L1 to the fixed-function buffer";
  let description = [{
    `orvcube.copy_l12fb_size`: Copy of a byte size from L1 to the
    fixed-function buffer. Operands and attributes: `dst` (memref),
    `dst_offset` (index), `src` (memref), `src_offset` (index), `size`
    (32-bit signless integer), `sync` (bool attribute).
    `convert-velkir-to-orv` produces it from `velkir.raw_l12fb_size`. It
    runs on the cube core's FIXPIPE pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins I32:$size,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$sync));
  let assemblyFormat = !strconcat(CopyHead, " $size ", CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12GMOp : OrvCube_Op<"copy_l12gm"> {
  let summary = "Copy from L1 to GM";
  let description = [{
    `orvcube.copy_l12gm`: Copy from L1 to GM. Operands and attributes: `dst`
    (memref), `dst_offset` (index), `src` (memref), `src_offset` (index),
    `field4` (32-bit signless integer), `field5` (32-bit signless integer),
    `field6` (32-bit signless integer), `field7` (32-bit signless integer).
    The OrvaneC emitter prints it as `orv_copy_l12gm(...)`. It runs on the
    cube core's MTE3 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$field4, I32:$field5, I32:$field6, I32:$field7));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field4 `,` $field5 `,` $field6 `,` $field7 }], CopyTail);
}

// The two L1-to-L0 loads share their operands and form.
class OrvCube_CopyL12L0Op<string mnemonic, string l0>
    : OrvCube_Op<mnemonic> {
  let summary = "Copy from L1 to " # l0;
  let arguments = !con(CopyBuffers, (ins
      I32:$field4, I32:$field5, I32:$field6, I32:$field7, I32:$field8,
      I32:$field9,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$transpose));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field4 `,` $field5 `,` $field6 `,` $field7 `,` $field8 `,` $field9
  }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12L0AOp : OrvCube_CopyL12L0Op<"copy_l12l0a", "L0A"> {
  let description = [{
    `orvcube.copy_l12l0a`: Copy from L1 to L0A. Operands and attributes:
    `dst` (memref), `dst_offset` (index), `src` (memref), `src_offset`
    (index), `field4` (32-bit signless integer), `field5` (32-bit signless
    integer), `field6` (32-bit signless integer), `field7` (32-bit signless
    integer), `field8` (32-bit signless integer), `field9` (32-bit signless
    integer), `transpose` (bool attribute). `convert-velkir-to-orv` produces
    it from `velkir.raw_l1_to_l0a`, `velkir.raw_l1_to_l0a_mx`. It runs on
    the cube core's MTE1 pipe and writes `dst`, reads `src`.
  }];
}
def OrvCube_CopyL12L0BOp : OrvCube_CopyL12L0Op<"copy_l12l0b", "L0B"> {
  let description = [{
    `orvcube.copy_l12l0b`: Copy from L1 to L0B. Operands and attributes:
    `dst` (memref), `dst_offset` (index), `src` (memref), `src_offset`
    (index), `field4` (32-bit signless integer), `field5` (32-bit signless
    integer), `field6` (32-bit signless integer), `field7` (32-bit signless
    integer), `field8` (32-bit signless integer), `field9` (32-bit signless
    integer), `transpose` (bool attribute). `convert-velkir-to-orv` produces
    it from `velkir.raw_l1_to_l0b`, `velkir.raw_l1_to_l0b_mx`. It runs on
    the cube core's MTE1 pipe and writes `dst`, reads `src`.
  }];
}

def OrvCube_CopyL12L0BTransOp : OrvCube_Op<"copy_l12l0b_trans"> {
  let summary = "Transposing copy from L1 to L0B";
  let description = [{
    `orvcube.copy_l12l0b_trans`: Transposing copy from L1 to L0B. Operands
    and attributes: `dst` (memref), `dst_offset` (index), `src` (memref),
    `src_offset` (index), `index_id` (32-bit signless integer), `repeat`
    (32-bit signless integer), `src_stride` (32-bit signless integer),
    `dst_gap` (32-bit signless integer), `dst_frac_gap` (32-bit signless
    integer), `src_frac_gap` (32-bit signless integer). The OrvaneC emitter
    prints it as `orv_copy_l12l0b_trans(...)`. `convert-velkir-to-orv`
    produces it from `velkir.raw_l1_to_l0b_trans`. It runs on the cube
    core's MTE1 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$index_id, I32:$repeat, I32:$src_stride, I32:$dst_gap,
      I32:$dst_frac_gap, I32:$src_frac_gap));
  let assemblyFormat = !strconcat(CopyHead, [{
    $index_id `,` $repeat `,` $src_stride `,` $dst_gap `,` $dst_frac_gap `,`
    $src_frac_gap }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12UBOp : OrvCube_Op<"copy_l12ub"> {
  let summary = "Copy from L1 to UB";
  let description = [{
    `orvcube.copy_l12ub`: Copy from L1 to UB. Operands and attributes: `dst`
    (memref), `dst_offset` (index), `src` (memref), `src_offset` (index),
    `sub_blockid` (32-bit signless integer), `n_burst` (32-bit signless
    integer), `burst_len` (32-bit signless integer), `src_gap` (32-bit
    signless integer), `dst_gap` (32-bit signless integer). The OrvaneC
    emitter prints it as `orv_copy_l12ub(...)`. `convert-velkir-to-orv`
    produces it from `velkir.raw_l12ub`. It runs on the cube core's MTE1
    pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$sub_blockid, I32:$n_burst, I32:$burst_len, I32:$src_gap,
      I32:$dst_gap));
  let assemblyFormat = !strconcat(CopyHead, [{
    $sub_blockid `,` $n_burst `,` $burst_len `,` $src_gap `,` $dst_gap
  }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL13DToL0AOp : OrvCube_Op<"copy_l13d_l0a"> {
  let summary = "Image-to-column load from L1 to L0A";
  let description = [{
    `orvcube.copy_l13d_l0a`: Image-to-column load from L1 to L0A. Operands
    and attributes: `dst` (memref), `dst_offset` (index), `src` (memref),
    `src_offset` (index), `field4` (32-bit signless integer), `field5`
    (32-bit signless integer), `field6` (32-bit signless integer), `field7`
    (32-bit signless integer), `field8` (32-bit signless integer), `field9`
    (32-bit signless integer), `field10` (32-bit signless integer),
    `field11` (32-bit signless integer), `field12` (32-bit signless
    integer), `field13` (32-bit signless integer), `stride_h` (32-bit
    signless integer attribute), `stride_w` (32-bit signless integer
    attribute), `filter_h` (32-bit signless integer attribute), `filter_w`
    (32-bit signless integer attribute), `dilation_h` (32-bit signless
    integer attribute), `dilation_w` (32-bit signless integer attribute). It
    runs on the cube core's MTE1 pipe and writes `dst`, reads `src`.
  }];
  let arguments = !con(CopyBuffers, (ins
      I32:$field4, I32:$field5, I32:$field6, I32:$field7, I32:$field8,
      I32:$field9, I32:$field10, I32:$field11, I32:$field12, I32:$field13,
      I32Attr:$stride_h, I32Attr:$stride_w, I32Attr:$filter_h,
      I32Attr:$filter_w, I32Attr:$dilation_h, I32Attr:$dilation_w));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field4 `,` $field5 `,` $field6 `,` $field7 `,` $field8 `,` $field9 `,`
    $field10 `,` $field11 `,` $field12 `,` $field13 }], CopyTail);
}

def OrvCube_FillL1Op : OrvCube_Op<"fill_l1"> {
  let summary = "Fill an L1 buffer with a value";
  let description = [{
    `orvcube.fill_l1`: Fill an L1 buffer with a value. Operands and
    attributes: `dst` (memref), `dst_offset` (index), `value` (16-bit float
    or bfloat16 type or 32-bit signless integer), `field3` (32-bit signless
    integer), `field4` (32-bit signless integer), `field5` (32-bit signless
    integer), `sync` (bool attribute). The OrvaneC emitter prints it as
    `orv_fill_l1_sync(...)` or `orv_fill_l1(...)`. `convert-velkir-to-orv`
    produces it from `velkir.raw_fill_l1`. It runs on the cube core's MTE2
    pipe and writes `dst`.
  }];
  let arguments = (ins OrvCube_Buffer:$dst, Index:$dst_offset,
      OrvCube_FillValueType:$value, I32:$field3, I32:$field4, I32:$field5,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$sync);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $value `,` $field3 `,` $field4 `,` $field5
    attr-dict `:` type($dst) `,` type($value)
  }];
  let hasVerifier = 1;
}

#endif // ORVCUBE_COPYOPS_TD
