//===- RawRegOps.td - raw vector register operations ----------------------===//
//
// The register-level vocabulary of the vector unit inside velkir: loads and
// stores between a tensor (UB memory) and the orvvec data, mask and address
// registers, the unaligned load and store sequences, the squeezes, gather,
// scatter, mask register loads and stores, and the barrier between vector
// loads and stores. They live in VF bodies and lower one to one onto orvvec
// operations carrying the same attribute names.
//
// Arguments are declared in the order the generated checks test them.
// Register types print stripped (`<f32>`), masks in full (`!orvvec.mask`);
// an offset that may be an address register prints its type, one that is
// always `index` does not. `mode` and `dist` are quoted strings read without
// a type (`custom<QuotedString>`), so a number there is an attribute of the
// wrong kind.
//
// Hand-written rules: ops/RawRegSemantics.cpp (every `verify`, the effect
// lists that start with the operand entry, the result names of
// `load_deintlv`).
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_RAW_REG_OPS_TD
#define VELKIR_RAW_REG_OPS_TD

include "dialect/velkir/VelkirOpBase.td"
include "mlir/IR/OpAsmInterface.td"

class Velkir_RawRegOp<string mnemonic, list<Trait> traits = []>
    : Velkir_Op<"raw_reg." # mnemonic, traits>;

// An effect list whose operand entry comes before the entry with no value
// (ODS would put the operation-level entry first): written by hand.
class Velkir_RawRegOwnEffectsOp<string mnemonic>
    : Velkir_RawRegOp<mnemonic,
          [DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]>;

defvar Velkir_PostUpdate = Tolvern_DefaultValuedAttr<BoolAttr, "false">;

//===----------------------------------------------------------------------===//
// Aligned loads
//===----------------------------------------------------------------------===//

