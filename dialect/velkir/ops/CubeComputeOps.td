//===- CubeComputeOps.td - the cube unit's compute operations ------------===//
//
// The matrix multiply-accumulate, the loads from L1 into the cube's input
// buffers (L0A, L0B, the bias table), the fixpipe stores of the L0C
// accumulator (to GM, L1 and UB) and the six setters of the cube unit's
// modes. Every operation runs on the cube core; none has a result.
//
// The loads and stores are the direction-specific forms of `velkir.mem_copy`:
// their generated builders take an absent optional operand as a null value
// and the Boolean attributes as plain bools.
//
// Hand-written (ops/CubeComputeOps.cpp, ops/MatMulSemantics.cpp): the effect
// lists of `matmul` and the three stores, which depend on attributes and
// operand types, and `MatMulOp::verify`.
//
//===----------------------------------------------------------------------===//

#ifndef VELKIR_CUBE_COMPUTE_OPS_TD
#define VELKIR_CUBE_COMPUTE_OPS_TD

include "dialect/velkir/VelkirOpBase.td"
include "dialect/orvenum/OrvEnums.td"

// Keyword groups of the forms.
defvar Velkir_CubeEngineGroup = [{ (`using` $engine^ `:` type($engine))? }];
defvar Velkir_CubeDeqScaleGroup =
    [{ (`deq_scale` `(` $deq_scale^ `:` type($deq_scale) `)`)? }];
defvar Velkir_CubeCopyTypes = [{ attr-dict `:` type($dst) `,` type($src) }];

//===----------------------------------------------------------------------===//
// Matrix multiply
//===----------------------------------------------------------------------===//

def Velkir_MatMulOp
    : Velkir_PipeOp<"matmul", 1, 3,
                    [AttrSizedOperandSegments,
                     DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]> {
  let summary = "matrix multiply-accumulate into an L0C accumulator";
  let description = [{
    Matrix multiply-accumulate into an L0C accumulator. Defaults: `init`
    (default `true`), `unit_flag` (default `0`), `disable_gemv` (default
    `true`). The verifier reports: "must be 0 or 1, got"; "requires
    dst/lhs/rhs to be !velkir.tensor or !velkir.channel types"; "only
    supports rank-2 or rank-4 matmul, got dst rank=…, lhs rank=…, rhs
    rank="; "M dimension mismatch: dst[0]=… vs lhs[0]=… / lhs[1]="; "lhs/rhs
    dtype mismatch: lhs=…, rhs=". `convert-velkir-to-orv` lowers it to
    `orvcube.mmad`.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
    ```
  }];
  // Attributes in the order their constraints are checked.
  let arguments = (ins
    Velkir_Tensor:$dst,
    Velkir_Tensor:$lhs,
    Velkir_Tensor:$rhs,
    Optional<Velkir_Tensor>:$bias,
    Optional<I1>:$init_value,
    Optional<I32>:$unit_flag_value,
    Tolvern_DefaultValuedAttr<BoolAttr, "true">:$init,
    Tolvern_DefaultValuedAttr<I32Attr, "0">:$unit_flag,
    OptionalAttr<BoolAttr>:$mx_mode,
    Tolvern_DefaultValuedAttr<BoolAttr, "true">:$disable_gemv,
    OptionalAttr<Orv_ZF32ComputeMode>:$zf32_mode,
    OptionalAttr<Orv_Cube8BitMode>:$cube_8bit_mode,
    OptionalAttr<Orv_MmadDirection>:$mmad_direction,
    OptionalAttr<I64Attr>:$lhs_m_axis,
    OptionalAttr<I64Attr>:$rhs_n_axis);
  let hasVerifier = 1;
  let assemblyFormat = [{
    $dst `,` $lhs `,` $rhs
    (`bias` `(` $bias^ `:` type($bias) `)`)?
    (`init_value` `(` $init_value^ `)`)?
    (`unit_flag_value` `(` $unit_flag_value^ `)`)?
    attr-dict `:` type($dst) `,` type($lhs) `,` type($rhs)
  }];
}

//===----------------------------------------------------------------------===//
// Loads from L1
//===----------------------------------------------------------------------===//

// L1 to L0A or L0B, optionally with the MX scale loaded beside the data.
class Velkir_CubeLoadOp<string mnemonic>
    : Velkir_PipeOp<mnemonic, 1, 4, [AttrSizedOperandSegments]> {
  let arguments = (ins
    Arg<Velkir_Tensor, "destination", [MemWrite]>:$dst,
    Arg<Velkir_Tensor, "source", [MemRead]>:$src,
    Optional<Velkir_CopyEngine>:$engine,
    Arg<Optional<Velkir_Tensor>, "MX scale", [MemRead]>:$mx_scale,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$transpose);
  let assemblyFormat = !strconcat("$dst `,` $src", Velkir_CubeEngineGroup,
      [{ (`mx_scale` `(` $mx_scale^ `:` type($mx_scale) `)`)? }],
      Velkir_CubeCopyTypes);
}

def Velkir_CubeLoadAOp : Velkir_CubeLoadOp<"cube_load_a"> {
  let summary = "loads the left matrix from L1 into L0A";
  let description = [{
    Loads the left matrix from L1 into L0A. Defaults: `transpose` (default
    `false`).

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_load_a %a, %l1 : !l0a, !l1
    ```
  }];
}

