// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv | FileCheck %s

// Raw L1->L0 copies pass their six parameters on in order, add the index
// operand to the source offset and mark what they build. The destination
// takes the source's format, nz and zn swapped by a transposing copy: a
// later automatic load of the same L0 buffer reads that record.

!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1nd = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @l1_to_l0
// CHECK: orvcube.copy_l12l0a %{{.*}}[%{{.*}}], %{{.*}}[%arg4], %arg5, %arg6, %arg5, %arg5, %arg5, %arg6 {transpose = true, velkir.raw_l1_to_l0a} : memref<256xf16, 3>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12l0a {{.*}}, %arg6, %arg5, %arg5, %arg5, %arg5, %arg5 {velkir.raw_l1_to_l0a} : memref<256xf16, 3>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12l0b {{.*}} {transpose = true, velkir.raw_l1_to_l0b} : memref<256xf16, 4>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12l0b_trans {{.*}}, %arg5, %arg6, %arg5, %arg5, %arg5, %arg6 {velkir.raw_l1_to_l0b} : memref<256xf16, 4>, memref<256xf16, 2>
// CHECK-NOT: velkir.raw_l1
func.func @l1_to_l0(%a: !l0a, %b: !l0b, %nz: !l1nz, %nd: !l1nd, %i: index, %p: i32, %q: i32) attributes {velkir.device} {
  velkir.raw_l1_to_l0a %a, %nz[%i], %p, %q, %p, %p, %p, %q {transpose = true} : !l0a, !l1nz
  velkir.raw_l1_to_l0a %a, %nd[%i], %q, %p, %p, %p, %p, %p : !l0a, !l1nd
  velkir.raw_l1_to_l0b %b, %nz[%i], %p, %q, %p, %p, %p, %q {transpose = true} : !l0b, !l1nz
  velkir.raw_l1_to_l0b_trans %b, %nz[%i], %p, %q, %p, %p, %p, %q : !l0b, !l1nz
  return
}

// -----

// The MX scale copies land in the L0A_MX / L0B_MX companion of the placed
// data slot, at offset 0, untransposed and unmarked; the source offset is
// the window's element offset plus the index operand.

!s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!sv = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!a8 = !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b8 = !velkir.tensor<<l0b, f8E5M2>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @mx
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[W:.*]] = arith.constant 128 : index
// CHECK-DAG: %[[HB:.*]] = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<1xi8, 7>
// CHECK-DAG: %[[HA:.*]] = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<1xi8, 6>
// CHECK: %[[SA:.*]] = arith.addi %arg1, %[[W]] : index
// CHECK: orvcube.copy_l12l0a %[[HA]][%[[Z]]], %{{.*}}[%[[SA]]], %arg2, %arg2, %arg2, %arg2, %arg2, %arg2 : memref<1xi8, 6>, memref<256x!velkir.fp8_e8m0, 2>
// CHECK: orvcube.copy_l12l0b %[[HB]][%[[Z]]], {{.*}} : memref<1xi8, 7>, memref<256x!velkir.fp8_e8m0, 2>
// CHECK-NOT: raw_l1_to_l0
func.func @mx(%s: !s, %i: index, %p: i32) attributes {velkir.device} {
  %c512 = arith.constant 512 : i64
  %pa = velkir.make_pointer %c512 : <l0a, f8E4M3FN>
  %pb = velkir.make_pointer %c512 : <l0b, f8E5M2>
  %sh = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %sh, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %a = velkir.make_memref %pa, %l : <l0a, f8E4M3FN>, <<(16, 16)>, <(16, 1)>> -> !a8
  %b = velkir.make_memref %pb, %l : <l0b, f8E5M2>, <<(16, 16)>, <(16, 1)>> -> !b8
  %t = velkir.make_tile() : <(8, 16)>
  %k = velkir.make_coord() : <(1, 0)>
  %w = velkir.tile_slice %s, %t, %k : !s, <(8, 16)>, <(1, 0)>
  velkir.raw_l1_to_l0a_mx %a, %w[%i], %p, %p, %p, %p, %p, %p : !a8, !sv
  velkir.raw_l1_to_l0b_mx %b, %s[%i], %p, %p, %p, %p, %p, %p : !b8, !s
  return
}

