// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv | FileCheck %s
// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// The operands of a matmul kernel: placed 16 x 16 fractal slots in L1, L0A,
// L0B and L0C. Each load is one copy of one fractal, no guard.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @matmul_operands
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[A1:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
// CHECK-DAG: %[[B1:.*]] = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
// CHECK-DAG: %[[A:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
// CHECK-DAG: %[[B:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
// CHECK-NOT: scf.if
// CHECK: orvcube.copy_l12l0a %[[A]][%[[ZERO]]], %[[A1]][%[[ZERO]]], %[[I0]], %[[I0]], %[[I1]], %[[I1]], %[[I1]], %[[I1]] :
// CHECK-NEXT: orvcube.copy_l12l0b %[[B]][%[[ZERO]]], %[[B1]][%[[ZERO]]], %[[I0]], %[[I0]], %[[I1]], %[[I1]], %[[I1]], %[[I1]] :
// CHECK-NEXT: orvcube.mmad
// CHECK-NOT: velkir.cube_load
// GENERIC-LABEL: sym_name = "matmul_operands"
// GENERIC: "orvcube.copy_l12l0a"{{.*}}<{transpose = false}>
// GENERIC: "orvcube.copy_l12l0b"{{.*}}<{transpose = false}>
func.func @matmul_operands() attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %k0 = arith.constant 0 : i64
  %k512 = arith.constant 512 : i64
  %pa1 = velkir.make_pointer %k0 : <l1, f16>
  %a1 = velkir.make_memref %pa1, %l : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %pb1 = velkir.make_pointer %k512 : <l1, f16>
  %b1 = velkir.make_memref %pb1, %l : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %pa = velkir.make_pointer %k0 : <l0a, f16>
  %a = velkir.make_memref %pa, %l : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a
  %pb = velkir.make_pointer %k0 : <l0b, f16>
  %b = velkir.make_memref %pb, %l : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b
  %pc = velkir.make_pointer %k0 : <l0c, f32>
  %c = velkir.make_memref %pc, %l : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  velkir.cube_load_a %a, %a1 : !l0a, !l1
  velkir.cube_load_b %b, %b1 : !l0b, !l1
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// -----

// Windows: a whole 32 x 32 buffer moves as 2 x 2 fractals with source pitch
// 512 / 256 = 2; a 16 x 16 window at (16, 16) starts at fractal (1, 1) and
// lands at row fractal 1 of the slot (1 x 512 elements).

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1w = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0aw = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @windows
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[OFF:.*]] = arith.constant 512 : index
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[I2:.*]] = arith.constant 2 : i32
// CHECK: "test.whole"
// CHECK-NEXT: orvcube.copy_l12l0a %{{.*}}[%[[ZERO]]], %{{.*}}[%[[ZERO]]], %[[I0]], %[[I0]], %[[I2]], %[[I2]], %[[I2]], %[[I2]] :
// CHECK-NEXT: "test.window"
// CHECK-NEXT: orvcube.copy_l12l0a %{{.*}}[%[[OFF]]], %{{.*}}[%[[ZERO]]], %[[I1]], %[[I1]], %[[I1]], %[[I1]], %[[I2]], %[[I1]] :
func.func @windows(%d: !l0a, %s: !l1) attributes {velkir.device} {
  "test.whole"() : () -> ()
  velkir.cube_load_a %d, %s : !l0a, !l1
  "test.window"() : () -> ()
  %t = velkir.make_tile() : <(16, 16)>
  %k = velkir.make_coord() : <(1, 1)>
  %sv = velkir.tile_slice %s, %t, %k : !l1, <(16, 16)>, <(1, 1)>
  %k2 = velkir.make_coord() : <(1, 0)>
  %dv = velkir.tile_slice %d, %t, %k2 : !l0a, <(16, 16)>, <(1, 0)>
  velkir.cube_load_a %dv, %sv : !l0aw, !l1w
  return
}

// -----

