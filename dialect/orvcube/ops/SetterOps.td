//===- SetterOps.td - orvcube control-state setters ------------------------===//
//
// The setters of the cube unit's persistent control state (numeric modes,
// MMAD direction, GM-to-L1, L0C-copy and L1-to-L0 configuration). Each
// declares exactly one effect: a write of the cube control resource with no
// value. Their operands have fixed types and are written without types.
//
//===----------------------------------------------------------------------===//

#ifndef ORVCUBE_SETTEROPS_TD
#define ORVCUBE_SETTEROPS_TD

include "dialect/orvcube/OrvCubeOpBase.td"

// A setter without operands.
class OrvCube_ModeSetterOp<string mnemonic, string what>
    : OrvCube_SetterOp<mnemonic> {
  let summary = "Set the cube unit's " # what;
  let assemblyFormat = "attr-dict";
}

// A setter of one operand of a fixed type.
class OrvCube_ValueSetterOp<string mnemonic, Type type>
    : OrvCube_SetterOp<mnemonic> {
  let summary = "Set a cube unit register (" # mnemonic # ")";
  let arguments = (ins type:$value);
  let assemblyFormat = "$value attr-dict";
}

// A setter of two, three or four operands of fixed types.
class OrvCube_Value2SetterOp<string mnemonic, Type t0, Type t1>
    : OrvCube_SetterOp<mnemonic> {
  let summary = "Set cube unit registers (" # mnemonic # ")";
  let arguments = (ins t0:$arg0, t1:$arg1);
  let assemblyFormat = "$arg0 `,` $arg1 attr-dict";
}
class OrvCube_Value3SetterOp<string mnemonic, Type t0, Type t1, Type t2>
    : OrvCube_SetterOp<mnemonic> {
  let summary = "Set cube unit registers (" # mnemonic # ")";
  let arguments = (ins t0:$arg0, t1:$arg1, t2:$arg2);
  let assemblyFormat = "$arg0 `,` $arg1 `,` $arg2 attr-dict";
}
class OrvCube_Value4SetterOp<string mnemonic, Type t>
    : OrvCube_SetterOp<mnemonic> {
  let summary = "Set cube unit registers (" # mnemonic # ")";
  let arguments = (ins t:$arg0, t:$arg1, t:$arg2, t:$arg3);
  let assemblyFormat = "$arg0 `,` $arg1 `,` $arg2 `,` $arg3 attr-dict";
}

// Numeric modes and direction.
def OrvCube_EnableFp8Op : OrvCube_ModeSetterOp<"enable_fp8", "fp8 mode"> {
  let description = [{
    `orvcube.enable_fp8`: Set the cube unit's fp8 mode.
  }];
}
def OrvCube_EnableZf32Op : OrvCube_ModeSetterOp<"enable_zf32", "ZF32 mode"> {
  let description = [{
    `orvcube.enable_zf32`: Set the cube unit's ZF32 mode.
  }];
}
def OrvCube_EnableZuf8Op : OrvCube_ModeSetterOp<"enable_zuf8", "ZUF8 mode"> {
  let description = [{
    `orvcube.enable_zuf8`: Set the cube unit's ZUF8 mode.
  }];
}
def OrvCube_SetFp32ModeOp : OrvCube_ModeSetterOp<"set_fp32_mode", "fp32 mode"> {
  let description = [{
    `orvcube.set_fp32_mode`: Set the cube unit's fp32 mode.
  }];
}

def OrvCube_SetZf32RoundModeOp : OrvCube_SetterOp<"set_zf32_round_mode"> {
  let summary = "Set the cube unit's ZF32 rounding mode";
  let description = [{
    `orvcube.set_zf32_round_mode`: Set the cube unit's ZF32 rounding mode.
    Operands and attributes: `mode` (ZF32 rounding mode).
  }];
  let arguments = (ins Orv_ZF32RoundMode:$mode);
  let assemblyFormat = "custom<ZF32RoundModeKeyword>($mode) attr-dict";
}

def OrvCube_SetMmadDirectionOp : OrvCube_SetterOp<"set_mmad_direction"> {
  let summary = "Set the cube unit's MMAD generation direction";
  let description = [{
    `orvcube.set_mmad_direction`: Set the cube unit's MMAD generation
    direction. Operands and attributes: `direction` (Cube MMAD generation
    direction).
  }];
  let arguments = (ins Orv_MmadDirection:$direction);
  let assemblyFormat = "custom<MmadDirectionKeyword>($direction) attr-dict";
}