// -----

// The copies into FBUF, UB and BIAS and the high-dimensional GM->L1 copy
// pass their parameters on, with `sync` and `pad_value` carried over; the
// L1 fill adds its index to the start and never synchronizes.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!fb = !velkir.tensor<<fbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @others
// CHECK: orvcube.copy_l12fb {{.*}}, %arg6, %arg7, %arg6, %arg7 : memref<256xf16, 10>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12fb_size {{.*}} %arg6 {sync = true} : memref<256xf16, 10>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12fb_size {{.*}} %arg7 : memref<256xf16, 10>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12ub {{.*}}, %arg6, %arg7, %arg6, %arg6, %arg7 : memref<256xf16, 1>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12bt_size {{.*}} %arg7 : memref<256xf16, 8>, memref<256xf16, 2>
// CHECK: orvcube.copy_gm2l1_highdim {{.*}}, %arg6, %arg7, %arg6, %arg8, %arg7 {pad_value = 7 : i32} : memref<256xf16, 2>, memref<256xf16>
// CHECK: orvcube.copy_gm2l1_highdim {{.*}}, %arg8, %arg7 : memref<256xf16, 2>, memref<256xf16>
// CHECK: orvcube.fill_l1 %{{.*}}[%arg9], %arg10, %arg6, %arg7, %arg6 : memref<256xf16, 2>, f16
// CHECK-NOT: sync
// CHECK-NOT: velkir.raw
func.func @others(%gm: !gm, %l1: !l1, %ub: !ub, %bt: !bt, %fb: !fb, %unused: index, %p: i32, %q: i32, %w: i64, %i: index, %h: f16) attributes {velkir.device} {
  velkir.raw_l12fb %fb, %l1, %p, %q, %p, %q : !fb, !l1
  velkir.raw_l12fb_size %fb, %l1, %p {sync = true} : !fb, !l1
  velkir.raw_l12fb_size %fb, %l1, %q : !fb, !l1
  velkir.raw_l12ub %ub, %l1, %p, %q, %p, %p, %q : !ub, !l1
  velkir.raw_l12bt_size %bt, %l1, %q : !bt, !l1
  velkir.raw_gm2l1_highdim %l1, %gm, %p, %q, %p, %w, %q {pad_value = 7 : i32} : !l1, !gm
  velkir.raw_gm2l1_highdim %l1, %gm, %p, %q, %p, %w, %q : !l1, !gm
  velkir.raw_fill_l1 %l1[%i], %h, %p, %q, %p : !l1, f16
  return
}

// -----

// The plain GM->L1 copy: its start and stride operands must be constants
// (here behind an index cast), the extents pass through, everything else is
// fixed: one matrix, zero strides, no format conversion.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @gm2l1
// CHECK-DAG: %[[Z32:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[Z64:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[CC:.*]] = arith.constant 2 : i32
// CHECK: orvcube.copy_gm2l1 %{{.*}}, %{{.*}}, %arg2, %arg3, %[[Z64]], %[[ONE]], %[[Z64]], %[[Z64]], %[[Z32]] l2_cache_ctl %[[CC]] {dst_stride = -1 : i32, m_start = 16 : i32} : memref<256xf16, 2>, memref<256xf16>
// CHECK: orvcube.copy_gm2l1 {{.*}} l2_cache_ctl %[[Z32]] : memref<256xf16, 2>, memref<256xf16>
// CHECK-NOT: velkir.raw_gm2l1
func.func @gm2l1(%l1: !l1, %gm: !gm, %e0: i32, %e1: i32) attributes {velkir.device} {
  %c16 = arith.constant 16 : index
  %m = arith.index_cast %c16 : index to i32
  %z = arith.constant 0 : i32
  %mone = arith.constant -1 : index
  %s = arith.index_cast %mone : index to i32
  velkir.raw_gm2l1 %l1, %gm, %m, %z, %e0, %e1, %s {l2_cache_ctl = 2 : i32} : !l1, !gm
  velkir.raw_gm2l1 %l1, %gm, %z, %z, %e0, %e1, %z : !l1, !gm
  return
}

