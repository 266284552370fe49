//===- MatrixOps.td - orvcube matrix multiply and L0C copies ---------------===//
//
// The matrix multiply-accumulate into L0C and the three copies out of L0C
// (to GM, L1 and UB). These four operations have optional operand groups
// (MX scales, bias, dequantization operands), sized by `operandSegmentSizes`
// and written as keyword clauses in the text.
//
//===----------------------------------------------------------------------===//

#ifndef ORVCUBE_MATRIXOPS_TD
#define ORVCUBE_MATRIXOPS_TD

include "dialect/orvcube/OrvCubeOpBase.td"

def OrvCube_MmadOp : OrvCube_Op<"mmad", [AttrSizedOperandSegments,
    DeclareOpInterfaceMethods<MemoryEffectsOpInterface>]> {
  let summary = "Matrix multiply-accumulate into L0C";
  let description = [{
    `c[c_offset] (+)= a * b`, with optional MX scales (`scale_a`, `scale_b`,
    both or neither, with `mx_mode`) and an optional bias (`bias` in the
    BIAS buffer with its `bias_offset`). The destination is read only when
    `c_matrix_init_val` is false and there is no bias. Reads the cube
    control state set by the setters.
    `convert-velkir-to-orv` produces it from `velkir.matmul`.
  }];
  let arguments = (ins
      OrvCube_Buffer:$c, Index:$c_offset, OrvCube_Buffer:$a,
      OrvCube_Buffer:$b,
      Optional<OrvCube_Buffer>:$scale_a, Optional<OrvCube_Buffer>:$scale_b,
      Optional<OrvCube_Buffer>:$bias, Optional<Index>:$bias_offset,
      I32:$m, I32:$k, I32:$n, I32:$field11,
      BoolAttr:$c_matrix_init_val,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$mx_mode,
      Tolvern_DefaultValuedAttr<BoolAttr, "true">:$disable_gemv,
      OptionalAttr<Orv_ZF32ComputeMode>:$zf32_mode,
      OptionalAttr<Orv_Cube8BitMode>:$cube_8bit_mode,
      OptionalAttr<Orv_MmadDirection>:$mmad_direction);
  // The clauses are custom directives so that a clause is printed whenever
  // any of its groups holds an operand (an op built with only `scale_b` or
  // only `bias_offset` must not lose it in print).
  let assemblyFormat = [{
    $c `[` $c_offset `]` `,` $a `,` $b
    `` custom<MmadScale>($scale_a, $scale_b)
    `` custom<MmadBias>($bias, $bias_offset, type($bias))
    `,` $m `,` $k `,` $n `,` $field11
    attr-dict `:` type($c) `,` type($a) `,` type($b)
    `` custom<MmadScaleTypes>(type($scale_a), type($scale_b))
  }];
  let hasVerifier = 1;
}

defvar L0CCopyHead = [{
  $dst `[` $dst_offset `]` `,` $src `[` $src_offset `]` `,`
}];
defvar L0CCopyDeqScale = [{
  (`deq_scale` `(` $deq_scale_value^ `:` type($deq_scale_value) `)`)?
  (`deq_scale_val` `(` $deq_scale_val^ `)`)?
}];
defvar L0CCopyTail = "attr-dict `:` type($dst) `,` type($src)";

def OrvCube_CopyL0C2GMOp : OrvCube_Op<"copy_l0c2gm",
    [AttrSizedOperandSegments]> {
  let summary = "Copy from L0C to GM, with optional dequantization";
  let description = [{
    `orvcube.copy_l0c2gm`: Copy from L0C to GM, with optional
    dequantization. Operands and attributes: `dst` (memref), `dst_offset`
    (index), `src` (memref), `src_offset` (index), `l2_cache_ctl` (32-bit
    signless integer), `field5` (32-bit signless integer), `field6` (32-bit
    signless integer), `field7` (32-bit signless integer), `field8` (32-bit
    signless integer), `field9` (32-bit signless integer), `deq_scale_value`
    (memref), `deq_scale_val` (32-bit float), `atomic_add_value` (1-bit
    signless integer), `relu_en` (bool attribute), `nz2nd_en` (bool
    attribute), `nz2dn_en` (bool attribute), `atomic_add` (bool attribute),
    `deq_scale` (32-bit float attribute). `convert-velkir-to-orv` produces
    it from `velkir.cube_store_gm`. It runs on the cube core's FIXPIPE pipe
    and writes `dst`, reads `src` and, when given, `deq_scale_value`.
  }];
  let arguments = (ins
      OrvCube_Buffer:$dst, Index:$dst_offset, OrvCube_Buffer:$src,
      Index:$src_offset,
      I32:$l2_cache_ctl, I32:$field5, I32:$field6, I32:$field7, I32:$field8,
      I32:$field9,
      Optional<OrvCube_Buffer>:$deq_scale_value, Optional<F32>:$deq_scale_val,
      Optional<I1>:$atomic_add_value,
      BoolAttr:$relu_en, BoolAttr:$nz2nd_en,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$nz2dn_en,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$atomic_add,
      Tolvern_DefaultValuedAttr<F32Attr, "1.0">:$deq_scale);
  let assemblyFormat = !strconcat(L0CCopyHead, [{
    $field5 `,` $field6 `,` $field7 `,` $field8 `,` $field9
  }], L0CCopyDeqScale, [{
    (`atomic_add` `(` $atomic_add_value^ `)`)?
    `l2_cache_ctl` $l2_cache_ctl
  }], L0CCopyTail);
}

