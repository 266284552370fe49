// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Formatted GM sources of velkir.dma_gm2l1 and the rules of the two multi
// copies.

!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 128)>, <(128, 1)>>

// The upper bound (8, 4, 16, 16) asks for 8 bursts of 4 * 16 * 16 halves:
// 16384 bytes, which a destination declaring 16384 bytes holds.
func.func @bounded_copy(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 4, 16, 16>}, %l: !layout) {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 16384 : i64} : <l1, f16>, <<(32, 128)>, <(128, 1)>> -> !l1nz
  %b = velkir.make_buf %d, %a : <<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
  velkir.dma_gm2l1 %b, %s l2_cache_ctl %c : !l1nz, !gmnz
  return
}

// -----

!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 128)>, <(128, 1)>>

func.func @capacity_below_bound(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 4, 16, 16>}, %l: !layout) {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 16000 : i64} : <l1, f16>, <<(32, 128)>, <(128, 1)>> -> !l1nz
  // expected-error @+1 {{'velkir.dma_gm2l1' op L1 destination capacity 16000 bytes is smaller than the bounded FRACTAL_NZ physical allocation of 16384 bytes}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  return
}

// -----

!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 128)>, <(128, 1)>>

func.func @bound_c0_axes(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 4, 16, 8>}, %l: !layout) {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 16384 : i64} : <l1, f16>, <<(32, 128)>, <(128, 1)>> -> !l1nz
  // expected-error @+1 {{FRACTAL_NZ physical upper bound has non-canonical C0 axes}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  return
}

// -----

!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 128)>, <(128, 1)>>

func.func @address_space(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 4, 16, 16>}, %l: !layout) {
  %c = arith.constant 0 : i32
  %a = arith.constant 516096 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 16384 : i64} : <l1, f16>, <<(32, 128)>, <(128, 1)>> -> !l1nz
  // expected-error @+1 {{formatted GM->L1 destination allocation exceeds the 512 KiB L1 address space}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  return
}

// -----

!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @destination_not_a_memref(%s: !gmnz, %d: !l1nz) {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{formatted GM->L1 raw copy requires a statically addressed layout-declared L1 make_memref destination}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  return
}

// -----

!gmzn = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
!l1zn = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>

func.func @dn2nz_source(%s: !gmzn, %d: !l1zn) {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{formatted GM source supports only FRACTAL_NZ/ND2NZ encoding}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1zn, !gmzn
  return
}

// -----

!gmnz = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @loop_carried_source(%s: !gmnz, %d: !l1nz, %n: index) {
  %c = arith.constant 0 : i32
  %lb = arith.constant 0 : index
  %step = arith.constant 1 : index
  %r = scf.for %i = %lb to %n step %step iter_args(%t = %s) -> (!gmnz) {
    // expected-error @+1 {{formatted GM source must be an allocation-root func.func entry block argument}}
    velkir.dma_gm2l1 %d, %t l2_cache_ctl %c : !l1nz, !gmnz
    scf.yield %t : !gmnz
  }
  return
}

// -----

!gmnz = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @formatted_destination(%s: !gmnz, %d: !gmnz) {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{formatted GM storage may appear only as the source operand}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !gmnz, !gmnz
  return
}

// -----

!gmnz = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// The destination's make_buf chain loops back on itself (only possible
// before dominance is checked): the walk stops instead of looping.
func.func @make_buf_cycle(%s: !gmnz) {
  %c = arith.constant 0 : i32
  %id = arith.constant 0 : i64
  // expected-error @+1 {{formatted GM->L1 raw copy requires a statically addressed layout-declared L1 make_memref destination}}
  velkir.dma_gm2l1 %b, %s l2_cache_ctl %c : !l1nz, !gmnz
  %b = velkir.make_buf %b, %id : <<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

//===----------------------------------------------------------------------===//
// Multi copies
//===----------------------------------------------------------------------===//

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @ub_sources_into_nz(%d: !l1nz, %nd: !l1, %s: !ub) {
  %z = arith.constant 0 : i32
  velkir.multi_src_copy %nd, [%s, %s] l2_cache_ctl %z : !l1, !ub, !ub
  // expected-error @+1 {{'velkir.multi_src_copy' op UB sources require an ND L1 destination (no format conversion)}}
  velkir.multi_src_copy %d, [%s, %s] l2_cache_ctl %z : !l1nz, !ub, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @ub_sources_dynamic_l2(%d: !l1, %s: !ub, %c: i32) {
  // expected-error @+1 {{UB-to-L1 multi-source copy requires l2_cache_ctl=0}}
  velkir.multi_src_copy %d, [%s] l2_cache_ctl %c : !l1, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @mixed_sources(%d: !l1, %g: !gm, %u: !ub) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{requires all sources in the same memory space}}
  velkir.multi_src_copy %d, [%g, %u] l2_cache_ctl %z : !l1, !gm, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @multi_src_engine(%d: !l1, %g: !gm, %e: !velkir.copy_engine<identity, dst_nd_arrangement = stack_m>) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{multi-source copy assembles its destination from the ordered sources; it cannot also carry an engine dst_nd_arrangement}}
  velkir.multi_src_copy %d, [%g] using %e : !velkir.copy_engine<identity, dst_nd_arrangement = stack_m> l2_cache_ctl %z : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubw = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>

// Every destination is compared with the first.
func.func @destination_layouts(%a: !ub, %b: !ubw, %s: !gm) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.multi_dst_copy' op requires destinations with matching memory space, dtype, and layouts}}
  velkir.multi_dst_copy[%a, %a, %b], %s l2_cache_ctl %z : !ub, !ub, !ubw, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @broadcast_engine(%a: !ub, %s: !gm, %e: !velkir.copy_engine<nd2nz>) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{broadcast copy requires a layout-matched default engine without addressing overrides}}
  velkir.multi_dst_copy[%a], %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !ub, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @broadcast_from_ub(%a: !ub) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{requires an ND GM source}}
  velkir.multi_dst_copy[%a], %a l2_cache_ctl %z : !ub, !ub
  return
}
