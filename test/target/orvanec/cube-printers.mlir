// The cube kernel of the main road in its lowered form, and one kernel with
// every multiply, L0C, GM to L1 and L1 copy form, translated and checked
// against the stand-in toolkit.
//
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/road.mlir > %t/road.cpp
// RUN: FileCheck %s --check-prefix=ROAD < %t/road.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/forms.mlir > %t/forms.cpp
// RUN: FileCheck %s --check-prefix=FORMS < %t/forms.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/road.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/road.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/forms.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/forms.cpp %}

// ROAD-LABEL: __cube__ __global__ __aicore__ void k(
// ROAD: {{^    }}set_mte2_nz_para(((uint64_t)(1) << 48) | ((uint64_t)(((16 + 15) / 16) * 16) << 32) | ((uint64_t)(1) << 16) | (uint64_t)(16));
// ROAD-NEXT: {{^    }}orv_copy_gm2l1_nd2nz([[L1A:buf[0-9]+]] + 0, [[GMA:gm[0-9]+]] + 0, 16, 0, 16, 16, 16, false);
// ROAD-NEXT: {{^    }}set_mte2_nz_para(
// ROAD-NEXT: {{^    }}orv_copy_gm2l1_nd2nz([[L1B:buf[0-9]+]] + 0, [[GMB:gm[0-9]+]] + 0, 16, 0, 16, 16, 16, false);
// ROAD-NEXT: {{^    }}orv_sync();
// ROAD-NEXT: {{^    }}orv_copy_l12l0a([[L0A:buf[0-9]+]] + 0, [[L1A]] + 0, 0, 1, 0, 0, 0, 0);
// ROAD-NEXT: {{^    }}orv_copy_l12l0b([[L0B:buf[0-9]+]] + 0, [[L1B]] + 0, 0, 1, 0, 0, 0, 0);
// ROAD-NEXT: {{^    }}orv_sync();
// ROAD-NEXT: {{^    }}orv_mmad([[L0C:buf[0-9]+]] + 0, [[L0A]], [[L0B]], 16, 16, 16, 0, true, false, true);
// ROAD-NEXT: {{^    }}orv_sync();
// ROAD-NEXT: {{^    }}orv_set_l0c2gm_nz2nd(1, 0, 0);
// ROAD-NEXT: {{^    }}orv_copy_l0c2gm([[GMC:gm[0-9]+]] + 0, [[L0C]], 16, 16, 16, 16, 0, 0, 16, QuantMode_t::NoQuant, 0, false, true, 0, 0, false, 0, false, false, false, false);

