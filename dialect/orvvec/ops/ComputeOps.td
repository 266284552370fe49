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

def OrvVec_VAbsOp : OrvVec_UnaryForm<"abs", "absolute value"> {
  let description = [{
    `orvvec.abs`: absolute value. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_abs(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VExpOp : OrvVec_UnaryForm<"exp", "exponential"> {
  let description = [{
    `orvvec.exp`: exponential. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_exp(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VLnOp : OrvVec_UnaryForm<"ln", "natural logarithm"> {
  let description = [{
    `orvvec.ln`: natural logarithm. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_ln(...)`. It
    may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VNegOp : OrvVec_UnaryForm<"neg", "negation"> {
  let description = [{
    `orvvec.neg`: negation. Operands and attributes: `src` (data register),
    `mask` (mask register). Results: `result` (data register). It has no
    memory effect. The OrvaneC emitter prints it as `orv_neg(...)`. It may
    stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VNotOp : OrvVec_UnaryForm<"not", "bitwise not"> {
  let description = [{
    `orvvec.not`: bitwise not. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_not(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VReluOp : OrvVec_UnaryForm<"relu", "rectified linear unit"> {
  let description = [{
    `orvvec.relu`: rectified linear unit. Operands and attributes: `src`
    (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_relu(...)`. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VSqrtOp : OrvVec_UnaryForm<"sqrt", "square root"> {
  let description = [{
    `orvvec.sqrt`: square root. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_sqrt(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VAbsSubOp
    : OrvVec_TwoSourceForm<"abs_sub", "absolute difference"> {
  let description = [{
    `orvvec.abs_sub`: absolute difference. Operands and attributes: `lhs`
    (data register), `rhs` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_abs_sub(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VAddOp : OrvVec_TwoSourceForm<"add", "addition"> {
  let description = [{
    `orvvec.add`: addition. Operands and attributes: `lhs` (data register),
    `rhs` (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_add(...)`. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VMaxOp : OrvVec_TwoSourceForm<"max", "maximum"> {
  let description = [{
    `orvvec.max`: maximum. Operands and attributes: `lhs` (data register),
    `rhs` (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_max(...)`. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VMinOp : OrvVec_TwoSourceForm<"min", "minimum"> {
  let description = [{
    `orvvec.min`: minimum. Operands and attributes: `lhs` (data register),
    `rhs` (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_min(...)`. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VMulOp : OrvVec_TwoSourceForm<"mul", "multiplication"> {
  let description = [{
    `orvvec.mul`: multiplication. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_mul(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VPreluOp
    : OrvVec_TwoSourceForm<"prelu", "parametric rectified linear unit"> {
  let description = [{
    `orvvec.prelu`: parametric rectified linear unit. Operands and
    attributes: `lhs` (data register), `rhs` (data register), `mask` (mask
    register). Results: `result` (data register). It has no memory effect.
    The OrvaneC emitter prints it as `orv_prelu(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VSubOp : OrvVec_TwoSourceForm<"sub", "subtraction"> {
  let description = [{
    `orvvec.sub`: subtraction. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_sub(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}
// `precision_mode` selects the high-precision division.
def OrvVec_VDivOp : OrvVec_TwoSourceForm<"div", "division", "lhs", "rhs",
    (ins Tolvern_DefaultValuedAttr<BoolAttr, "false">:$precision_mode)> {
  let description = [{
    `orvvec.div`: division. Operands and attributes: `lhs` (data register),
    `rhs` (data register), `mask` (mask register), `precision_mode` (bool
    attribute). Results: `result` (data register). It has no memory effect.
    The OrvaneC emitter prints it as `orv_div(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VAndOp : OrvVec_WrittenTypesForm<"and", "bitwise and"> {
  let description = [{
    `orvvec.and`: bitwise and. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_and(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VOrOp : OrvVec_WrittenTypesForm<"or", "bitwise or"> {
  let description = [{
    `orvvec.or`: bitwise or. Operands and attributes: `lhs` (data register),
    `rhs` (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_or(...)`. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VXorOp : OrvVec_WrittenTypesForm<"xor", "bitwise exclusive or"> {
  let description = [{
    `orvvec.xor`: bitwise exclusive or. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_xor(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VExpSubOp
    : OrvVec_WrittenTypesForm<"exp_sub", "exponential of a difference"> {
  let description = [{
    `orvvec.exp_sub`: exponential of a difference. Operands and attributes:
    `lhs` (data register), `rhs` (data register), `mask` (mask register).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_exp_sub(...)`. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VAddScalarOp
    : OrvVec_VectorScalarForm<"add_scalar", "addition of a scalar"> {
  let description = [{
    `orvvec.add_scalar`: addition of a scalar. Operands and attributes:
    `src` (data register), `scalar` (any type), `mask` (mask register).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_add_scalar(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VLeakyReluOp
    : OrvVec_VectorScalarForm<"leakyrelu", "leaky rectified linear unit"> {
  let description = [{
    `orvvec.leakyrelu`: leaky rectified linear unit. Operands and
    attributes: `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (data register). It has no memory effect.
    The OrvaneC emitter prints it as `orv_leakyrelu(...)`. It may stand in
    an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VMaxScalarOp
    : OrvVec_VectorScalarForm<"max_scalar", "maximum with a scalar"> {
  let description = [{
    `orvvec.max_scalar`: maximum with a scalar. Operands and attributes:
    `src` (data register), `scalar` (any type), `mask` (mask register).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_max_scalar(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VMinScalarOp
    : OrvVec_VectorScalarForm<"min_scalar", "minimum with a scalar"> {
  let description = [{
    `orvvec.min_scalar`: minimum with a scalar. Operands and attributes:
    `src` (data register), `scalar` (any type), `mask` (mask register).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_min_scalar(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VMulScalarOp
    : OrvVec_VectorScalarForm<"mul_scalar", "multiplication by a scalar"> {
  let description = [{
    `orvvec.mul_scalar`: multiplication by a scalar. Operands and
    attributes: `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (data register). It has no memory effect.
    The OrvaneC emitter prints it as `orv_mul_scalar(...)`. It may stand in
    an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VAddcOp : OrvVec_CarryForm<"addc", "addition with carry"> {
  let description = [{
    `orvvec.addc`: addition with carry. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `carry_in` (mask register), `mask`
    (mask register). Results: `carry` (mask register), `dst` (data
    register). It has no memory effect. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VSubcOp : OrvVec_CarryForm<"subc", "subtraction with borrow"> {
  let description = [{
    `orvvec.subc`: subtraction with borrow. Operands and attributes: `lhs`
    (data register), `rhs` (data register), `carry_in` (mask register),
    `mask` (mask register). Results: `carry` (mask register), `dst` (data
    register). It has no memory effect. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}

// Both halves of the full product.
def OrvVec_VMullOp
    : OrvVec_Op<"mull", [Pure], [OrvVec_NamesTwoResults]> {
  let summary = "widening multiplication";
  let description = [{
    `orvvec.mull`: widening multiplication. Operands and attributes: `lhs`
    (data register), `rhs` (data register), `mask` (mask register). Results:
    `dst0` (data register), `dst1` (data register). It has no memory effect.
    The OrvaneC emitter prints it as `orv_mull(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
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
def OrvVec_VAxpyOp : OrvVec_AxpyForm<"axpy", "scaled accumulation"> {
  let description = [{
    `orvvec.axpy`: scaled accumulation. Operands and attributes: `acc` (data
    register), `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (data register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VAxpyTwoAddressOp : OrvVec_AxpyForm<"axpy_two_address",
    "scaled accumulation into the accumulator register", []> {
  let description = [{
    `orvvec.axpy_two_address`: scaled accumulation into the accumulator
    register. Operands and attributes: `acc` (data register), `src` (data
    register), `scalar` (any type), `mask` (mask register). Results:
    `result` (data register). It may stand in an `orvvec.vf` body; written
    in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into the
    `orvvec.vf` as it stands.
  }];
}
def OrvVec_VMaddOp : OrvVec_ThreeSourceForm<"madd", "multiply-add",
    "lhs", "rhs", "addend"> {
  let description = [{
    `orvvec.madd`: multiply-add. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `addend` (data register), `mask` (mask
    register). Results: `result` (data register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VMulaOp : OrvVec_ThreeSourceForm<"mula", "multiply-accumulate",
    "acc", "lhs", "rhs"> {
  let description = [{
    `orvvec.mula`: multiply-accumulate. Operands and attributes: `acc` (data
    register), `lhs` (data register), `rhs` (data register), `mask` (mask
    register). Results: `result` (data register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VMaddTwoAddressOp : OrvVec_ThreeSourceForm<"madd_two_address",
    "multiply-add into the destination register", "dst", "src0", "src1", []> {
  let description = [{
    `orvvec.madd_two_address`: multiply-add into the destination register.
    Operands and attributes: `dst` (data register), `src0` (data register),
    `src1` (data register), `mask` (mask register). Results: `result` (data
    register). It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VMulaTwoAddressOp : OrvVec_ThreeSourceForm<"mula_two_address",
    "multiply-accumulate into the destination register", "dst", "src0",
    "src1", []> {
  let description = [{
    `orvvec.mula_two_address`: multiply-accumulate into the destination
    register. Operands and attributes: `dst` (data register), `src0` (data
    register), `src1` (data register), `mask` (mask register). Results:
    `result` (data register). It may stand in an `orvvec.vf` body; written
    in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into the
    `orvvec.vf` as it stands.
  }];
}

def OrvVec_VShlOp : OrvVec_ShiftForm<"shl", "left shift"> {
  let description = [{
    `orvvec.shl`: left shift. Operands and attributes: `src` (data
    register), `mask` (mask register), `shift_bits` (32-bit signless integer
    attribute). Results: `result` (data register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VShrOp : OrvVec_ShiftForm<"shr", "right shift"> {
  let description = [{
    `orvvec.shr`: right shift. Operands and attributes: `src` (data
    register), `mask` (mask register), `shift_bits` (32-bit signless integer
    attribute). Results: `result` (data register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}

//===----------------------------------------------------------------------===//
// Compares, select, rounding and conversions
//===----------------------------------------------------------------------===//

def OrvVec_VCmpEqOp : OrvVec_CompareForm<"cmp_eq", "compare equal"> {
  let description = [{
    `orvvec.cmp_eq`: compare equal. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpNeOp : OrvVec_CompareForm<"cmp_ne", "compare not equal"> {
  let description = [{
    `orvvec.cmp_ne`: compare not equal. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpGtOp : OrvVec_CompareForm<"cmp_gt", "compare greater"> {
  let description = [{
    `orvvec.cmp_gt`: compare greater. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpGeOp
    : OrvVec_CompareForm<"cmp_ge", "compare greater or equal"> {
  let description = [{
    `orvvec.cmp_ge`: compare greater or equal. Operands and attributes:
    `lhs` (data register), `rhs` (data register), `mask` (mask register).
    Results: `result` (mask register). It has no memory effect. It may stand
    in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpLtOp : OrvVec_CompareForm<"cmp_lt", "compare less"> {
  let description = [{
    `orvvec.cmp_lt`: compare less. Operands and attributes: `lhs` (data
    register), `rhs` (data register), `mask` (mask register). Results:
    `result` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpLeOp : OrvVec_CompareForm<"cmp_le", "compare less or equal"> {
  let description = [{
    `orvvec.cmp_le`: compare less or equal. Operands and attributes: `lhs`
    (data register), `rhs` (data register), `mask` (mask register). Results:
    `result` (mask register). It has no memory effect. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VCmpEqScalarOp
    : OrvVec_ScalarCompareForm<"cmp_eq_scalar", "compare equal to a scalar"> {
  let description = [{
    `orvvec.cmp_eq_scalar`: compare equal to a scalar. Operands and
    attributes: `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (mask register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpNeScalarOp : OrvVec_ScalarCompareForm<"cmp_ne_scalar",
    "compare not equal to a scalar"> {
  let description = [{
    `orvvec.cmp_ne_scalar`: compare not equal to a scalar. Operands and
    attributes: `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (mask register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpGtScalarOp : OrvVec_ScalarCompareForm<"cmp_gt_scalar",
    "compare greater than a scalar"> {
  let description = [{
    `orvvec.cmp_gt_scalar`: compare greater than a scalar. Operands and
    attributes: `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (mask register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpGeScalarOp : OrvVec_ScalarCompareForm<"cmp_ge_scalar",
    "compare greater than or equal to a scalar"> {
  let description = [{
    `orvvec.cmp_ge_scalar`: compare greater than or equal to a scalar.
    Operands and attributes: `src` (data register), `scalar` (any type),
    `mask` (mask register). Results: `result` (mask register). It has no
    memory effect. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VCmpLtScalarOp : OrvVec_ScalarCompareForm<"cmp_lt_scalar",
    "compare less than a scalar"> {
  let description = [{
    `orvvec.cmp_lt_scalar`: compare less than a scalar. Operands and
    attributes: `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (mask register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VCmpLeScalarOp : OrvVec_ScalarCompareForm<"cmp_le_scalar",
    "compare less than or equal to a scalar"> {
  let description = [{
    `orvvec.cmp_le_scalar`: compare less than or equal to a scalar. Operands
    and attributes: `src` (data register), `scalar` (any type), `mask` (mask
    register). Results: `result` (mask register). It has no memory effect.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}

// Prints like the two-source form.
def OrvVec_VSelectOp : OrvVec_TwoSourceForm<"select",
    "select lanes of two registers by a mask", "src_true", "src_false"> {
  let description = [{
    `orvvec.select`: select lanes of two registers by a mask. Operands and
    attributes: `src_true` (data register), `src_false` (data register),
    `mask` (mask register). Results: `result` (data register). It has no
    memory effect. The OrvaneC emitter prints it as `orv_select(...)`. It
    may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VCeilOp : OrvVec_RoundingForm<"ceil", "round towards +inf"> {
  let description = [{
    `orvvec.ceil`: round towards +inf. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_ceil(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VFloorOp : OrvVec_RoundingForm<"floor", "round towards -inf"> {
  let description = [{
    `orvvec.floor`: round towards -inf. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_floor(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VRintOp
    : OrvVec_RoundingForm<"rint", "round to nearest, ties to even"> {
  let description = [{
    `orvvec.rint`: round to nearest, ties to even. Operands and attributes:
    `src` (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_rint(...)`. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
}
def OrvVec_VRoundOp
    : OrvVec_RoundingForm<"round", "round to nearest, ties away from zero"> {
  let description = [{
    `orvvec.round`: round to nearest, ties away from zero. Operands and
    attributes: `src` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_round(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VTruncOp : OrvVec_RoundingForm<"trunc", "round towards zero"> {
  let description = [{
    `orvvec.trunc`: round towards zero. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_trunc(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VCopyOp : OrvVec_UnaryForm<"copy", "register copy"> {
  let description = [{
    `orvvec.copy`: register copy. Operands and attributes: `src` (data
    register), `mask` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as `orv_copy(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
    The pass `orvvec-legalize-two-address` inserts it before a two-address
    operation whose first operand is still used.
  }];
}
def OrvVec_VSqueezeOp
    : OrvVec_UnaryForm<"squeeze", "gather the active lanes to the front"> {
  let description = [{
    `orvvec.squeeze`: gather the active lanes to the front. Operands and
    attributes: `src` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_squeeze(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}

// Element conversion; `partial`, when present, supplies the lanes the
// conversion does not write. Properties are declared in the order their
// constraints are checked.
def OrvVec_VCastOp : OrvVec_Op<"cast", [Pure]> {
  let summary = "element type conversion";
  let description = [{
    `orvvec.cast`: element type conversion. Operands and attributes: `src`
    (data register), `mask` (mask register), `partial` (data register),
    `rounding` (Orv dialect cast rounding mode), `reg_layout` (OrvaneC
    register layout mode), `saturate` (bool attribute). Results: `result`
    (data register). It has no memory effect. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands.
  }];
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
  let description = [{
    `orvvec.pack`: narrow the elements into one half of a register. Operands
    and attributes: `src` (data register), `src_elem_bits` (32-bit signless
    integer attribute), `dst_elem_bits` (32-bit signless integer attribute),
    `part` (string attribute). Results: `result` (data register). It has no
    memory effect. It may stand in an `orvvec.vf` body; written in a SIMD
    `velkir.vf`, `convert-velkir-to-orv` carries it into the `orvvec.vf` as
    it stands.
  }];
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
    "widen the elements of one half of a register", (ins StrAttr:$part)> {
  let description = [{
    `orvvec.unpack`: widen the elements of one half of a register. Operands
    and attributes: `src` (data register), `part` (string attribute).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_unpack_upper(...)` or `orv_unpack_lower(...)`.
    It may stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_VReinterpretOp : OrvVec_OneSourceForm<"reinterpret",
    "view a register as another element type"> {
  let description = [{
    `orvvec.reinterpret`: view a register as another element type. Operands
    and attributes: `src` (data register). Results: `result` (data
    register). It has no memory effect. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
}

def OrvVec_VUnsqueezeOp : OrvVec_Op<"unsqueeze", [Pure]> {
  let summary = "expand a mask into a register";
  let description = [{
    `orvvec.unsqueeze`: expand a mask into a register. Operands and
    attributes: `src` (mask register). Results: `result` (data register). It
    has no memory effect. The OrvaneC emitter prints it as
    `orv_unsqueeze(...)`. It may stand in an `orvvec.vf` body; written in a
    SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into the
    `orvvec.vf` as it stands.
  }];
  let arguments = (ins OrvVec_Mask:$src);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = "$src attr-dict `:` type($src) `->` type($result)";
}

def OrvVec_IntlvOp : OrvVec_InterleaveForm<"intlv",
    "interleave two registers", "low", "high"> {
  let description = [{
    `orvvec.intlv`: interleave two registers. Operands and attributes:
    `src0` (data register), `src1` (data register). Results: `low` (data
    register), `high` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_intlv(...)`. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands.
  }];
}
// All four registers have one type (ComputeOps.cpp).
def OrvVec_DeintlvOp : OrvVec_InterleaveForm<"deintlv",
    "deinterleave two registers", "result0", "result1"> {
  let description = [{
    `orvvec.deintlv`: deinterleave two registers. Operands and attributes:
    `src0` (data register), `src1` (data register). Results: `result0` (data
    register), `result1` (data register). It has no memory effect. The
    OrvaneC emitter prints it as `orv_deintlv(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Gathers, scatters, reductions and histograms
//===----------------------------------------------------------------------===//

// One element per lane from `base` at `offset` plus the lane's index.
def OrvVec_VGatherOp : OrvVec_Op<"gather", [MemoryEffects<[MemRead]>]> {
  let summary = "gather elements of a buffer into a register";
  let description = [{
    `orvvec.gather`: gather elements of a buffer into a register. Operands
    and attributes: `base` (memref), `offset` (index), `indices` (data
    register), `mask` (mask register). Results: `result` (data register).
    The OrvaneC emitter prints it as `orv_gather(...)`.
    `convert-velkir-to-orv` produces it from `velkir.raw_reg.gather`. It may
    stand in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands. It
    runs on the vector core's V pipe and reads `base`.
  }];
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
  let description = [{
    `orvvec.gather_datablock`: gather data blocks of a buffer into a
    register. Operands and attributes: `base` (memref), `offset` (index),
    `indices` (data register), `mask` (mask register). Results: `result`
    (data register). The OrvaneC emitter prints it as
    `orv_gather_datablock(...)`. `convert-velkir-to-orv` produces it from
    `velkir.raw_reg.gather_datablock`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands. It runs on the vector core's V pipe and
    reads `base`.
  }];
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
  let description = [{
    `orvvec.gather_reg`: pick lanes of a register by lane numbers. Operands
    and attributes: `src` (data register), `indices` (data register).
    Results: `result` (data register). It has no memory effect. It may stand
    in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
  let arguments = (ins OrvVec_VReg:$src, OrvVec_VReg:$indices);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $indices attr-dict `:` type($src) `,` type($indices) `->`
    type($result)
  }];
}

def OrvVec_VScatterOp : OrvVec_Op<"scatter", [MemoryEffects<[MemWrite]>]> {
  let summary = "scatter the lanes of a register into a buffer";
  let description = [{
    `orvvec.scatter`: scatter the lanes of a register into a buffer.
    Operands and attributes: `base` (memref), `offset` (index), `src` (data
    register), `indices` (data register), `mask` (mask register). The
    OrvaneC emitter prints it as `orv_scatter(...)`. `convert-velkir-to-orv`
    produces it from `velkir.raw_reg.scatter`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands. It runs on the vector
    core's V pipe and writes `base`.
  }];
  let arguments = (ins AnyMemRef:$base, Index:$offset, OrvVec_VReg:$src,
                       OrvVec_VReg:$indices, OrvVec_Mask:$mask);
  let assemblyFormat = [{
    $base `[` $offset `]` `,` $src `,` $indices `,` $mask attr-dict `:`
    type($base) `,` type($src) `,` type($indices) `,` type($mask)
  }];
}

def OrvVec_ReduceSumOp : OrvVec_UnaryForm<"reduce_sum", "sum of the lanes"> {
  let description = [{
    `orvvec.reduce_sum`: sum of the lanes. Operands and attributes: `src`
    (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_reduce_sum(...)`. It may stand in an `orvvec.vf` body; written in a
    SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into the
    `orvvec.vf` as it stands.
  }];
}
def OrvVec_ReduceMaxOp
    : OrvVec_UnaryForm<"reduce_max", "maximum of the lanes"> {
  let description = [{
    `orvvec.reduce_max`: maximum of the lanes. Operands and attributes:
    `src` (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_reduce_max(...)`. It may stand in an `orvvec.vf` body; written in a
    SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into the
    `orvvec.vf` as it stands.
  }];
}
def OrvVec_ReduceMinOp
    : OrvVec_UnaryForm<"reduce_min", "minimum of the lanes"> {
  let description = [{
    `orvvec.reduce_min`: minimum of the lanes. Operands and attributes:
    `src` (data register), `mask` (mask register). Results: `result` (data
    register). It has no memory effect. The OrvaneC emitter prints it as
    `orv_reduce_min(...)`. It may stand in an `orvvec.vf` body; written in a
    SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into the
    `orvvec.vf` as it stands.
  }];
}
def OrvVec_ReduceMaxDatablockOp : OrvVec_UnaryForm<"reduce_max_datablock",
    "maximum of the lanes of each data block"> {
  let description = [{
    `orvvec.reduce_max_datablock`: maximum of the lanes of each data block.
    Operands and attributes: `src` (data register), `mask` (mask register).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_reduce_max_datablock(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_ReduceMinDatablockOp : OrvVec_UnaryForm<"reduce_min_datablock",
    "minimum of the lanes of each data block"> {
  let description = [{
    `orvvec.reduce_min_datablock`: minimum of the lanes of each data block.
    Operands and attributes: `src` (data register), `mask` (mask register).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_reduce_min_datablock(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
}
def OrvVec_PairReduceSumOp
    : OrvVec_UnaryForm<"pair_reduce_sum", "sums of adjacent lane pairs"> {
  let description = [{
    `orvvec.pair_reduce_sum`: sums of adjacent lane pairs. Operands and
    attributes: `src` (data register), `mask` (mask register). Results:
    `result` (data register). It has no memory effect. The OrvaneC emitter
    prints it as `orv_pair_reduce_sum(...)`. It may stand in an `orvvec.vf`
    body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it
    into the `orvvec.vf` as it stands.
  }];
}

// The result may have another element type than `src`.
def OrvVec_ReduceSumDatablockOp : OrvVec_Op<"reduce_sum_datablock", [Pure]> {
  let summary = "sum of the lanes of each data block";
  let description = [{
    `orvvec.reduce_sum_datablock`: sum of the lanes of each data block.
    Operands and attributes: `src` (data register), `mask` (mask register).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_reduce_sum_datablock(...)`. It may stand in an
    `orvvec.vf` body; written in a SIMD `velkir.vf`, `convert-velkir-to-orv`
    carries it into the `orvvec.vf` as it stands.
  }];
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
  let description = [{
    `orvvec.cumulative_histogram`: accumulate the histogram of a register.
    Operands and attributes: `acc` (data register), `src` (data register),
    `mask` (mask register), `bin` (32-bit signless integer attribute).
    Results: `result` (data register). It has no memory effect. The OrvaneC
    emitter prints it as `orv_cumulative_histogram_bin(...)`. It may stand
    in an `orvvec.vf` body; written in a SIMD `velkir.vf`,
    `convert-velkir-to-orv` carries it into the `orvvec.vf` as it stands.
  }];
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
  let description = [{
    `orvvec.frequency_histogram`: histogram of a register. Operands and
    attributes: `src` (data register), `mask` (mask register), `bin` (32-bit
    signless integer attribute). Results: `result` (data register). It has
    no memory effect. The OrvaneC emitter prints it as
    `orv_frequency_histogram_bin(...)`. It may stand in an `orvvec.vf` body;
    written in a SIMD `velkir.vf`, `convert-velkir-to-orv` carries it into
    the `orvvec.vf` as it stands.
  }];
  let arguments = (ins OrvVec_VReg:$src, OrvVec_Mask:$mask,
                       Tolvern_DefaultValuedAttr<I32Attr, "0">:$bin);
  let results = (outs OrvVec_VReg:$result);
  let assemblyFormat = [{
    $src `,` $mask attr-dict `:` type($src) `,` type($mask) `->` type($result)
  }];
}

#endif // ORVVEC_COMPUTE_OPS_TD
