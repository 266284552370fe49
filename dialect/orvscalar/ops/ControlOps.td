//===- ControlOps.td - waits and queries of the core ----------------------===//
//
// The waits and the status and cycle queries declare no effects: they are
// never removed, merged or moved. The identity queries are pure.
//
//===----------------------------------------------------------------------===//

#ifndef ORVSCALAR_CONTROL_OPS_TD
#define ORVSCALAR_CONTROL_OPS_TD

include "dialect/orvscalar/OrvScalarOpBase.td"

//===----------------------------------------------------------------------===//
// Waits
//===----------------------------------------------------------------------===//

defvar OrvScalar_CmpDefault =
    Tolvern_DefaultValuedAttr<Orv_CmpOp, "::mlir::orvenum::CmpOp::v1">;

class OrvScalar_BusyWaitOp<string mnemonic, string unit>
    : OrvScalar_Op<mnemonic> {
  let summary = "poll a buffer element until it compares with a value (" #
                unit # ")";
  let description = [{
    The wait polls the element until "<element> <comparison> <value>"
    holds; `cmp` selects the comparison (0 to 5: !=, ==, <, <=, >, >=), so
    the default 1 waits until the element equals the value. `pause_nops` is
    the number of no-operation instructions between two polls.
    `convert-velkir-to-orv` produces `orvscalar.cube_busy_wait` from
    `velkir.cube_busy_wait` and `orvscalar.vec_busy_wait` from
    `velkir.vec_busy_wait`.
  }];
  let arguments = (ins AnyMemRef:$buffer, Index:$index, AnyType:$value,
                       OrvScalar_CmpDefault:$cmp,
                       Tolvern_DefaultValuedAttr<I64Attr, "50">:$pause_nops);
  let assemblyFormat = [{
    $buffer `[` $index `]` `,` $value attr-dict `:` type($buffer) `,`
    type($value)
  }];
}

def OrvScalar_CubeBusyWaitOp : OrvScalar_BusyWaitOp<"cube_busy_wait", "cube core">;
def OrvScalar_VecBusyWaitOp : OrvScalar_BusyWaitOp<"vec_busy_wait", "vector core">;

def OrvScalar_TryWaitOp : OrvScalar_Op<"try_wait"> {
  let summary = "one comparison of a buffer element with a value";
  let description = [{
    The result is the outcome of "<element> <comparison> <value>"; `cmp`
    selects the comparison (0 to 5: ==, !=, >=, >, <=, <), an order of its
    own, not that of the busy waits.
    `convert-velkir-to-orv` produces it from `velkir.try_wait`.
  }];
  let arguments = (ins AnyMemRef:$buffer, Index:$index, AnyType:$value,
                       OrvScalar_CmpDefault:$cmp);
  let results = (outs I1:$result);
  let assemblyFormat = [{
    $buffer `[` $index `]` `,` $value attr-dict `:` type($buffer) `,`
    type($value)
  }];
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

class OrvScalar_QueryOp<string mnemonic, string what, list<Trait> traits,
                        Type resultType = I64>
    : OrvScalar_Op<mnemonic, traits> {
  let summary = what;
  let results = (outs resultType:$result);
  let assemblyFormat = "attr-dict";
}

def OrvScalar_GetBlockIdxOp
    : OrvScalar_QueryOp<"get_block_idx", "index of the running block", [Pure]> {
  let description = [{
    `orvscalar.get_block_idx`: index of the running block. Results: `result`
    (64-bit signless integer). It has no memory effect.
    `convert-velkir-to-orv` produces it from `velkir.get_block_idx`.
  }];
}
def OrvScalar_GetBlockNumOp
    : OrvScalar_QueryOp<"get_block_num", "number of blocks", [Pure]> {
  let description = [{
    `orvscalar.get_block_num`: number of blocks. Results: `result` (64-bit
    signless integer). It has no memory effect. `convert-velkir-to-orv`
    produces it from `velkir.get_block_num`.
  }];
}
def OrvScalar_GetCoreIdOp
    : OrvScalar_QueryOp<"get_core_id", "identifier of the core", [Pure]> {
  let description = [{
    `orvscalar.get_core_id`: identifier of the core. Results: `result`
    (64-bit signless integer). It has no memory effect.
    `convert-velkir-to-orv` produces it from `velkir.get_core_id`.
  }];
}
def OrvScalar_GetSubBlockIdOp
    : OrvScalar_QueryOp<"get_subblock_id", "index of the sub-block", [Pure]> {
  let description = [{
    `orvscalar.get_subblock_id`: index of the sub-block. Results: `result`
    (64-bit signless integer). It has no memory effect.
    `convert-velkir-to-orv` produces it from `velkir.get_subblock_id`.
  }];
}
def OrvScalar_GetSubBlockDimOp
    : OrvScalar_QueryOp<"get_subblock_dim", "number of sub-blocks", [Pure]> {
  let description = [{
    `orvscalar.get_subblock_dim`: number of sub-blocks. Results: `result`
    (64-bit signless integer). It has no memory effect.
    `convert-velkir-to-orv` produces it from `velkir.get_subblock_dim`.
  }];
}
def OrvScalar_GetVfLenOp
    : OrvScalar_QueryOp<"get_vf_len", "vector length", [Pure]> {
  let description = [{
    `orvscalar.get_vf_len`: vector length. Results: `result` (64-bit
    signless integer). It has no memory effect. `convert-velkir-to-orv`
    produces it from `velkir.get_vf_len`.
  }];
}
def OrvScalar_GetSystemCycleOp
    : OrvScalar_QueryOp<"get_system_cycle", "system cycle counter", []> {
  let description = [{
    `orvscalar.get_system_cycle`: system cycle counter. Results: `result`
    (64-bit signless integer). `convert-velkir-to-orv` produces it from
    `velkir.get_system_cycle`.
  }];
}
def OrvScalar_GetStatusOp
    : OrvScalar_QueryOp<"get_status", "status register", []> {
  let description = [{
    `orvscalar.get_status`: status register. Results: `result` (64-bit
    signless integer). `convert-velkir-to-orv` produces it from
    `velkir.get_status`.
  }];
}
def OrvScalar_GetSqueezeStatusOp
    : OrvScalar_QueryOp<"get_squeeze_status", "squeeze status register", []> {
  let description = [{
    `orvscalar.get_squeeze_status`: squeeze status register. Results:
    `result` (64-bit signless integer). `convert-velkir-to-orv` produces it
    from `velkir.get_squeeze_status`.
  }];
}
def OrvScalar_IsAicOp
    : OrvScalar_QueryOp<"is_aic", "whether the core is a cube core", [Pure], I1> {
  let description = [{
    `orvscalar.is_aic`: whether the core is a cube core. Results: `result`
    (1-bit signless integer). It has no memory effect.
    `convert-velkir-to-orv` produces it from `velkir.is_aic`.
  }];
}
def OrvScalar_IsAivOp
    : OrvScalar_QueryOp<"is_aiv", "whether the core is a vector core", [Pure],
                        I1> {
  let description = [{
    `orvscalar.is_aiv`: whether the core is a vector core. Results: `result`
    (1-bit signless integer). It has no memory effect.
    `convert-velkir-to-orv` produces it from `velkir.is_aiv`.
  }];
}

#endif // ORVSCALAR_CONTROL_OPS_TD