// -----

// The counts the kernel writes itself: a count that is not a constant may
// be 0 at run time, so the instruction is built inside a guard on each such
// count (the fractal rows and columns of the L1->L0 loads, the burst count
// and length of L1->UB, L1->FBUF and the high-dimensional GM->L1 copy, the
// size of L1->FBUF and L1->BIAS, the rows and columns of the plain GM->L1
// copy); constant counts are left to the instructions' verifiers.

// CHECK-LABEL: func.func @counts
// CHECK: %[[A:.*]] = arith.cmpi ugt, %arg8, %{{.*}} : i32
// CHECK-NEXT: %[[B:.*]] = arith.cmpi ugt, %arg9, %{{.*}} : i32
// CHECK-NEXT: %[[AB:.*]] = arith.andi %[[A]], %[[B]] : i1
// CHECK-NEXT: scf.if %[[AB]] {
// CHECK-NEXT: orvcube.copy_l12l0a {{.*}}, %arg8, %arg9,
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: orvcube.copy_l12l0b
// CHECK-NEXT: %[[U:.*]] = arith.cmpi ugt, %arg8
// CHECK-NEXT: scf.if %[[U]] {
// CHECK-NEXT: orvcube.copy_l12ub
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: %[[F:.*]] = arith.cmpi ugt, %arg9
// CHECK-NEXT: scf.if %[[F]] {
// CHECK-NEXT: orvcube.copy_l12fb
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: %[[FS:.*]] = arith.cmpi ugt, %arg8
// CHECK-NEXT: scf.if %[[FS]] {
// CHECK-NEXT: orvcube.copy_l12fb_size
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: %[[BT:.*]] = arith.cmpi ugt, %arg9
// CHECK-NEXT: scf.if %[[BT]] {
// CHECK-NEXT: orvcube.copy_l12bt_size
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: %[[H:.*]] = arith.cmpi ugt, %arg8
// CHECK-NEXT: scf.if %[[H]] {
// CHECK-NEXT: orvcube.copy_gm2l1_highdim
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: %[[G1:.*]] = arith.cmpi ugt, %arg8
// CHECK-NEXT: %[[G2:.*]] = arith.cmpi ugt, %arg9
// CHECK-NEXT: %[[G:.*]] = arith.andi %[[G1]], %[[G2]] : i1
// CHECK-NEXT: scf.if %[[G]] {
// CHECK-NEXT: orvcube.copy_gm2l1
// CHECK-NEXT: {{^ *[}]$}}

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!fb = !velkir.tensor<<fbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @counts(%gm: !gm, %l1: !l1, %ub: !ub, %bt: !bt, %fb: !fb, %a: !l0a, %b: !l0b, %i: index, %n: i32, %m: i32, %w: i64) attributes {velkir.device} {
  %c1 = arith.constant 1 : i32
  %c32 = arith.constant 32 : i32
  velkir.raw_l1_to_l0a %a, %l1[%i], %c1, %c1, %n, %m, %c1, %c1 : !l0a, !l1
  velkir.raw_l1_to_l0b %b, %l1[%i], %c1, %c1, %c1, %c1, %c1, %c1 : !l0b, !l1
  velkir.raw_l12ub %ub, %l1, %c1, %n, %c1, %c1, %c1 : !ub, !l1
  velkir.raw_l12fb %fb, %l1, %c1, %m, %c1, %c1 : !fb, !l1
  velkir.raw_l12fb_size %fb, %l1, %n : !fb, !l1
  velkir.raw_l12bt_size %bt, %l1, %m : !bt, !l1
  velkir.raw_gm2l1_highdim %l1, %gm, %n, %c1, %c1, %w, %c1 : !l1, !gm
  velkir.raw_gm2l1 %l1, %gm, %c1, %c1, %n, %m, %c1 : !l1, !gm
  return
}
