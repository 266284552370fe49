// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv | FileCheck %s
// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// ND2NZ of a (64, 48) f16 window into three column stripes of 64 rows: the
// stripe pitch is 1024 / 16 = 64 blocks. A window at row origin 8 starts 8
// rows into the stripe; ND2NZ does not align rows.

!l1 = !velkir.tensor<<l1, f16>, <<(64, 48)>, <(48, 1)>>, <<(3, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>
!l1v = !velkir.tensor<<l1, f16>, <<(8, 48)>, <(48, 1)>>, <<(3, 1, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gmv = !velkir.tensor<<gm, f16>, <<(8, 48)>, <(48, 1)>>, <<(8, 48)>, <(48, 1)>>, identity>

// CHECK-LABEL: func.func @nd2nz
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[ROW8:.*]] = arith.constant 128 : index
// CHECK-DAG: %[[SRC8:.*]] = arith.constant 384 : index
// CHECK-DAG: %[[E8:.*]] = arith.constant 8 : i32
// CHECK-DAG: %[[E48:.*]] = arith.constant 48 : i32
// CHECK-DAG: %[[E64:.*]] = arith.constant 64 : i32
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[RS:.*]] = arith.constant 96 : i64
// CHECK-DAG: %[[Z64:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[L1:.*]] = memref.alloc() : memref<3072xf16, 2>
// CHECK-DAG: %[[GM:.*]] = memref.alloc() {velkir.arg_index = 1 : i64} : memref<3072xf16>
// CHECK: "test.full"
// CHECK-NEXT: orvcube.copy_gm2l1 %[[L1]][%[[Z]]], %[[GM]][%[[Z]]], %[[E64]], %[[E48]], %[[RS]], %[[ONE]], %[[Z64]], %[[Z64]], %[[E64]] l2_cache_ctl %arg2 {nd2nz = true}
// CHECK: "test.row8"
// CHECK-NEXT: orvcube.copy_gm2l1 %[[L1]][%[[ROW8]]], %[[GM]][%[[SRC8]]], %[[E8]], %[[E48]], %[[RS]], %[[ONE]], %[[Z64]], %[[Z64]], %[[E64]] l2_cache_ctl %arg2 {nd2nz = true}
// CHECK-NOT: scf.if
// CHECK-NOT: velkir.dma_gm2l1
// GENERIC-LABEL: sym_name = "nd2nz"
// GENERIC: "orvcube.copy_gm2l1"
// GENERIC-SAME: <{dn2nz = false, dst_n_stride = 1 : i32, dst_stride = 0 : i32, k_start = 0 : i32, m_start = 0 : i32, mx_scale = false, nd2nz = true, smallc0_en = false}>
func.func @nd2nz(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  "test.full"() : () -> ()
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  %t = velkir.make_tile() : <(8, 48)>
  %k = velkir.make_coord() : <(1, 0)>
  %dv = velkir.tile_slice %d, %t, %k : !l1, <(8, 48)>, <(1, 0)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(8, 48)>, <(1, 0)>
  "test.row8"() : () -> ()
  velkir.dma_gm2l1 %dv, %sv using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1v, !gmv
  return
}

// -----

// The matmul operand: a 16 x 16 f16 tile into one fractal of an L1 buffer
// placed by make_pointer / make_memref.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @placed
// CHECK-DAG: %[[E16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[RS:.*]] = arith.constant 32 : i64
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[Z64:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[L1:.*]] = memref.alloc() {velkir.byte_offset = 1024 : i64} : memref<256xf16, 2>
// CHECK: orvcube.copy_gm2l1 %[[L1]][%{{.*}}], %{{.*}}[%{{.*}}], %[[E16]], %[[E16]], %[[RS]], %[[ONE]], %[[Z64]], %[[Z64]], %[[E16]] l2_cache_ctl %arg1 {nd2nz = true}
func.func @placed(%g: !gm, %c: i32) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %a0 = arith.constant 1024 : i64
  %p = velkir.make_pointer %a0 : <l1, f16>
  %u = velkir.make_memref %p, %l : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  velkir.dma_gm2l1 %u, %g using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  "test.use"(%u) : (!l1) -> ()
  return
}

// -----