// Transposing 8-bit loads move row fractals in pairs. 48 x 64 from a
// 64-row stripe into a 64-row slot: the four column fractals are aligned to
// the pair, the three row fractals round up to four, one copy. 64 x 16 (one
// column fractal, not aligned): two copies of two row fractals, the second
// from row fractal 2 into the next 512-element fractal of the slot.

!s64 = !velkir.tensor<<l1, i8>, <<(64, 64)>, <(64, 1)>>, <<(2, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!d64 = !velkir.tensor<<l0b, i8>, <<(64, 64)>, <(64, 1)>>, <<(2, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!s48 = !velkir.tensor<<l1, i8>, <<(48, 64)>, <(64, 1)>>, <<(2, 3, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!d48 = !velkir.tensor<<l0b, i8>, <<(48, 64)>, <(64, 1)>>, <<(2, 3, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!s16 = !velkir.tensor<<l1, i8>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!d16 = !velkir.tensor<<l0b, i8>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>

// CHECK-LABEL: func.func @grouped
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[NEXT:.*]] = arith.constant 512 : index
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[I2:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[I4:.*]] = arith.constant 4 : i32
// CHECK: "test.aligned"
// CHECK-NEXT: orvcube.copy_l12l0b %{{.*}}[%[[ZERO]]], %{{.*}}[%[[ZERO]]], %[[I0]], %[[I0]], %[[I4]], %[[I2]], %[[I4]], %[[I4]] {transpose = true}
// CHECK-NEXT: "test.unaligned"
// CHECK-NEXT: orvcube.copy_l12l0b %{{.*}}[%[[ZERO]]], %{{.*}}[%[[ZERO]]], %[[I0]], %[[I0]], %[[I2]], %[[I1]], %[[I4]], %[[I1]] {transpose = true}
// CHECK-NEXT: orvcube.copy_l12l0b %{{.*}}[%[[NEXT]]], %{{.*}}[%[[ZERO]]], %[[I2]], %[[I0]], %[[I2]], %[[I1]], %[[I4]], %[[I1]] {transpose = true}
// CHECK-NEXT: return
func.func @grouped(%d: !d64, %s: !s64, %d2: !d16, %s2: !s16) attributes {velkir.device} {
  %t = velkir.make_tile() : <(48, 64)>
  %k = velkir.make_coord() : <(0, 0)>
  %sv = velkir.tile_slice %s, %t, %k : !s64, <(48, 64)>, <(0, 0)>
  %dv = velkir.tile_slice %d, %t, %k : !d64, <(48, 64)>, <(0, 0)>
  "test.aligned"() : () -> ()
  velkir.cube_load_b %dv, %sv {transpose = true} : !d48, !s48
  "test.unaligned"() : () -> ()
  velkir.cube_load_b %d2, %s2 {transpose = true} : !d16, !s16
  return
}

// -----

// A non-transposing 8-bit load moves its columns as pairs of 32-column
// fractals: a 16 x 96 window of a 16 x 128 tile into one of a 16 x 128 slot
// moves 2 x ceil(96 / 64) = 4 column fractals, which both hold.

!s128 = !velkir.tensor<<l1, i8>, <<(16, 128)>, <(128, 1)>>, <<(4, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!s96v = !velkir.tensor<<l1, i8>, <<(16, 96)>, <(128, 1)>>, <<(3, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!d128 = !velkir.tensor<<l0a, i8>, <<(16, 128)>, <(128, 1)>>, <<(4, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!d96v = !velkir.tensor<<l0a, i8>, <<(16, 96)>, <(128, 1)>>, <<(3, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>

// CHECK-LABEL: func.func @paired_columns
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[I4:.*]] = arith.constant 4 : i32
// CHECK: orvcube.copy_l12l0a %{{.*}}, %[[I0]], %[[I0]], %[[I1]], %[[I4]], %[[I1]], %[[I1]] : memref<2048xi8, 3>, memref<2048xi8, 2>
func.func @paired_columns(%s: !s128, %d: !d128) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 96)>
  %k = velkir.make_coord() : <(0, 0)>
  %sv = velkir.tile_slice %s, %t, %k : !s128, <(16, 96)>, <(0, 0)>
  %dv = velkir.tile_slice %d, %t, %k : !d128, <(16, 96)>, <(0, 0)>
  velkir.cube_load_a %dv, %sv : !d96v, !s96v
  return
}

// -----

// A copy engine's block mapping fixes the steps: positions (0, 32) and
// (0, 48) of 16 x 64 nz tensors lie 512 and 768 elements in, so the source
// pitch is 2 fractals, the destination pitch 3, one row and m[2] = 3
// columns per copy. A transposing load into L0B steps one fractal less and
// marks its copy as the repeated transposing form.

!t = !velkir.tensor<<l1, f16>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!b = !velkir.tensor<<l0b, f16>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!e = !velkir.copy_engine<nd2nz, block_mapping = [1, 3, 3, 0, 32, 0, 48]>

// CHECK-LABEL: func.func @block_mapping
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[I2:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[I3:.*]] = arith.constant 3 : i32
// CHECK: orvcube.copy_l12l0a %{{.*}}, %[[I0]], %[[I0]], %[[I1]], %[[I3]], %[[I2]], %[[I3]] :
// CHECK-NEXT: orvcube.copy_l12l0b %{{.*}}, %[[I0]], %[[I0]], %[[I1]], %[[I3]], %[[I2]], %[[I2]] {transpose = true, velkir.l1_l0b_transpose_repeat}
// CHECK-NEXT: return
func.func @block_mapping(%a: !a, %b: !b, %s: !t, %e: !e) attributes {velkir.device} {
  velkir.cube_load_a %a, %s using %e : !e : !a, !t
  velkir.cube_load_b %b, %s using %e : !e {transpose = true} : !b, !t
  return
}

// -----

// MX scales follow the data into the slot's L0A_MX companion, once, at
// offset 0: 32 x 128 data with a 32 x 4 scale moves two row fractals of
// scales and ceil(128 / 64) = 2 scale groups, pitch 64 / 32 = 2. A 16 x 64
// data window with the scale window at (16, 2) starts at scale fractal
// (1, 1) and moves one group.

!d = !velkir.tensor<<l1, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!sc = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 4)>, <(4, 1)>>, <<(2, 2, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>
!dw = !velkir.tensor<<l1, f8E4M3FN>, <<(16, 64)>, <(128, 1)>>, <<(2, 1, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!aw = !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 64)>, <(128, 1)>>, <<(2, 1, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!scw = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(4, 1)>>, <<(1, 1, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>

// CHECK-LABEL: func.func @mx_scale
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[I2:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[I4:.*]] = arith.constant 4 : i32
// CHECK-DAG: %[[MX:.*]] = memref.alloc() {velkir.byte_offset = 4096 : i64} : memref<1xi8, 6>
// CHECK-DAG: %[[Q:.*]] = memref.alloc() : memref<128x!velkir.fp8_e8m0, 2>
// CHECK: "test.whole"
// CHECK-NEXT: orvcube.copy_l12l0a %{{.*}}[%[[ZERO]]], %{{.*}}[%[[ZERO]]], %[[I0]], %[[I0]], %[[I2]], %[[I4]], %[[I2]], %[[I2]] :
// CHECK-NEXT: orvcube.copy_l12l0a %[[MX]][%[[ZERO]]], %[[Q]][%[[ZERO]]], %[[I0]], %[[I0]], %[[I2]], %[[I2]], %[[I2]], %[[I2]] : memref<1xi8, 6>
// CHECK-NEXT: "test.window"
// CHECK-NEXT: orvcube.copy_l12l0a %{{.*}}[%[[ZERO]]], %{{.*}}[%[[ZERO]]], %[[I0]], %[[I0]], %[[I1]], %[[I2]], %[[I2]], %[[I1]] :
// CHECK-NEXT: orvcube.copy_l12l0a %[[MX]][%[[ZERO]]], %[[Q]][%[[ZERO]]], %[[I1]], %[[I1]], %[[I1]], %[[I1]], %[[I2]], %[[I1]] : memref<1xi8, 6>
// GENERIC-LABEL: sym_name = "mx_scale"
// GENERIC-COUNT-4: "orvcube.copy_l12l0a"{{.*}}<{transpose = false}>
func.func @mx_scale(%s: !d, %q: !sc) attributes {velkir.device} {
  %sh = velkir.make_shape() : <(32, 128)>
  %st = velkir.make_stride() : <(128, 1)>
  %l = velkir.make_layout %sh, %st : <(32, 128)>, <(128, 1)> -> <<(32, 128)>, <(128, 1)>>
  %k = arith.constant 4096 : i64
  %p = velkir.make_pointer %k : <l0a, f8E4M3FN>
  %a = velkir.make_memref %p, %l : <l0a, f8E4M3FN>, <<(32, 128)>, <(128, 1)>> -> !a
  "test.whole"() : () -> ()
  velkir.cube_load_a %a, %s mx_scale(%q : !sc) : !a, !d
  %t = velkir.make_tile() : <(16, 2)>
  %c = velkir.make_coord() : <(1, 1)>
  %qv = velkir.tile_slice %q, %t, %c : !sc, <(16, 2)>, <(1, 1)>
  %t2 = velkir.make_tile() : <(16, 64)>
  %c2 = velkir.make_coord() : <(0, 0)>
  %sv = velkir.tile_slice %s, %t2, %c2 : !d, <(16, 64)>, <(0, 0)>
  %av = velkir.tile_slice %a, %t2, %c2 : !a, <(16, 64)>, <(0, 0)>
  "test.window"() : () -> ()
  velkir.cube_load_a %av, %sv mx_scale(%qv : !scw) : !aw, !dw
  return
}

// -----

// A source allocated with a storage size may leave its fractal pitch to run
// time: the pitch is counted from its rows, ceil(32 / 16) = 2.

!dyn = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(-1, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @bounded_pitch
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I2:.*]] = arith.constant 2 : i32
// CHECK: orvcube.copy_l12l0a %{{.*}}, %[[I0]], %[[I0]], %[[I2]], %[[I2]], %[[I2]], %[[I2]] :
func.func @bounded_pitch(%d: !l0a) attributes {velkir.device} {
  %s = velkir.make_shape() : <(32, 32)>
  %st = velkir.make_stride() : <(32, 1)>
  %l = velkir.make_layout %s, %st : <(32, 32)>, <(32, 1)> -> <<(32, 32)>, <(32, 1)>>
  %k = arith.constant 0 : i64
  %p = velkir.make_pointer %k : <l1, f16>
  %src = velkir.make_memref %p, %l {storage_size_bytes = 2048} : <l1, f16>, <<(32, 32)>, <(32, 1)>> -> !dyn
  velkir.cube_load_a %d, %src : !l0a, !dyn
  return
}

// -----

// A transposing load records its slot with the fractal order turned (nz to
// zn): the matmul then reads N from the slot's axis 1 (16), not axis 0 (32).

!s = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @transposed_slot
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C32:.*]] = arith.constant 32 : i32
// CHECK: orvcube.copy_l12l0b {{.*}} {transpose = true}
// CHECK-NEXT: orvcube.mmad %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}}, %[[C16]], %[[C32]], %[[C16]],
func.func @transposed_slot(%c: !c, %a: !a, %b: !b, %s: !s) attributes {velkir.device} {
  velkir.cube_load_b %b, %s {transpose = true} : !b, !s
  velkir.matmul %c, %a, %b : !c, !a, !b
  return
}

// -----

// A zn (dn2nz) source runs its fractal rows along logical axis 1: a window
// at logical row 16 starts at fractal column 1, row 0.

!s = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
!sw = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @zn_source
// CHECK-DAG: %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[I1:.*]] = arith.constant 1 : i32
// CHECK: orvcube.copy_l12l0a %{{.*}}, %[[I0]], %[[I1]], %[[I1]], %[[I1]], %[[I1]], %[[I1]] :
func.func @zn_source(%a: !a, %s: !s) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %k = velkir.make_coord() : <(1, 0)>
  %v = velkir.tile_slice %s, %t, %k : !s, <(16, 16)>, <(1, 0)>
  velkir.cube_load_a %a, %v : !a, !sw
  return
}