// FORMS-LABEL: __cube__ __global__ __aicore__ void f(
// FORMS: {{^    }}{
// FORMS-NEXT: {{^        }}uint64_t xd_bias = (reinterpret_cast<uint64_t>([[C:buf[0-9]+]] + 0) & 0xffffffffULL) | ((([[BIAS:buf[0-9]+]] + 0 * 4) & 0xffffffffULL) << 32);
// FORMS-NEXT: {{^        }}orv_mmad((__cc__ float*)xd_bias, {{buf[0-9]+}}, {{buf[0-9]+}}, 16, 16, 16, 0, true, true, false);
// FORMS-NEXT: {{^    }}}
// FORMS-NEXT: {{^    }}__fbuf__ uint64_t fb_deq_0[8] __attribute__((aligned(128)));
// FORMS-NEXT: {{^    }}orv_copy_l12fb(fb_deq_0, [[TAB:buf[0-9]+]], 1, 1, 0, 0);
// FORMS-NEXT: {{^    }}orv_sync_pipe(PIPE_FIX);
// FORMS-NEXT: {{^    }}orv_set_l0c2gm_config(0, ((uint64_t)fb_deq_0 >> 7), false);
// FORMS-NEXT: {{^    }}orv_copy_l0c2ub((__ubuf__ half*){{buf[0-9]+}} + 0, [[C]], 16, 16, 16, 16, 0, static_cast<bool>(0), 0, 16, QuantMode_t::VQF322F16_PRE, 0, false, false, 0, 0, false, 0, false, false, false, false);
// FORMS-NEXT: {{^    }}orv_set_l0c_copy_prequant(1056964608u);  // deq scale = 5.000000e-01
// FORMS-NEXT: {{^    }}orv_sync_pipe(PIPE_FIX);
// FORMS-NEXT: {{^    }}tolverndsl_92::tolverndsl_copy_l0c2l1((__cbuf__ half*)({{buf[0-9]+}} + 0), [[C]] + 0, 16, 16, 16, 16, 0, 16, QuantMode_t::QF322F16_PRE, 0, false, false, 0, 0, false, 0, false, false);
// FORMS-NEXT: {{^    }}orv_set_l0c2gm_nz2nd(1, 0, 0);
// FORMS-NEXT: {{^    }}if ([[COND:cmp[0-9]+]]) {
// FORMS-NEXT: {{^        }}orv_set_atomic_add_float();
// FORMS-NEXT: {{^        }}orv_copy_l0c2gm(
// FORMS-NEXT: {{^        }}orv_set_atomic_none();
// FORMS-NEXT: {{^    }}} else {
// FORMS-NEXT: {{^        }}orv_copy_l0c2gm(
// FORMS-NEXT: {{^    }}}
// FORMS-NEXT: {{^    }}half [[PAD:gm2l1_pad[0-9]+]] = static_cast<half>({{.+}});
// FORMS-NEXT: {{^    }}orv_set_gm2l1_pad(static_cast<uint32_t>(*reinterpret_cast<uint16_t*>(&[[PAD]])));
// FORMS-NEXT: {{^    }}orv_copy_gm2l1_align(
// FORMS-NEXT: {{^    }}int8_t [[PAD8:gm2l1_pad[0-9]+]] = static_cast<int8_t>(0);
// FORMS-NEXT: {{^    }}orv_set_gm2l1_pad(static_cast<uint32_t>(*reinterpret_cast<uint8_t*>(&[[PAD8]])));
// FORMS-NEXT: {{^    }}orv_set_gm2l1_loop_size(2, 1);
// FORMS-NEXT: {{^    }}orv_set_gm2l1_loop1_stride(0, 64);
// FORMS-NEXT: {{^    }}orv_set_gm2l1_loop2_stride(0, 0);
// FORMS-NEXT: {{^    }}orv_copy_gm2l1_align((__cbuf__ uint8_t*)(
// FORMS-NEXT: {{^    }}orv_set_gm2l1_loop_size(1, 1);
// FORMS-NEXT: {{^    }}orv_set_gm2l1_loop1_stride(0, 0);
// FORMS-NEXT: {{^    }}orv_set_gm2l1_loop2_stride(0, 0);
// FORMS-NEXT: {{^    }}orv_set_gm2l1_pad(static_cast<uint32_t>(4294967295u));
// FORMS-NEXT: {{^    }}orv_copy_gm2l1((__cbuf__ void*)(
// FORMS-NEXT: {{^    }}orv_copy_gm2l1(
// FORMS-NEXT: {{^    }}orv_fill_l1_sync((__cbuf__ half*)(
// FORMS-NEXT: {{^    }}orv_copy_l12gm((__gm__ int8_t*)
// FORMS-NEXT: {{^    }}orv_copy_l12l0a_transpose(
// FORMS-NEXT: {{^    }}orv_copy_l12l0b_trans(
// FORMS-NEXT: {{^    }}orv_copy_l12l0b_trans(
// FORMS-NEXT: {{^    }}{
// FORMS-NEXT: {{^        }}uint8_t pad_list[4] = {
// FORMS-NEXT: {{^        }}OrvaneC::Load3DSetFMatrixCal(
// FORMS-NEXT: {{^        }}OrvaneC::SetLoadDataRepeatWithStride(
// FORMS-NEXT: {{^        }}orv_copy_l12l0a({{.*}}, 2, 1, 44, 3, 1, 1, true, false, false, false, 0);
// FORMS-NEXT: {{^    }}}
// FORMS-NEXT: {{^    }}orv_copy_l12bt([[BIAS]] + 0 * 4,
// FORMS-NEXT: {{^    }}orv_copy_l12bt([[BIAS]] + 0 * 4,
// FORMS-NEXT: {{^    }}orv_copy_l12fb(
// FORMS-NEXT: {{^    }}orv_copy_l12fb(
// FORMS-NEXT: {{^    }}orv_sync_pipe(PIPE_FIX);
// FORMS-NEXT: {{^    }}orv_copy_l12ub(