def Velkir_CubeLoadBOp : Velkir_CubeLoadOp<"cube_load_b"> {
  let summary = "loads the right matrix from L1 into L0B";
  let description = [{
    Loads the right matrix from L1 into L0B. Defaults: `transpose` (default
    `false`).

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_load_b %b, %l1 mx_scale(%s : !l1s) : !l0b, !l1
    ```
  }];
}

def Velkir_CubeLoadBiasOp : Velkir_PipeOp<"cube_load_bias", 1, 4> {
  let summary = "loads a bias vector from L1 into the bias table";
  let description = [{
    Loads a bias vector from L1 into the bias table. `convert-velkir-to-orv`
    lowers it to `orvcube.copy_l12bt`.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_load_bias %bt, %l1b : !bt, !l1b
    ```
  }];
  let arguments = (ins Arg<Velkir_Tensor, "destination", [MemWrite]>:$dst,
                       Arg<Velkir_Tensor, "source", [MemRead]>:$src);
  let assemblyFormat = !strconcat("$dst `,` $src", Velkir_CubeCopyTypes);
}

//===----------------------------------------------------------------------===//
// Fixpipe stores of the accumulator
//===----------------------------------------------------------------------===//

// Effects: [Read dst when atomic,] Write dst, Read src, Read a tensor
// deq_scale (a scalar one names no memory).
class Velkir_CubeStoreOp<string mnemonic>
    : Velkir_PipeOp<mnemonic, 1, 11,
                    [AttrSizedOperandSegments,
                     DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]>;

def Velkir_CubeStoreGMOp : Velkir_CubeStoreOp<"cube_store_gm"> {
  let summary = "stores the L0C accumulator to GM through the fixpipe";
  let description = [{
    Stores the L0C accumulator to GM through the fixpipe. Defaults:
    `atomic_add` (default `false`), `relu` (default `false`).

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_store_gm %g, %c l2_cache_ctl %u unit_flag %u : !gm, !l0c
    ```
  }];
  let arguments = (ins
    Velkir_Tensor:$dst,
    Velkir_Tensor:$src,
    I32:$unit_flag,
    I32:$l2_cache_ctl,
    Optional<Velkir_CopyEngine>:$engine,
    Optional<Velkir_F32OrTensor>:$deq_scale,
    Optional<I1>:$atomic_add_value,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$atomic_add,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$relu);
  let assemblyFormat = !strconcat("$dst `,` $src", Velkir_CubeEngineGroup,
      Velkir_CubeDeqScaleGroup, [{
    (`atomic_add` `(` $atomic_add_value^ `)`)?
    `l2_cache_ctl` $l2_cache_ctl `unit_flag` $unit_flag
  }], Velkir_CubeCopyTypes);
}

def Velkir_CubeStoreL1Op : Velkir_CubeStoreOp<"cube_store_l1"> {
  let summary = "stores the L0C accumulator to L1 through the fixpipe";
  let description = [{
    Stores the L0C accumulator to L1 through the fixpipe. Defaults: `relu`
    (default `false`).

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_store_l1 %l1, %c deq_scale(%t : !gm) unit_flag %u {relu = true} : !l1f, !l0c
    ```
  }];
  let arguments = (ins
    Velkir_Tensor:$dst,
    Velkir_Tensor:$src,
    I32:$unit_flag,
    Optional<Velkir_CopyEngine>:$engine,
    Optional<Velkir_F32OrTensor>:$deq_scale,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$relu);
  let assemblyFormat = !strconcat("$dst `,` $src", Velkir_CubeEngineGroup,
      Velkir_CubeDeqScaleGroup, "`unit_flag` $unit_flag",
      Velkir_CubeCopyTypes);
}

