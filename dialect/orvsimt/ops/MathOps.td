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

def OrvSimt_AbsOp : OrvSimt_FloatUnaryOp<"abs">;
def OrvSimt_CeilOp : OrvSimt_FloatUnaryOp<"ceil">;
def OrvSimt_CosOp : OrvSimt_FloatUnaryOp<"cos">;
def OrvSimt_Exp10Op : OrvSimt_FloatUnaryOp<"exp10">;
def OrvSimt_Exp2Op : OrvSimt_FloatUnaryOp<"exp2">;
def OrvSimt_ExpOp : OrvSimt_FloatUnaryOp<"exp">;
def OrvSimt_FloorOp : OrvSimt_FloatUnaryOp<"floor">;
def OrvSimt_Log10Op : OrvSimt_FloatUnaryOp<"log10">;
def OrvSimt_Log2Op : OrvSimt_FloatUnaryOp<"log2">;
def OrvSimt_LogOp : OrvSimt_FloatUnaryOp<"log">;
def OrvSimt_RsqrtOp : OrvSimt_FloatUnaryOp<"rsqrt">;
def OrvSimt_SinOp : OrvSimt_FloatUnaryOp<"sin">;
def OrvSimt_SqrtOp : OrvSimt_FloatUnaryOp<"sqrt">;
def OrvSimt_TanOp : OrvSimt_FloatUnaryOp<"tan">;
def OrvSimt_TanhOp : OrvSimt_FloatUnaryOp<"tanh">;
def OrvSimt_TruncOp : OrvSimt_FloatUnaryOp<"trunc">;

// `%r = orvsimt.<name> %x, %y : f32`; operands and result of one type.
class OrvSimt_FloatBinaryOp<string mnemonic>
    : OrvSimt_Op<mnemonic, [Pure, AllTypesMatch<["lhs", "rhs", "result"]>]> {
  let summary = "float " # mnemonic;
  let arguments = (ins AnyFloat:$lhs, AnyFloat:$rhs);
  let results = (outs AnyFloat:$result);
  let assemblyFormat = "$lhs `,` $rhs attr-dict `:` type($lhs)";
}

def OrvSimt_Atan2Op : OrvSimt_FloatBinaryOp<"atan2">;
def OrvSimt_FmaxOp : OrvSimt_FloatBinaryOp<"fmax">;
def OrvSimt_FminOp : OrvSimt_FloatBinaryOp<"fmin">;
def OrvSimt_FmodOp : OrvSimt_FloatBinaryOp<"fmod">;
def OrvSimt_PowOp : OrvSimt_FloatBinaryOp<"pow">;

// Math function named by `function`, of any operand and result types. The
// custom forms write `function` as a quoted string after the operands:
// `%r = orvsimt.math_binary %x, %y, "<function>" : f32, f32 -> f32`
// (custom<FunctionName>, MathOps.cpp).
class OrvSimt_GenericMathOp<string mnemonic, dag operands>
    : OrvSimt_Op<mnemonic, [Pure]> {
  let summary = "math function named by `function`";
  let arguments = !con(operands, (ins StrAttr:$function));
  let results = (outs AnyType:$result);
}

def OrvSimt_MathUnaryOp
    : OrvSimt_GenericMathOp<"math_unary", (ins AnyType:$a)> {
  let assemblyFormat =
      "$a `,` custom<FunctionName>($function) attr-dict `:` type($a) `->` type($result)";
}
def OrvSimt_MathBinaryOp
    : OrvSimt_GenericMathOp<"math_binary", (ins AnyType:$a, AnyType:$b)> {
  let assemblyFormat = [{
    $a `,` $b `,` custom<FunctionName>($function) attr-dict `:` type($a) `,` type($b) `->`
    type($result)
  }];
}
def OrvSimt_MathTernaryOp
    : OrvSimt_GenericMathOp<"math_ternary",
                            (ins AnyType:$a, AnyType:$b, AnyType:$c)> {
  let assemblyFormat = [{
    $a `,` $b `,` $c `,` custom<FunctionName>($function) attr-dict `:` type($a) `,` type($b) `,`
    type($c) `->` type($result)
  }];
}
// Written only in the generic form.
def OrvSimt_MathQuaternaryOp
    : OrvSimt_GenericMathOp<"math_quaternary",
                            (ins AnyType:$a, AnyType:$b, AnyType:$c,
                                 AnyType:$d)>;

def OrvSimt_MathMultiOp : OrvSimt_Op<"math_multi", [Pure]> {
  let summary = "math function named by `function` with several results";
  let arguments = (ins Variadic<AnyType>:$inputs, StrAttr:$function);
  let results = (outs Variadic<AnyType>:$results);
}

def OrvSimt_NanOp : OrvSimt_Op<"nan", [Pure]> {
  let summary = "f32 NaN constant with a tag string";
  let arguments = (ins StrAttr:$tag);
  let results = (outs F32:$result);
}

#endif // ORVSIMT_MATH_OPS_TD