// DN2NZ: the extents swap, and the window at (16, 16) starts one fractal
// column (256) and one stripe (512) in.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1v = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!gmv = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(32, 1)>>, <<(16, 16)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @dn2nz
// CHECK-DAG: %[[OFF:.*]] = arith.constant 768 : index
// CHECK-DAG: %[[E16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C0S:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[RS:.*]] = arith.constant 64 : i64
// CHECK: orvcube.copy_gm2l1 %{{.*}}[%[[OFF]]], %{{.*}}[%{{.*}}], %[[E16]], %[[E16]], %[[RS]], %{{.*}}, %{{.*}}, %{{.*}}, %[[C0S]] l2_cache_ctl %arg2 {dn2nz = true}
func.func @dn2nz(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<dn2nz>
  %t = velkir.make_tile() : <(16, 16)>
  %k = velkir.make_coord() : <(1, 1)>
  %dv = velkir.tile_slice %d, %t, %k : !l1, <(16, 16)>, <(1, 1)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(16, 16)>, <(1, 1)>
  velkir.dma_gm2l1 %dv, %sv using %e : !velkir.copy_engine<dn2nz> l2_cache_ctl %c : !l1v, !gmv
  return
}

// -----

// MX scale forms: A-side scales into a dn2nz slot, B-side ones into an
// nd2nz slot, each moved in 16-bit carriers. Extents per form: the legacy
// forms halve the Ks axis, the packed ones count carrier pairs.

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!g_mk = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>
!g_kn = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(2, 16)>, <(16, 1)>>, identity>
!g_m12 = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 1, 2)>, <(2, 2, 1)>>, <<(16, 1, 2)>, <(2, 2, 1)>>, identity>
!g_1m2 = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(1, 16, 2)>, <(32, 2, 1)>>, <<(1, 16, 2)>, <(32, 2, 1)>>, identity>

// CHECK-LABEL: func.func @mx_scale_forms
// CHECK-DAG: %[[E1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[E16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[R2:.*]] = arith.constant 2 : i64
// CHECK-DAG: %[[R32:.*]] = arith.constant 32 : i64
// CHECK: "test.a"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E1]], %[[E16]], %[[R2]], {{.*}} {dn2nz = true, mx_scale = true}
// CHECK: "test.and"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E1]], %[[E16]], %[[R2]], {{.*}} {dn2nz = true, mx_scale = true}
// CHECK: "test.adn"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E1]], %[[E16]], %[[R32]], {{.*}} {mx_scale = true, nd2nz = true}
// CHECK: "test.b"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E1]], %[[E16]], %[[R32]], {{.*}} {mx_scale = true, nd2nz = true}
// CHECK: "test.bnd"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E16]], %[[E1]], %[[R32]], {{.*}} {mx_scale = true, nd2nz = true}
// CHECK: "test.bdn"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E1]], %[[E16]], %[[R2]], {{.*}} {dn2nz = true, mx_scale = true}
// CHECK: "test.packed_b"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E16]], %[[E1]], %[[R32]], {{.*}} {mx_scale = true, nd2nz = true}
func.func @mx_scale_forms(%sa: !sa, %sb: !sb, %mk: !g_mk, %kn: !g_kn, %m12: !g_m12, %x1m2: !g_1m2, %c: i32) attributes {velkir.device} {
  %a = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  %and = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_and>
  %adn = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_adn>
  %b = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_b>
  %bnd = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_bnd>
  %bdn = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_bdn>
  "test.a"() : () -> ()
  velkir.dma_gm2l1 %sa, %mk using %a : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !g_mk
  "test.and"() : () -> ()
  velkir.dma_gm2l1 %sa, %m12 using %and : !velkir.copy_engine<mx_scale_and> l2_cache_ctl %c : !sa, !g_m12
  "test.adn"() : () -> ()
  velkir.dma_gm2l1 %sa, %x1m2 using %adn : !velkir.copy_engine<mx_scale_adn> l2_cache_ctl %c : !sa, !g_1m2
  "test.b"() : () -> ()
  velkir.dma_gm2l1 %sb, %kn using %b : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %c : !sb, !g_kn
  "test.bnd"() : () -> ()
  velkir.dma_gm2l1 %sb, %x1m2 using %bnd : !velkir.copy_engine<mx_scale_bnd> l2_cache_ctl %c : !sb, !g_1m2
  "test.bdn"() : () -> ()
  velkir.dma_gm2l1 %sb, %m12 using %bdn : !velkir.copy_engine<mx_scale_bdn> l2_cache_ctl %c : !sb, !g_m12
  "test.packed_b"() : () -> ()
  velkir.dma_gm2l1 %sb, %x1m2 using %b : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %c : !sb, !g_1m2
  return
}

// -----

// Matrices of a rank-3 source: stack_m assembles the four 16-row matrices
// one after another (destination matrix stride M = 16 rows); batched copies
// them into their own matrix slots (512 elements = 32 blocks apart). The
// source matrices lie 512 elements = 1024 bytes apart. A stack_m window at
// row 64 of a 128-row slot starts 64 rows into the stripe: its row origin
// counts once.

