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
    `dst = lhs * rhs` on the cube unit, or `dst += lhs * rhs`: `lhs` in L0A
    is M x K, `rhs` in L0B is N x K (its N axis is axis 0, axis 1 for a ZN
    operand; `lhs_m_axis`/`rhs_n_axis` choose others), `dst` in L0C is M x
    N. `init` (default true) starts the accumulator afresh, false
    accumulates into it: the K loop of a matmul runs its first step with
    `init = true` and the others with `init = false`, or passes the run-time
    `i1` `init_value(%first)`, which chooses between the two at run time.
    With `bias` (a rank-1 tensor in BIAS, requiring `init`) the accumulator
    starts from the bias. `unit_flag` (0 or 1, or `unit_flag_value`) and the
    `mx_mode`, `zf32_mode`, `cube_8bit_mode`, `mmad_direction` attributes
    select hardware modes; `disable_gemv` defaults to true. The verifier
    checks: rank-2 or rank-4 tensors, the M extent shared by `dst` and
    `lhs`, one element type for `lhs` and `rhs` (two fp8 types may differ;
    fp4 needs `mx_mode`), an f32 accumulator (or i32 for i8 inputs), and the
    bias's placement, length and type. It lowers to `orvcube.mmad`.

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
    Copies the left matrix from L1 into L0A (`dst`, `src`), transposed with
    `transpose` (default false); `engine` and `mx_scale` carry a copy engine
    and the MX scales of block-scaled data.

    ```mlir
    velkir.cube_load_a %a, %l1 : !l0a, !l1
    ```
  }];
}

def Velkir_CubeLoadBOp : Velkir_CubeLoadOp<"cube_load_b"> {
  let summary = "loads the right matrix from L1 into L0B";
  let description = [{
    Copies the right matrix from L1 into L0B (`dst`, `src`), transposed with
    `transpose` (default false); `engine` and `mx_scale` (the MX scales,
    `mx_scale(%s : TYPE)`) as for `velkir.cube_load_a`.

    ```mlir
    velkir.cube_load_b %b, %l1 mx_scale(%s : !l1s) : !l0b, !l1
    ```
  }];
}

def Velkir_CubeLoadBiasOp : Velkir_PipeOp<"cube_load_bias", 1, 4> {
  let summary = "loads a bias vector from L1 into the bias table";
  let description = [{
    Copies a bias vector from L1 (`src`) into the bias table (`dst`, in
    BIAS), where `velkir.matmul` reads it. It lowers to
    `orvcube.copy_l12bt`.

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
    Writes the L0C accumulator `src` to the GM tensor `dst` through the
    fixpipe, converting its element type on the way: `deq_scale` (an `f32`
    or a tensor of scales) dequantizes, `relu` (default false) clamps
    negatives, `atomic_add` (default false, or the run-time `i1` of
    `atomic_add(%f)`) adds into GM instead of overwriting. `unit_flag` and
    `l2_cache_ctl` are passed to the instruction; `engine` may request a
    layout conversion. It lowers to `orvcube.copy_l0c2gm`.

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
    Writes the L0C accumulator `src` to the L1 tensor `dst` through the
    fixpipe, with `deq_scale`, `relu` (default false), `unit_flag` and
    `engine` as for `velkir.cube_store_gm`. It lowers to
    `orvcube.copy_l0c2l1`.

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
    Writes the L0C accumulator `src` to the UB tensor `dst` of a vector core
    through the fixpipe: the cube-to-vector hand-off of a mixed kernel.
    `dst_subblock` (default 0) names the vector sub-block whose UB receives
    the data; `partition` writes one part of a partition tiler; `deq_scale`,
    `relu` (default false), `unit_flag` and `engine` as for
    `velkir.cube_store_gm`. It lowers to `orvcube.copy_l0c2ub`.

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
