//===- MaskOps.td - mask and element-generation operations -*- tablegen -*-===//
//
// Operations that compute mask registers or fill registers, and
// `orvvec.init`, which sets the vector unit up at kernel level.
//
// Other code reads the element width of a mask from its producer, by
// operation name and attribute name: `elem_bits` of `orvvec.create_mask`
// and `orvvec.update_mask`, and through `orvvec.mask_and`, `orvvec.mask_or`,
// `orvvec.mask_xor` and `orvvec.mask_not` the width of their operand 0. Keep
// those names, the i32 `elem_bits` (default 32) and operand 0 as they are.
//
// Only `orvvec.mask_intlv` and `orvvec.mask_deintlv` check the value of
// `elem_bits` (MaskOps.cpp); no other string or width property is checked
// here. All are pure except `orvvec.update_mask` and `orvvec.init`, which
// declare neither effects nor speculatability.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_MASK_OPS_TD
#define ORVVEC_MASK_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"

// The element width a mask is computed for.
defvar OrvVec_ElemBits = Tolvern_DefaultValuedAttr<I32Attr, "32">;

//===----------------------------------------------------------------------===//
// Mask logic
//===----------------------------------------------------------------------===//

// `lhs op rhs` under the governing `mask`.
class OrvVec_MaskBinaryOp<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_Mask:$lhs, OrvVec_Mask:$rhs, OrvVec_Mask:$mask);
  let results = (outs OrvVec_Mask:$result);
  let assemblyFormat = "$lhs `,` $rhs `,` $mask attr-dict";
}

