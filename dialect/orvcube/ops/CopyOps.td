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
  let arguments = !con(CopyBuffers, (ins
      I32:$l2_cache_ctl, I32:$field5, I32:$field6, I64:$field7, I32:$field8,
      I64:$field9, I64:$field10, I32:$field11,
      DefaultValuedAttr<BoolAttr, "false">:$nd2nz,
      DefaultValuedAttr<BoolAttr, "false">:$dn2nz,
      DefaultValuedAttr<BoolAttr, "false">:$mx_scale,
      DefaultValuedAttr<I32Attr, "1">:$dst_n_stride,
      DefaultValuedAttr<I32Attr, "0">:$m_start,
      DefaultValuedAttr<I32Attr, "0">:$k_start,
      DefaultValuedAttr<I32Attr, "0">:$dst_stride,
      DefaultValuedAttr<BoolAttr, "false">:$smallc0_en));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field5 `,` $field6 `,` $field7 `,` $field8 `,` $field9 `,` $field10 `,`
    $field11 `l2_cache_ctl` $l2_cache_ctl }], CopyTail);
}

def OrvCube_CopyGM2L1BurstOp : OrvCube_Op<"copy_gm2l1_burst"> {
  let summary = "Burst copy from GM to L1 with padding";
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
  let arguments = !con(CopyBuffers, (ins
      I32:$n_burst, I32:$len_burst, I32:$pad_func_mode, I64:$field7,
      I32:$field8,
      DefaultValuedAttr<I32Attr, "0">:$pad_value));
  let assemblyFormat = !strconcat(CopyHead, [{
    $n_burst `,` $len_burst `,` $pad_func_mode `,` $field7 `,` $field8
  }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12BTOp : OrvCube_Op<"copy_l12bt"> {
  let summary = "Copy from L1 to the BIAS table";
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
  let arguments = !con(CopyBuffers, (ins I32:$size));
  let assemblyFormat = !strconcat(CopyHead, " $size ", CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12FBOp : OrvCube_Op<"copy_l12fb"> {
  let summary = "Copy from L1 to the fixed-function buffer";
  let arguments = !con(CopyBuffers, (ins
      I32:$n_burst, I32:$len_burst, I32:$src_gap, I32:$dst_gap));
  let assemblyFormat = !strconcat(CopyHead, [{
    $n_burst `,` $len_burst `,` $src_gap `,` $dst_gap }], CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12FBSizeOp : OrvCube_Op<"copy_l12fb_size"> {
  let summary = "Copy of a byte size from L1 to the fixed-function buffer";
  let arguments = !con(CopyBuffers, (ins I32:$size,
      DefaultValuedAttr<BoolAttr, "false">:$sync));
  let assemblyFormat = !strconcat(CopyHead, " $size ", CopyTail);
  let hasVerifier = 1;
}

def OrvCube_CopyL12GMOp : OrvCube_Op<"copy_l12gm"> {
  let summary = "Copy from L1 to GM";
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
      DefaultValuedAttr<BoolAttr, "false">:$transpose));
  let assemblyFormat = !strconcat(CopyHead, [{
    $field4 `,` $field5 `,` $field6 `,` $field7 `,` $field8 `,` $field9
  }], CopyTail);
}

def OrvCube_CopyL12L0AOp : OrvCube_CopyL12L0Op<"copy_l12l0a", "L0A">;
def OrvCube_CopyL12L0BOp : OrvCube_CopyL12L0Op<"copy_l12l0b", "L0B">;

def OrvCube_CopyL12L0BTransOp : OrvCube_Op<"copy_l12l0b_trans"> {
  let summary = "Transposing copy from L1 to L0B";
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
  let arguments = (ins OrvCube_Buffer:$dst, Index:$dst_offset,
      OrvCube_FillValueType:$value, I32:$field3, I32:$field4, I32:$field5,
      DefaultValuedAttr<BoolAttr, "false">:$sync);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $value `,` $field3 `,` $field4 `,` $field5
    attr-dict `:` type($dst) `,` type($value)
  }];
}

#endif // ORVCUBE_COPYOPS_TD
