//===- StoreOps.td - vector register stores ---------------*- tablegen -*-===//
//
// Stores from the vector unit's registers into a UB buffer: the aligned
// stores of data registers, of the squeeze status and of a mask register,
// and the unaligned-store group. `base` and `offset` are as for the loads
// (LoadOps.td): only `orvvec.storealign`, `orvvec.storealign_1st` and
// `orvvec.storealign_pack` take an address register as `offset`.
//
// The unaligned-store group works on hidden state of the vector unit:
// `orvvec.store_unalign_begin` starts it for `base`, each
// `orvvec.store_unalign` stores one register (a result of
// `orvvec.squeeze_store_reg`) through it and `orvvec.store_unalign_post`
// ends it at `base` plus `offset`. The order is not checked; the effects
// these operations declare, all on the default resource, keep it through
// generic transformations. The aligned stores declare no effects, so
// generic passes never erase, merge or move them.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_STORE_OPS_TD
#define ORVVEC_STORE_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"

def OrvVec_StoreAlignOp : OrvVec_Op<"storealign"> {
  let summary = "aligned register store under a mask";
  let description = [{
    `orvvec.storealign`: aligned register store under a mask. Operands and
    attributes: `base` (memref), `offset` (index or address register),
    `data` (data register), `mask` (mask register), `post_update` (bool
    attribute). The OrvaneC emitter prints it as
    `orv_storealign_postupdate(...)` or `orv_storealign(...)`.
    `convert-velkir-to-orv` produces it from `velkir.raw_reg.store`. It may
    stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands. It
    runs on the vector core's V pipe and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, OrvVec_IndexOrAddrReg:$offset,
      OrvVec_VReg:$data, OrvVec_Mask:$mask,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$post_update);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $data `,` $mask attr-dict `:` type($base) `,`
    type($offset) `,` type($data)
  }];
}

def OrvVec_StoreAlignFirstOp : OrvVec_Op<"storealign_1st"> {
  let summary = "aligned store of the first element of a register";
  let description = [{
    Stores the first element (lane 0) of the data register `data`, one
    element of the register's element type, to `base` at `offset`; no mask,
    no other lane is written. `offset` is an `index` counted in elements of
    `base`, or an `!orvvec.addr_reg`. It prints as `orv_storealign_1st(base
    + offset, data)`; with `post_update` (default false), as
    `orv_storealign_1st_postupdate(pointer, data, offset)`, which stores at
    the running pointer of `base` and advances it by `offset` (an index; an
    address register is refused there). Registers of 64-bit integers are
    refused. `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.store_first`, `post_update` copied. It runs on the
    vector core's V pipe and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, OrvVec_IndexOrAddrReg:$offset,
      OrvVec_VReg:$data,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$post_update);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $data attr-dict `:` type($base) `,`
    type($offset) `,` type($data)
  }];
}

def OrvVec_StoreAlignInterleaveOp : OrvVec_Op<"storealign_intlv"> {
  let summary = "aligned store interleaving two registers";
  let description = [{
    `orvvec.storealign_intlv`: aligned store interleaving two registers.
    Operands and attributes: `base` (memref), `offset` (index), `data0`
    (data register), `data1` (data register), `intlv_width` (string
    attribute). The OrvaneC emitter prints it as
    `orv_storealign_intlv(...)`. `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.store_interleave`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_VReg:$data0,
      OrvVec_VReg:$data1, OptionalAttr<StrAttr>:$intlv_width);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $data0 `,` $data1 attr-dict `:` type($base) `,`
    type($data0) `,` type($data1)
  }];
}

def OrvVec_StoreAlignPackOp : OrvVec_Op<"storealign_pack"> {
  let summary = "aligned packing register store under a mask";
  let description = [{
    `orvvec.storealign_pack`: aligned packing register store under a mask.
    Operands and attributes: `base` (memref), `offset` (index or address
    register), `data` (data register), `mask` (mask register), `mode`
    (string attribute), `post_update` (bool attribute). The OrvaneC emitter
    prints it as `orv_storealign_pack(...)`. `convert-velkir-to-orv`
    produces it from `velkir.raw_reg.store_pack`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands. It runs on the vector
    core's V pipe and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, OrvVec_IndexOrAddrReg:$offset,
      OrvVec_VReg:$data, OrvVec_Mask:$mask, OptionalAttr<StrAttr>:$mode,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$post_update);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $data `,` $mask attr-dict `:` type($base) `,`
    type($offset) `,` type($data)
  }];
}

