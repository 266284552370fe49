// RUN: velkir-opt %s -allow-unregistered-dialect -pass-pipeline='builtin.module(velkir-simplify-layout)' | FileCheck %s

// Folds of permutations, identity reshapes and static coordinate
// arithmetic; the remaining index-to-coordinate conversions and ceiling
// divisions become integer arithmetic. The greedy driver folds and
// deduplicates constants, so values are checked, not creation order.

!g3 = !velkir.tensor<<gm, f32>, <<(2, 4, 8)>, <(32, 8, 1)>>, <<(2, 4, 8)>, <(32, 8, 1)>>, identity>
!l24 = !velkir.layout<<(2, 4)>, <(-9223372036854775808, 1)>>

// CHECK-LABEL: func.func @permutations
// CHECK-SAME: (%[[G:[^:]*]]:
// CHECK: %[[P:.*]] = velkir.permute_view %[[G]] dims = [2, 0, 1]
// CHECK-NOT: permute_view
// CHECK: return %[[P]], %[[G]], %[[G]]
func.func @permutations(%g: !g3) -> (!velkir.tensor<<gm, f32>, <<(8, 2, 4)>, <(1, 32, 8)>>, <<(8, 2, 4)>, <(1, 32, 8)>>, identity>, !g3, !g3) {
  %a = velkir.permute_view %g dims = [0, 2, 1] : !g3
  %b = velkir.permute_view %a dims = [1, 0, 2] : !velkir.tensor<<gm, f32>, <<(2, 8, 4)>, <(32, 1, 8)>>, <<(2, 8, 4)>, <(32, 1, 8)>>, identity>
  %c = velkir.permute_view %g dims = [0, 1, 2] : !g3
  // [2, 0, 1] over [1, 2, 0] is the identity.
  %d = velkir.permute_view %g dims = [1, 2, 0] : !g3
  %e = velkir.permute_view %d dims = [2, 0, 1] : !velkir.tensor<<gm, f32>, <<(4, 8, 2)>, <(8, 1, 32)>>, <<(4, 8, 2)>, <(8, 1, 32)>>, identity>
  return %b, %c, %e : !velkir.tensor<<gm, f32>, <<(8, 2, 4)>, <(1, 32, 8)>>, <<(8, 2, 4)>, <(1, 32, 8)>>, identity>, !g3, !g3
}

// CHECK-LABEL: func.func @reshapes
// CHECK-SAME: (%[[G:[^:]*]]:
// CHECK: %[[R:.*]] = velkir.reshape_view %[[G]] new_shape = [2, 4, -1]
// CHECK: return %[[G]], %[[R]]
func.func @reshapes(%g: !g3, %n: i64) -> (!g3, !velkir.tensor<<gm, f32>, <<(2, 4, -1)>, <(-1, -1, 1)>>, <<(2, 4, -1)>, <(-1, -1, 1)>>, identity>) {
  %a = velkir.reshape_view %g new_shape = [2, 4, 8] : !g3
  %b = velkir.reshape_view %g new_shape = [2, 4, -1](%n) : !g3
  return %a, %b : !g3, !velkir.tensor<<gm, f32>, <<(2, 4, -1)>, <(-1, -1, 1)>>, <<(2, 4, -1)>, <(-1, -1, 1)>>, identity>
}

