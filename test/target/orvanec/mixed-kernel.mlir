// A kernel group of a cube half and a vector half is written as one mixed
// kernel under the group's name: the shared parameters, the prologue and
// both halves' buffers at kernel scope, then each body in its core branch.
// The text parses at both check levels, and the host stub launches the
// mixed kernel once with the mixed kernel kind.
//
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/basic.mlir | FileCheck %s --strict-whitespace
// RUN: velkir-translate --mlir-to-orvanec %t/modes.mlir | FileCheck %s --strict-whitespace --check-prefix=MODES
// RUN: velkir-translate --mlir-to-orvanec %t/shared.mlir | FileCheck %s --strict-whitespace --check-prefix=SHARED
// RUN: %if orvanec-syntax-check %{ velkir-translate --mlir-to-orvanec %t/basic.mlir > %t/basic.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/basic.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/basic.cpp %}
// RUN: %if orvanec-syntax-check %{ velkir-translate --mlir-to-orvanec %t/modes.mlir > %t/modes.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/modes.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/modes.cpp %}
// RUN: %if orvanec-syntax-check %{ velkir-translate --mlir-to-orvanec %t/shared.mlir > %t/shared.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/shared.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/shared.cpp %}
// RUN: %if orvanec-syntax-check %{ cat %t/basic.cpp %t/main.cpp > %t/run.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-host-compile %t/run.cpp -o %t/run.o %}
// RUN: %if orvanec-syntax-check %{ %orvanec-host-compile %orvanec-standin/launch_hooks.cpp -o %t/hooks.o %}
// RUN: %if orvanec-syntax-check %{ %orvanec-host-link %t/run.o %t/hooks.o -o %t/run %}
// RUN: %if orvanec-syntax-check %{ %t/run | FileCheck %s --check-prefix=LAUNCH %}

// CHECK-NOT: __vector__ __global__
// CHECK-NOT: __cube__ __global__
// CHECK-LABEL: {{^}}__global__ __aicore__ void k(KernelArgTensor_half_1d gm0_arg)
// CHECK-NEXT: {{^}}{
// CHECK-NEXT: {{^}}    KERNEL_TASK_TYPE_DEFAULT(KERNEL_TYPE_MIX_AIC_1_2);
// CHECK-NEXT: {{^}}    __gm__ half* gm0 = gm0_arg.ptr;
// CHECK-NEXT: {{^}}    orv_init();
// CHECK-NEXT: {{^}}    orv_set_ctrl(0x1000000000000008ULL | (orv_get_ctrl() & (1ULL << 48)));  // reset CTRL like OrvaneC InitSocState
// CHECK-NEXT: {{^}}    orv_set_gm2l1_loop_size(1, 1);
// CHECK-NEXT: {{^}}    orv_set_gm2ub_loop_size(1, 1);
// CHECK-NEXT: {{^}}    orv_set_ub2gm_loop_size(1, 1);
// CHECK-NEXT: {{^}}    orv_set_l0c2gm_config(0, 0, false);
// CHECK-NEXT: {{^}}    orv_set_l0c2gm_nz2nd(0, 0, 0);
// CHECK-NEXT: {{^}}    orv_set_l0c_copy_prequant(0);
// CHECK-NEXT: {{^}}    orv_set_l0c2gm_quant_post(0);
// CHECK-NEXT: {{^}}    orv_set_l0c2gm_relu_alpha(0);
// CHECK-NEXT: {{^}}    float tolverndsl_lrelu_alpha = 0.0f;
// CHECK-NEXT: {{^}}    orv_set_l0c2gm_lrelu_alpha(tolverndsl_lrelu_alpha);
// CHECK-NEXT: {{^}}    orv_set_l0c2gm_channel_para(0);
// CHECK-NEXT: {{^}}    orv_set_copy_pad_val(static_cast<uint32_t>(0));
// CHECK-NEXT: {{^}}    orv_set_ndim_pad_value(static_cast<uint32_t>(0));
// CHECK-NEXT: {{^}}    orv_set_gm2l1_pad(static_cast<uint32_t>(0));
// CHECK-NEXT: {{^}}    orv_set_l13d_padding(static_cast<uint64_t>(0));
// CHECK-NEXT: {{^}}    orv_set_l12l0_padding_val(static_cast<uint64_t>(0));
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}    __cbuf__ half* buf1 = (__cbuf__ half*)(uintptr_t)(uint64_t)(0);
// CHECK-NEXT: {{^}}    __ubuf__ half buf2[256];
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}    if ORVANE_IS_AIC {
// CHECK-NEXT: {{^}}        int64_t s3 = static_cast<int64_t>(block_idx);
// CHECK-NEXT: {{^}}        int64_t [[I:t[0-9]+]] = s3;
// CHECK-NEXT: {{^}}        half [[Z:c[0-9]+]] = (half)0.0f;
// CHECK-NEXT: {{^}}        gm0{{\[}}[[I]]] = [[Z]];
// CHECK-NEXT: {{^}}    }
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}    if ORVANE_IS_AIV {
// CHECK-NEXT: {{^}}        int64_t [[C:s[0-9]+]] = orv_get_core_id();
// CHECK-NEXT: {{^}}        int64_t [[J:t[0-9]+]] = [[C]];
// CHECK-NEXT: {{^}}        half ld{{[0-9]+}} = gm0{{\[}}[[J]]];
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}}
// The launch reports the mixed kernel kind.
// CHECK: __tolverndsl_profile->begin(__tolverndsl_profile->context, "k", "k", __tolverndsl_frame->slot1, 4U, 2U, __tolverndsl_stream, nullptr, 0);
// CHECK-NEXT: {{^}}        if (status) return status;
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    k<<<__tolverndsl_frame->slot1, 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0);