// tensor[offset] -> one data register; the offset is an index or an address
// register. `attrs` go before `post_update`.
class Velkir_RawRegLoadOp<string mnemonic, dag attrs = (ins),
                          list<Trait> traits = []>
    : Velkir_RawRegOp<mnemonic, traits> {
  let arguments = !con(
      (ins Arg<Velkir_Tensor, "", [MemRead]>:$tensor,
           Velkir_IndexOrAddrReg:$offset),
      attrs, (ins Velkir_PostUpdate:$post_update));
  let results = (outs Velkir_VReg:$result);
  let assemblyFormat = [{
    $tensor `[` $offset `]` attr-dict `:` type($tensor) `,` type($offset)
    `->` type($result)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegLoadOp : Velkir_RawRegLoadOp<"load"> {
  let summary = "aligned load into a data register";
  let description = [{
    Loads one data register from `tensor` at `offset` (an `index`, in
    elements of the tensor, or an `!orvvec.addr_reg`); the register's
    element type must be the tensor's. With `post_update` (default false)
    the load reads at the tensor's running pointer, which then advances by
    `offset`. Raw-register operations stand only in a SIMD `velkir.vf`
    (`velkir.vf_mode = "simd"`); `convert-velkir-to-orv` lowers this one to
    `orvvec.loadalign`.

    ```mlir
    %0 = velkir.raw_reg.load %f[%i] : !ubf, index -> <f32>
    ```
  }];
}

def Velkir_RawRegLoadUpsampleOp : Velkir_RawRegLoadOp<"load_upsample"> {
  let summary = "aligned load that repeats every element twice";
  let description = [{
    Aligned load that repeats every element twice. Defaults: `post_update`
    (default `false`). `convert-velkir-to-orv` lowers it to
    `orvvec.loadalign_upsample`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %2 = velkir.raw_reg.load_upsample %h[%i] : !ubh, index -> <f16>
    ```
  }];
}

def Velkir_RawRegLoadDownsampleOp : Velkir_RawRegLoadOp<"load_downsample"> {
  let summary = "aligned load of every second element";
  let description = [{
    Aligned load of every second element. Defaults: `post_update` (default
    `false`). `convert-velkir-to-orv` lowers it to
    `orvvec.loadalign_downsample`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %3 = velkir.raw_reg.load_downsample %h[%i] {post_update = true} : !ubh, index -> <f16>
    ```
  }];
}

def Velkir_RawRegLoadBrcOp
    : Velkir_RawRegLoadOp<"load_brc", (ins OptionalAttr<StrAttr>:$brc_width)> {
  let summary = "aligned load that broadcasts a block";
  let description = [{
    Aligned load that broadcasts a block. Defaults: `post_update` (default
    `false`). The verifier reports: "brc_width … requires a …-bit result
    register"; "brc_width … requires a …-bit source buffer element";
    "brc_width b8/b16 requires a 32-bit result register"; "brc_width b8/b16
    requires a 32-bit source buffer element"; "brc_width must be 'b8',
    'b16', 'e2b_b16', or 'e2b_b32', got '…'". `convert-velkir-to-orv` lowers
    it to `orvvec.loadalign_brc`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %4 = velkir.raw_reg.load_brc %f[%i] : !ubf, index -> <f32>
    ```
  }];
}

def Velkir_RawRegLoadUnpackOp
    : Velkir_RawRegLoadOp<"load_unpack", (ins StrAttr:$mode)> {
  let summary = "aligned load that widens the elements";
  let description = [{
    Aligned load that widens the elements. Defaults: `post_update` (default
    `false`). The verifier reports: "mode 'b16_to_b32' result dtype must
    match tensor element type"; "mode 'b16_to_b32' requires a 16-bit tensor
    element type"; "mode '…' requires an 8-bit tensor element type"; "mode
    'b8_to_b16' requires a u16 result register"; "mode 'b8_to_b32' requires
    a u32 result register"; "unsupported load_unpack mode '…'".
    `convert-velkir-to-orv` lowers it to `orvvec.loadalign_unpack`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %7 = velkir.raw_reg.load_unpack %b[%i] "b8_to_b16" : !ubb, index -> <ui16>
    ```
  }];
  let assemblyFormat = [{
    $tensor `[` $offset `]` custom<QuotedString>($mode) attr-dict `:`
    type($tensor) `,` type($offset) `->` type($result)
  }];
}

def Velkir_RawRegLoadDeintlvOp
    : Velkir_RawRegOp<"load_deintlv", [DeclareOpInterfaceMethods<
          OpAsmOpInterface, ["getAsmResultNames"]>]> {
  let summary = "aligned load that de-interleaves into two data registers";
  let description = [{
    Aligned load that de-interleaves into two data registers. Defaults:
    `post_update` (default `false`). The verifier reports: "result0 and
    result1 must have the same dtype"; "dintlv_width … requires source
    element bit-width >=". `convert-velkir-to-orv` lowers it to
    `orvvec.loadalign_deintlv`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %6:2 = velkir.raw_reg.load_deintlv %f[%a] {dintlv_width = "b16"} : !ubf, !orvvec.addr_reg -> <f16>, <f16>
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$tensor,
                       Velkir_IndexOrAddrReg:$offset,
                       OptionalAttr<StrAttr>:$dintlv_width,
                       Velkir_PostUpdate:$post_update);
  let results = (outs Velkir_VReg:$result0, Velkir_VReg:$result1);
  let assemblyFormat = [{
    $tensor `[` $offset `]` attr-dict `:` type($tensor) `,` type($offset)
    `->` type($result0) `,` type($result1)
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Unaligned and strided loads
//===----------------------------------------------------------------------===//

def Velkir_RawRegLoadUnalignInitOp
    : Velkir_RawRegOwnEffectsOp<"load_unalign_init"> {
  let summary = "start an unaligned load sequence";
  let description = [{
    Start an unaligned load sequence. `convert-velkir-to-orv` lowers it to
    `orvvec.loadunalign_init`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.load_unalign_init %f[%a] : !ubf, !orvvec.addr_reg
    ```
  }];
  let arguments = (ins Velkir_Tensor:$tensor, Velkir_IndexOrAddrReg:$offset);
  let assemblyFormat = [{
    $tensor `[` $offset `]` attr-dict `:` type($tensor) `,` type($offset)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegLoadUnalignOp : Velkir_RawRegOp<"load_unalign"> {
  let summary = "unaligned load into a data register";
  let description = [{
    Unaligned load into a data register. `convert-velkir-to-orv` lowers it
    to `orvvec.loadunalign`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %8 = velkir.raw_reg.load_unalign %f[%i] : !ubf -> <f32>
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$tensor,
                       Index:$offset);
  let results = (outs Velkir_VReg:$result);
  let assemblyFormat = [{
    $tensor `[` $offset `]` attr-dict `:` type($tensor) `->` type($result)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegLoadStridedOp : Velkir_RawRegOp<"load_strided"> {
  let summary = "masked strided load into a data register";
  let description = [{
    Masked strided load into a data register. `convert-velkir-to-orv` lowers
    it to `orvvec.loadalign_strided`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %9 = velkir.raw_reg.load_strided %f[%i], %m, %i, %i : !ubf, !orvvec.mask -> <f32>
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$tensor,
                       Index:$offset, Velkir_Mask:$mask, Index:$stride0,
                       Index:$stride1);
  let results = (outs Velkir_VReg:$result);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $mask `,` $stride0 `,` $stride1 attr-dict `:`
    type($tensor) `,` type($mask) `->` type($result)
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Mask register loads and stores
//===----------------------------------------------------------------------===//

// The result is always `!orvvec.mask`, so the operation infers it; the form
// still writes it.
def Velkir_RawRegMaskLoadOp : Velkir_RawRegOp<"mask_load"> {
  let summary = "load a mask register";
  let description = [{
    Load a mask register. Defaults: `elem_bits` (default `32`). The verifier
    reports: "mask_load tensor element type must be 32-bit"; "elem_bits must
    be 8, 16, or 32"; "dist must be 'norm', 'upsample', or 'downsample'".
    `convert-velkir-to-orv` lowers it to `orvvec.loadalign_mask`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %2 = velkir.raw_reg.mask_load %f[%i] "downsample" : !ubf -> !orvvec.mask
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$tensor,
                       Index:$offset,
                       Tolvern_DefaultValuedAttr<I32Attr, "32">:$elem_bits,
                       StrAttr:$dist);
  let results = (outs Velkir_Mask:$result);
  let assemblyFormat = [{
    $tensor `[` $offset `]` custom<QuotedString>($dist)
    (`elem_bits` $elem_bits^)? attr-dict `:` type($tensor) `->` type($result)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegMaskStoreOp : Velkir_RawRegOp<"mask_store"> {
  let summary = "store a mask register";
  let description = [{
    Store a mask register. The verifier reports: "mask_store tensor element
    type must be an 8-bit, 16-bit, or 32-bit integer"; "mask_store mask elem
    bits must be 8, 16, or 32"; "dist must be 'norm' or 'pack'".
    `convert-velkir-to-orv` lowers it to `orvvec.storealign_mask`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.mask_store %u[%i], %0 "pack" : !ubi, !orvvec.mask
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemWrite]>:$tensor,
                       Index:$offset, Velkir_Mask:$mask, StrAttr:$dist);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $mask custom<QuotedString>($dist) attr-dict
    `:` type($tensor) `,` type($mask)
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Aligned and strided stores
//===----------------------------------------------------------------------===//

def Velkir_RawRegStoreOp : Velkir_RawRegOp<"store"> {
  let summary = "masked aligned store of a data register";
  let description = [{
    Stores the lanes of the data register `value` that `mask` selects to
    `tensor` at `offset` (an `index`, in elements of the tensor, or an
    `!orvvec.addr_reg`). The register's element type must be the tensor's.
    `post_update` (default false) as for `velkir.raw_reg.load`. It lowers to
    `orvvec.storealign`. No pass puts a `velkir.raw_reg.mem_bar` between it
    and a later load of the same memory in hand-written raw-register code.

    ```mlir
    velkir.raw_reg.store %f[%i], %v, %m : !ubf, index, <f32>, !orvvec.mask
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemWrite]>:$tensor,
                       Velkir_IndexOrAddrReg:$offset, Velkir_VReg:$value,
                       Velkir_Mask:$mask, Velkir_PostUpdate:$post_update);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $value `,` $mask attr-dict `:` type($tensor)
    `,` type($offset) `,` type($value) `,` type($mask)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegStoreFirstOp : Velkir_RawRegOp<"store_first"> {
  let summary = "store the first element of a data register";
  let description = [{
    Stores the first element (lane 0) of the data register `value`, one
    element of the register's element type, to `tensor` at `offset`; no
    mask, no other lane is written. The offset is an `index` (elements of
    the tensor's element type) or an `!orvvec.addr_reg`. With `post_update`
    (default false) the store goes to the tensor's running pointer, which
    then advances by `offset`. Only the tensor operand is checked: a
    `!velkir.tensor` or a `!velkir.channel`. Inside a SIMD `velkir.vf` it
    lowers to `orvvec.storealign_1st`, which prints as
    `orv_storealign_1st(address, value)`.

    ```mlir
    velkir.raw_reg.store_first %f[%i], %v : !ubf, index, <f32>
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemWrite]>:$tensor,
                       Velkir_IndexOrAddrReg:$offset, Velkir_VReg:$value,
                       Velkir_PostUpdate:$post_update);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $value attr-dict `:` type($tensor) `,`
    type($offset) `,` type($value)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegStorePackOp : Velkir_RawRegOp<"store_pack"> {
  let summary = "masked aligned store that narrows the elements";
  let description = [{
    Masked aligned store that narrows the elements. Defaults: `post_update`
    (default `false`). The verifier reports: "mode '…' requires 8-bit tensor
    element type"; "mode '…' requires …-bit or 8-bit raw register value";
    "store_pack … mask elem bits must be"; "mode 'b32_to_b16' requires a
    16-bit raw register value"; "store_pack b32_to_b16 mask elem bits must
    be 32"; "mode 'b64_to_b32' is not supported: arch3510 exposes no b64
    mask update"; "unsupported store_pack mode '…'". `convert-velkir-to-orv`
    lowers it to `orvvec.storealign_pack`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.store_pack %b[%i], %w, %m "b16_to_b8" {post_update = true} : !ubb, index, <ui16>, !orvvec.mask
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemWrite]>:$tensor,
                       Velkir_IndexOrAddrReg:$offset, Velkir_VReg:$value,
                       Velkir_Mask:$mask, StrAttr:$mode,
                       Velkir_PostUpdate:$post_update);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $value `,` $mask custom<QuotedString>($mode)
    attr-dict `:` type($tensor) `,` type($offset) `,` type($value) `,`
    type($mask)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegStoreInterleaveOp : Velkir_RawRegOp<"store_interleave"> {
  let summary = "aligned store that interleaves two data registers";
  let description = [{
    Aligned store that interleaves two data registers. The verifier reports:
    "src0 and src1 raw_vreg dtypes must match". `convert-velkir-to-orv`
    lowers it to `orvvec.storealign_intlv`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.store_interleave %f[%i], %v, %v : !ubf, <f32>, <f32>
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemWrite]>:$tensor,
                       Index:$offset, Velkir_VReg:$src0, Velkir_VReg:$src1,
                       OptionalAttr<StrAttr>:$intlv_width);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $src0 `,` $src1 attr-dict `:` type($tensor)
    `,` type($src0) `,` type($src1)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegStoreStridedOp : Velkir_RawRegOp<"store_strided"> {
  let summary = "masked strided store of a data register";
  let description = [{
    Masked strided store of a data register. `convert-velkir-to-orv` lowers
    it to `orvvec.storealign_strided`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.store_strided %f[%i], %v, %m, %i, %i : !ubf, <f32>, !orvvec.mask
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemWrite]>:$tensor,
                       Index:$offset, Velkir_VReg:$value, Velkir_Mask:$mask,
                       Index:$stride0, Index:$stride1);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $value `,` $mask `,` $stride0 `,` $stride1
    attr-dict `:` type($tensor) `,` type($value) `,` type($mask)
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Unaligned stores and squeezes
//===----------------------------------------------------------------------===//

def Velkir_RawRegStoreUnalignBeginOp
    : Velkir_RawRegOwnEffectsOp<"store_unalign_begin"> {
  let summary = "start an unaligned store sequence";
  let description = [{
    Start an unaligned store sequence. Defaults: `no_clear_ar` (default
    `false`). `convert-velkir-to-orv` lowers it to
    `orvvec.store_unalign_begin`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.store_unalign_begin %f : !ubf
    ```
  }];
  let arguments = (ins Velkir_Tensor:$tensor, UnitAttr:$no_clear_ar);
  let assemblyFormat = "$tensor attr-dict `:` type($tensor)";
}

def Velkir_RawRegStoreUnalignOp : Velkir_RawRegOwnEffectsOp<"store_unalign"> {
  let summary = "unaligned store of a data register";
  let description = [{
    Unaligned store of a data register. `convert-velkir-to-orv` lowers it to
    `orvvec.store_unalign`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.store_unalign %f[%i], %v : !ubf, <f32>
    ```
  }];
  let arguments = (ins Velkir_Tensor:$tensor, Index:$offset,
                       Velkir_VReg:$value);
  let assemblyFormat = [{
    $tensor `[` $offset `]` `,` $value attr-dict `:` type($tensor) `,`
    type($value)
  }];
}

def Velkir_RawRegStoreUnalignPostOp
    : Velkir_RawRegOwnEffectsOp<"store_unalign_post"> {
  let summary = "flush an unaligned store sequence";
  let description = [{
    Flush an unaligned store sequence. `convert-velkir-to-orv` lowers it to
    `orvvec.store_unalign_post`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.store_unalign_post %f[%i] : !ubf
    ```
  }];
  let arguments = (ins Velkir_Tensor:$tensor, Index:$offset);
  let assemblyFormat = "$tensor `[` $offset `]` attr-dict `:` type($tensor)";
}

def Velkir_RawRegStoreAlignSqueezeStatusOp
    : Velkir_RawRegOwnEffectsOp<"storealign_squeeze_status"> {
  let summary = "store the state left by a squeeze";
  let description = [{
    Store the state left by a squeeze. Defaults: `post_update` (default
    `false`). `convert-velkir-to-orv` lowers it to
    `orvvec.storealign_squeeze_status`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.storealign_squeeze_status %f[%i] {post_update = true} : !ubf
    ```
  }];
  let arguments = (ins Velkir_Tensor:$tensor, Index:$offset,
                       Velkir_PostUpdate:$post_update);
  let assemblyFormat = "$tensor `[` $offset `]` attr-dict `:` type($tensor)";
}

def Velkir_RawRegSqueezeStoreRegOp
    : Velkir_RawRegOp<"squeeze_store_reg",
                      [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "squeeze the active elements of a data register";
  let description = [{
    Squeeze the active elements of a data register. The verifier reports:
    "src and result raw_vreg dtypes must match". `convert-velkir-to-orv`
    lowers it to `orvvec.squeeze_store_reg`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %0 = velkir.raw_reg.squeeze_store_reg %v, %m : <f32>, !orvvec.mask -> <f32>
    ```
  }];
  let arguments = (ins Velkir_VReg:$src, Velkir_Mask:$mask);
  let results = (outs Velkir_VReg:$result);
  let assemblyFormat = [{
    $src `,` $mask attr-dict `:` type($src) `,` type($mask) `->` type($result)
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Gather and scatter
//===----------------------------------------------------------------------===//

def Velkir_RawRegGatherOp : Velkir_RawRegOp<"gather"> {
  let summary = "masked gather through an index register";
  let description = [{
    Masked gather through an index register. The verifier reports: "gather
    b16 index must be ui16 or ui32, got"; "gather supports only 8/16/32-bit
    source dtypes, got". `convert-velkir-to-orv` lowers it to
    `orvvec.gather`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %0 = velkir.raw_reg.gather %f, %x, %m : !ubf, <ui32>, !orvvec.mask -> <f32>
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$source,
                       Velkir_VReg:$indices, Velkir_Mask:$mask);
  let results = (outs Velkir_VReg:$result);
  let assemblyFormat = [{
    $source `,` $indices `,` $mask attr-dict `:` type($source) `,`
    type($indices) `,` type($mask) `->` type($result)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegGatherDatablockOp : Velkir_RawRegOp<"gather_datablock"> {
  let summary = "gather of 32-byte blocks through an index register";
  let description = [{
    Gather of 32-byte blocks through an index register.
    `convert-velkir-to-orv` lowers it to `orvvec.gather_datablock`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    %2 = velkir.raw_reg.gather_datablock %f, %x : !ubf, <ui32> -> <f32>
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$source,
                       Velkir_VReg:$indices, Optional<Velkir_Mask>:$mask);
  let results = (outs Velkir_VReg:$result);
  let assemblyFormat = [{
    $source `,` $indices (`,` $mask^ `:` type($mask))? attr-dict `:`
    type($source) `,` type($indices) `->` type($result)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegScatterOp : Velkir_RawRegOp<"scatter"> {
  let summary = "masked scatter through an index register";
  let description = [{
    Masked scatter through an index register. The verifier reports:
    "destination tensor dtype must match src raw_vreg dtype"; "scatter
    supports only 8/16/32-bit raw_vreg dtypes, got". `convert-velkir-to-orv`
    lowers it to `orvvec.scatter`.

    From test/dialect/velkir/ops/raw-reg.mlir:

    ```mlir
    velkir.raw_reg.scatter %f, %v, %x, %m : !ubf, <f32>, <ui32>, !orvvec.mask
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "", [MemWrite]>:$destination,
                       Velkir_VReg:$src, Velkir_VReg:$indices,
                       Velkir_Mask:$mask);
  let assemblyFormat = [{
    $destination `,` $src `,` $indices `,` $mask attr-dict `:`
    type($destination) `,` type($src) `,` type($indices) `,` type($mask)
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Barrier
//===----------------------------------------------------------------------===//

def Velkir_RawRegMemBarOp
    : Velkir_RawRegOp<"mem_bar", [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "order vector stores and loads";
  let description = [{
    A memory barrier between the vector unit's stores and loads within a VF:
    `mode` "vst_vld" orders the stores before it ahead of the loads after
    it, "vld_vst" the loads before it ahead of the stores after it (no other
    mode is accepted). `velkir-lower-ub-copy` ends the register loops it
    makes of a `velkir.ub_copy` with a "vst_vld" barrier; no pass adds one
    to raw-register code written by hand (the debugging pass
    `velkir-insert-debug-orv-sync` with `vf-sync` puts an `orvvec.mem_bar`
    after every VF load and store), so a VF that stores to UB and reads the
    data back writes its own. It lowers to `orvvec.mem_bar`.

    ```mlir
    velkir.raw_reg.mem_bar "vst_vld"
    ```
  }];
  let arguments = (ins StrAttr:$mode);
  let assemblyFormat = "custom<QuotedString>($mode) attr-dict";
  let hasVerifier = 1;
}

#endif // VELKIR_RAW_REG_OPS_TD
