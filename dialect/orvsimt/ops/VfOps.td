//===- VfOps.td - the SIMT VF region and its terminator ------------------===//
//
// `orvsimt.vf` holds a SIMT vector function in place: one block whose
// arguments mirror the operands, run by `threads` threads and ended by
// `orvsimt.vf_yield`. Its hand-written rules (threads, block arguments and
// which operations may stand in the body) are in VfOps.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSIMT_VF_OPS_TD
#define ORVSIMT_VF_OPS_TD

include "dialect/orvsimt/OrvSimtOpBase.td"

def OrvSimt_VfOp : OrvSimt_Op<"vf", [
    SingleBlockImplicitTerminator<"::mlir::orvsimt::VfYieldOp">,
    IsolatedFromAbove, RecursiveMemoryEffects]> {
  let summary = "SIMT vector function run by every thread of a launch";
  let description = [{
    The body is isolated from above: the operands arrive as the arguments of
    its single block. Only operations of the orvsimt, orvscalar, arith,
    index and scf dialects may stand in the body, and no nested VF.

    Example:

    ```mlir
    orvsimt.vf(%a, %n : memref<256xf32>, i32) {
    ^bb0(%buf: memref<256xf32>, %count: i32):
      ...
    } {threads = 128 : i64}
    ```
  }];
  let arguments = (ins Variadic<AnyType>:$inputs, I64Attr:$threads);
  let regions = (region SizedRegion<1>:$body);
  let assemblyFormat =
      "(`(` $inputs^ `:` type($inputs) `)`)? $body attr-dict";
  let hasVerifier = 1;
}

def OrvSimt_VfYieldOp : OrvSimt_Op<"vf_yield", [
    Terminator, HasParent<"::mlir::orvsimt::VfOp">]> {
  let summary = "ends the body of a SIMT VF";
  let description = [{
    `orvsimt.vf_yield`: ends the body of a SIMT VF.
  }];
  let assemblyFormat = "attr-dict";
}

#endif // ORVSIMT_VF_OPS_TD