// LAUNCH: code 0 launches 1 blocks 3 data 1

// The cube half's MX multiply-accumulate sets the matrix layout mode inside
// its branch and clears it at the branch's end; the vector half's saturating
// cast sets FP8 saturation at kernel scope, restored after both branches.
// MODES-LABEL: {{^}}__simd_vf__ inline void k_vf0(
// MODES-LABEL: {{^}}__global__ __aicore__ void k(KernelArgTensor_half_1d gm0_arg, int32_t arg1)
// MODES: {{^}}    orv_set_l12l0_padding_val(static_cast<uint64_t>(0));
// MODES-EMPTY:
// MODES-NEXT: {{^}}    uint64_t tolverndsl_fp8_ctrl = orv_get_ctrl();
// MODES-NEXT: {{^}}    orv_set_ctrl(tolverndsl_fp8_ctrl & ~(1ULL << 48));  // FP8_SAT_MODE_BIT
// MODES-EMPTY:
// MODES-NOT: MM_LAYOUT_MODE_BIT
// MODES: {{^}}    if ORVANE_IS_AIC {
// MODES-NEXT: {{^}}        orv_set_ctrl(orv_get_ctrl() | (1ULL << 51));  // MM_LAYOUT_MODE_BIT
// MODES-EMPTY:
// MODES-NEXT: {{^}}        orv_mmad_mx(
// MODES-NEXT: {{^}}        orv_set_ctrl(orv_get_ctrl() & ~(1ULL << 51));  // clear MM_LAYOUT_MODE_BIT
// MODES-NEXT: {{^}}    }
// MODES-EMPTY:
// MODES-NEXT: {{^}}    if ORVANE_IS_AIV {
// MODES-NEXT: {{^}}        k_vf0((__ubuf__ float*)buf{{[0-9]+}});
// MODES-NEXT: {{^}}    }
// MODES-EMPTY:
// MODES-NEXT: {{^}}    orv_set_ctrl(tolverndsl_fp8_ctrl);  // restore CTRL
// MODES-NEXT: {{^}}}

// Both halves address the tensor of one launch position by one name; the
// scalar argument is one parameter of both; an allocation whose element
// type matches no unclaimed tensor stays a body value; a tensor no
// allocation claims still gets its parameter.
// SHARED-LABEL: {{^}}__global__ __aicore__ void k(KernelArgTensor_float_1d gm0_arg, int64_t arg2, KernelArgTensor_half_1d gm1_arg)
// SHARED-NEXT: {{^}}{
// SHARED-NEXT: {{^}}    KERNEL_TASK_TYPE_DEFAULT(KERNEL_TYPE_MIX_AIC_1_2);
// SHARED-NEXT: {{^}}    __gm__ float* gm0 = gm0_arg.ptr;
// SHARED-NEXT: {{^}}    __gm__ half* gm1 = gm1_arg.ptr;
// SHARED: {{^}}    if ORVANE_IS_AIC {
// SHARED-NEXT: {{^}}        float [[ONE:c[0-9]+]] = 1.0f;
// SHARED-NEXT: {{^}}        gm0[arg2] = [[ONE]];
// SHARED-NEXT: {{^}}    }
// SHARED-EMPTY:
// SHARED-NEXT: {{^}}    if ORVANE_IS_AIV {
// SHARED-NEXT: {{^}}        float ld{{[0-9]+}} = gm0[arg2];
// SHARED-NEXT: {{^}}        int64_t m{{[0-9]+}}[4];
// SHARED-NEXT: {{^}}    }

