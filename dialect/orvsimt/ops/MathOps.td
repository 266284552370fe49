//===- MathOps.td - SIMT math ---------------------------------------------===//
//
// The named floating-point math operations, the generic math operations
// that carry the name of their math function as a string, and the NaN
// constant. All of them are pure.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_MATH_OPS_TD
#define ORVSIMT_MATH_OPS_TD

include "dialect/orvsimt/OrvSimtOpBase.td"

// `%r = orvsimt.<name> %x : f32`; the result has the type of the operand.
class OrvSimt_FloatUnaryOp<string mnemonic>
    : OrvSimt_Op<mnemonic, [Pure, AllTypesMatch<["input", "result"]>]> {
  let summary = "float " # mnemonic;
  let arguments = (ins AnyFloat:$input);
  let results = (outs AnyFloat:$result);
  let assemblyFormat = "$input attr-dict `:` type($input)";
}

def OrvSimt_AbsOp : OrvSimt_FloatUnaryOp<"abs"> {
  let description = [{
    `orvsimt.abs`: float abs. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_CeilOp : OrvSimt_FloatUnaryOp<"ceil"> {
  let description = [{
    `orvsimt.ceil`: float ceil. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_CosOp : OrvSimt_FloatUnaryOp<"cos"> {
  let description = [{
    `orvsimt.cos`: float cos. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_Exp10Op : OrvSimt_FloatUnaryOp<"exp10"> {
  let description = [{
    `orvsimt.exp10`: float exp10. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_Exp2Op : OrvSimt_FloatUnaryOp<"exp2"> {
  let description = [{
    `orvsimt.exp2`: float exp2. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_ExpOp : OrvSimt_FloatUnaryOp<"exp"> {
  let description = [{
    `orvsimt.exp`: float exp. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_FloorOp : OrvSimt_FloatUnaryOp<"floor"> {
  let description = [{
    `orvsimt.floor`: float floor. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_Log10Op : OrvSimt_FloatUnaryOp<"log10"> {
  let description = [{
    `orvsimt.log10`: float log10. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_Log2Op : OrvSimt_FloatUnaryOp<"log2"> {
  let description = [{
    `orvsimt.log2`: float log2. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_LogOp : OrvSimt_FloatUnaryOp<"log"> {
  let description = [{
    `orvsimt.log`: float log. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_RsqrtOp : OrvSimt_FloatUnaryOp<"rsqrt"> {
  let description = [{
    `orvsimt.rsqrt`: float rsqrt. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_SinOp : OrvSimt_FloatUnaryOp<"sin"> {
  let description = [{
    `orvsimt.sin`: float sin. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_SqrtOp : OrvSimt_FloatUnaryOp<"sqrt"> {
  let description = [{
    `orvsimt.sqrt`: float sqrt. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_TanOp : OrvSimt_FloatUnaryOp<"tan"> {
  let description = [{
    `orvsimt.tan`: float tan. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_TanhOp : OrvSimt_FloatUnaryOp<"tanh"> {
  let description = [{
    `orvsimt.tanh`: float tanh. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_TruncOp : OrvSimt_FloatUnaryOp<"trunc"> {
  let description = [{
    `orvsimt.trunc`: float trunc. Operands and attributes: `input`
    (floating-point). Results: `result` (floating-point). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
}

// `%r = orvsimt.<name> %x, %y : f32`; operands and result of one type.
class OrvSimt_FloatBinaryOp<string mnemonic>
    : OrvSimt_Op<mnemonic, [Pure, AllTypesMatch<["lhs", "rhs", "result"]>]> {
  let summary = "float " # mnemonic;
  let arguments = (ins AnyFloat:$lhs, AnyFloat:$rhs);
  let results = (outs AnyFloat:$result);
  let assemblyFormat = "$lhs `,` $rhs attr-dict `:` type($lhs)";
}

def OrvSimt_Atan2Op : OrvSimt_FloatBinaryOp<"atan2"> {
  let description = [{
    `orvsimt.atan2`: float atan2. Operands and attributes: `lhs`
    (floating-point), `rhs` (floating-point). Results: `result`
    (floating-point). It has no memory effect. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_FmaxOp : OrvSimt_FloatBinaryOp<"fmax"> {
  let description = [{
    `orvsimt.fmax`: float fmax. Operands and attributes: `lhs`
    (floating-point), `rhs` (floating-point). Results: `result`
    (floating-point). It has no memory effect. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_FminOp : OrvSimt_FloatBinaryOp<"fmin"> {
  let description = [{
    `orvsimt.fmin`: float fmin. Operands and attributes: `lhs`
    (floating-point), `rhs` (floating-point). Results: `result`
    (floating-point). It has no memory effect. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_FmodOp : OrvSimt_FloatBinaryOp<"fmod"> {
  let description = [{
    `orvsimt.fmod`: float fmod. Operands and attributes: `lhs`
    (floating-point), `rhs` (floating-point). Results: `result`
    (floating-point). It has no memory effect. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
}
def OrvSimt_PowOp : OrvSimt_FloatBinaryOp<"pow"> {
  let description = [{
    `orvsimt.pow`: float pow. Operands and attributes: `lhs`
    (floating-point), `rhs` (floating-point). Results: `result`
    (floating-point). It has no memory effect. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
}

// Math function named by `function`, of any operand and result types. The
// custom forms write `function` as a quoted string after the operands:
// `%r = orvsimt.math_binary %x, %y, "<function>" : f32, f32 -> f32`
// (custom<StringValue>, dialect/common/StringValueAsm.h).
class OrvSimt_GenericMathOp<string mnemonic, dag operands>
    : OrvSimt_Op<mnemonic, [Pure]> {
  let summary = "math function named by `function`";
  let arguments = !con(operands, (ins StrAttr:$function));
  let results = (outs AnyType:$result);
}

def OrvSimt_MathUnaryOp
    : OrvSimt_GenericMathOp<"math_unary", (ins AnyType:$a)> {
  let description = [{
    `orvsimt.math_unary`: math function named by `function`. Operands and
    attributes: `a` (any type), `function` (string attribute). Results:
    `result` (any type). It has no memory effect. Written in a SIMT
    `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried into the
    `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let assemblyFormat =
      "$a `,` custom<StringValue>($function) attr-dict `:` type($a) `->` type($result)";
}
def OrvSimt_MathBinaryOp
    : OrvSimt_GenericMathOp<"math_binary", (ins AnyType:$a, AnyType:$b)> {
  let description = [{
    `orvsimt.math_binary`: math function named by `function`. Operands and
    attributes: `a` (any type), `b` (any type), `function` (string
    attribute). Results: `result` (any type). It has no memory effect.
    Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is carried
    into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let assemblyFormat = [{
    $a `,` $b `,` custom<StringValue>($function) attr-dict `:` type($a) `,` type($b) `->`
    type($result)
  }];
}
def OrvSimt_MathTernaryOp
    : OrvSimt_GenericMathOp<"math_ternary",
                            (ins AnyType:$a, AnyType:$b, AnyType:$c)> {
  let description = [{
    `orvsimt.math_ternary`: math function named by `function`. Operands and
    attributes: `a` (any type), `b` (any type), `c` (any type), `function`
    (string attribute). Results: `result` (any type). It has no memory
    effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode = "simt"`), it is
    carried into the `orvsimt.vf` that `convert-velkir-to-orv` builds.
  }];
  let assemblyFormat = [{
    $a `,` $b `,` $c `,` custom<StringValue>($function) attr-dict `:` type($a) `,` type($b) `,`
    type($c) `->` type($result)
  }];
}
// Written only in the generic form.
def OrvSimt_MathQuaternaryOp
    : OrvSimt_GenericMathOp<"math_quaternary",
                            (ins AnyType:$a, AnyType:$b, AnyType:$c,
                                 AnyType:$d)> {
  let description = [{
    `orvsimt.math_quaternary`: math function named by `function`. Operands
    and attributes: `a` (any type), `b` (any type), `c` (any type), `d` (any
    type), `function` (string attribute). Results: `result` (any type). It
    has no memory effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode =
    "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
}

def OrvSimt_MathMultiOp : OrvSimt_Op<"math_multi", [Pure]> {
  let summary = "math function named by `function` with several results";
  let description = [{
    `orvsimt.math_multi`: math function named by `function` with several
    results. Operands and attributes: `inputs` (variadic of any type),
    `function` (string attribute). Results: `results` (variadic of any
    type). It has no memory effect. Written in a SIMT `velkir.vf`
    (`velkir.vf_mode = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins Variadic<AnyType>:$inputs, StrAttr:$function);
  let results = (outs Variadic<AnyType>:$results);
}

def OrvSimt_NanOp : OrvSimt_Op<"nan", [Pure]> {
  let summary = "f32 NaN constant with a tag string";
  let description = [{
    `orvsimt.nan`: f32 NaN constant with a tag string. Operands and
    attributes: `tag` (string attribute). Results: `result` (32-bit float).
    It has no memory effect. Written in a SIMT `velkir.vf` (`velkir.vf_mode
    = "simt"`), it is carried into the `orvsimt.vf` that
    `convert-velkir-to-orv` builds.
  }];
  let arguments = (ins StrAttr:$tag);
  let results = (outs F32:$result);
}

#endif // ORVSIMT_MATH_OPS_TD
