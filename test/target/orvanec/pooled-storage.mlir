// A SIMT kernel pools its placed UB buffers in one declared array; a buffer
// whose storage is larger than its type (a `storage_type`, or the
// `storage_size_bytes` of a hand-placed root) is pooled by its storage, so
// that a window into the upper half of the storage, written by the SIMT
// threads and copied out, stays inside the array. Each kernel goes through
// the pipeline; the pool check then measures every UB access of the lowered
// kernel against the array its text declares.
//
// RUN: split-file %s %t
// RUN: velkir-opt %t/first.mlir --pass-pipeline='%velkir_pipeline' -o %t/first.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/first.lowered.mlir | FileCheck %s --check-prefix=FIRST --strict-whitespace
// RUN: velkir-opt %t/first.lowered.mlir --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=FIRST-POOL
// RUN: velkir-opt %t/last.mlir --pass-pipeline='%velkir_pipeline' -o %t/last.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/last.lowered.mlir | FileCheck %s --check-prefix=LAST --strict-whitespace
// RUN: velkir-opt %t/last.lowered.mlir --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=LAST-POOL
// RUN: velkir-opt %t/hand.mlir --pass-pipeline='%velkir_pipeline' -o %t/hand.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/hand.lowered.mlir | FileCheck %s --check-prefix=HAND --strict-whitespace
// RUN: velkir-opt %t/hand.lowered.mlir --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=HAND-POOL

// A root of 64 f32 over 128 f32 of storage, alone in the pool: the array
// holds the 128 floats, and the window starts 256 bytes in.
// FIRST-LABEL: {{^}}__vector__ __global__ __aicore__ void k(
// FIRST:       {{^}}    __ubuf__ float [[S:buf[0-9]+]][128];
// FIRST-NOT:   {{^}}    __ubuf__ float {{.*}}[
// FIRST:       {{^}}    __ubuf__ float* [[W:view_root[0-9]+]] = reinterpret_cast<__ubuf__ float*>(reinterpret_cast<__ubuf__ uint8_t*>([[S]]) + 256);
// FIRST:       {{^}}    orv_vf_call<k_vf0>(dim3(64), (__ubuf__ float*)[[W]]);
// FIRST:       {{^}}    tolverndsl_92::tolverndsl_copy_ub2gm_align({{.*}}, (__ubuf__ float*)[[W]] + 0, 1, 256,
// FIRST-POOL: remark: pooled UB array buf{{[0-9]+}} of 512 bytes holds 2 accesses, the furthest ending at 512
//--- first.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubw = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
func.func @k(%y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %a = "velkir.onchip_alloc"(%l) <{storage_type = !ubw}> : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %hi = velkir.storage_cast %a {dtype = f32, offset_bytes = 256} : !ub -> !ub
  velkir.vf(%hi : !ub) {
  ^bb0(%w: !ub):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %t64 = arith.extui %t : i32 to i64
    %at = velkir.make_coord(%t64) : <(-1)>
    %h = arith.constant 1.0 : f32
    velkir.memref_store %h, %w, %at : f32, !ub, <(-1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i64}
  velkir.dma_ub2gm %y, %hi l2_cache_ctl %c : !gm, !ub
  return
}

// The storage root placed last, after a plain buffer at 0: the pool ends
// with the root's storage, at byte 768.
// LAST-LABEL: {{^}}__vector__ __global__ __aicore__ void last(
// LAST:       {{^}}    __ubuf__ float [[S:buf[0-9]+]][192];
// LAST-NEXT:  {{^}}    __ubuf__ float* [[R:buf[0-9]+]] = reinterpret_cast<__ubuf__ float*>(reinterpret_cast<__ubuf__ uint8_t*>([[S]]) + 256);
// LAST:       {{^}}    __ubuf__ float* {{view_root[0-9]+}} = reinterpret_cast<__ubuf__ float*>(reinterpret_cast<__ubuf__ uint8_t*>([[R]]) + 256);
// LAST-POOL: remark: pooled UB array buf{{[0-9]+}} of 768 bytes holds 4 accesses, the furthest ending at 768
//--- last.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubw = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
func.func @last(%x: !gm, %y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %a = "velkir.onchip_alloc"(%l) <{storage_type = !ubw}> : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %hi = velkir.storage_cast %a {dtype = f32, offset_bytes = 256} : !ub -> !ub
  velkir.dma_gm2ub %b, %x l2_cache_ctl %c : !ub, !gm
  velkir.vf(%b, %hi : !ub, !ub) {
  ^bb0(%v: !ub, %w: !ub):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %t64 = arith.extui %t : i32 to i64
    %at = velkir.make_coord(%t64) : <(-1)>
    %h = velkir.memref_load %v, %at : !ub, !velkir.coord<(-1)>
    velkir.memref_store %h, %w, %at : f32, !ub, <(-1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i64}
  velkir.dma_ub2gm %y, %hi l2_cache_ctl %c : !gm, !ub
  return
}

// A hand-placed root at UB 0 with 512 bytes of storage for a type of 256.
// HAND-LABEL: {{^}}__vector__ __global__ __aicore__ void hand_placed(
// HAND:       {{^}}    __ubuf__ float [[S:buf[0-9]+]][128];
// HAND:       {{^}}    __ubuf__ float* {{view_root[0-9]+}} = reinterpret_cast<__ubuf__ float*>(reinterpret_cast<__ubuf__ uint8_t*>([[S]]) + 256);
// HAND-POOL: remark: pooled UB array buf{{[0-9]+}} of 512 bytes holds 2 accesses, the furthest ending at 512
//--- hand.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @hand_placed(%y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %a0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %a = velkir.make_memref %p0, %l {storage_size_bytes = 512 : i64} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %hi = velkir.storage_cast %a {dtype = f32, offset_bytes = 256} : !ub -> !ub
  velkir.vf(%hi : !ub) {
  ^bb0(%w: !ub):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %t64 = arith.extui %t : i32 to i64
    %at = velkir.make_coord(%t64) : <(-1)>
    %h = arith.constant 1.0 : f32
    velkir.memref_store %h, %w, %at : f32, !ub, <(-1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i64}
  velkir.dma_ub2gm %y, %hi l2_cache_ctl %c : !gm, !ub
  return
}
