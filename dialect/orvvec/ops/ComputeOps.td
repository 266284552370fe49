//===- ComputeOps.td - computations on vector data registers -*- tablegen -*-===//
//
// The operations that compute on vector data registers: arithmetic and
// bitwise operations, compares, select, rounding and conversions, gathers,
// scatters, reductions and histograms.
//
// Most operations share one of a few shapes, the forms below: a form fixes
// the operands, results, type rules and textual form, and its members differ
// only in name, class, operand names and purity. A type rule ("<operand>
// type matches result") is checked after the operand and result constraints,
// in the order the form lists it, and lets the textual form leave the
// operand's type unwritten.
//
// Everything is pure except the gathers (read), `orvvec.scatter` (write;
// the three are not speculatable) and the three `_two_address` forms, which
// declare no effects at all so that generic passes never erase or move them.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_COMPUTE_OPS_TD
#define ORVVEC_COMPUTE_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"
include "dialect/velkir/VelkirEnums.td"

// The type of `operand` equals the type of `result`, element type included.
class OrvVec_TypeMatchesResult<string operand>
    : TypesMatchWith<operand # " type matches result", "result", operand,
                     "$_self">;

//===----------------------------------------------------------------------===//
// Forms
//===----------------------------------------------------------------------===//

// `%r = orvvec.abs %src, %mask : <f32>`.
class OrvVec_UnaryForm<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure, OrvVec_TypeMatchesResult<"src">]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$src, OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$src `,` $mask attr-dict `:` type($result)";
}

// `%r = orvvec.add %lhs, %rhs, %mask : <f32>`; `props` are appended to the
// operands.
class OrvVec_TwoSourceForm<string mnemonic, string opSummary,
                           string lhs = "lhs", string rhs = "rhs",
                           dag props = (ins)>
    : OrvVec_Op<mnemonic, [Pure, OrvVec_TypeMatchesResult<lhs>,
                           OrvVec_TypeMatchesResult<rhs>]> {
  let summary = opSummary;
  let arguments = !con(!dag(ins, [OrvVec_VReg, OrvVec_VReg, OrvVec_Mask],
                            [lhs, rhs, "mask"]), props);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$" # lhs # " `,` $" # rhs #
                       " `,` $mask attr-dict `:` type($result)";
}

// `%r = orvvec.and %lhs, %rhs, %mask : <i32>, <i32> -> <i32>`: no type rule.
class OrvVec_WrittenTypesForm<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$lhs, OrvVec_VReg:$rhs, OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $lhs `,` $rhs `,` $mask attr-dict `:` type($lhs) `,` type($rhs) `->`
    type($result)
  }];
}

// `%r = orvvec.add_scalar %src, %scalar, %mask : <f32>, f32`; the scalar may
// have any type.
class OrvVec_VectorScalarForm<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure, OrvVec_TypeMatchesResult<"src">]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$src, AnyType:$scalar, OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $scalar `,` $mask attr-dict `:` type($result) `,` type($scalar)
  }];
}

// `%carry, %dst = orvvec.addc %lhs, %rhs[, %carry_in], %mask : <i32>, <i32>
// -> !orvvec.mask, <i32>`: the optional carry input stands before the last
// operand, so the parser tells the two shapes apart by the operand count
// (ComputeOps.cpp).
class OrvVec_CarryForm<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure], [OrvVec_NamesTwoResults]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$lhs, OrvVec_VReg:$rhs,
                       Optional<OrvVec_Mask>:$carry_in, OrvVec_Mask:$mask);
  let results = (outs OrvVec_Mask:$carry, OrvVec_VReg:$dst);
  let hasCustomAssemblyFormat = 1;
}

// `%r = orvvec.axpy %acc, %src, %scalar, %mask : <f32>, f32`.
class OrvVec_AxpyForm<string mnemonic, string opSummary,
                      list<Trait> traits = [Pure]>
    : OrvVec_Op<mnemonic, !listconcat(traits, [
          OrvVec_TypeMatchesResult<"acc">, OrvVec_TypeMatchesResult<"src">])> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$acc, OrvVec_VReg:$src, AnyType:$scalar,
                       OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $acc `,` $src `,` $scalar `,` $mask attr-dict `:` type($result) `,`
    type($scalar)
  }];
}

