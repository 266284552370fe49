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

def OrvScalar_PopcOp : OrvScalar_UnaryBitOp<"popc", "count of set bits">;
def OrvScalar_ClzOp : OrvScalar_UnaryBitOp<"clz", "count of leading zero bits">;
def OrvScalar_ZeroBitsCntOp
    : OrvScalar_UnaryBitOp<"zero_bits_cnt", "count of zero bits">;
def OrvScalar_FfsOp : OrvScalar_UnaryBitOp<"ffs", "position of the first set bit">;
def OrvScalar_FfzOp : OrvScalar_UnaryBitOp<"ffz", "position of the first zero bit">;
def OrvScalar_SflbitsOp
    : OrvScalar_UnaryBitOp<"sflbits", "count of leading sign bits">;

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

def OrvScalar_SetNthbitOp : OrvScalar_NthBitOp<"set_nthbit", "set">;
def OrvScalar_ClearNthbitOp : OrvScalar_NthBitOp<"clear_nthbit", "clear">;

def OrvScalar_Float2Int32Op : OrvScalar_Op<"float2int32", [Pure]> {
  let summary = "conversion of a floating-point value to a 32-bit integer";
  let arguments = (ins AnyType:$value, Orv_RoundingMode:$rounding);
  let results = (outs AnyType:$result);
  let assemblyFormat = [{
    $value `,` custom<RoundingMode>($rounding) attr-dict `:` type($value) `->`
    type($result)
  }];
}

#endif // ORVSCALAR_BIT_OPS_TD
