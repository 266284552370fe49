// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// Masks from patterns, the cube mode setters and pipe synchronization.

// CHECK-LABEL: void k()
// CHECK: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^    }}vector_bool mask[[A:[0-9]+]] = orv_ext::orv_create_mask_b64(32);
// CHECK-NEXT: {{^    }}vector_bool mask{{[0-9]+}} = orv_ext::orv_create_mask_b64(0);
// CHECK-NEXT: {{^    }}vector_bool mask{{[0-9]+}} = orv_ext::orv_create_mask_b64(16);
// CHECK-NEXT: {{^    }}vector_bool mask{{[0-9]+}} = orv_ext::orv_create_mask_b64(8);
// CHECK-NEXT: {{^    }}vector_bool mask{{[0-9]+}} = orv_ext::orv_create_mask_b64(7);
// CHECK-NEXT: {{^    }}vector_bool mask{{[0-9]+}} = orv_create_mask_b16(PAT_ALL);
// CHECK-NEXT: {{^    }}vector_bool mask{{[0-9]+}} = orv_create_mask_b8(PAT_M3);
// CHECK-NEXT: {{^    }}orv_enable_zf32();
// CHECK-NEXT: {{^    }}orv_set_zf32_round_mode(orv_zf32_round_mode::NEAREST_AWAY);
// CHECK-NEXT: {{^    }}orv_set_fp32_mode();
// CHECK-NEXT: {{^    }}orv_enable_zuf8();
// CHECK-NEXT: {{^    }}orv_set_mmad_direction_m();
// CHECK-NEXT: {{^    }}orv_set_mmad_direction_n();
// CHECK-NEXT: {{^    }}orv_mem_bar(VST_VLD);
// CHECK-NEXT: {{^    }}orv_mem_bar(VLD_VST);
// CHECK-NEXT: {{^    }}orv_sync_pipe(PIPE_ALL);
// CHECK-NEXT: {{^    }}orv_sync_pipe(PIPE_MTE1);
// CHECK-NEXT: {{^    }}orv_sync_notify(PIPE_FIX, PIPE_NULL, EVENT_ID7);
// CHECK-NEXT: {{^    }}orv_sync_wait(PIPE_AIV_MTE2, PIPE_S, EVENT_ID0);
// CHECK-NEXT: {{^    }}orv_sync();
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = orvvec.create_mask elem_bits 64 pat_mode "PAT_VL32" : !orvvec.mask
    %1 = orvvec.create_mask elem_bits 64 pat_mode "PAT_ALLF" : !orvvec.mask
    %2 = orvvec.create_mask elem_bits 64 pat_mode "PAT_H" : !orvvec.mask
    %3 = orvvec.create_mask elem_bits 64 pat_mode "PAT_Q" : !orvvec.mask
    %4 = orvvec.create_mask elem_bits 64 pat_mode "PAT_VL0007" : !orvvec.mask
    %5 = orvvec.create_mask elem_bits 16 : !orvvec.mask
    %6 = orvvec.create_mask elem_bits 8 pat_mode "PAT_M3" : !orvvec.mask
    orvcube.enable_zf32
    orvcube.set_zf32_round_mode nearest_away
    orvcube.set_fp32_mode
    orvcube.enable_zuf8
    orvcube.set_mmad_direction m
    orvcube.set_mmad_direction n
    orvvec.mem_bar vst_vld
    orvvec.mem_bar vld_vst
    orvvec.sync_pipe all
    orvcube.sync_pipe mte1
    "orvvec.sync_notify"() <{src_pipe = 11 : i32, dst_pipe = 0 : i32, event_id = 7 : i32}> : () -> ()
    "orvcube.sync_wait"() <{src_pipe = 18 : i32, dst_pipe = 1 : i32, event_id = 0 : i32}> : () -> ()
    orvcube.sync_all
    return
  }
}