// `%r = orvvec.madd %lhs, %rhs, %addend, %mask : <f32>`, with the three
// register operands named `a`, `b`, `c`.
class OrvVec_ThreeSourceForm<string mnemonic, string opSummary, string a,
                             string b, string c, list<Trait> traits = [Pure]>
    : OrvVec_Op<mnemonic, !listconcat(traits, [
          OrvVec_TypeMatchesResult<a>, OrvVec_TypeMatchesResult<b>,
          OrvVec_TypeMatchesResult<c>])> {
  let summary = opSummary;
  let arguments = !dag(ins, [OrvVec_VReg, OrvVec_VReg, OrvVec_VReg,
                             OrvVec_Mask], [a, b, c, "mask"]);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$" # a # " `,` $" # b # " `,` $" # c #
                       " `,` $mask attr-dict `:` type($result)";
}

// `%r = orvvec.shl %src, 3, %mask : <i32> -> <i32>`.
class OrvVec_ShiftForm<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$src, OrvVec_Mask:$mask,
                       I32Attr:$shift_bits);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $shift_bits `,` $mask attr-dict `:` type($src) `->` type($result)
  }];
}

// `%m = orvvec.cmp_lt %lhs, %rhs, %mask : <f32>, <f32> -> !orvvec.mask`.
class OrvVec_CompareForm<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$lhs, OrvVec_VReg:$rhs, OrvVec_Mask:$mask);
  let results = (outs OrvVec_Mask:$result);
  let assemblyFormat = [{
    $lhs `,` $rhs `,` $mask attr-dict `:` type($lhs) `,` type($rhs) `->`
    type($result)
  }];
}

// `%m = orvvec.cmp_lt_scalar %src, %scalar, %mask : <f32>, f32 ->
// !orvvec.mask`; the scalar may have any type.
class OrvVec_ScalarCompareForm<string mnemonic, string opSummary>
    : OrvVec_Op<mnemonic, [Pure]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$src, AnyType:$scalar, OrvVec_Mask:$mask);
  let results = (outs OrvVec_Mask:$result);
  let assemblyFormat = [{
    $src `,` $scalar `,` $mask attr-dict `:` type($src) `,` type($scalar) `->`
    type($result)
  }];
}

// `%r = orvvec.reinterpret %src : <i16> -> <i32>`: one operand, both types
// written and free; `props` are appended to the operand.
class OrvVec_OneSourceForm<string mnemonic, string opSummary,
                           dag props = (ins)>
    : OrvVec_Op<mnemonic, [Pure]> {
  let summary = opSummary;
  let arguments = !con((ins OrvVec_VReg:$src), props);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$src attr-dict `:` type($src) `->` type($result)";
}

// `%low, %high = orvvec.intlv %src0, %src1 : <i16>, <i16> -> <i16>, <i16>`,
// with the results named `r0` and `r1`.
class OrvVec_InterleaveForm<string mnemonic, string opSummary, string r0,
                            string r1>
    : OrvVec_Op<mnemonic, [Pure], [OrvVec_NamesTwoResults]> {
  let summary = opSummary;
  let arguments = (ins OrvVec_VReg:$src0, OrvVec_VReg:$src1);
  let results = !dag(outs, [OrvVec_VReg, OrvVec_VReg], [r0, r1]);
  let assemblyFormat = "$src0 `,` $src1 attr-dict `:` type($src0) `,` "
                       "type($src1) `->` type($" # r0 # ") `,` type($" # r1 #
                       ")";
}