// GM-to-L1 copies.
def OrvCube_SetGM2L1Loop1StrideOp
    : OrvCube_Value2SetterOp<"set_gm2l1_loop1_stride", I64, I64> {
  let description = [{
    `orvcube.set_gm2l1_loop1_stride`: Set cube unit registers
    (set_gm2l1_loop1_stride). Operands and attributes: `arg0` (64-bit
    signless integer), `arg1` (64-bit signless integer).
  }];
}
def OrvCube_SetGM2L1Loop2StrideOp
    : OrvCube_Value2SetterOp<"set_gm2l1_loop2_stride", I64, I64> {
  let description = [{
    `orvcube.set_gm2l1_loop2_stride`: Set cube unit registers
    (set_gm2l1_loop2_stride). Operands and attributes: `arg0` (64-bit
    signless integer), `arg1` (64-bit signless integer).
  }];
}
def OrvCube_SetGM2L1LoopSizeOp
    : OrvCube_Value2SetterOp<"set_gm2l1_loop_size", I64, I64> {
  let description = [{
    `orvcube.set_gm2l1_loop_size`: Set cube unit registers
    (set_gm2l1_loop_size). Operands and attributes: `arg0` (64-bit signless
    integer), `arg1` (64-bit signless integer).
  }];
}
def OrvCube_SetGM2L1NzParaOp
    : OrvCube_Value4SetterOp<"set_gm2l1_nz_para", I32> {
  let description = [{
    `orvcube.set_gm2l1_nz_para`: Set cube unit registers
    (set_gm2l1_nz_para). Operands and attributes: `arg0` (32-bit signless
    integer), `arg1` (32-bit signless integer), `arg2` (32-bit signless
    integer), `arg3` (32-bit signless integer).
  }];
}
def OrvCube_SetGM2L1PadOp : OrvCube_ValueSetterOp<"set_gm2l1_pad", I32> {
  let description = [{
    `orvcube.set_gm2l1_pad`: Set a cube unit register (set_gm2l1_pad).
    Operands and attributes: `value` (32-bit signless integer).
  }];
}

// L0C copies to GM.
def OrvCube_SetL0C2GMChannelParaOp
    : OrvCube_ValueSetterOp<"set_l0c2gm_channel_para", I64> {
  let description = [{
    `orvcube.set_l0c2gm_channel_para`: Set a cube unit register
    (set_l0c2gm_channel_para). Operands and attributes: `value` (64-bit
    signless integer).
  }];
}
def OrvCube_SetL0C2GMConfigOp
    : OrvCube_Value3SetterOp<"set_l0c2gm_config", I64, I64, I1> {
  let description = [{
    `orvcube.set_l0c2gm_config`: Set cube unit registers
    (set_l0c2gm_config). Operands and attributes: `arg0` (64-bit signless
    integer), `arg1` (64-bit signless integer), `arg2` (1-bit signless
    integer).
  }];
}
def OrvCube_SetL0C2GMLreluAlphaOp
    : OrvCube_SetterOp<"set_l0c2gm_lrelu_alpha"> {
  let summary = "Set the leaky-ReLU alpha of L0C-to-GM copies";
  let description = [{
    `orvcube.set_l0c2gm_lrelu_alpha`: Set the leaky-ReLU alpha of L0C-to-GM
    copies. Operands and attributes: `alpha` (16-bit float or 32-bit float).
    The OrvaneC emitter prints it as `orv_set_l0c2gm_lrelu_alpha(...)`.
  }];
  let arguments = (ins OrvCube_AlphaType:$alpha);
  let assemblyFormat = "$alpha attr-dict `:` type($alpha)";
}
def OrvCube_SetL0C2GMNz2ndOp
    : OrvCube_Value3SetterOp<"set_l0c2gm_nz2nd", I64, I64, I64> {
  let description = [{
    `orvcube.set_l0c2gm_nz2nd`: Set cube unit registers (set_l0c2gm_nz2nd).
    Operands and attributes: `arg0` (64-bit signless integer), `arg1`
    (64-bit signless integer), `arg2` (64-bit signless integer).
  }];
}
def OrvCube_SetL0C2GMQuantPostOp
    : OrvCube_ValueSetterOp<"set_l0c2gm_quant_post", I64> {
  let description = [{
    `orvcube.set_l0c2gm_quant_post`: Set a cube unit register
    (set_l0c2gm_quant_post). Operands and attributes: `value` (64-bit
    signless integer).
  }];
}
def OrvCube_SetL0C2GMReluAlphaOp
    : OrvCube_ValueSetterOp<"set_l0c2gm_relu_alpha", I64> {
  let description = [{
    `orvcube.set_l0c2gm_relu_alpha`: Set a cube unit register
    (set_l0c2gm_relu_alpha). Operands and attributes: `value` (64-bit
    signless integer).
  }];
}

