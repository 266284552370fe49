//===- BitOps.td - bit operations and the float-to-int32 conversion -------===//

#ifndef ORVSCALAR_BIT_OPS_TD
#define ORVSCALAR_BIT_OPS_TD

include "dialect/orvscalar/OrvScalarOpBase.td"

class OrvScalar_UnaryBitOp<string mnemonic, string what>
    : OrvScalar_Op<mnemonic, [Pure]> {
  let summary = what;
  let arguments = (ins AnyType:$value);
  let results = (outs AnyType:$result);
  let assemblyFormat = "$value attr-dict `:` type($value) `->` type($result)";
}

def OrvScalar_PopcOp : OrvScalar_UnaryBitOp<"popc", "count of set bits"> {
  let description = [{
    `orvscalar.popc`: count of set bits. Operands and attributes: `value`
    (any type). Results: `result` (any type). It has no memory effect.
    `convert-velkir-to-orv` produces it from `velkir.scalar_popc`.
  }];
}
def OrvScalar_ClzOp
    : OrvScalar_UnaryBitOp<"clz", "count of leading zero bits"> {
  let description = [{
    `orvscalar.clz`: count of leading zero bits. Operands and attributes:
    `value` (any type). Results: `result` (any type). It has no memory
    effect. `convert-velkir-to-orv` produces it from `velkir.scalar_clz`.
  }];
}
def OrvScalar_ZeroBitsCntOp
    : OrvScalar_UnaryBitOp<"zero_bits_cnt", "count of zero bits"> {
  let description = [{
    `orvscalar.zero_bits_cnt`: count of zero bits. Operands and attributes:
    `value` (any type). Results: `result` (any type). It has no memory
    effect. `convert-velkir-to-orv` produces it from
    `velkir.scalar_zero_bits_cnt`.
  }];
}
def OrvScalar_FfsOp
    : OrvScalar_UnaryBitOp<"ffs", "position of the first set bit"> {
  let description = [{
    `orvscalar.ffs`: position of the first set bit. Operands and attributes:
    `value` (any type). Results: `result` (any type). It has no memory
    effect. `convert-velkir-to-orv` produces it from `velkir.scalar_ffs`.
  }];
}
def OrvScalar_FfzOp
    : OrvScalar_UnaryBitOp<"ffz", "position of the first zero bit"> {
  let description = [{
    `orvscalar.ffz`: position of the first zero bit. Operands and
    attributes: `value` (any type). Results: `result` (any type). It has no
    memory effect. `convert-velkir-to-orv` produces it from
    `velkir.scalar_ffz`.
  }];
}
def OrvScalar_SflbitsOp
    : OrvScalar_UnaryBitOp<"sflbits", "count of leading sign bits"> {
  let description = [{
    `orvscalar.sflbits`: count of leading sign bits. Operands and
    attributes: `value` (any type). Results: `result` (any type). It has no
    memory effect. `convert-velkir-to-orv` produces it from
    `velkir.scalar_sflbits`.
  }];
}

class OrvScalar_NthBitOp<string mnemonic, string what>
    : OrvScalar_Op<mnemonic, [Pure]> {
  let summary = what # " one bit of a value";
  let arguments = (ins AnyType:$value, AnyType:$position);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $value `,` $position attr-dict `:` type($value) `,` type($position) `->`
    type($result)
  }];
}

def OrvScalar_SetNthbitOp : OrvScalar_NthBitOp<"set_nthbit", "set"> {
  let description = [{
    `orvscalar.set_nthbit`: set one bit of a value. Operands and attributes:
    `value` (any type), `position` (any type). Results: `result` (any type).
    It has no memory effect. `convert-velkir-to-orv` produces it from
    `velkir.scalar_set_nthbit`.
  }];
}
def OrvScalar_ClearNthbitOp : OrvScalar_NthBitOp<"clear_nthbit", "clear"> {
  let description = [{
    `orvscalar.clear_nthbit`: clear one bit of a value. Operands and
    attributes: `value` (any type), `position` (any type). Results: `result`
    (any type). It has no memory effect. `convert-velkir-to-orv` produces it
    from `velkir.scalar_clear_nthbit`.
  }];
}

def OrvScalar_Float2Int32Op : OrvScalar_Op<"float2int32", [Pure]> {
  let summary = "conversion of a floating-point value to a 32-bit integer";
  let description = [{
    `orvscalar.float2int32`: conversion of a floating-point value to a
    32-bit integer. Operands and attributes: `value` (any type), `rounding`
    (Orv dialect cast rounding mode). Results: `result` (any type). It has
    no memory effect.
  }];
  let arguments = (ins AnyType:$value, Orv_RoundingMode:$rounding);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $value `,` custom<RoundingMode>($rounding) attr-dict `:` type($value) `->`
    type($result)
  }];
}

#endif // ORVSCALAR_BIT_OPS_TD
