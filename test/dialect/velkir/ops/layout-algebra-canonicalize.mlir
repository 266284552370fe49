// RUN: velkir-opt %s --canonicalize --split-input-file -allow-unregistered-dialect | FileCheck %s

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

// CHECK-LABEL: func.func @kept_all
func.func @kept_all(%k: i64, %t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>)
    -> (!velkir.stride<(32, 1)>, !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>,
        !velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>, i64, i64, !velkir.coord<(-1, -1)>, !velkir.shape<(4, 32)>,
        i64, i64) {
  %c4 = arith.constant 4 : i64
  // CHECK: velkir.make_stride
  %st = velkir.make_stride() : <(32, 1)>
  // CHECK: velkir.extract_layout
  %l = velkir.extract_layout %t : !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // CHECK: velkir.extract_physical_layout
  %pl = velkir.extract_physical_layout %t : !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // CHECK: velkir.extract_shape
  %s = velkir.extract_shape %l : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
  // CHECK: velkir.extract_stride
  %t1 = velkir.extract_stride %l : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
  // CHECK: velkir.extract_physical_shape
  %ps = velkir.extract_physical_shape %pl : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
  // CHECK: velkir.extract_physical_stride
  %pt = velkir.extract_physical_stride %pl : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
  // CHECK: velkir.make_layout
  %ml = velkir.make_layout %s, %st : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
  // CHECK: velkir.size
  %n = velkir.size %ml : <<(16, 32)>, <(32, 1)>>
  // CHECK: velkir.crd2idx
  %crd = velkir.make_coord(%c4, %c4) : <(-1, -1)>
  %x = velkir.crd2idx %crd, %ml : <(-1, -1)>, <<(16, 32)>, <(32, 1)>>
  // CHECK: velkir.idx2crd
  %q = velkir.idx2crd %x, %s : <(16, 32)>
  // CHECK: velkir.make_tile
  %tile = velkir.make_tile(%c4) : <(-1, 1)>
  // CHECK: velkir.ceil_div
  %cd = velkir.ceil_div %s, %tile : <(16, 32)>, <(-1, 1)> -> <(-1, 32)>
  %cdc = velkir.make_shape() : <(4, 32)>
  // CHECK: velkir.make_partition_tiler
  %pt2 = velkir.make_partition_tiler %s : <(16, 32)> -> <[16, 32], axis = 0, parts = 2, alignment = 16>
  // CHECK: velkir.partition_span
  %span = velkir.partition_span %pt2 : <[16, 32], axis = 0, parts = 2, alignment = 16>
  // CHECK: velkir.partition_valid
  %valid = velkir.partition_valid %pt2, %k : <[16, 32], axis = 0, parts = 2, alignment = 16>
  "test.use"(%cd) : (!velkir.shape<(-1, 32)>) -> ()
  return %t1, %ml, %ps, %pt, %s, %st, %n, %x, %q, %cdc, %span, %valid
      : !velkir.stride<(32, 1)>, !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>,
        !velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>, i64, i64, !velkir.coord<(-1, -1)>, !velkir.shape<(4, 32)>,
        i64, i64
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