// The five rounding operations: the unary form on float registers.
class OrvVec_RoundingForm<string mnemonic, string opSummary>
    : OrvVec_UnaryForm<mnemonic, opSummary> {
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Arithmetic and bitwise operations
//===----------------------------------------------------------------------===//

def OrvVec_VAbsOp : OrvVec_UnaryForm<"abs", "absolute value">;
def OrvVec_VExpOp : OrvVec_UnaryForm<"exp", "exponential">;
def OrvVec_VLnOp : OrvVec_UnaryForm<"ln", "natural logarithm">;
def OrvVec_VNegOp : OrvVec_UnaryForm<"neg", "negation">;
def OrvVec_VNotOp : OrvVec_UnaryForm<"not", "bitwise not">;
def OrvVec_VReluOp : OrvVec_UnaryForm<"relu", "rectified linear unit">;
def OrvVec_VSqrtOp : OrvVec_UnaryForm<"sqrt", "square root">;

def OrvVec_VAbsSubOp
    : OrvVec_TwoSourceForm<"abs_sub", "absolute difference">;
def OrvVec_VAddOp : OrvVec_TwoSourceForm<"add", "addition">;
def OrvVec_VMaxOp : OrvVec_TwoSourceForm<"max", "maximum">;
def OrvVec_VMinOp : OrvVec_TwoSourceForm<"min", "minimum">;
def OrvVec_VMulOp : OrvVec_TwoSourceForm<"mul", "multiplication">;
def OrvVec_VPreluOp
    : OrvVec_TwoSourceForm<"prelu", "parametric rectified linear unit">;
def OrvVec_VSubOp : OrvVec_TwoSourceForm<"sub", "subtraction">;
// `precision_mode` selects the high-precision division.
def OrvVec_VDivOp : OrvVec_TwoSourceForm<"div", "division", "lhs", "rhs",
    (ins Tolvern_DefaultValuedAttr<BoolAttr, "false">:$precision_mode)>;

def OrvVec_VAndOp : OrvVec_WrittenTypesForm<"and", "bitwise and">;
def OrvVec_VOrOp : OrvVec_WrittenTypesForm<"or", "bitwise or">;
def OrvVec_VXorOp : OrvVec_WrittenTypesForm<"xor", "bitwise exclusive or">;
def OrvVec_VExpSubOp
    : OrvVec_WrittenTypesForm<"exp_sub", "exponential of a difference">;

def OrvVec_VAddScalarOp
    : OrvVec_VectorScalarForm<"add_scalar", "addition of a scalar">;
def OrvVec_VLeakyReluOp
    : OrvVec_VectorScalarForm<"leakyrelu", "leaky rectified linear unit">;
def OrvVec_VMaxScalarOp
    : OrvVec_VectorScalarForm<"max_scalar", "maximum with a scalar">;
def OrvVec_VMinScalarOp
    : OrvVec_VectorScalarForm<"min_scalar", "minimum with a scalar">;
def OrvVec_VMulScalarOp
    : OrvVec_VectorScalarForm<"mul_scalar", "multiplication by a scalar">;

def OrvVec_VAddcOp : OrvVec_CarryForm<"addc", "addition with carry">;
def OrvVec_VSubcOp : OrvVec_CarryForm<"subc", "subtraction with borrow">;

// Both halves of the full product.
def OrvVec_VMullOp
    : OrvVec_Op<"mull", [Pure], [OrvVec_NamesTwoResults]> {
  let summary = "widening multiplication";
  let arguments = (ins OrvVec_VReg:$lhs, OrvVec_VReg:$rhs, OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$dst0, OrvVec_VReg:$dst1);
  let assemblyFormat = [{
    $lhs `,` $rhs `,` $mask attr-dict `:` type($lhs) `,` type($rhs) `->`
    type($dst0) `,` type($dst1)
  }];
}

// The `_two_address` forms are what the two-address legalization turns
// `orvvec.axpy`, `orvvec.madd` and `orvvec.mula` into; they overwrite their
// first operand's register, so they declare no effects.
def OrvVec_VAxpyOp : OrvVec_AxpyForm<"axpy", "scaled accumulation">;
def OrvVec_VAxpyTwoAddressOp : OrvVec_AxpyForm<"axpy_two_address",
    "scaled accumulation into the accumulator register", []>;
def OrvVec_VMaddOp : OrvVec_ThreeSourceForm<"madd", "multiply-add",
    "lhs", "rhs", "addend">;
def OrvVec_VMulaOp : OrvVec_ThreeSourceForm<"mula", "multiply-accumulate",
    "acc", "lhs", "rhs">;
def OrvVec_VMaddTwoAddressOp : OrvVec_ThreeSourceForm<"madd_two_address",
    "multiply-add into the destination register", "dst", "src0", "src1", []>;
def OrvVec_VMulaTwoAddressOp : OrvVec_ThreeSourceForm<"mula_two_address",
    "multiply-accumulate into the destination register", "dst", "src0",
    "src1", []>;

def OrvVec_VShlOp : OrvVec_ShiftForm<"shl", "left shift">;
def OrvVec_VShrOp : OrvVec_ShiftForm<"shr", "right shift">;

//===----------------------------------------------------------------------===//
// Compares, select, rounding and conversions
//===----------------------------------------------------------------------===//

def OrvVec_VCmpEqOp : OrvVec_CompareForm<"cmp_eq", "compare equal">;
def OrvVec_VCmpNeOp : OrvVec_CompareForm<"cmp_ne", "compare not equal">;
def OrvVec_VCmpGtOp : OrvVec_CompareForm<"cmp_gt", "compare greater">;
def OrvVec_VCmpGeOp
    : OrvVec_CompareForm<"cmp_ge", "compare greater or equal">;
def OrvVec_VCmpLtOp : OrvVec_CompareForm<"cmp_lt", "compare less">;
def OrvVec_VCmpLeOp : OrvVec_CompareForm<"cmp_le", "compare less or equal">;

def OrvVec_VCmpEqScalarOp
    : OrvVec_ScalarCompareForm<"cmp_eq_scalar", "compare equal to a scalar">;
def OrvVec_VCmpNeScalarOp : OrvVec_ScalarCompareForm<"cmp_ne_scalar",
    "compare not equal to a scalar">;
def OrvVec_VCmpGtScalarOp : OrvVec_ScalarCompareForm<"cmp_gt_scalar",
    "compare greater than a scalar">;
def OrvVec_VCmpGeScalarOp : OrvVec_ScalarCompareForm<"cmp_ge_scalar",
    "compare greater than or equal to a scalar">;
def OrvVec_VCmpLtScalarOp : OrvVec_ScalarCompareForm<"cmp_lt_scalar",
    "compare less than a scalar">;
def OrvVec_VCmpLeScalarOp : OrvVec_ScalarCompareForm<"cmp_le_scalar",
    "compare less than or equal to a scalar">;

// Prints like the two-source form.
def OrvVec_VSelectOp : OrvVec_TwoSourceForm<"select",
    "select lanes of two registers by a mask", "src_true", "src_false">;

def OrvVec_VCeilOp : OrvVec_RoundingForm<"ceil", "round towards +inf">;
def OrvVec_VFloorOp : OrvVec_RoundingForm<"floor", "round towards -inf">;
def OrvVec_VRintOp
    : OrvVec_RoundingForm<"rint", "round to nearest, ties to even">;
def OrvVec_VRoundOp
    : OrvVec_RoundingForm<"round", "round to nearest, ties away from zero">;
def OrvVec_VTruncOp : OrvVec_RoundingForm<"trunc", "round towards zero">;

def OrvVec_VCopyOp : OrvVec_UnaryForm<"copy", "register copy">;
def OrvVec_VSqueezeOp
    : OrvVec_UnaryForm<"squeeze", "gather the active lanes to the front">;

// Element conversion; `partial`, when present, supplies the lanes the
// conversion does not write. Properties are declared in the order their
// constraints are checked.
def OrvVec_VCastOp : OrvVec_Op<"cast", [Pure]> {
  let summary = "element type conversion";
  let arguments = (ins OrvVec_VReg:$src, OrvVec_Mask:$mask,
      Optional<OrvVec_VReg>:$partial,
      Tolvern_DefaultValuedAttr<Orv_RoundingMode,
                                "::mlir::orvenum::RoundingMode::rn">:$rounding,
      OptionalAttr<Velkir_RegLayout>:$reg_layout,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$saturate);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $mask (`partial` $partial^ `:` type($partial))? attr-dict `:`
    type($src) `->` type($result)
  }];
  let hasVerifier = 1;
}

