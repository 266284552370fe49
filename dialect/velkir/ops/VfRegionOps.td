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
    A vector function: a region that runs on the vector core's vector unit,
    isolated from above, its operands passed in as the entry block's
    arguments (same count, same types). The discardable attribute
    `velkir.vf_mode` says what the body may hold, at any depth: "simd" the
    orvvec operations and the raw-register (`velkir.raw_reg.*`),
    layout-query and `velkir.dump_tensor` operations; "simt" the orvsimt
    operations (but `orvsimt.vf`) and `make_coord`, the layout queries,
    `memref_load`, `memref_store`, `scalar_ptr`, and it needs a positive
    `velkir.vf_threads`, the thread count; without a mode (or another value)
    only `velkir.ub_copy`. Every mode admits `scf.for`, `scf.if`,
    `scf.while`, arith and index; no `velkir.vf` nests in another.
    `convert-velkir-to-orv` turns it into an `orvvec.vf` (SIMD and plain) or
    an `orvsimt.vf` (SIMT), passing `unroll` (default 1) on.

    Syntax: `velkir.vf ((%a, ... : TYPE, ...))? REGION attr-dict`; a body
    ending in a bare `velkir.vf_yield` prints without it, and the parser
    adds the terminator a body lacks.

    ```mlir
    velkir.vf(%a, %i : !ub, index) {
    ^bb0(%t: !ub, %j: index):
      %k = arith.addi %j, %j : index
      velkir.vf_yield
    } {unroll = 4 : i64, velkir.vf_mode = "simd"}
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
    Ends the body of a `velkir.vf`; it yields no value. The custom form of
    `velkir.vf` leaves it out.

    ```mlir
    velkir.vf_yield
    ```
  }];
  let assemblyFormat = "attr-dict";
}

def Velkir_VfScopeBeginOp : Velkir_Op<"vf_scope_begin"> {
  let summary = "opens a lexical vector-function scope";
  let description = [{
    Opens a lexical vector-function scope, closed by `velkir.vf_scope_end` in
    the same block: `velkir-form-vf-regions` tags the operations between the
    two with `group`, `mode` ("simd" or "simt") and `threads`, erases the
    markers and forms a `velkir.vf` of each contiguous run of the group.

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
    Closes the vector-function scope of group `group` that
    `velkir.vf_scope_begin` opened in the same block.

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
    Vector length of the enclosing vector function. `convert-velkir-to-orv`
    lowers it to `orvscalar.get_vf_len`.

    From test/dialect/velkir/ops/channel-sync-canonicalize.mlir:

    ```mlir
    %l = velkir.get_vf_len
    ```
  }];
  let results = (outs I64:$result);
  let assemblyFormat = "attr-dict";
}

#endif // VELKIR_VF_REGION_OPS_TD