def OrvVec_MaskAndOp : OrvVec_MaskBinaryOp<"mask_and", "mask conjunction"> {
  let description = [{
    `orvvec.mask_and`: mask conjunction. Operands and attributes: `lhs`
    (mask register), `rhs` (mask register), `mask` (mask register). Results:
    `result` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_MaskOrOp : OrvVec_MaskBinaryOp<"mask_or", "mask disjunction"> {
  let description = [{
    `orvvec.mask_or`: mask disjunction. Operands and attributes: `lhs` (mask
    register), `rhs` (mask register), `mask` (mask register). Results:
    `result` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_MaskXorOp
    : OrvVec_MaskBinaryOp<"mask_xor", "mask exclusive disjunction"> {
  let description = [{
    `orvvec.mask_xor`: mask exclusive disjunction. Operands and attributes:
    `lhs` (mask register), `rhs` (mask register), `mask` (mask register).
    Results: `result` (mask register). It has no memory effect. It may stand
    in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_MaskNotOp : OrvVec_Op<"mask_not", [Pure]> {
  let summary = "mask complement";
  let description = [{
    `orvvec.mask_not`: mask complement. Operands and attributes: `src` (mask
    register), `mask` (mask register). Results: `result` (mask register). It
    has no memory effect. It may stand in an `orvvec.vf` body; written in a
    SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into the
    `orvvec.vf` as it stands.
  }];
  let arguments = (ins OrvVec_Mask:$src, OrvVec_Mask:$mask);
  let results = (outs OrvVec_Mask:$result);
  let assemblyFormat = "$src `,` $mask attr-dict";
}

// Interleave or deinterleave two masks for elements of `elem_bits` bits (8,
// 16 or 32); the results print as %result0 and %result1.
class OrvVec_MaskShuffleOp<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure], [OrvVec_NamesTwoResults]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_Mask:$src0, OrvVec_Mask:$src1,
                       OrvVec_ElemBits:$elem_bits);
  let results = (outs OrvVec_Mask:$result0, OrvVec_Mask:$result1);
  let assemblyFormat = [{
    $src0 `,` $src1 (`elem_bits` $elem_bits^)? attr-dict `:` type($src0) `,`
    type($src1) `->` type($result0) `,` type($result1)
  }];
  let hasVerifier = 1;
  let extraClassDefinition = [{
    ::llvm::LogicalResult $cppClass::verify() {
      return verifyMaskShuffleElemBits(*this, getElemBits());
    }
  }];
}

def OrvVec_MaskInterleaveOp
    : OrvVec_MaskShuffleOp<"mask_intlv", "interleave two masks"> {
  let description = [{
    `orvvec.mask_intlv`: interleave two masks. Operands and attributes:
    `src0` (mask register), `src1` (mask register), `elem_bits` (32-bit
    signless integer attribute). Results: `result0` (mask register),
    `result1` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_MaskDeinterleaveOp
    : OrvVec_MaskShuffleOp<"mask_deintlv", "deinterleave two masks"> {
  let description = [{
    `orvvec.mask_deintlv`: deinterleave two masks. Operands and attributes:
    `src0` (mask register), `src1` (mask register), `elem_bits` (32-bit
    signless integer attribute). Results: `result0` (mask register),
    `result1` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}

//===----------------------------------------------------------------------===//
// Mask generation
//===----------------------------------------------------------------------===//

// A mask from the predicate pattern `pat_mode`, interpreted by the code
// emitter.
def OrvVec_CreateMaskOp : OrvVec_Op<"create_mask", [Pure]> {
  let summary = "mask from a predicate pattern";
  let description = [{
    `orvvec.create_mask`: mask from a predicate pattern. Operands and
    attributes: `elem_bits` (32-bit signless integer attribute), `pat_mode`
    (string attribute). Results: `result` (mask register). It has no memory
    effect. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
  let arguments = (ins OrvVec_ElemBits:$elem_bits,
      Tolvern_DefaultValuedAttr<StrAttr, "\"PAT_ALL\"">:$pat_mode);
  let results = (outs OrvVec_Mask:$result);
  let assemblyFormat = [{
    (`elem_bits` $elem_bits^)? (`pat_mode` custom<StringValue>($pat_mode)^)?
    attr-dict `:`
    type($result)
  }];
}

// From the count of remaining elements: the mask of the next register's
// worth of elements and the count left after it.
def OrvVec_UpdateMaskOp
    : OrvVec_Op<"update_mask", [], [OrvVec_NamesTwoResults]> {
  let summary = "mask of the next elements and the remaining count";
  let description = [{
    `orvvec.update_mask`: mask of the next elements and the remaining count.
    Operands and attributes: `remaining` (32-bit signless integer),
    `elem_bits` (32-bit signless integer attribute). Results: `mask` (mask
    register), `remaining_out` (32-bit signless integer). It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands. The pass
    `velkir-lower-ub-copy` inserts it when it expands a `velkir.ub_copy`
    into register loops.
  }];
  let arguments = (ins I32:$remaining, OrvVec_ElemBits:$elem_bits);
  let results = (outs OrvVec_Mask:$mask, I32:$remaining_out);
  let assemblyFormat = [{
    $remaining (`elem_bits` $elem_bits^)? attr-dict `:` type($mask)
  }];
}

//===----------------------------------------------------------------------===//
// Element generation
//===----------------------------------------------------------------------===//

def OrvVec_AddrGenOp : OrvVec_Op<"addr_gen", [Pure]> {
  let summary = "address-generator register from index values";
  let description = [{
    `orvvec.addr_gen`: address-generator register from index values.
    Operands and attributes: `indices` (variadic of index), `elem_bits`
    (32-bit signless integer attribute). Results: `result` (address
    register). It has no memory effect. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
  let arguments = (ins Variadic<Index>:$indices, OrvVec_ElemBits:$elem_bits);
  let results = (outs OrvVec_AddrReg:$result);
  let assemblyFormat = "($indices^)? attr-dict `:` type($result)";
}

// Fills the register with the `pos` ("lowest" or "highest") element of
// `src` under `mask`; `mode` "merging" keeps the lanes of `merge_src`
// elsewhere, "zeroing" clears them. The code emitter checks the values.
def OrvVec_DuplicateOp : OrvVec_Op<"duplicate", [Pure]> {
  let summary = "fill a register with one element of another";
  let description = [{
    `orvvec.duplicate`: fill a register with one element of another.
    Operands and attributes: `src` (data register), `mask` (mask register),
    `merge_src` (data register), `pos` (string attribute), `mode` (string
    attribute). Results: `result` (data register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
  let arguments = (ins OrvVec_VReg:$src, OrvVec_Mask:$mask,
      Optional<OrvVec_VReg>:$merge_src,
      Tolvern_DefaultValuedAttr<StrAttr, "\"lowest\"">:$pos,
      Tolvern_DefaultValuedAttr<StrAttr, "\"zeroing\"">:$mode);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $mask (`merge` $merge_src^ `:` type($merge_src))? attr-dict `:`
    type($src) `->` type($result)
  }];
}

// `mode` "merging" keeps the lanes of `merge_src` outside `mask`; any other
// value clears them.
def OrvVec_DuplicateScalarOp : OrvVec_Op<"duplicate_scalar", [Pure]> {
  let summary = "fill a register with a scalar under a mask";
  let description = [{
    `orvvec.duplicate_scalar`: fill a register with a scalar under a mask.
    Operands and attributes: `scalar` (any type), `mask` (mask register),
    `merge_src` (data register), `mode` (string attribute). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_duplicate_scalar(...)`. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands.
  }];
  let arguments = (ins AnyType:$scalar, OrvVec_Mask:$mask,
      Optional<OrvVec_VReg>:$merge_src,
      Tolvern_DefaultValuedAttr<StrAttr, "\"zeroing\"">:$mode);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $scalar `,` $mask (`merge` $merge_src^ `:` type($merge_src))? attr-dict
    `:` type($scalar) `->` type($result)
  }];
}

def OrvVec_DuplicateScalarNomaskOp
    : OrvVec_Op<"duplicate_scalar_nomask", [Pure]> {
  let summary = "fill a register with a scalar";
  let description = [{
    `orvvec.duplicate_scalar_nomask`: fill a register with a scalar.
    Operands and attributes: `scalar` (any type). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_duplicate_scalar(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
  let arguments = (ins AnyType:$scalar);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$scalar attr-dict `:` type($scalar) `->` type($result)";
}

// A sequence from `start`, descending for `order` "dec" and ascending
// otherwise.
def OrvVec_VArangeOp : OrvVec_Op<"arange", [Pure]> {
  let summary = "fill a register with a sequence";
  let description = [{
    `orvvec.arange`: fill a register with a sequence. Operands and
    attributes: `start` (any type), `order` (string attribute). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_arange_descend(...)` or `orv_arange(...)`. It may
    stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
  let arguments = (ins AnyType:$start,
      Tolvern_DefaultValuedAttr<StrAttr, "\"inc\"">:$order);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$start attr-dict `:` type($start) `->` type($result)";
}

//===----------------------------------------------------------------------===//
// Kernel-level setup
//===----------------------------------------------------------------------===//

// Declares neither effects nor speculatability: generic passes never erase,
// merge or move it.
def OrvVec_InitOp : OrvVec_Op<"init"> {
  let summary = "initialize the vector unit";
  let description = [{
    `orvvec.init`: initialize the vector unit. It may not stand in an
    `orvvec.vf` body.
  }];
  let assemblyFormat = "attr-dict";
}

#endif // ORVVEC_MASK_OPS_TD