//--- basic.mlir
!t = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
module {
  func.func @k_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<16xf16>
    %1 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
    %b = orvscalar.get_block_idx
    %i = arith.index_cast %b : i64 to index
    %z = arith.constant 0.0 : f16
    memref.store %z, %0[%i] : memref<16xf16>
    return
  }
  func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<16xf16>
    %1 = memref.alloc() : memref<256xf16, 1>
    %c = orvscalar.get_core_id
    %i = arith.index_cast %c : i64 to index
    %v = memref.load %0[%i] : memref<16xf16>
    return
  }
  func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%t] : !t
    return
  }
}

//--- modes.mlir
!t = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
module {
  func.func @k_aic(%t: !t, %m: i32) attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
    %c0 = arith.constant 0 : index
    %c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<16384xf32, 5>
    %a = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<16384xf16, 3>
    %b = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<16384xf16, 4>
    %sa = memref.alloc() {velkir.byte_offset = 32768 : i64} : memref<1024xi8, 3>
    %sb = memref.alloc() {velkir.byte_offset = 32768 : i64} : memref<1024xi8, 4>
    orvcube.mmad %c[%c0], %a, %b scale(%sa, %sb), %m, %m, %m, %m {c_matrix_init_val = true, mx_mode = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>, memref<1024xi8, 3>, memref<1024xi8, 4>
    return
  }
  func.func @k_aiv(%t: !t, %m: i32) attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
    %u = memref.alloc() : memref<64xf32, 1>
    orvvec.vf(%u : memref<64xf32, 1>) {
    ^bb0(%x: memref<64xf32, 1>):
      %c0 = arith.constant 0 : index
      %mk = orvvec.create_mask elem_bits 32 pat_mode "PAT_ALL" : !orvvec.mask
      %v = orvvec.loadalign %x[%c0] : memref<64xf32, 1>, index -> <f32>
      %h = orvvec.cast %v, %mk {rounding = 4 : i32, saturate = true, reg_layout = 1 : i32} : <f32> -> <f16>
      orvvec.vf_yield
    }
    return
  }
  func.func @h(%t: !t, %n: i64, %w: i32) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%t, %w] : !t, i32
    return
  }
}

//--- shared.mlir
!f = !velkir.tensor<<gm, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!h = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
module {
  func.func @k_aic(%a: !f, %i: index, %b: !h) attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<16xf32>
    %one = arith.constant 1.0 : f32
    memref.store %one, %0[%i] : memref<16xf32>
    return
  }
  func.func @k_aiv(%a: !f, %i: index, %b: !h) attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<16xf32>
    %v = memref.load %0[%i] : memref<16xf32>
    %s = memref.alloc() : memref<4xi64>
    return
  }
  func.func @h(%a: !f, %i: index, %b: !h, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%a, %i, %b] : !f, index, !h
    return
  }
}

//--- main.cpp

// Test driver, appended to the emitted text.
#include "launch_hooks.h"

#include <cstdio>

int main() {
    static half data[16];
    __tolverndsl_frame_h frame{};
    frame.header.magic = 0x544C4639U;
    frame.header.host_abi_version = 9;
    frame.header.schema_version = 2;
    frame.header.slot_count = 2;
    frame.header.frame_bytes = sizeof(frame);
    std::memcpy(frame.header.contract_digest, h__tolvern_schema_v2()->contract_digest, 32);
    frame.slot0.ptr = data;
    frame.slot0.shape[0] = 16;
    frame.slot0.stride[0] = 1;
    frame.slot1 = 3;
    int32_t code = h__tolvern_invoke_v9(nullptr, &frame, sizeof(frame));
    const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0);
    std::printf("code %d launches %u blocks %u data %d\n", code,
                tolverndsl_standin_launch_count(), launch->config1[0],
                launch->firstArgumentBits == reinterpret_cast<uintptr_t>(data));
    return 0;
}
