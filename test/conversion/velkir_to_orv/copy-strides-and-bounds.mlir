// Copies through the default pipeline move exactly their tensors: a GM
// tensor with padded rows or gaps between its elements is moved by its own
// strides, in both directions and through `velkir.mem_copy` alike, while a
// dense one is still one burst; a copy that moves more than its on-chip
// tensor holds, or whose burst length does not fit its 32-bit field, is
// refused; the cube's loads and stores stay inside their buffers (an int8
// load of one fractal column that would move two is refused, a 16 x 20 f32
// L0C->UB store writes rows of 20, the UB row stride).
//
// RUN: split-file %s %t
// RUN: velkir-opt %t/strided.mlir --pass-pipeline='%velkir_pipeline' -o %t/strided.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/strided.lowered.mlir -o %t/strided.cpp
// RUN: FileCheck %s --check-prefix=STRIDED < %t/strided.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/strided.cpp %}
// RUN: velkir-opt %t/mem-copy.mlir --pass-pipeline='%velkir_pipeline' -o %t/mem-copy.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/mem-copy.lowered.mlir -o %t/mem-copy.cpp
// RUN: FileCheck %s --check-prefix=MEMCOPY < %t/mem-copy.cpp
// RUN: velkir-opt %t/store.mlir --pass-pipeline='%velkir_pipeline' -o %t/store.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/store.lowered.mlir -o %t/store.cpp
// RUN: FileCheck %s --check-prefix=STORE < %t/store.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/store.cpp %}
// RUN: not velkir-opt %t/too-big.mlir --split-input-file --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s --check-prefix=BIG --implicit-check-not='did not converge'
// RUN: not velkir-opt %t/int8.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s --check-prefix=INT8

// The padded rows (8 rows of 8 f32, row pitch 16) move as 8 bursts of 32
// bytes, 64 bytes apart in GM, packed in UB, in and out; every other f32 of
// 128 as 64 bursts of 4 bytes, 8 bytes apart; the dense vector is still one
// burst of 256 bytes.
// STRIDED-LABEL: void strided(
// STRIDED:      tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[P:buf[0-9]+]] + 0, (__gm__ float*)[[X:gm[0-9]+]] + 0, 8, 32, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)64, 32);
// STRIDED:      tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[S:buf[0-9]+]] + 0, (__gm__ float*)[[Y:gm[0-9]+]] + 0, 64, 4, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)8, 4);
// STRIDED:      tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[D:buf[0-9]+]] + 0, (__gm__ float*)[[V:gm[0-9]+]] + 0, 1, 256, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)0, 256);
// STRIDED:      tolverndsl_copy_ub2gm_align((__gm__ float*)[[X]] + 0, (__ubuf__ float*)[[P]] + 0, 8, 32, static_cast<uint8_t>(0), (uint64_t)64, 32);
// STRIDED:      tolverndsl_copy_ub2gm_align((__gm__ float*)[[Y]] + 0, (__ubuf__ float*)[[S]] + 0, 64, 4, static_cast<uint8_t>(0), (uint64_t)8, 4);
// STRIDED:      tolverndsl_copy_ub2gm_align((__gm__ float*)[[V]] + 0, (__ubuf__ float*)[[D]] + 0, 1, 256, static_cast<uint8_t>(0), (uint64_t)0, 256);

//--- strided.mlir
!padded = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(16, 1)>>, <<(8, 8)>, <(16, 1)>>, identity>
!gaps = !velkir.tensor<<gm, f32>, <<(64)>, <(2)>>, <<(64)>, <(2)>>, identity>
!dense = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @strided(%x: !padded, %y: !gaps, %v: !dense) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %q = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %d = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %p, %x l2_cache_ctl %c : !ub, !padded
  velkir.dma_gm2ub %q, %y l2_cache_ctl %c : !ub, !gaps
  velkir.dma_gm2ub %d, %v l2_cache_ctl %c : !ub, !dense
  velkir.dma_ub2gm %x, %p l2_cache_ctl %c : !padded, !ub
  velkir.dma_ub2gm %y, %q l2_cache_ctl %c : !gaps, !ub
  velkir.dma_ub2gm %v, %d l2_cache_ctl %c : !dense, !ub
  return
}

