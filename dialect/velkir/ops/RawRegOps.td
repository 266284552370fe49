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

defvar Velkir_PostUpdate = DefaultValuedAttr<BoolAttr, "false">;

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
}

def Velkir_RawRegLoadUpsampleOp : Velkir_RawRegLoadOp<"load_upsample"> {
  let summary = "aligned load that repeats every element twice";
}

def Velkir_RawRegLoadDownsampleOp : Velkir_RawRegLoadOp<"load_downsample"> {
  let summary = "aligned load of every second element";
}

def Velkir_RawRegLoadBrcOp
    : Velkir_RawRegLoadOp<"load_brc", (ins OptionalAttr<StrAttr>:$brc_width)> {
  let summary = "aligned load that broadcasts a block";
}

def Velkir_RawRegLoadUnpackOp
    : Velkir_RawRegLoadOp<"load_unpack", (ins StrAttr:$mode)> {
  let summary = "aligned load that widens the elements";
  let assemblyFormat = [{
    $tensor `[` $offset `]` custom<QuotedString>($mode) attr-dict `:`
    type($tensor) `,` type($offset) `->` type($result)
  }];
}

def Velkir_RawRegLoadDeintlvOp
    : Velkir_RawRegOp<"load_deintlv", [DeclareOpInterfaceMethods<
          OpAsmOpInterface, ["getAsmResultNames"]>]> {
  let summary = "aligned load that de-interleaves into two data registers";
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
  let arguments = (ins Velkir_Tensor:$tensor, Velkir_IndexOrAddrReg:$offset);
  let assemblyFormat = [{
    $tensor `[` $offset `]` attr-dict `:` type($tensor) `,` type($offset)
  }];
  let hasVerifier = 1;
}

def Velkir_RawRegLoadUnalignOp : Velkir_RawRegOp<"load_unalign"> {
  let summary = "unaligned load into a data register";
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
  let arguments = (ins Arg<Velkir_Tensor, "", [MemRead]>:$tensor,
                       Index:$offset,
                       DefaultValuedAttr<I32Attr, "32">:$elem_bits,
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
  let arguments = (ins Velkir_Tensor:$tensor, UnitAttr:$no_clear_ar);
  let assemblyFormat = "$tensor attr-dict `:` type($tensor)";
}

def Velkir_RawRegStoreUnalignOp : Velkir_RawRegOwnEffectsOp<"store_unalign"> {
  let summary = "unaligned store of a data register";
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
  let arguments = (ins Velkir_Tensor:$tensor, Index:$offset);
  let assemblyFormat = "$tensor `[` $offset `]` attr-dict `:` type($tensor)";
}

def Velkir_RawRegStoreAlignSqueezeStatusOp
    : Velkir_RawRegOwnEffectsOp<"storealign_squeeze_status"> {
  let summary = "store the state left by a squeeze";
  let arguments = (ins Velkir_Tensor:$tensor, Index:$offset,
                       Velkir_PostUpdate:$post_update);
  let assemblyFormat = "$tensor `[` $offset `]` attr-dict `:` type($tensor)";
}

def Velkir_RawRegSqueezeStoreRegOp
    : Velkir_RawRegOp<"squeeze_store_reg",
                      [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "squeeze the active elements of a data register";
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
  let arguments = (ins StrAttr:$mode);
  let assemblyFormat = "custom<QuotedString>($mode) attr-dict";
  let hasVerifier = 1;
}

#endif // VELKIR_RAW_REG_OPS_TD