//--- road.mlir
module {
  func.func @k() attributes {velkir.core = "aic", velkir.device} {
    %gma = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
    %gmb = memref.alloc() {velkir.arg_index = 1 : i64} : memref<256xf16>
    %gmc = memref.alloc() {velkir.arg_index = 2 : i64} : memref<256xf32>
    %l1a = memref.alloc() : memref<256xf16, 2>
    %l1b = memref.alloc() : memref<256xf16, 2>
    %l0a = memref.alloc() : memref<256xf16, 3>
    %l0b = memref.alloc() : memref<256xf16, 4>
    %l0c = memref.alloc() : memref<256xf32, 5>
    %c0 = arith.constant 0 : index
    %z = arith.constant 0 : i32
    %one = arith.constant 1 : i32
    %n = arith.constant 16 : i32
    %n64 = arith.constant 16 : i64
    %one64 = arith.constant 1 : i64
    orvcube.copy_gm2l1 %l1a[%c0], %gma[%c0], %n, %n, %n64, %n, %n64, %one64, %z l2_cache_ctl %z {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
    orvcube.copy_gm2l1 %l1b[%c0], %gmb[%c0], %n, %n, %n64, %n, %n64, %one64, %z l2_cache_ctl %z {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
    orvcube.sync_all
    orvcube.copy_l12l0a %l0a[%c0], %l1a[%c0], %z, %one, %z, %z, %z, %z : memref<256xf16, 3>, memref<256xf16, 2>
    orvcube.copy_l12l0b %l0b[%c0], %l1b[%c0], %z, %one, %z, %z, %z, %z : memref<256xf16, 4>, memref<256xf16, 2>
    orvcube.sync_all
    orvcube.mmad %l0c[%c0], %l0a, %l0b, %n, %n, %n, %z {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
    orvcube.sync_all
    orvcube.copy_l0c2gm %gmc[%c0], %l0c[%c0], %n, %n, %n, %n, %n l2_cache_ctl %z {relu_en = false, nz2nd_en = true} : memref<256xf32>, memref<256xf32, 5>
    return
  }
}

//--- forms.mlir
module {
  func.func @f() attributes {velkir.core = "aic", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
    %gmh = memref.alloc() {velkir.arg_index = 1 : i64} : memref<256xf16>
    %gmb = memref.alloc() {velkir.arg_index = 2 : i64} : memref<256xi8>
    %ub = memref.alloc() : memref<256xf16, 1>
    %l1 = memref.alloc() : memref<256xf16, 2>
    %l1b = memref.alloc() : memref<256xi8, 2>
    %l1f = memref.alloc() : memref<64xf32, 2>
    %tab = memref.alloc() : memref<8xui64, 2>
    %l1fb = memref.alloc() : memref<64xui64, 2>
    %l0a = memref.alloc() : memref<256xf16, 3>
    %l0b = memref.alloc() : memref<256xf16, 4>
    %l0c = memref.alloc() : memref<256xf32, 5>
    %bias = memref.alloc() : memref<64xf32, 8>
    %fb = memref.alloc() : memref<64xui64, 10>
    %c0 = arith.constant 0 : index
    %z = arith.constant 0 : i32
    %one = arith.constant 1 : i32
    %n = arith.constant 16 : i32
    %n64 = arith.constant 16 : i64
    %s64 = arith.constant 64 : i64
    %two = arith.constant 2 : i32
    %z8 = arith.constant 0 : i8
    %padh = arith.constant 1.0 : f16
    %cond = arith.cmpi eq, %z, %one : i32
    orvcube.mmad %l0c[%c0], %l0a, %l0b bias(%bias[%c0] : memref<64xf32, 8>), %n, %n, %n, %z {c_matrix_init_val = false} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
    orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %n, %n, %n, %n, %n sub_block_id %z deq_scale(%tab : memref<8xui64, 2>) {relu_en = false, nz2nd_en = false} : memref<256xf16, 1>, memref<256xf32, 5>
    orvcube.copy_l0c2l1 %l1[%c0], %l0c[%c0], %n, %n, %n, %n, %n {relu_en = false, deq_scale = 5.0e-01 : f32} : memref<256xf16, 2>, memref<256xf32, 5>
    orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %n, %n, %n, %n, %n atomic_add(%cond) l2_cache_ctl %z {relu_en = false, nz2nd_en = true} : memref<256xf32>, memref<256xf32, 5>
    orvcube.copy_gm2l1_burst %l1[%c0], %gmh[%c0], %one, %n, %n64, %z l2_cache_ctl %z pad_value %padh : f16 left_padding %z right_padding %z : memref<256xf16, 2>, memref<256xf16>
    orvcube.copy_gm2l1_burst_loop %l1b[%c0], %gmb[%c0], %one, %n, %n64, %z repeat %two stride %s64 l2_cache_ctl %z pad_value %z8 : i8 left_padding %z right_padding %z : memref<256xi8, 2>, memref<256xi8>
    orvcube.copy_gm2l1_highdim %l1[%c0], %gmh[%c0], %one, %two, %z, %n64, %n {pad_value = -1 : i32} : memref<256xf16, 2>, memref<256xf16>
    orvcube.copy_gm2l1 %l1[%c0], %gmh[%c0], %n, %n, %n64, %n, %n64, %n64, %z l2_cache_ctl %z : memref<256xf16, 2>, memref<256xf16>
    orvcube.fill_l1 %l1[%c0], %padh, %one, %one, %one {sync = true} : memref<256xf16, 2>, f16
    orvcube.copy_l12gm %gmh[%c0], %l1[%c0], %one, %n, %z, %z {velkir.raw_byte_copy} : memref<256xf16>, memref<256xf16, 2>
    orvcube.copy_l12l0a %l0a[%c0], %l1[%c0], %z, %one, %z, %z, %z, %z {transpose = true} : memref<256xf16, 3>, memref<256xf16, 2>
    orvcube.copy_l12l0b %l0b[%c0], %l1[%c0], %z, %one, %z, %z, %z, %z {velkir.l1_l0b_transpose_repeat} : memref<256xf16, 4>, memref<256xf16, 2>
    orvcube.copy_l12l0b_trans %l0b[%c0], %l1[%c0], %z, %one, %z, %z, %z, %z : memref<256xf16, 4>, memref<256xf16, 2>
    orvcube.copy_l13d_l0a %l0a[%c0], %l1[%c0], %n, %n, %z, %z, %z, %z, %n, %n, %z, %z {stride_h = 1 : i32, stride_w = 2 : i32, filter_h = 3 : i32, filter_w = 300 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : memref<256xf16, 3>, memref<256xf16, 2>
    orvcube.copy_l12bt %bias[%c0], %l1f[%c0], %z, %one, %two, %z, %z : memref<64xf32, 8>, memref<64xf32, 2>
    %s32 = arith.constant 32 : i32
    orvcube.copy_l12bt_size %bias[%c0], %l1f[%c0], %s32 : memref<64xf32, 8>, memref<64xf32, 2>
    orvcube.copy_l12fb %fb[%c0], %l1fb[%c0], %one, %two, %z, %z : memref<64xui64, 10>, memref<64xui64, 2>
    %size = arith.constant 512 : i32
    orvcube.copy_l12fb_size %fb[%c0], %l1fb[%c0], %size {sync = true} : memref<64xui64, 10>, memref<64xui64, 2>
    orvcube.copy_l12ub %ub[%c0], %l1[%c0], %z, %one, %two, %z, %z : memref<256xf16, 1>, memref<256xf16, 2>
    return
  }
}