// `stride0` and `stride1` are handed on to the hardware store.
def OrvVec_StoreAlignStridedOp : OrvVec_Op<"storealign_strided"> {
  let summary = "aligned strided register store under a mask";
  let description = [{
    `orvvec.storealign_strided`: aligned strided register store under a
    mask. Operands and attributes: `base` (memref), `offset` (index), `data`
    (data register), `mask` (mask register), `stride0` (index), `stride1`
    (index). `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.store_strided`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_VReg:$data,
      OrvVec_Mask:$mask, Index:$stride0, Index:$stride1);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $data `,` $mask `,` $stride0 `,` $stride1
    attr-dict `:` type($base) `,` type($data)
  }];
}

def OrvVec_StoreAlignSqueezeStatusOp : OrvVec_Op<"storealign_squeeze_status",
    [MemoryEffects<[MemWrite]>]> {
  let summary = "aligned store of the squeeze status";
  let description = [{
    `orvvec.storealign_squeeze_status`: aligned store of the squeeze status.
    Operands and attributes: `base` (memref), `offset` (index),
    `post_update` (bool attribute). `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.storealign_squeeze_status`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands. It runs on the vector
    core's V pipe and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$post_update);
  let assemblyFormat = "$base `[` $offset `]` attr-dict `:` type($base)";
}

// `dist` is required and written on its own, as a quoted string after the
// mask.
def OrvVec_StoreAlignMaskOp : OrvVec_Op<"storealign_mask"> {
  let summary = "aligned store of a mask register";
  let description = [{
    `orvvec.storealign_mask`: aligned store of a mask register. Operands and
    attributes: `base` (memref), `offset` (index), `mask` (mask register),
    `dist` (string attribute). `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.mask_store`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_Mask:$mask,
      StrAttr:$dist);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $mask custom<StringValue>($dist) attr-dict `:` type($base) `,`
    type($mask)
  }];
}

// Produces a value but declares effects: never erased as dead.
def OrvVec_SqueezeStoreRegOp : OrvVec_Op<"squeeze_store_reg",
    [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "squeeze a register for an unaligned store";
  let description = [{
    `orvvec.squeeze_store_reg`: squeeze a register for an unaligned store.
    Operands and attributes: `data` (data register), `mask` (mask register).
    Results: `result` (data register). `convert-velkir-to-orv` produces it
    from `velkir.raw_reg.squeeze_store_reg`. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands.
  }];
  let arguments = (ins OrvVec_VReg:$data, OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $data `,` $mask attr-dict `:` type($data) `,` type($mask) `->`
    type($result)
  }];
}

def OrvVec_StoreUnalignBeginOp : OrvVec_Op<"store_unalign_begin",
    [MemoryEffects<[MemWrite]>]> {
  let summary = "start an unaligned store sequence";
  let description = [{
    `orvvec.store_unalign_begin`: start an unaligned store sequence.
    Operands and attributes: `base` (memref), `no_clear_ar` (unit
    attribute). `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.store_unalign_begin`. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands. It runs on the vector core's V pipe
    and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, UnitAttr:$no_clear_ar);
  let assemblyFormat = "$base attr-dict `:` type($base)";
}

def OrvVec_StoreUnalignOp : OrvVec_Op<"store_unalign",
    [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "unaligned register store";
  let description = [{
    `orvvec.store_unalign`: unaligned register store. Operands and
    attributes: `base` (memref), `offset` (index), `data` (data register).
    `convert-velkir-to-orv` produces it from `velkir.raw_reg.store_unalign`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands. It
    runs on the vector core's V pipe and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_VReg:$data);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $data attr-dict `:` type($base) `,` type($data)
  }];
}

def OrvVec_StoreUnalignPostOp : OrvVec_Op<"store_unalign_post",
    [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "end an unaligned store sequence";
  let description = [{
    `orvvec.store_unalign_post`: end an unaligned store sequence. Operands
    and attributes: `base` (memref), `offset` (index).
    `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.store_unalign_post`. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands. It runs on the vector core's V pipe
    and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset);
  let assemblyFormat = "$base `[` $offset `]` attr-dict `:` type($base)";
}

#endif // ORVVEC_STORE_OPS_TD
