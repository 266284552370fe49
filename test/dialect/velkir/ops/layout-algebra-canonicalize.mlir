// RUN: velkir-opt %s --canonicalize --split-input-file | FileCheck %s

// No layout-algebra operation folds or has canonicalization patterns: every
// operation whose result is used stays as it is, even over constants.

// CHECK-LABEL: func.func @kept
func.func @kept(%n: i64) -> (!velkir.shape<(-1, 8)>, !velkir.coord<(0, -1)>, i64, i64, i64, i64) {
  %c1 = arith.constant 1 : i64
  %c7 = arith.constant 7 : i64
  // CHECK: velkir.make_shape(%{{.*}}) : <(-1, 8)>
  %s = velkir.make_shape(%c7) : <(-1, 8)>
  // CHECK: velkir.make_coord(%{{.*}}) : <(0, -1)>
  %c = velkir.make_coord(%n) : <(0, -1)>
  // CHECK: velkir.extract_dim %{{.*}}[1] : !velkir.shape<(-1, 8)>
  %d = velkir.extract_dim %s[1] : !velkir.shape<(-1, 8)>
  // CHECK: velkir.int_select %{{.*}}, %{{.*}}, %{{.*}} : i64
  %i = velkir.int_select %c1, %c7, %d : i64
  // CHECK: velkir.int_select %{{.*}}, %{{.*}} : i64
  %j = velkir.int_select %c1, %c1 : i64
  // CHECK: velkir.assume_positive %{{.*}} : i64
  %p = velkir.assume_positive %c7 : i64
  return %s, %c, %d, %i, %j, %p : !velkir.shape<(-1, 8)>, !velkir.coord<(0, -1)>, i64, i64, i64, i64
}

// -----

// The operations are pure: one whose result is unused is erased.

// CHECK-LABEL: func.func @unused
// CHECK-NOT: velkir.
// CHECK: return
func.func @unused(%n: i64) {
  %s = velkir.make_shape(%n) : <-1>
  %d = velkir.extract_dim %s[0] : !velkir.shape<-1>
  return
}
