// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --canonicalize | FileCheck %s

// The 30 setters in their short forms. They declare a write of the cube
// control state, so the canonicalizer keeps every one of them.

// CHECK-LABEL: func.func @setters
func.func @setters(%x: i64, %y: i32, %p: i1, %f: f32, %h: f16) {
  // CHECK-NEXT: orvcube.enable_fp8
  orvcube.enable_fp8
  // CHECK-NEXT: orvcube.enable_zf32
  orvcube.enable_zf32
  // CHECK-NEXT: orvcube.enable_zuf8
  orvcube.enable_zuf8
  // CHECK-NEXT: orvcube.set_fp32_mode
  orvcube.set_fp32_mode
  // CHECK-NEXT: orvcube.set_zf32_round_mode nearest_away
  orvcube.set_zf32_round_mode nearest_away
  // CHECK-NEXT: orvcube.set_zf32_round_mode nearest_even
  orvcube.set_zf32_round_mode "nearest_even"
  // CHECK-NEXT: orvcube.set_mmad_direction m
  orvcube.set_mmad_direction m
  // CHECK-NEXT: orvcube.set_mmad_direction n {tag}
  orvcube.set_mmad_direction n {tag}
  // CHECK-NEXT: orvcube.set_gm2l1_loop1_stride %arg0, %arg0
  orvcube.set_gm2l1_loop1_stride %x, %x
  // CHECK-NEXT: orvcube.set_gm2l1_loop2_stride %arg0, %arg0
  orvcube.set_gm2l1_loop2_stride %x, %x
  // CHECK-NEXT: orvcube.set_gm2l1_loop_size %arg0, %arg0
  orvcube.set_gm2l1_loop_size %x, %x
  // CHECK-NEXT: orvcube.set_gm2l1_nz_para %arg1, %arg1, %arg1, %arg1
  orvcube.set_gm2l1_nz_para %y, %y, %y, %y
  // CHECK-NEXT: orvcube.set_gm2l1_pad %arg1
  orvcube.set_gm2l1_pad %y
  // CHECK-NEXT: orvcube.set_l0c2gm_channel_para %arg0
  orvcube.set_l0c2gm_channel_para %x
  // CHECK-NEXT: orvcube.set_l0c2gm_config %arg0, %arg0, %arg2
  orvcube.set_l0c2gm_config %x, %x, %p
  // CHECK-NEXT: orvcube.set_l0c2gm_lrelu_alpha %arg3 : f32
  orvcube.set_l0c2gm_lrelu_alpha %f : f32
  // CHECK-NEXT: orvcube.set_l0c2gm_lrelu_alpha %arg4 : f16
  orvcube.set_l0c2gm_lrelu_alpha %h : f16
  // CHECK-NEXT: orvcube.set_l0c2gm_nz2nd %arg0, %arg0, %arg0
  orvcube.set_l0c2gm_nz2nd %x, %x, %x
  // CHECK-NEXT: orvcube.set_l0c2gm_quant_post %arg0
  orvcube.set_l0c2gm_quant_post %x
  // CHECK-NEXT: orvcube.set_l0c2gm_relu_alpha %arg0
  orvcube.set_l0c2gm_relu_alpha %x
  // CHECK-NEXT: orvcube.set_l0c_copy_channel_para %arg1
  orvcube.set_l0c_copy_channel_para %y
  // CHECK-NEXT: orvcube.set_l0c_copy_nz_para %arg1, %arg1, %arg1
  orvcube.set_l0c_copy_nz_para %y, %y, %y
  // CHECK-NEXT: orvcube.set_l0c_copy_params %arg1, %arg1, %arg1
  orvcube.set_l0c_copy_params %y, %y, %y
  // CHECK-NEXT: orvcube.set_l0c_copy_prequant %arg0
  orvcube.set_l0c_copy_prequant %x
  // CHECK-NEXT: orvcube.set_l0c_copy_prequant_scale %arg3, %arg1, %arg2
  orvcube.set_l0c_copy_prequant_scale %f, %y, %p
  // CHECK-NEXT: orvcube.set_l12l0a_3d_padding %arg0
  orvcube.set_l12l0a_3d_padding %x
  // CHECK-NEXT: orvcube.set_l12l0_padding_val %arg0
  orvcube.set_l12l0_padding_val %x
  // CHECK-NEXT: orvcube.set_l13d_fmatrix %arg0
  orvcube.set_l13d_fmatrix %x
  // CHECK-NEXT: orvcube.set_l13d_fmatrix_b %arg0
  orvcube.set_l13d_fmatrix_b %x
  // CHECK-NEXT: orvcube.set_l13d_padding %arg0
  orvcube.set_l13d_padding %x
  // CHECK-NEXT: orvcube.set_l13d_rpt %arg0
  orvcube.set_l13d_rpt %x
  // CHECK-NEXT: orvcube.set_l13d_size %arg0
  orvcube.set_l13d_size %x
  // CHECK-NEXT: orvcube.set_l3d_rpt_b %arg0
  orvcube.set_l3d_rpt_b %x
  return
}