!g3 = !velkir.tensor<<gm, f16>, <<(4, 16, 32)>, <(512, 32, 1)>>, <<(4, 16, 32)>, <(512, 32, 1)>>, identity>
!l64 = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l3 = !velkir.tensor<<l1, f16>, <<(4, 16, 32)>, <(512, 32, 1)>>, <<(4, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>
!l128 = !velkir.tensor<<l1, f16>, <<(128, 32)>, <(32, 1)>>, <<(2, 8, 16, 16)>, <(2048, 256, 16, 1)>>, nd2nz>
!l128v = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(2048, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @matrices
// CHECK-DAG: %[[B:.*]] = arith.constant 4 : i32
// CHECK-DAG: %[[E16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[E32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[RS:.*]] = arith.constant 64 : i64
// CHECK-DAG: %[[SMS:.*]] = arith.constant 1024 : i64
// CHECK-DAG: %[[M:.*]] = arith.constant 16 : i64
// CHECK-DAG: %[[DMS:.*]] = arith.constant 32 : i64
// CHECK-DAG: %[[P64:.*]] = arith.constant 64 : i32
// CHECK-DAG: %[[P128:.*]] = arith.constant 128 : i32
// CHECK-DAG: %[[ROW64:.*]] = arith.constant 1024 : index
// CHECK: "test.stack_m"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E16]], %[[E32]], %[[RS]], %[[B]], %[[SMS]], %[[M]], %[[P64]] l2_cache_ctl
// CHECK: "test.batched"
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[E16]], %[[E32]], %[[RS]], %[[B]], %[[SMS]], %[[DMS]], %[[E16]] l2_cache_ctl
// CHECK: "test.stack_m_window"
// CHECK-NEXT: orvcube.copy_gm2l1 %{{.*}}[%[[ROW64]]], {{.*}}, %[[E16]], %[[E32]], %[[RS]], %[[B]], %[[SMS]], %[[M]], %[[P128]] l2_cache_ctl
func.func @matrices(%s: !g3, %d: !l64, %d3: !l3, %d128: !l128, %c: i32) attributes {velkir.device} {
  %st = velkir.make_copy_engine : !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m>
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  "test.stack_m"() : () -> ()
  velkir.dma_gm2l1 %d, %s using %st : !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m> l2_cache_ctl %c : !l64, !g3
  "test.batched"() : () -> ()
  velkir.dma_gm2l1 %d3, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l3, !g3
  %t = velkir.make_tile() : <(64, 32)>
  %k = velkir.make_coord() : <(1, 0)>
  %dv = velkir.tile_slice %d128, %t, %k : !l128, <(64, 32)>, <(1, 0)>
  "test.stack_m_window"() : () -> ()
  velkir.dma_gm2l1 %dv, %s using %st : !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m> l2_cache_ctl %c : !l128v, !g3
  return
}

// -----

// A block mapping repeats 16 x 16 blocks twice: 16 elements (32 bytes) on
// in the source, one fractal stripe (256 elements, 16 blocks) on in L1.

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!map = !velkir.copy_engine<nd2nz, block_mapping = [16, 16, 2, 0, 16, 0, 16]>

// CHECK-LABEL: func.func @block_mapping
// CHECK-DAG: %[[E16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[REP:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[SMS:.*]] = arith.constant 32 : i64
// CHECK-DAG: %[[DMS:.*]] = arith.constant 16 : i64
// CHECK: orvcube.copy_gm2l1 {{.*}}, %[[E16]], %[[E16]], %{{.*}}, %[[REP]], %[[SMS]], %[[DMS]], %[[E16]] l2_cache_ctl
func.func @block_mapping(%s: !gm, %d: !l1, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !map
  velkir.dma_gm2l1 %d, %s using %e : !map l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Packed 4-bit elements: the contiguous extent and the byte strides count
// whole bytes (two elements each); C0 is 64 elements.

!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(2, 16, 64)>, <(1024, 64, 1)>>, <<(2, 16, 64)>, <(1024, 64, 1)>>, identity>
!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(2, 16, 64)>, <(1024, 64, 1)>>, <<(2, 1, 1, 16, 64)>, <(1024, 1024, 1024, 64, 1)>>, nd2nz>

// CHECK-LABEL: func.func @sub_byte
// CHECK-DAG: %[[B:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[E16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[E32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[RS:.*]] = arith.constant 32 : i64
// CHECK-DAG: %[[SMS:.*]] = arith.constant 512 : i64
// CHECK-DAG: %[[DMS:.*]] = arith.constant 16 : i64
// CHECK: orvcube.copy_gm2l1 {{.*}}, %[[E16]], %[[E32]], %[[RS]], %[[B]], %[[SMS]], %[[DMS]], %[[E16]] l2_cache_ctl
func.func @sub_byte(%s: !gm, %d: !l1, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Extents known only at run time guard the copy.

!gm = !velkir.tensor<<gm, f16>, <<(-1, 32)>, <(32, 1)>>, <<(-1, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @guarded
// CHECK: %[[ROWS:.*]] = arith.index_cast %{{.*}} : index to i32
// CHECK: %[[POS:.*]] = arith.cmpi ugt, %[[ROWS]], %{{.*}} : i32
// CHECK-NEXT: scf.if %[[POS]] {
// CHECK-NEXT: orvcube.copy_gm2l1 {{.*}}, %[[ROWS]], %{{.*}} l2_cache_ctl
func.func @guarded(%s: !gm, %d: !l1, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// MX data with K on the C0 axis (no load reads it along the outer axis):
// the stripes between roundUp(K, 32) and roundUp(K, 64) are zero-filled.
// K = 20 fills the second stripe, 32 x 16 = 512 elements in, 16 rows long;
// K = 40 ends on a 64-element group and the fill's condition is false.

!l20 = !velkir.tensor<<l1, f8E4M3FN>, <<(16, 20)>, <(20, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l40 = !velkir.tensor<<l1, f8E4M3FN>, <<(16, 40)>, <(40, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!g20 = !velkir.tensor<<gm, f8E4M3FN>, <<(16, 20)>, <(20, 1)>>, <<(16, 20)>, <(20, 1)>>, identity>
!g40 = !velkir.tensor<<gm, f8E4M3FN>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>

// CHECK-LABEL: func.func @mx_c0_tail
// CHECK-DAG: %[[TRUE:.*]] = arith.constant true
// CHECK-DAG: %[[FALSE:.*]] = arith.constant false
// CHECK-DAG: %[[START:.*]] = arith.constant 512 : index
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[ROWS:.*]] = arith.constant 16 : i32
// CHECK: "test.k20"
// CHECK-NEXT: orvcube.copy_gm2l1
// CHECK-NEXT: scf.if %[[TRUE]] {
// CHECK-NEXT: orvcube.fill_l1 %{{.*}}[%[[START]]], %[[ZERO]], %[[ONE]], %[[ROWS]], %[[ZERO]] : memref<1024xf8E4M3FN, 2>, i32
// CHECK-NEXT: }
// CHECK: "test.k40"
// CHECK-NEXT: orvcube.copy_gm2l1
// CHECK-NEXT: scf.if %[[FALSE]] {
// CHECK-NEXT: orvcube.fill_l1
// GENERIC-LABEL: sym_name = "mx_c0_tail"
// GENERIC: "orvcube.fill_l1"
// GENERIC-SAME: <{sync = false}>
func.func @mx_c0_tail(%d20: !l20, %d40: !l40, %a: !g20, %b: !g40, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  "test.k20"() : () -> ()
  velkir.dma_gm2l1 %d20, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l20, !g20
  "test.k40"() : () -> ()
  velkir.dma_gm2l1 %d40, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l40, !g40
  return
}

// -----

// Batched MX data: each matrix slot (1024 elements apart) gets its own fill.

!l3 = !velkir.tensor<<l1, f8E4M3FN>, <<(2, 16, 20)>, <(320, 20, 1)>>, <<(2, 2, 1, 16, 32)>, <(1024, 512, 512, 32, 1)>>, nd2nz>
!g3 = !velkir.tensor<<gm, f8E4M3FN>, <<(2, 16, 20)>, <(320, 20, 1)>>, <<(2, 16, 20)>, <(320, 20, 1)>>, identity>

// CHECK-LABEL: func.func @mx_batched_tail
// CHECK-DAG: %[[START:.*]] = arith.constant 512 : index
// CHECK-DAG: %[[SLOT:.*]] = arith.constant 1024 : index
// CHECK-DAG: %[[B:.*]] = arith.constant 2 : index
// CHECK: orvcube.copy_gm2l1
// CHECK-NEXT: scf.if %{{.*}} {
// CHECK-NEXT: scf.for %[[I:.*]] = %{{.*}} to %[[B]] step %{{.*}} {
// CHECK-NEXT: %[[OFF:.*]] = arith.muli %[[I]], %[[SLOT]] : index
// CHECK-NEXT: %[[AT:.*]] = arith.addi %[[OFF]], %[[START]] : index
// CHECK-NEXT: orvcube.fill_l1 %{{.*}}[%[[AT]]]
func.func @mx_batched_tail(%d: !l3, %s: !g3, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l3, !g3
  return
}