// `part` "high" selects the high half of the destination.
def OrvVec_VPackOp : OrvVec_Op<"pack", [Pure]> {
  let summary = "narrow the elements into one half of a register";
  let arguments = (ins OrvVec_VReg:$src, I32Attr:$src_elem_bits,
                       I32Attr:$dst_elem_bits, StrAttr:$part);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `src_elem_bits` $src_elem_bits `dst_elem_bits` $dst_elem_bits
    attr-dict `:` type($src) `->` type($result)
  }];
}

// `part` "upper" selects the upper half of the source.
def OrvVec_VUnpackOp : OrvVec_OneSourceForm<"unpack",
    "widen the elements of one half of a register", (ins StrAttr:$part)>;
def OrvVec_VReinterpretOp : OrvVec_OneSourceForm<"reinterpret",
    "view a register as another element type">;

def OrvVec_VUnsqueezeOp : OrvVec_Op<"unsqueeze", [Pure]> {
  let summary = "expand a mask into a register";
  let arguments = (ins OrvVec_Mask:$src);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$src attr-dict `:` type($src) `->` type($result)";
}

def OrvVec_IntlvOp : OrvVec_InterleaveForm<"intlv",
    "interleave two registers", "low", "high">;
// All four registers have one type (ComputeOps.cpp).
def OrvVec_DeintlvOp : OrvVec_InterleaveForm<"deintlv",
    "deinterleave two registers", "result0", "result1"> {
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Gathers, scatters, reductions and histograms
//===----------------------------------------------------------------------===//

// One element per lane from `base` at `offset` plus the lane's index.
def OrvVec_VGatherOp : OrvVec_Op<"gather", [MemoryEffects<[MemRead]>]> {
  let summary = "gather elements of a buffer into a register";
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_VReg:$indices,
                       OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $indices `,` $mask attr-dict `:` type($base) `,`
    type($indices) `,` type($mask) `->` type($result)
  }];
}

