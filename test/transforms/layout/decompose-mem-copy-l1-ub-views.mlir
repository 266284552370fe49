// RUN: velkir-opt %s --split-input-file --decompose-mem-copy --verify-diagnostics | FileCheck %s

// An L1->UB copy of a tile_slice of a larger NZ tensor moves its fractal
// columns one burst each: 2 columns of 16 x 16 f16 (16 blocks), 3 fractals
// (48 blocks) apart in L1 and packed in UB. A whole tensor moves as one
// burst of its span.

!l1 = !velkir.tensor<<l1, f16>, <<(48, 64)>, <(64, 1)>>, <<(4, 3, 16, 16)>, <(768, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @tile
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[TWO:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[LEN:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[GAP:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : i32
// CHECK: velkir.raw_l12ub %{{.*}}, %{{.*}}, %[[ZERO]], %[[TWO]], %[[LEN]], %[[GAP]], %[[ZERO]]
// CHECK: velkir.raw_l12ub %{{.*}}, %{{.*}}, %[[ZERO]], %[[ONE]], %[[GAP]], %[[ZERO]], %[[ZERO]]
func.func @tile(%w: !l1, %u: !ub, %whole: !l1t, %n: i64) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(16, 32)>
  %o = velkir.make_coord(%n, %n) : <(-1, -1)>
  %v = velkir.tile_slice %w, %t, %o : !l1, <(16, 32)>, <(-1, -1)>
  velkir.mem_copy %u, %v l2_cache_ctl %z unit_flag %z : !ub, !velkir.tensor<<l1, f16>, <<(16, 32)>, <(64, 1)>>, <<(2, 1, 16, 16)>, <(768, 256, 16, 1)>>, nd2nz>
  velkir.mem_copy %u, %whole l2_cache_ctl %z unit_flag %z : !ub, !l1t
  return
}

// -----

// Rows of 8 f16 (16 bytes) of a plain L1 tensor are no whole burst.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>

func.func @rows(%w: !l1, %u: !ub) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(8, 8)>
  %o = velkir.make_coord() : <(1, 1)>
  %v = velkir.tile_slice %w, %t, %o : !l1, <(8, 8)>, <(1, 1)>
  // expected-error @below {{L1 -> UB source view lies in its L1 tensor with other strides than its UB destination, in blocks that are no whole 32-byte bursts; copy a tile_slice of whole fractal columns (whole 32-byte rows) of the L1 tensor, or the whole tensor}}
  velkir.mem_copy %u, %v l2_cache_ctl %z unit_flag %z : !ub, !velkir.tensor<<l1, f16>, <<(8, 8)>, <(16, 1)>>, <<(8, 8)>, <(16, 1)>>, identity>
  return
}