// The same through `velkir.mem_copy` with the identity engine: the padded
// rows take the burst copies both ways; every other element comes in by
// the NDDMA engine at stride 2 and goes out in 64 bursts.
// MEMCOPY-LABEL: void mem_copies(
// MEMCOPY:      tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[P:buf[0-9]+]] + 0, (__gm__ float*)[[X:gm[0-9]+]] + 0, 8, 32, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)64, 32);
// MEMCOPY:      orv_set_ndim_loop0_stride((uint64_t)1, (uint64_t)2);
// MEMCOPY:      tolverndsl_ndim_copy_gm2ub((__ubuf__ float*)[[S:buf[0-9]+]] + 0, (__gm__ float*)[[Y:gm[0-9]+]] + 0, 64, 1, 1, 1, 1,
// MEMCOPY:      tolverndsl_copy_ub2gm_align((__gm__ float*)[[X]] + 0, (__ubuf__ float*)[[P]] + 0, 8, 32, static_cast<uint8_t>(0), (uint64_t)64, 32);
// MEMCOPY:      tolverndsl_copy_ub2gm_align((__gm__ float*)[[Y]] + 0, (__ubuf__ float*)[[S]] + 0, 64, 4, static_cast<uint8_t>(0), (uint64_t)8, 4);

//--- mem-copy.mlir
!padded = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(16, 1)>>, <<(8, 8)>, <(16, 1)>>, identity>
!gaps = !velkir.tensor<<gm, f32>, <<(64)>, <(2)>>, <<(64)>, <(2)>>, identity>
!rows = !velkir.tensor<<ub, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!e = !velkir.copy_engine<identity>
func.func @mem_copies(%x: !padded, %y: !gaps) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %sr = velkir.make_shape() : <(8, 8)>
  %str = velkir.make_stride() : <(8, 1)>
  %lr = velkir.make_layout %sr, %str : <(8, 8)>, <(8, 1)> -> <<(8, 8)>, <(8, 1)>>
  %p = "velkir.onchip_alloc"(%lr) : (!velkir.layout<<(8, 8)>, <(8, 1)>>) -> !rows
  %q = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  %e = velkir.make_copy_engine : !e
  velkir.mem_copy %p, %x using %e : !e l2_cache_ctl %c unit_flag %c : !rows, !padded
  velkir.mem_copy %q, %y using %e : !e l2_cache_ctl %c unit_flag %c : !ub, !gaps
  velkir.mem_copy %x, %p using %e : !e l2_cache_ctl %c unit_flag %c : !padded, !rows
  velkir.mem_copy %y, %q using %e : !e l2_cache_ctl %c unit_flag %c : !gaps, !ub
  return
}

// A 16 x 20 f32 result stored L0C->UB writes rows of 20 at the row stride
// of 20: the 320-element tensor ends where the next UB tensor begins (1280
// bytes in), and nothing is written past it.
// STORE-LABEL: void mm20(
// STORE:      __ubuf__ float* [[C:buf[0-9]+]] = (__ubuf__ float*)(uintptr_t)(uint64_t)(0);
// STORE:      __ubuf__ float* [[D:buf[0-9]+]] = (__ubuf__ float*)(uintptr_t)(uint64_t)(1280);
// STORE:      orv_copy_l0c2ub((__ubuf__ float*)[[C]] + 0, {{buf[0-9]+}}, 20, 16, 20, 16,
// STORE:      tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[D]] + 0, {{.*}}, 1, 1280,