def Velkir_CubeStoreUBOp : Velkir_CubeStoreOp<"cube_store_ub"> {
  let summary = "stores the L0C accumulator to UB through the fixpipe";
  let description = [{
    Stores the L0C accumulator to UB through the fixpipe. Defaults: `relu`
    (default `false`).

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_store_ub %ub, %c partition(%p : !part) dst_subblock %u unit_flag %u : !ub, !l0c
    ```
  }];
  let arguments = (ins
    Velkir_Tensor:$dst,
    Velkir_Tensor:$src,
    I32:$unit_flag,
    Optional<I32>:$dst_subblock,
    Optional<Velkir_CopyEngine>:$engine,
    Optional<Velkir_F32OrTensor>:$deq_scale,
    Optional<Velkir_PartitionTiler>:$partition,
    Tolvern_DefaultValuedAttr<BoolAttr, "false">:$relu);
  let assemblyFormat = !strconcat("$dst `,` $src", Velkir_CubeEngineGroup,
      Velkir_CubeDeqScaleGroup, [{
    (`partition` `(` $partition^ `:` type($partition) `)`)?
    (`dst_subblock` $dst_subblock^)?
    `unit_flag` $unit_flag
  }], Velkir_CubeCopyTypes);
}

//===----------------------------------------------------------------------===//
// Mode setters
//===----------------------------------------------------------------------===//

// One write of the cube control state, which every matmul reads.
class Velkir_CubeModeOp<string mnemonic>
    : Velkir_PipeOp<mnemonic, 1, 1,
                    [MemoryEffects<[MemWrite<Orvcube_CubeControlResource>]>]> {
  let assemblyFormat = "attr-dict";
}

def Velkir_CubeEnableFp8Op : Velkir_CubeModeOp<"cube_enable_fp8"> {
  let summary = "switches on the cube unit's FP8 mode";
  let description = [{
    Switches on the cube unit's FP8 mode.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_enable_fp8
    ```
  }];
}

def Velkir_CubeEnableZf32Op : Velkir_CubeModeOp<"cube_enable_zf32"> {
  let summary = "switches on the cube unit's ZF32 mode";
  let description = [{
    Switches on the cube unit's ZF32 mode.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_enable_zf32
    ```
  }];
}

def Velkir_CubeEnableZuf8Op : Velkir_CubeModeOp<"cube_enable_zuf8"> {
  let summary = "switches on the cube unit's ZuFloat8 mode";
  let description = [{
    Switches on the cube unit's ZuFloat8 mode.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_enable_zuf8 {velkir.mark}
    ```
  }];
}

def Velkir_CubeSetFp32ModeOp : Velkir_CubeModeOp<"cube_set_fp32_mode"> {
  let summary = "switches on the cube unit's FP32 mode";
  let description = [{
    Switches on the cube unit's FP32 mode.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_set_fp32_mode
    ```
  }];
}

def Velkir_CubeSetZf32RoundModeOp
    : Velkir_CubeModeOp<"cube_set_zf32_round_mode"> {
  let summary = "sets the cube unit's ZF32 rounding mode";
  let description = [{
    Sets the cube unit's ZF32 rounding mode.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_set_zf32_round_mode nearest_even
    ```
  }];
  let arguments = (ins Orv_ZF32RoundMode:$mode);
  let assemblyFormat = "$mode attr-dict";
}

def Velkir_CubeSetMmadDirectionOp
    : Velkir_CubeModeOp<"cube_set_mmad_direction"> {
  let summary = "sets the cube unit's MMAD generation direction";
  let description = [{
    Sets the cube unit's MMAD generation direction.

    From test/dialect/velkir/ops/cube-compute.mlir:

    ```mlir
    velkir.cube_set_mmad_direction n
    ```
  }];
  let arguments = (ins Orv_MmadDirection:$direction);
  let assemblyFormat = "$direction attr-dict";
}

#endif // VELKIR_CUBE_COMPUTE_OPS_TD
