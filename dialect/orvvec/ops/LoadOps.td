//===- LoadOps.td - vector register loads -----------------*- tablegen -*-===//
//
// Loads from a UB buffer into the vector unit's registers: the aligned
// loads into data registers, the aligned mask load and the two-step
// unaligned load (`orvvec.loadunalign_init` prepares the state that the
// following `orvvec.loadunalign` operations read; the order is not checked).
//
// `base` is the buffer (no memory-space check), `offset` the position of the
// access. The loads with `post_update` take an `index` or an address
// register there; with `post_update` set, `offset` is the stride by which
// the address advances after the access. The others take an `index`.
//
// Only `orvvec.loadunalign_init` declares effects; the other loads declare
// none, so generic passes never erase, merge or move them.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_LOAD_OPS_TD
#define ORVVEC_LOAD_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"

// A load with an `index` or address-register offset into one data register.
// `props` holds the properties before `post_update` (their declaration
// order is the order of the checks).
class OrvVec_LoadAlignToVRegOp<string mnemonic, string opSummary,
                               dag props = (ins)>
    : OrvVec_Op<mnemonic> {
  let summary = opSummary;
  let arguments = !con((ins AnyMemRef:$base, OrvVec_IndexOrAddrReg:$offset),
      props, (ins Tolvern_DefaultValuedAttr<BoolAttr, "false">:$post_update));
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $base `[` $offset `]` attr-dict `:` type($base) `,` type($offset) `->`
    type($result)
  }];
}

def OrvVec_LoadAlignOp
    : OrvVec_LoadAlignToVRegOp<"loadalign", "aligned register load"> {
  let description = [{
    `orvvec.loadalign`: aligned register load. Operands and attributes:
    `base` (memref), `offset` (index or address register), `post_update`
    (bool attribute). Results: `result` (data register). The OrvaneC emitter
    prints it as `orv_loadalign(...)` or `orv_loadalign_postupdate(...)`.
    `convert-velkir-to-orv` produces it from `velkir.raw_reg.load`. It may
    stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands. It
    runs on the vector core's V pipe and reads `base`.
  }];
}
def OrvVec_LoadAlignBrcOp : OrvVec_LoadAlignToVRegOp<"loadalign_brc",
    "aligned load broadcasting into a register",
    (ins OptionalAttr<StrAttr>:$brc_width)> {
  let description = [{
    `orvvec.loadalign_brc`: aligned load broadcasting into a register.
    Operands and attributes: `base` (memref), `offset` (index or address
    register), `brc_width` (string attribute), `post_update` (bool
    attribute). Results: `result` (data register). The OrvaneC emitter
    prints it as `orv_loadalign_brc(...)` or
    `orv_loadalign_brc_postupdate(...)`. `convert-velkir-to-orv` produces it
    from `velkir.raw_reg.load_brc`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    reads `base`.
  }];
}
def OrvVec_LoadAlignDownsampleOp : OrvVec_LoadAlignToVRegOp<
    "loadalign_downsample", "aligned downsampling register load"> {
  let description = [{
    `orvvec.loadalign_downsample`: aligned downsampling register load.
    Operands and attributes: `base` (memref), `offset` (index or address
    register), `post_update` (bool attribute). Results: `result` (data
    register). The OrvaneC emitter prints it as
    `orv_loadalign_downsample(...)` or
    `orv_loadalign_downsample_postupdate(...)`. `convert-velkir-to-orv`
    produces it from `velkir.raw_reg.load_downsample`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands. It runs on the vector
    core's V pipe and reads `base`.
  }];
}
def OrvVec_LoadAlignUpsampleOp : OrvVec_LoadAlignToVRegOp<
    "loadalign_upsample", "aligned upsampling register load"> {
  let description = [{
    `orvvec.loadalign_upsample`: aligned upsampling register load. Operands
    and attributes: `base` (memref), `offset` (index or address register),
    `post_update` (bool attribute). Results: `result` (data register). The
    OrvaneC emitter prints it as `orv_loadalign_upsample(...)` or
    `orv_loadalign_upsample_postupdate(...)`. `convert-velkir-to-orv`
    produces it from `velkir.raw_reg.load_upsample`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands. It runs on the vector
    core's V pipe and reads `base`.
  }];
}
def OrvVec_LoadAlignUnpackOp : OrvVec_LoadAlignToVRegOp<"loadalign_unpack",
    "aligned unpacking register load", (ins OptionalAttr<StrAttr>:$mode)> {
  let description = [{
    `orvvec.loadalign_unpack`: aligned unpacking register load. Operands and
    attributes: `base` (memref), `offset` (index or address register),
    `mode` (string attribute), `post_update` (bool attribute). Results:
    `result` (data register). The OrvaneC emitter prints it as
    `orv_loadalign_unpack(...)`. `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.load_unpack`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    reads `base`.
  }];
}

