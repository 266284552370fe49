//===- VfRegionOps.td - vector-function region operations ----------------===//
//
// A vector function (VF) is a stretch of vector-unit code lowered to one
// hardware VF region. `vf` holds it as a single-block region isolated from
// above, ended by `vf_yield`; the entry block receives the operands one to
// one. `vf_scope_begin`/`vf_scope_end` bracket a run of operations that the
// region formation later turns into a `vf`; `get_vf_len` is the vector
// length.
//
// `vf` declares no effects of its own (its body's count); `vf_yield` and the
// scope markers implement no effect interface, so MLIR keeps them in place
// and sees every VF as having unknown effects. The verifier of `vf`, its
// body rule and its custom form are in VfRegionOps.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_VF_REGION_OPS_TD
#define VELKIR_VF_REGION_OPS_TD

include "dialect/velkir/VelkirOpBase.td"

def Velkir_VfOp
    : Velkir_PipeOp<"vf", /*coreUnit=*/0, /*pipe=v*/2,
                    [RecursiveMemoryEffects, IsolatedFromAbove,
                     SingleBlockImplicitTerminator<"VfYieldOp">,
                     RegionArgumentForwardingOpInterface]> {
  let summary = "vector function region";
  let description = [{
    Vector function region. Defaults: `unroll` (default `1`). The verifier
    reports: "entry block argument count (…) must match operand count (…)";
    "operand #… type … does not match block argument type"; "SIMT VF
    requires a positive velkir.vf_threads attribute".

    From test/dialect/velkir/ops/channel-sync-canonicalize.mlir:

    ```mlir
    velkir.vf {
    }
    ```
  }];
  let arguments = (ins Variadic<AnyType>:$args,
                       Tolvern_DefaultValuedAttr<I64Attr, "1">:$unroll);
  let regions = (region SizedRegion<1>:$body);
  let hasVerifier = 1;
  let hasCustomAssemblyFormat = 1;
}

def Velkir_VfYieldOp
    : Velkir_Op<"vf_yield", [HasParent<"VfOp">, Terminator]> {
  let summary = "terminator of a vector function region";
  let description = [{
    Terminator of a vector function region.

    From test/dialect/velkir/ops/vf-region.mlir:

    ```mlir
    velkir.vf_yield
    ```
  }];
  let assemblyFormat = "attr-dict";
}

def Velkir_VfScopeBeginOp : Velkir_Op<"vf_scope_begin"> {
  let summary = "opens a lexical vector-function scope";
  let description = [{
    Opens a lexical vector-function scope.

    From test/dialect/velkir/ops/vf-region.mlir:

    ```mlir
    velkir.vf_scope_begin {group = 0 : i64, mode = "simd"}
    ```
  }];
  let arguments = (ins I64Attr:$group, StrAttr:$mode,
                       OptionalAttr<I64Attr>:$threads);
  let assemblyFormat = "attr-dict";
}

def Velkir_VfScopeEndOp : Velkir_Op<"vf_scope_end"> {
  let summary = "closes a lexical vector-function scope";
  let description = [{
    Closes a lexical vector-function scope.

    From test/dialect/velkir/ops/vf-region.mlir:

    ```mlir
    velkir.vf_scope_end {group = 0 : i64}
    ```
  }];
  let arguments = (ins I64Attr:$group);
  let assemblyFormat = "attr-dict";
}

def Velkir_GetVfLenOp : Velkir_Op<"get_vf_len", [Pure]> {
  let summary = "vector length of the enclosing vector function";
  let description = [{
    Vector length of the enclosing vector function.

    From test/dialect/velkir/ops/channel-sync-canonicalize.mlir:

    ```mlir
    %l = velkir.get_vf_len
    ```
  }];
  let results = (outs I64:$result);
  let assemblyFormat = "attr-dict";
}

#endif // VELKIR_VF_REGION_OPS_TD
