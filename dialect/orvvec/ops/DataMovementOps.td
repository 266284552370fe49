//===- DataMovementOps.td - vector data movement ------------*- tablegen -*-===//
//
// DMA copies between the GM, UB and L1 memories, the padding value of the
// copies, and single-value loads and stores in SSBUF memory. Operand 0 of a
// copy is its destination buffer and operand 2 its source, each followed by
// an element offset; the transfer parameters after them are carried
// unchanged to the hardware copy (`p<N>` is the parameter at operand N).
// None of these operations may stand inside an `orvvec.vf` body.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_DATA_MOVEMENT_OPS_TD
#define ORVVEC_DATA_MOVEMENT_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"

// The copies and the padding value declare no memory effects: generic passes
// treat them as having unknown effects.

def OrvVec_CopyGM2UBOp : OrvVec_Op<"copy_gm2ub"> {
  let summary = "DMA copy from GM to UB";
  let description = [{
    `orvvec.copy_gm2ub`: DMA copy from GM to UB. Operands and attributes:
    `dst` (memref), `dst_offset` (index), `src` (memref), `src_offset`
    (index), `l2_cache_ctl` (32-bit signless integer), `p5` (32-bit signless
    integer), `p6` (32-bit signless integer), `p7` (64-bit signless
    integer), `p8` (32-bit signless integer), `p9` (32-bit signless
    integer), `p10` (32-bit signless integer). `convert-velkir-to-orv`
    produces it from `velkir.dma_gm2ub`, `velkir.multi_src_copy`. It may not
    stand in an `orvvec.vf` body. It runs on the vector core's MTE2 pipe and
    writes `dst`, reads `src`.
  }];
  let arguments = (ins AnyMemRef:$dst, Index:$dst_offset, AnyMemRef:$src,
      Index:$src_offset, I32:$l2_cache_ctl, I32:$p5, I32:$p6, I64:$p7,
      I32:$p8, I32:$p9, I32:$p10);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,` $p5 `,` $p6 `,`
    $p7 `,` $p8 `,` $p9 `,` $p10 `l2_cache_ctl` $l2_cache_ctl attr-dict `:`
    type($dst) `,` type($src)
  }];
}

def OrvVec_CopyGM2UBLoopOp : OrvVec_Op<"copy_gm2ub_loop"> {
  let summary = "repeated DMA copy from GM to UB";
  let description = [{
    `orvvec.copy_gm2ub_loop`: repeated DMA copy from GM to UB. Operands and
    attributes: `dst` (memref), `dst_offset` (index), `src` (memref),
    `src_offset` (index), `l2_cache_ctl` (32-bit signless integer), `p5`
    (32-bit signless integer), `p6` (32-bit signless integer), `p7` (64-bit
    signless integer), `p8` (32-bit signless integer), `p9` (32-bit signless
    integer), `p10` (32-bit signless integer), `repeat` (32-bit signless
    integer), `stride` (64-bit signless integer). `convert-velkir-to-orv`
    produces it from `velkir.multi_dst_copy`. It may not stand in an
    `orvvec.vf` body. It runs on the vector core's MTE2 pipe and writes
    `dst`, reads `src`.
  }];
  let arguments = (ins AnyMemRef:$dst, Index:$dst_offset, AnyMemRef:$src,
      Index:$src_offset, I32:$l2_cache_ctl, I32:$p5, I32:$p6, I64:$p7,
      I32:$p8, I32:$p9, I32:$p10, I32:$repeat, I64:$stride);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,` $p5 `,` $p6 `,`
    $p7 `,` $p8 `,` $p9 `,` $p10 `repeat` $repeat `stride` $stride
    `l2_cache_ctl` $l2_cache_ctl attr-dict `:` type($dst) `,` type($src)
  }];
}