//--- store.mlir
!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmb = !velkir.tensor<<gm, f16>, <<(20, 16)>, <(16, 1)>>, <<(20, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 20)>, <(20, 1)>>, <<(16, 20)>, <(20, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1b = !velkir.tensor<<l1, f16>, <<(20, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(20, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 20)>, <(20, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 20)>, <(20, 1)>>, <<(16, 20)>, <(20, 1)>>, identity>
func.func @mm20(%a: !gma, %b: !gmb, %c: !gmc, %d: !gmc) attributes {velkir.device} {
  %sa = velkir.make_shape() : <(16, 16)>
  %sta = velkir.make_stride() : <(16, 1)>
  %la = velkir.make_layout %sa, %sta : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %sb = velkir.make_shape() : <(20, 16)>
  %lb = velkir.make_layout %sb, %sta : <(20, 16)>, <(16, 1)> -> <<(20, 16)>, <(16, 1)>>
  %sc = velkir.make_shape() : <(16, 20)>
  %stc = velkir.make_stride() : <(20, 1)>
  %lc = velkir.make_layout %sc, %stc : <(16, 20)>, <(20, 1)> -> <<(16, 20)>, <(20, 1)>>
  %at0 = arith.constant 0 : i64
  %l1a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(20, 16)>, <(16, 1)>>) -> !l1b
  %l0a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(20, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%lc) : (!velkir.layout<<(16, 20)>, <(20, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%lc) : (!velkir.layout<<(16, 20)>, <(20, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%lc) : (!velkir.layout<<(16, 20)>, <(20, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1b, !gmb
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1b
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  %sub = velkir.get_subblock_id
  %first = arith.cmpi eq, %sub, %at0 : i64
  scf.if %first {
    velkir.dma_gm2ub %ubd, %d l2_cache_ctl %z : !ubc, !gmc
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    velkir.dma_ub2gm %d, %ubd l2_cache_ctl %z : !gmc, !ubc
  }
  return
}

func.func @mm20_host(%a: !gma, %b: !gmb, %c: !gmc, %d: !gmc) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @mm20(%blocks) [%a, %b, %c, %d] : !gma, !gmb, !gmc, !gmc
  return
}

// 128 f32 into and out of a UB tensor of 64, 32 x 16 f16 into an L1 tile of
// 16 x 16, and bursts of 2^32 bytes (2^30 f32) and of 2^34 + 64 bytes
// (2^32 + 16 f32) into placed UB tensors of those sizes: refused, not
// wrapped to lengths of 0 and 64.
// BIG: error: 'velkir.dma_gm2ub' op Identity GM->UB moves 128 elements, more than the 64 of its UB tensor
// BIG: error: 'velkir.dma_ub2gm' op Identity UB->GM moves 128 elements, more than the 64 of its UB tensor
// BIG: error: ND2NZ/DN2NZ GM->L1 moves 32 x 16 elements, more than the 16 x 16 of its L1 tensor
// BIG: error: 'velkir.dma_gm2ub' op Identity GM->UB burst length of 4294967296 does not fit the copy's 32-bit field
// BIG: error: 'velkir.dma_gm2ub' op Identity GM->UB burst length of 17179869248 does not fit the copy's 32-bit field

//--- too-big.mlir
!gm = !velkir.tensor<<gm, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @ub_too_small(%x: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %x, %u l2_cache_ctl %c : !gm, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
func.func @l1_too_small(%x: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %c = arith.constant 0 : i32
  velkir.mem_copy %a, %x l2_cache_ctl %c unit_flag %c : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(1073741824)>, <(1)>>, <<(1073741824)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(1073741824)>, <(1)>>, <<(1073741824)>, <(1)>>, identity>
func.func @length_wraps_to_0(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(1073741824)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(1073741824)>, <(1)> -> <<(1073741824)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(1073741824)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4294967312)>, <(1)>>, <<(4294967312)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(4294967312)>, <(1)>>, <<(4294967312)>, <(1)>>, identity>
func.func @length_wraps_to_64(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4294967312)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(4294967312)>, <(1)> -> <<(4294967312)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(4294967312)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  return
}

// An int8 16 x 16 x 16 matmul: each load would move two 32-column fractals
// (1024 bytes) out of and into buffers of one (512 bytes); refused.
// INT8-COUNT-2: error: the paired-fractal 8-bit L1->L0 coverage (64 elements on the column axis, from element 0) exceeds the destination slot, whose column extent is only 16 elements (padded to 32); declare the L0 slot at a 64-column window, and load and multiply tile_slice views of the columns the kernel holds

//--- int8.mlir
!gm8 = !velkir.tensor<<gm, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, i8>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, i8>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, i8>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
func.func @mm8(%a: !gm8, %b: !gm8, %c: !gm32) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm8
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm8
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  return
}
