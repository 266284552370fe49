//===- VfOps.td - VF region and debug operations ---------------*- tablegen -*-===//
//
// `orvvec.vf` encloses one vector function: an isolated single-block region
// whose entry block receives the operands; `orvvec.vf_yield` ends it. The two
// dump operations write a register or part of a buffer out for debugging.
//
//===----------------------------------------------------------------------===//

#ifndef ORVVEC_VF_OPS_TD
#define ORVVEC_VF_OPS_TD

include "dialect/orvvec/OrvVecOpBase.td"

def OrvVec_VfOp : OrvVec_Op<"vf", [
    SingleBlockImplicitTerminator<"VfYieldOp">, RecursiveMemoryEffects,
    IsolatedFromAbove, RegionArgumentForwardingOpInterface]> {
  let summary = "a vector function (VF) region";
  let description = [{
    Runs its body, one block ending in `orvvec.vf_yield`, on the vector
    unit; entry-block argument i receives operand i. Only vector-unit work,
    scalar `arith`/`index` arithmetic and `scf.for`/`scf.if` may stand in
    the body (`verifyVfNesting`).
  }];
  let arguments = (ins Variadic<AnyType>:$operands,
                       Tolvern_DefaultValuedAttr<I64Attr, "1">:$unroll);
  let regions = (region SizedRegion<1>:$body);
  let assemblyFormat = [{
    (`(` $operands^ `:` type($operands) `)`)? $body attr-dict
  }];
  let hasVerifier = 1;
}

def OrvVec_VfYieldOp : OrvVec_Op<"vf_yield", [HasParent<"VfOp">, Terminator]> {
  let summary = "terminator of an orvvec.vf body";
  let description = [{
    `orvvec.vf_yield`: terminator of an orvvec.vf body.
    `convert-velkir-to-orv` produces it from `velkir.vf`.
  }];
  let assemblyFormat = "attr-dict";
}

def OrvVec_DumpRegOp : OrvVec_Op<"dump_reg", [MemoryEffects<[MemWrite]>]> {
  let summary = "dump a vector data register for debugging";
  let description = [{
    Writes `count` elements of `reg`, shown as `dump_dtype`, under the
    descriptor `desc`.
  }];
  let arguments = (ins OrvVec_VReg:$reg, I64:$desc, I64:$count,
                       TypeAttr:$dump_dtype);
  let assemblyFormat = "$reg $desc `,` $count attr-dict `:` type($reg)";
  let hasVerifier = 1;
}

def OrvVec_DumpTensorOp
    : OrvVec_Op<"dump_tensor", [MemoryEffects<[MemRead, MemWrite]>]> {
  let summary = "dump part of a buffer for debugging";
  let description = [{
    Writes `count` elements of `buffer` from `offset`, shown as
    `dump_dtype`, under the descriptor `desc`.
    It runs on the vector core's V pipe and reads `buffer`.
    `convert-velkir-to-orv` produces it from a `velkir.dump_tensor` inside a
    SIMD VF.
  }];
  let arguments = (ins AnyMemRef:$buffer, Index:$offset, I64:$desc,
                       I64:$count, TypeAttr:$dump_dtype);
  let assemblyFormat = [{
    $buffer `[` $offset `]` $desc `,` $count attr-dict `:` type($buffer)
  }];
}

#endif // ORVVEC_VF_OPS_TD