// L0C copies in general.
def OrvCube_SetL0CCopyChannelParaOp
    : OrvCube_ValueSetterOp<"set_l0c_copy_channel_para", I32> {
  let description = [{
    `orvcube.set_l0c_copy_channel_para`: Set a cube unit register
    (set_l0c_copy_channel_para). Operands and attributes: `value` (32-bit
    signless integer).
  }];
}
def OrvCube_SetL0CCopyNzParaOp
    : OrvCube_Value3SetterOp<"set_l0c_copy_nz_para", I32, I32, I32> {
  let description = [{
    `orvcube.set_l0c_copy_nz_para`: Set cube unit registers
    (set_l0c_copy_nz_para). Operands and attributes: `arg0` (32-bit signless
    integer), `arg1` (32-bit signless integer), `arg2` (32-bit signless
    integer).
  }];
}
def OrvCube_SetL0CCopyParamsOp
    : OrvCube_Value3SetterOp<"set_l0c_copy_params", I32, I32, I32> {
  let description = [{
    `orvcube.set_l0c_copy_params`: Set cube unit registers
    (set_l0c_copy_params). Operands and attributes: `arg0` (32-bit signless
    integer), `arg1` (32-bit signless integer), `arg2` (32-bit signless
    integer).
  }];
}
def OrvCube_SetL0CCopyPrequantOp
    : OrvCube_ValueSetterOp<"set_l0c_copy_prequant", I64> {
  let description = [{
    `orvcube.set_l0c_copy_prequant`: Set a cube unit register
    (set_l0c_copy_prequant). Operands and attributes: `value` (64-bit
    signless integer).
  }];
}
def OrvCube_SetL0CCopyPrequantScaleOp
    : OrvCube_Value3SetterOp<"set_l0c_copy_prequant_scale", F32, I32, I1> {
  let description = [{
    `orvcube.set_l0c_copy_prequant_scale`: Set cube unit registers
    (set_l0c_copy_prequant_scale). Operands and attributes: `arg0` (32-bit
    float), `arg1` (32-bit signless integer), `arg2` (1-bit signless
    integer).
  }];
}

// L1-to-L0 loads.
def OrvCube_SetL12L0A3DPaddingOp
    : OrvCube_ValueSetterOp<"set_l12l0a_3d_padding", I64> {
  let description = [{
    `orvcube.set_l12l0a_3d_padding`: Set a cube unit register
    (set_l12l0a_3d_padding). Operands and attributes: `value` (64-bit
    signless integer).
  }];
}
def OrvCube_SetL12L0PaddingValOp
    : OrvCube_ValueSetterOp<"set_l12l0_padding_val", I64> {
  let description = [{
    `orvcube.set_l12l0_padding_val`: Set a cube unit register
    (set_l12l0_padding_val). Operands and attributes: `value` (64-bit
    signless integer).
  }];
}
def OrvCube_SetL13DFmatrixOp
    : OrvCube_ValueSetterOp<"set_l13d_fmatrix", I64> {
  let description = [{
    `orvcube.set_l13d_fmatrix`: Set a cube unit register (set_l13d_fmatrix).
    Operands and attributes: `value` (64-bit signless integer). The OrvaneC
    emitter prints it as `orv_set_l13d_fmatrix(...)`.
  }];
}
def OrvCube_SetL13DFmatrixBOp
    : OrvCube_ValueSetterOp<"set_l13d_fmatrix_b", I64> {
  let description = [{
    `orvcube.set_l13d_fmatrix_b`: Set a cube unit register
    (set_l13d_fmatrix_b). Operands and attributes: `value` (64-bit signless
    integer). The OrvaneC emitter prints it as
    `orv_set_l13d_fmatrix_b(...)`.
  }];
}
def OrvCube_SetL13DPaddingOp
    : OrvCube_ValueSetterOp<"set_l13d_padding", I64> {
  let description = [{
    `orvcube.set_l13d_padding`: Set a cube unit register (set_l13d_padding).
    Operands and attributes: `value` (64-bit signless integer).
  }];
}
def OrvCube_SetL13DRptOp : OrvCube_ValueSetterOp<"set_l13d_rpt", I64> {
  let description = [{
    `orvcube.set_l13d_rpt`: Set a cube unit register (set_l13d_rpt).
    Operands and attributes: `value` (64-bit signless integer). The OrvaneC
    emitter prints it as `orv_set_l13d_rpt(...)`.
  }];
}
def OrvCube_SetL13DSizeOp : OrvCube_ValueSetterOp<"set_l13d_size", I64> {
  let description = [{
    `orvcube.set_l13d_size`: Set a cube unit register (set_l13d_size).
    Operands and attributes: `value` (64-bit signless integer).
  }];
}
def OrvCube_SetL3DRptBOp : OrvCube_ValueSetterOp<"set_l3d_rpt_b", I64> {
  let description = [{
    `orvcube.set_l3d_rpt_b`: Set a cube unit register (set_l3d_rpt_b).
    Operands and attributes: `value` (64-bit signless integer).
  }];
}

#endif // ORVCUBE_SETTEROPS_TD