// Deinterleaves the loaded elements into two registers, printed as
// %result0 and %result1.
def OrvVec_LoadAlignDeintlvOp
    : OrvVec_Op<"loadalign_deintlv", [], [OrvVec_NamesTwoResults]> {
  let summary = "aligned deinterleaving load into two registers";
  let description = [{
    `orvvec.loadalign_deintlv`: aligned deinterleaving load into two
    registers. Operands and attributes: `base` (memref), `offset` (index or
    address register), `dintlv_width` (string attribute), `post_update`
    (bool attribute). Results: `result0` (data register), `result1` (data
    register). The OrvaneC emitter prints it as
    `orv_loadalign_deintlv_postupdate(...)` or `orv_loadalign_deintlv(...)`.
    `convert-velkir-to-orv` produces it from `velkir.raw_reg.load_deintlv`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands. It
    runs on the vector core's V pipe and reads `base`.
  }];
  let arguments = (ins AnyMemRef:$base, OrvVec_IndexOrAddrReg:$offset,
      OptionalAttr<StrAttr>:$dintlv_width,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$post_update);
  let results = (outs OrvVec_VReg:$result0, OrvVec_VReg:$result1);
  let assemblyFormat = [{
    $base `[` $offset `]` attr-dict `:` type($base) `,` type($offset) `->`
    type($result0) `,` type($result1)
  }];
}

def OrvVec_LoadAlignMaskOp : OrvVec_Op<"loadalign_mask"> {
  let summary = "aligned load into a mask register";
  let description = [{
    `orvvec.loadalign_mask`: aligned load into a mask register. Operands and
    attributes: `base` (memref), `offset` (index), `dist` (string
    attribute). Results: `result` (mask register). `convert-velkir-to-orv`
    produces it from `velkir.raw_reg.mask_load`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands. It runs on the vector
    core's V pipe and reads `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset,
                       OptionalAttr<StrAttr>:$dist);
  let results = (outs OrvVec_Mask:$result);
  let assemblyFormat = [{
    $base `[` $offset `]` attr-dict `:` type($base) `->` type($result)
  }];
}

// `stride0` and `stride1` are handed on to the hardware load.
def OrvVec_LoadAlignStridedOp : OrvVec_Op<"loadalign_strided"> {
  let summary = "aligned strided register load under a mask";
  let description = [{
    `orvvec.loadalign_strided`: aligned strided register load under a mask.
    Operands and attributes: `base` (memref), `offset` (index), `mask` (mask
    register), `stride0` (index), `stride1` (index). Results: `result` (data
    register). `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.load_strided`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    reads `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_Mask:$mask,
                       Index:$stride0, Index:$stride1);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $mask `,` $stride0 `,` $stride1 attr-dict `:`
    type($base) `->` type($result)
  }];
}

def OrvVec_LoadUnalignInitOp : OrvVec_Op<"loadunalign_init",
    [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "prepare unaligned register loads";
  let description = [{
    `orvvec.loadunalign_init`: prepare unaligned register loads. Operands
    and attributes: `base` (memref), `offset` (index).
    `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.load_unalign_init`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    reads `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset);
  let assemblyFormat = "$base `[` $offset `]` attr-dict `:` type($base)";
}

def OrvVec_LoadUnalignOp : OrvVec_Op<"loadunalign"> {
  let summary = "unaligned register load";
  let description = [{
    `orvvec.loadunalign`: unaligned register load. Operands and attributes:
    `base` (memref), `offset` (index). Results: `result` (data register).
    The OrvaneC emitter prints it as `orv_loadunalign(...)`.
    `convert-velkir-to-orv` produces it from `velkir.raw_reg.load_unalign`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands. It
    runs on the vector core's V pipe and reads `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $base `[` $offset `]` attr-dict `:` type($base) `->` type($result)
  }];
}

#endif // ORVVEC_LOAD_OPS_TD