def OrvVec_VGatherDatablockOp
    : OrvVec_Op<"gather_datablock", [MemoryEffects<[MemRead]>]> {
  let summary = "gather data blocks of a buffer into a register";
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_VReg:$indices,
                       Optional<OrvVec_Mask>:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $indices (`,` $mask^ `:` type($mask))? attr-dict
    `:` type($base) `,` type($indices) `->` type($result)
  }];
}

def OrvVec_VGatherRegOp : OrvVec_Op<"gather_reg", [Pure]> {
  let summary = "pick lanes of a register by lane numbers";
  let arguments = (ins OrvVec_VReg:$src, OrvVec_VReg:$indices);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $indices attr-dict `:` type($src) `,` type($indices) `->`
    type($result)
  }];
}

def OrvVec_VScatterOp : OrvVec_Op<"scatter", [MemoryEffects<[MemWrite]>]> {
  let summary = "scatter the lanes of a register into a buffer";
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_VReg:$src,
                       OrvVec_VReg:$indices, OrvVec_Mask:$mask);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $src `,` $indices `,` $mask attr-dict `:`
    type($base) `,` type($src) `,` type($indices) `,` type($mask)
  }];
}

def OrvVec_ReduceSumOp : OrvVec_UnaryForm<"reduce_sum", "sum of the lanes">;
def OrvVec_ReduceMaxOp
    : OrvVec_UnaryForm<"reduce_max", "maximum of the lanes">;
def OrvVec_ReduceMinOp
    : OrvVec_UnaryForm<"reduce_min", "minimum of the lanes">;
def OrvVec_ReduceMaxDatablockOp : OrvVec_UnaryForm<"reduce_max_datablock",
    "maximum of the lanes of each data block">;
def OrvVec_ReduceMinDatablockOp : OrvVec_UnaryForm<"reduce_min_datablock",
    "minimum of the lanes of each data block">;
def OrvVec_PairReduceSumOp
    : OrvVec_UnaryForm<"pair_reduce_sum", "sums of adjacent lane pairs">;

// The result may have another element type than `src`.
def OrvVec_ReduceSumDatablockOp : OrvVec_Op<"reduce_sum_datablock", [Pure]> {
  let summary = "sum of the lanes of each data block";
  let arguments = (ins OrvVec_VReg:$src, OrvVec_Mask:$mask);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $mask attr-dict `:` type($src) `->` type($result)
  }];
}

// `bin` selects one of the two variants of the instruction (0 or other).
def OrvVec_VCumulativeHistogramOp
    : OrvVec_Op<"cumulative_histogram", [Pure]> {
  let summary = "accumulate the histogram of a register";
  let arguments = (ins OrvVec_VReg:$acc, OrvVec_VReg:$src, OrvVec_Mask:$mask,
                       Tolvern_DefaultValuedAttr<I32Attr, "0">:$bin);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $acc `,` $src `,` $mask attr-dict `:` type($acc) `,` type($src) `,`
    type($mask) `->` type($result)
  }];
}

def OrvVec_VFrequencyHistogramOp
    : OrvVec_Op<"frequency_histogram", [Pure]> {
  let summary = "histogram of a register";
  let arguments = (ins OrvVec_VReg:$src, OrvVec_Mask:$mask,
                       Tolvern_DefaultValuedAttr<I32Attr, "0">:$bin);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $mask attr-dict `:` type($src) `,` type($mask) `->` type($result)
  }];
}

#endif // ORVVEC_COMPUTE_OPS_TD
