// Element offsets into 4-bit data of the cube copies print as byte offsets
// when they start on a byte: a constant one, and a run-time one built as a
// multiple of two elements (those that are not are refused, in
// cube-printers-invalid.mlir and by the operations' verifiers). Through the
// default pipeline, a GM tile of 4-bit data at column 32 starts at byte 16
// of its row.
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/raw.mlir | FileCheck %s
// RUN: %if orvanec-syntax-check %{ velkir-translate --mlir-to-orvanec %t/raw.mlir -o %t/raw.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/raw.cpp %}
// RUN: velkir-opt %t/road.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec | FileCheck %s --check-prefix=ROAD

// CHECK: {{^    }}int64_t [[E:t[0-9]+]] = (int64_t)((uint64_t){{t[0-9]+}} * (uint64_t)2);
// CHECK-NEXT: {{^    }}int64_t [[O:t[0-9]+]] = (int64_t)((uint64_t)[[E]] + (uint64_t)8);
// CHECK-NEXT: {{^    }}orv_copy_l12l0a([[L0A:buf[0-9]+]] + ((8) + 1) / 2, [[L1:buf[0-9]+]] + (([[O]]) + 1) / 2, 0, 0, 0, 0, 0, 0);
// CHECK-NEXT: {{^    }}orv_copy_l12l0b_trans({{buf[0-9]+}} + (([[O]]) + 1) / 2, [[L1]] + ((8) + 1) / 2, 0, 0, 0, 0, static_cast<uint16_t>(0), static_cast<uint16_t>(0));
// CHECK-NEXT: {{^    }}set_mte2_nz_para(
// CHECK-NEXT: {{^    }}orv_copy_gm2l1_nd2nz((__cbuf__ int8_t*)([[L1]] + ((8) + 1) / 2), (__gm__ int8_t*)([[GM:arg1]] + (([[O]]) + 1) / 2), 0, 0, 0, 0, 0, false);
// CHECK-NEXT: {{^    }}orv_copy_gm2l1([[L1]] + (([[E]]) + 1) / 2, [[GM]] + ((8) + 1) / 2, 0, 0, 0, 0, 0, 0, 0);

// ROAD: {{^    }}__gm__ fp4x2_e2m1_t* [[GM:gm[0-9]+]] = gm0_arg.ptr;
// ROAD: {{^    }}orv_copy_gm2l1_align((__cbuf__ uint8_t*)({{buf[0-9]+}} + ((0) + 1) / 2), (__gm__ uint8_t*)([[GM]] + ((32) + 1) / 2), 8, 16, 0, 0, false, 0, 32, 16);

//--- raw.mlir
module {
  func.func @k(%i: i32, %gm: memref<256x!velkir.fp4x2_e2m1>) attributes {velkir.core = "aic", velkir.device} {
    %l0a = memref.alloc() : memref<256x!velkir.fp4x2_e2m1, 3>
    %l1 = memref.alloc() : memref<256x!velkir.fp4x2_e2m1, 2>
    %c0 = arith.constant 0 : index
    %x = arith.constant 0 : i32
    %c8 = arith.constant 8 : index
    %o = arith.index_cast %i : i32 to index
    %two = arith.constant 2 : index
    %even = arith.muli %o, %two : index
    %sum = arith.addi %even, %c8 : index
    orvcube.copy_l12l0a %l0a[%c8], %l1[%sum], %x, %x, %x, %x, %x, %x : memref<256x!velkir.fp4x2_e2m1, 3>, memref<256x!velkir.fp4x2_e2m1, 2>
    %l0b = memref.alloc() : memref<256x!velkir.fp4x2_e2m1, 4>
    orvcube.copy_l12l0b_trans %l0b[%sum], %l1[%c8], %x, %x, %x, %x, %x, %x : memref<256x!velkir.fp4x2_e2m1, 4>, memref<256x!velkir.fp4x2_e2m1, 2>
    %w = arith.constant 0 : i64
    orvcube.copy_gm2l1 %l1[%c8], %gm[%sum], %x, %x, %w, %x, %w, %w, %x l2_cache_ctl %x {nd2nz = true} : memref<256x!velkir.fp4x2_e2m1, 2>, memref<256x!velkir.fp4x2_e2m1>
    orvcube.copy_gm2l1 %l1[%even], %gm[%c8], %x, %x, %w, %x, %w, %w, %x l2_cache_ctl %x : memref<256x!velkir.fp4x2_e2m1, 2>, memref<256x!velkir.fp4x2_e2m1>
    return
  }
  func.func @h(%i: i32, %g: memref<256x!velkir.fp4x2_e2m1>) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    velkir.kernel_launch @k(%n) [%i, %g] : i32, memref<256x!velkir.fp4x2_e2m1>
    return
  }
}

//--- road.mlir
!gm = !velkir.tensor<<gm, !velkir.fp4x2_e2m1>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gmt = !velkir.tensor<<gm, !velkir.fp4x2_e2m1>, <<(8, 32)>, <(64, 1)>>, <<(8, 32)>, <(64, 1)>>, identity>
!l1 = !velkir.tensor<<l1, !velkir.fp4x2_e2m1>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
func.func @k(%x: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(8, 32)>
  %st = velkir.make_stride() : <(32, 1)>
  %l = velkir.make_layout %s, %st : <(8, 32)>, <(32, 1)> -> <<(8, 32)>, <(32, 1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(8, 32)>, <(32, 1)>>) -> !l1
  %tile = velkir.make_tile() : <(8, 32)>
  %c1 = arith.constant 1 : i64
  %c0 = arith.constant 0 : i64
  %at = velkir.make_coord(%c0, %c1) : <(-1, -1)>
  %g = velkir.tile_slice %x, %tile, %at : !gm, <(8, 32)>, <(-1, -1)>
  %c = arith.constant 0 : i32
  velkir.dma_gm2l1 %u, %g l2_cache_ctl %c : !l1, !gmt
  return
}
func.func @h(%x: !gm) attributes {velkir.host} {
  %n = arith.constant 1 : i64
  velkir.kernel_launch @k(%n) [%x] : !gm
  return
}