// Twenty-three operand groups: the four buffer operands, `l2_cache_ctl`,
// five loop sizes, two sets of five strides, the two padding lists (five
// values each when the lowering builds it; any count is accepted here) and
// the padding value.
def OrvVec_CopyGM2UBNDDMAOp
    : OrvVec_Op<"copy_gm2ub_nddma", [AttrSizedOperandSegments]> {
  let summary = "multi-dimensional DMA copy from GM to UB with padding";
  let description = [{
    `orvvec.copy_gm2ub_nddma`: multi-dimensional DMA copy from GM to UB with
    padding. Operands and attributes: `dst` (memref), `dst_offset` (index),
    `src` (memref), `src_offset` (index), `l2_cache_ctl` (32-bit signless
    integer), `loop_size0` (32-bit signless integer), `loop_size1` (32-bit
    signless integer), `loop_size2` (32-bit signless integer), `loop_size3`
    (32-bit signless integer), `loop_size4` (32-bit signless integer),
    `stride0` (64-bit signless integer), `stride1` (64-bit signless
    integer), `stride2` (64-bit signless integer), `stride3` (64-bit
    signless integer), `stride4` (64-bit signless integer), `second_stride0`
    (64-bit signless integer), `second_stride1` (64-bit signless integer),
    `second_stride2` (64-bit signless integer), `second_stride3` (64-bit
    signless integer), `second_stride4` (64-bit signless integer),
    `left_padding` (variadic of 32-bit signless integer), `right_padding`
    (variadic of 32-bit signless integer), `pad_value` (signless integer or
    16-bit float or bfloat16 type or 32-bit float), `nearest` (bool
    attribute). It may not stand in an `orvvec.vf` body. It runs on the
    vector core's MTE2 pipe and writes `dst`, reads `src`.
  }];
  let arguments = (ins AnyMemRef:$dst, Index:$dst_offset, AnyMemRef:$src,
      Index:$src_offset, I32:$l2_cache_ctl,
      I32:$loop_size0, I32:$loop_size1, I32:$loop_size2, I32:$loop_size3,
      I32:$loop_size4,
      I64:$stride0, I64:$stride1, I64:$stride2, I64:$stride3, I64:$stride4,
      I64:$second_stride0, I64:$second_stride1, I64:$second_stride2,
      I64:$second_stride3, I64:$second_stride4,
      Variadic<I32>:$left_padding, Variadic<I32>:$right_padding,
      OrvVec_PadScalar:$pad_value,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$nearest);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,`
    $loop_size0 `,` $loop_size1 `,` $loop_size2 `,` $loop_size3 `,`
    $loop_size4 `,` $stride0 `,` $stride1 `,` $stride2 `,` $stride3 `,`
    $stride4 `,` $second_stride0 `,` $second_stride1 `,` $second_stride2 `,`
    $second_stride3 `,` $second_stride4
    `l2_cache_ctl` $l2_cache_ctl
    `left_padding` `(` $left_padding `)` `right_padding` `(` $right_padding `)`
    `pad_value` $pad_value `:` type($pad_value)
    attr-dict `:` type($dst) `,` type($src)
  }];
}

// `atomic_add` asks for atomic accumulation into GM; `atomic_add_cond`,
// when present, makes it conditional on its run-time value.
def OrvVec_CopyUB2GMOp : OrvVec_Op<"copy_ub2gm"> {
  let summary = "DMA copy from UB to GM";
  let description = [{
    `orvvec.copy_ub2gm`: DMA copy from UB to GM. Operands and attributes:
    `dst` (memref), `dst_offset` (index), `src` (memref), `src_offset`
    (index), `l2_cache_ctl` (32-bit signless integer), `p5` (32-bit signless
    integer), `p6` (32-bit signless integer), `p7` (64-bit signless
    integer), `p8` (32-bit signless integer), `atomic_add_cond` (1-bit
    signless integer), `atomic_add` (bool attribute).
    `convert-velkir-to-orv` produces it from `velkir.dma_ub2gm`. It may not
    stand in an `orvvec.vf` body. It runs on the vector core's MTE3 pipe and
    writes `dst`, reads `src`.
  }];
  let arguments = (ins AnyMemRef:$dst, Index:$dst_offset, AnyMemRef:$src,
      Index:$src_offset, I32:$l2_cache_ctl, I32:$p5, I32:$p6, I64:$p7,
      I32:$p8, Optional<I1>:$atomic_add_cond,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$atomic_add);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,` $p5 `,` $p6 `,`
    $p7 `,` $p8 `` custom<AtomicAddCond>($atomic_add_cond)
    `l2_cache_ctl` $l2_cache_ctl attr-dict `:` type($dst) `,` type($src)
  }];
}