// A run-time coordinate leaf, or a stride that make_stride supplies at run
// time (-1), blocks the fold.
// CHECK-LABEL: func.func @crd2idx
// CHECK-DAG: %[[TEN:.*]] = arith.constant 10 : i64
// CHECK-DAG: %[[DYN:.*]] = velkir.crd2idx %{{.*}}, %{{.*}} : <(1, -1)>
// CHECK-DAG: %[[RTS:.*]] = velkir.crd2idx %{{.*}}, %{{.*}} : <(1, 2)>, <<(4, 8)>, <(-1, 1)>>
// CHECK: return %[[TEN]], %[[DYN]], %[[RTS]]
func.func @crd2idx(%n: i64) -> (i64, i64, i64) {
  %s = velkir.make_shape() : <(4, 8)>
  %t = velkir.make_stride() : <(8, 1)>
  %l = velkir.make_layout %s, %t : <(4, 8)>, <(8, 1)> -> <<(4, 8)>, <(8, 1)>>
  %c = velkir.make_coord() : <(1, 2)>
  %i = velkir.crd2idx %c, %l : <(1, 2)>, !velkir.layout<<(4, 8)>, <(8, 1)>>
  %d = velkir.make_coord(%n) : <(1, -1)>
  %j = velkir.crd2idx %d, %l : <(1, -1)>, !velkir.layout<<(4, 8)>, <(8, 1)>>
  %rs = velkir.make_stride(%n) : <(-1, 1)>
  %rl = velkir.make_layout %s, %rs : <(4, 8)>, <(-1, 1)> -> <<(4, 8)>, <(-1, 1)>>
  %k = velkir.crd2idx %c, %rl : <(1, 2)>, !velkir.layout<<(4, 8)>, <(-1, 1)>>
  return %i, %j, %k : i64, i64, i64
}

// A static index over static extents folds; the coordinate keeps the
// shape's nesting and wraps past the last element.
// CHECK-LABEL: func.func @static_idx2crd
// CHECK-DAG: %[[A:.*]] = velkir.make_coord() : <(1, 3)>
// CHECK-DAG: %[[B:.*]] = velkir.make_coord() : <(0, 1)>
// CHECK-DAG: %[[C:.*]] = velkir.make_coord() : <((0, 1), 3)>
// CHECK-DAG: velkir.crd2idx %[[A]], %{{.*}} : <(1, 3)>
// CHECK-DAG: velkir.crd2idx %[[B]], %{{.*}} : <(0, 1)>
// CHECK-DAG: velkir.crd2idx %[[C]], %{{.*}} : <((0, 1), 3)>
// CHECK-NOT: velkir.idx2crd
// CHECK: return
func.func @static_idx2crd(%l: !l24, %ln: !velkir.layout<<((2, 2), 4)>, <((-9223372036854775808, 1), 1)>>) -> (i64, i64, i64) {
  %c7 = arith.constant 7 : i64
  %c9 = arith.constant 9 : i64
  %s = velkir.make_shape() : <(2, 4)>
  %a = velkir.idx2crd %c7, %s : <(2, 4)>
  %b = velkir.idx2crd %c9, %s : <(2, 4)>
  %n = velkir.make_shape() : <((2, 2), 4)>
  %c = velkir.idx2crd %c7, %n : <((2, 2), 4)>
  %i = velkir.crd2idx %a, %l : <(-1, -1)>, !l24
  %j = velkir.crd2idx %b, %l : <(-1, -1)>, !l24
  %k = velkir.crd2idx %c, %ln : <((-1, -1), -1)>, !velkir.layout<<((2, 2), 4)>, <((-9223372036854775808, 1), 1)>>
  return %i, %j, %k : i64, i64, i64
}

// A run-time index over static extents: divisions and remainders by the
// row-major strides.
// CHECK-LABEL: func.func @dynamic_idx2crd
// CHECK-SAME: (%[[X:[^:]*]]: i64
// CHECK-DAG: %[[C4:.*]] = arith.constant 4 : i64
// CHECK-DAG: %[[C2:.*]] = arith.constant 2 : i64
// CHECK: %[[Q:.*]] = arith.divsi %[[X]], %[[C4]] : i64
// CHECK: %[[R0:.*]] = arith.remsi %[[Q]], %[[C2]] : i64
// CHECK: %[[R1:.*]] = arith.remsi %[[X]], %[[C4]] : i64
// CHECK: %[[M:.*]] = velkir.make_coord(%[[R0]], %[[R1]]) : <(-1, -1)>
// CHECK: return %[[M]]
func.func @dynamic_idx2crd(%x: i64) -> !velkir.coord<(-1, -1)> {
  %s = velkir.make_shape() : <(2, 4)>
  %c = velkir.idx2crd %x, %s : <(2, 4)>
  return %c : !velkir.coord<(-1, -1)>
}