def OrvCube_CopyL0C2L1Op : OrvCube_Op<"copy_l0c2l1",
    [AttrSizedOperandSegments]> {
  let summary = "Copy from L0C to L1, with optional dequantization";
  let description = [{
    `orvcube.copy_l0c2l1`: Copy from L0C to L1, with optional
    dequantization. Operands and attributes: `dst` (memref), `dst_offset`
    (index), `src` (memref), `src_offset` (index), `field4` (32-bit signless
    integer), `field5` (32-bit signless integer), `field6` (32-bit signless
    integer), `field7` (32-bit signless integer), `field8` (32-bit signless
    integer), `deq_scale_value` (memref), `deq_scale_val` (32-bit float),
    `relu_en` (bool attribute), `nz2nd_en` (bool attribute), `nz2dn_en`
    (bool attribute), `deq_scale` (32-bit float attribute).
    `convert-velkir-to-orv` produces it from `velkir.cube_store_l1`. It runs
    on the cube core's FIXPIPE pipe and writes `dst`, reads `src` and, when
    given, `deq_scale_value`.
  }];
  let arguments = (ins
      OrvCube_Buffer:$dst, Index:$dst_offset, OrvCube_Buffer:$src,
      Index:$src_offset,
      I32:$field4, I32:$field5, I32:$field6, I32:$field7, I32:$field8,
      Optional<OrvCube_Buffer>:$deq_scale_value, Optional<F32>:$deq_scale_val,
      BoolAttr:$relu_en,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$nz2nd_en,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$nz2dn_en,
      Tolvern_DefaultValuedAttr<F32Attr, "1.0">:$deq_scale);
  let assemblyFormat = !strconcat(L0CCopyHead, [{
    $field4 `,` $field5 `,` $field6 `,` $field7 `,` $field8
  }], L0CCopyDeqScale, L0CCopyTail);
}

def OrvCube_CopyL0C2UBOp : OrvCube_Op<"copy_l0c2ub",
    [AttrSizedOperandSegments]> {
  let summary = "Copy from L0C to UB, with optional dequantization";
  let description = [{
    `orvcube.copy_l0c2ub`: Copy from L0C to UB, with optional
    dequantization. Operands and attributes: `dst` (memref), `dst_offset`
    (index), `src` (memref), `src_offset` (index), `field4` (32-bit signless
    integer), `field5` (32-bit signless integer), `field6` (32-bit signless
    integer), `field7` (32-bit signless integer), `field8` (32-bit signless
    integer), `sub_block_id` (32-bit signless integer), `deq_scale_value`
    (memref), `deq_scale_val` (32-bit float), `relu_en` (bool attribute),
    `nz2nd_en` (bool attribute), `nz2dn_en` (bool attribute), `dual_dst_ctl`
    (32-bit signless integer attribute), `deq_scale` (32-bit float
    attribute). The OrvaneC emitter prints it as `orv_copy_l0c2ub(...)`.
    `convert-velkir-to-orv` produces it from `velkir.cube_store_ub`. It runs
    on the cube core's FIXPIPE pipe and writes `dst`, reads `src` and, when
    given, `deq_scale_value`.
  }];
  let arguments = (ins
      OrvCube_Buffer:$dst, Index:$dst_offset, OrvCube_Buffer:$src,
      Index:$src_offset,
      I32:$field4, I32:$field5, I32:$field6, I32:$field7, I32:$field8,
      I32:$sub_block_id,
      Optional<OrvCube_Buffer>:$deq_scale_value, Optional<F32>:$deq_scale_val,
      BoolAttr:$relu_en, BoolAttr:$nz2nd_en,
      Tolvern_DefaultValuedAttr<BoolAttr, "false">:$nz2dn_en,
      Tolvern_DefaultValuedAttr<I32Attr, "0">:$dual_dst_ctl,
      Tolvern_DefaultValuedAttr<F32Attr, "1.0">:$deq_scale);
  let assemblyFormat = !strconcat(L0CCopyHead, [{
    $field4 `,` $field5 `,` $field6 `,` $field7 `,` $field8
    `sub_block_id` $sub_block_id
  }], L0CCopyDeqScale, L0CCopyTail);
}

#endif // ORVCUBE_MATRIXOPS_TD