def OrvVec_CopyUB2L1Op : OrvVec_Op<"copy_ub2l1"> {
  let summary = "DMA copy from UB to L1";
  let description = [{
    `orvvec.copy_ub2l1`: DMA copy from UB to L1. Operands and attributes:
    `dst` (memref), `dst_offset` (index), `src` (memref), `src_offset`
    (index), `p4` (32-bit signless integer). The OrvaneC emitter prints it
    as `orv_copy_ub2l1(...)`. `convert-velkir-to-orv` produces it from
    `velkir.dma_ub2l1`. It may not stand in an `orvvec.vf` body. It runs on
    the vector core's MTE3 pipe and writes `dst`, reads `src`.
  }];
  let arguments = (ins AnyMemRef:$dst, Index:$dst_offset, AnyMemRef:$src,
      Index:$src_offset, I32:$p4);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,` $p4 attr-dict
    `:` type($dst) `,` type($src)
  }];
}

def OrvVec_CopyUB2L1StridedOp : OrvVec_Op<"copy_ub2l1_strided"> {
  let summary = "strided DMA copy from UB to L1";
  let description = [{
    `orvvec.copy_ub2l1_strided`: strided DMA copy from UB to L1. Operands
    and attributes: `dst` (memref), `dst_offset` (index), `src` (memref),
    `src_offset` (index), `p4` (32-bit signless integer), `p5` (32-bit
    signless integer), `p6` (32-bit signless integer), `p7` (32-bit signless
    integer). `convert-velkir-to-orv` produces it from `velkir.dma_ub2l1`,
    `velkir.multi_src_copy`. It may not stand in an `orvvec.vf` body. It
    runs on the vector core's MTE3 pipe and writes `dst`, reads `src`.
  }];
  let arguments = (ins AnyMemRef:$dst, Index:$dst_offset, AnyMemRef:$src,
      Index:$src_offset, I32:$p4, I32:$p5, I32:$p6, I32:$p7);
  let assemblyFormat = [{
    $dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,` $p4 `,` $p5 `,`
    $p6 `,` $p7 attr-dict `:` type($dst) `,` type($src)
  }];
}

def OrvVec_SetCopyPadValOp : OrvVec_Op<"set_copy_pad_val"> {
  let summary = "set the padding value of the following copies";
  let description = [{
    `orvvec.set_copy_pad_val`: set the padding value of the following
    copies. Operands and attributes: `pad_value` (32-bit signless integer).
    The OrvaneC emitter prints it as `orv_set_copy_pad_val(...)`. It may not
    stand in an `orvvec.vf` body.
  }];
  let arguments = (ins I32:$pad_value);
  let assemblyFormat = "$pad_value attr-dict";
}

def OrvVec_SsbufLoadOp : OrvVec_Op<"ssbuf_load", [MemoryEffects<[MemRead]>]> {
  let summary = "load one value from SSBUF memory";
  let description = [{
    `orvvec.ssbuf_load`: load one value from SSBUF memory. Operands and
    attributes: `src` (memref), `offset` (index). Results: `result` (any
    type). It may not stand in an `orvvec.vf` body.
  }];
  let arguments = (ins AnyMemRef:$src, Index:$offset);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $src `[` $offset `]` attr-dict `:` type($src) `->` type($result)
  }];
}

def OrvVec_SsbufStoreOp
    : OrvVec_Op<"ssbuf_store", [MemoryEffects<[MemWrite]>]> {
  let summary = "store one value to SSBUF memory";
  let description = [{
    `orvvec.ssbuf_store`: store one value to SSBUF memory. Operands and
    attributes: `value` (any type), `dst` (memref), `offset` (index). It may
    not stand in an `orvvec.vf` body.
  }];
  let arguments = (ins AnyType:$value, AnyMemRef:$dst, Index:$offset);
  let assemblyFormat = [{
    $value `,` $dst `[` $offset `]` attr-dict `:` type($value) `,` type($dst)
  }];
}

#endif // ORVVEC_DATA_MOVEMENT_OPS_TD