// Run-time extents (-1 and INT64_MIN) are read with extract_dim; a constant
// index over them is never folded, even where the users would take a
// static coordinate.
// CHECK-LABEL: func.func @runtime_extents
// CHECK-SAME: (%[[S:[^:]*]]: !velkir.shape<(4, -1)>, %[[T:[^:]*]]: !velkir.shape<(4, -9223372036854775808)>
// CHECK-DAG: %[[C9:.*]] = arith.constant 9 : i64
// CHECK-DAG: %[[C4:.*]] = arith.constant 4 : i64
// CHECK-DAG: %[[E:.*]] = velkir.extract_dim %[[S]][1]
// CHECK-DAG: %[[Q:.*]] = arith.divsi %[[C9]], %[[E]]
// CHECK-DAG: %[[R0:.*]] = arith.remsi %[[Q]], %[[C4]]
// CHECK-DAG: %[[R1:.*]] = arith.remsi %[[C9]], %[[E]]
// CHECK-DAG: %[[A:.*]] = velkir.make_coord(%[[R0]], %[[R1]]) : <(-1, -1)>
// CHECK-DAG: velkir.crd2idx %[[A]]
// CHECK-DAG: velkir.extract_dim %[[T]][1]
// CHECK-NOT: velkir.idx2crd
// CHECK: return
func.func @runtime_extents(%s: !velkir.shape<(4, -1)>, %t: !velkir.shape<(4, -9223372036854775808)>, %l: !velkir.layout<<(4, 2)>, <(-9223372036854775808, 1)>>) -> (i64, i64) {
  %c9 = arith.constant 9 : i64
  %a = velkir.idx2crd %c9, %s : <(4, -1)>
  %b = velkir.idx2crd %c9, %t : <(4, -9223372036854775808)>
  %i = velkir.crd2idx %a, %l : <(-1, -1)>, !velkir.layout<<(4, 2)>, <(-9223372036854775808, 1)>>
  %j = velkir.crd2idx %b, %l : <(-1, -1)>, !velkir.layout<<(4, 2)>, <(-9223372036854775808, 1)>>
  return %i, %j : i64, i64
}

// Constant conversions that stay: a zero extent, a negative index (its
// leaves would read as markers), and results whose users would not accept
// the static coordinate type (a yield, a return).
// CHECK-LABEL: func.func @idx2crd_kept
// CHECK: velkir.idx2crd %{{.*}}, %{{.*}} : <(0, 4)>
// CHECK: velkir.idx2crd %{{.*}}, %{{.*}} : <(2, 4)>
// CHECK: scf.if
// CHECK: velkir.idx2crd %{{.*}}, %{{.*}} : <(2, 4)>
// CHECK-NEXT: scf.yield
// CHECK: velkir.idx2crd %{{.*}}, %{{.*}} : <(2, 4)>
// CHECK-NEXT: return
func.func @idx2crd_kept(%l: !l24, %cond: i1) -> (i64, i64, !velkir.coord<(-1, -1)>, !velkir.coord<(-1, -1)>) {
  %c7 = arith.constant 7 : i64
  %m1 = arith.constant -1 : i64
  %z = velkir.make_shape() : <(0, 4)>
  %a = velkir.idx2crd %c7, %z : <(0, 4)>
  %i = velkir.crd2idx %a, %l : <(-1, -1)>, !l24
  %s = velkir.make_shape() : <(2, 4)>
  %b = velkir.idx2crd %m1, %s : <(2, 4)>
  %j = velkir.crd2idx %b, %l : <(-1, -1)>, !l24
  %r = scf.if %cond -> (!velkir.coord<(-1, -1)>) {
    %y = velkir.idx2crd %c7, %s : <(2, 4)>
    scf.yield %y : !velkir.coord<(-1, -1)>
  } else {
    %y = velkir.make_coord(%c7, %c7) : <(-1, -1)>
    scf.yield %y : !velkir.coord<(-1, -1)>
  }
  %c = velkir.idx2crd %c7, %s : <(2, 4)>
  return %i, %j, %r, %c : i64, i64, !velkir.coord<(-1, -1)>, !velkir.coord<(-1, -1)>
}

