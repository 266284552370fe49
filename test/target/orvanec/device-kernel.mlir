// RUN: velkir-translate --mlir-to-orvanec --split-input-file %s | FileCheck %s

// A vector kernel that no host function launches: its GM allocation becomes
// the one parameter, its UB allocation a local array, and the vector mask
// follows the buffers.

// CHECK-LABEL: __vector__ __global__ __aicore__ void k(__gm__ half* gm0)
// CHECK-NEXT: {
// CHECK-NEXT: {{^    }}orv_init();
// CHECK-NEXT: {{^    }}orv_set_ctrl(0x1000000000000008ULL | (orv_get_ctrl() & (1ULL << 48)));  // reset CTRL like OrvaneC InitSocState
// CHECK-NEXT: {{^    }}orv_set_gm2l1_loop_size(1, 1);
// CHECK-NEXT: {{^    }}orv_set_gm2ub_loop_size(1, 1);
// CHECK-NEXT: {{^    }}orv_set_ub2gm_loop_size(1, 1);
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_config(0, 0, false);
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_nz2nd(0, 0, 0);
// CHECK-NEXT: {{^    }}orv_set_l0c_copy_prequant(0);
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_quant_post(0);
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_relu_alpha(0);
// CHECK-NEXT: {{^    }}float tolverndsl_lrelu_alpha = 0.0f;
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_lrelu_alpha(tolverndsl_lrelu_alpha);
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_channel_para(0);
// CHECK-NEXT: {{^    }}orv_set_copy_pad_val(static_cast<uint32_t>(0));
// CHECK-NEXT: {{^    }}orv_set_ndim_pad_value(static_cast<uint32_t>(0));
// CHECK-NEXT: {{^    }}orv_set_gm2l1_pad(static_cast<uint32_t>(0));
// CHECK-NEXT: {{^    }}orv_set_l13d_padding(static_cast<uint64_t>(0));
// CHECK-NEXT: {{^    }}orv_set_l12l0_padding_val(static_cast<uint64_t>(0));
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}__ubuf__ half buf1[256];
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
    %1 = memref.alloc() : memref<256xf16, 1>
    return
  }
}

// -----

// A cube kernel: two empty lines after the prologue (no buffers), no mask,
// then the control forms in order.

// CHECK-LABEL: __cube__ __global__ __aicore__ void k()
// CHECK: {{^    }}orv_set_l12l0_padding_val(static_cast<uint64_t>(0));
// CHECK-EMPTY:
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}orv_enable_fp8();
// CHECK-NEXT: {{^    }}orv_set_zf32_round_mode(orv_zf32_round_mode::NEAREST_EVEN);
// CHECK-NEXT: {{^    }}orv_sync_notify(PIPE_MTE1, PIPE_M, EVENT_ID1);
// CHECK-NEXT: {{^    }}orv_sync_pipe(PIPE_FIX);
// CHECK-NEXT: {{^    }}orv_sync_wait(PIPE_MTE2, PIPE_V, EVENT_ID3);
// CHECK-NEXT: {{^    }}orv_mem_bar(VV_ALL);
// CHECK-NEXT: {{^    }}orv_sync();
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.core = "aic", velkir.device} {
    orvcube.enable_fp8
    orvcube.set_zf32_round_mode nearest_even
    "orvcube.sync_notify"() <{src_pipe = 4 : i32, dst_pipe = 3 : i32, event_id = 1 : i32}> : () -> ()
    orvcube.sync_pipe fixpipe
    "orvvec.sync_wait"() <{src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 3 : i32}> : () -> ()
    orvvec.mem_bar vv_all
    orvvec.sync_all
    return
  }
}

// -----

// A pure-SIMT kernel has the launch bound and no prologue nor mask.

// CHECK-LABEL: __global__ __launch_bounds__(2048) void k()
// CHECK-NEXT: {
// CHECK-EMPTY:
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    return
  }
}

// -----

// A one-member kernel group is written as an ordinary kernel, before the
// ungrouped kernels even when it comes later in the module.

// CHECK-LABEL: __vector__ __global__ __aicore__ void single()
// CHECK: __vector__ __global__ __aicore__ void plain()
module {
  func.func @plain() { return }
  func.func @single() attributes {velkir.kernel_group = "g"} { return }
}