// CHECK-LABEL: func.func @ceil_div
// CHECK-SAME: (%[[S:[^:]*]]: !velkir.shape<(-1, 100)>, %[[T:[^:]*]]: i64
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i64
// CHECK-DAG: %[[E0:.*]] = velkir.extract_dim %[[S]][0]
// CHECK-DAG: %[[E1:.*]] = velkir.extract_dim %[[S]][1]
// CHECK-DAG: %[[LESS:.*]] = arith.subi %[[T]], %[[ONE]]
// CHECK-DAG: %[[SUM:.*]] = arith.addi %[[E1]], %[[LESS]]
// CHECK-DAG: %[[Q:.*]] = arith.divui %[[SUM]], %[[T]]
// CHECK-DAG: %[[A:.*]] = velkir.make_shape(%[[E0]], %[[Q]]) : <(-1, -1)>
// CHECK-DAG: %[[F0:.*]] = velkir.extract_dim %[[S]][0]
// CHECK-DAG: %[[B:.*]] = velkir.make_shape(%[[F0]]) : <(-1, 7)>
// CHECK-DAG: %[[C:.*]] = velkir.make_shape() : <(10, 2)>
// CHECK: return %[[A]], %[[B]], %[[C]]
func.func @ceil_div(%s: !velkir.shape<(-1, 100)>, %t: i64, %f: !velkir.shape<(10, 7)>, %ft: !velkir.tile<4>) -> (!velkir.shape<(-1, -1)>, !velkir.shape<(-1, 7)>, !velkir.shape<(10, 2)>) {
  %dt = velkir.make_tile(%t) : <(-1)>
  %a = velkir.ceil_div %s, %dt : <(-1, 100)>, !velkir.tile<(-1)> -> <(-1, -1)>
  %st = velkir.make_tile() : <(16)>
  %b = velkir.ceil_div %s, %st : <(-1, 100)>, !velkir.tile<(16)> -> <(-1, 7)>
  %c = velkir.ceil_div %f, %ft : <(10, 7)>, !velkir.tile<4> -> <(10, 2)>
  return %a, %b, %c : !velkir.shape<(-1, -1)>, !velkir.shape<(-1, 7)>, !velkir.shape<(10, 2)>
}

// Left alone: a tile that no make_tile builds, and a leading INT64_MIN
// extent, which the shape constructor cannot take as an operand.
// CHECK-LABEL: func.func @ceil_div_kept
// CHECK-COUNT-2: velkir.ceil_div
func.func @ceil_div_kept(%s: !velkir.shape<(-1, 100)>, %t: !velkir.tile<(-1)>, %m: !velkir.shape<(-9223372036854775808, 100)>) -> (!velkir.shape<(-1, -1)>, !velkir.shape<(-9223372036854775808, 7)>) {
  %a = velkir.ceil_div %s, %t : <(-1, 100)>, !velkir.tile<(-1)> -> <(-1, -1)>
  %st = velkir.make_tile() : <(16)>
  %b = velkir.ceil_div %m, %st : <(-9223372036854775808, 100)>, !velkir.tile<(16)> -> <(-9223372036854775808, 7)>
  return %a, %b : !velkir.shape<(-1, -1)>, !velkir.shape<(-9223372036854775808, 7)>
}
