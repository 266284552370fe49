// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Custom forms of the layout-algebra operations. Every form prints back as
// written, also after a trip through generic text and MLIR bytecode.

// CHECK-LABEL: func.func @trees
func.func @trees(%n: i64, %m: i64) -> (!velkir.shape<(-1, (4, -1))>, !velkir.stride<(8, 1)>, !velkir.coord<(-1, 0)>) {
  // CHECK: %[[S:.*]] = velkir.make_shape(%{{.*}}, %{{.*}}) : <(-1, (4, -1))>
  %s = velkir.make_shape(%n, %m) : <(-1, (4, -1))>
  // CHECK: velkir.make_stride() : <(8, 1)>
  %t = velkir.make_stride() : <(8, 1)>
  // The full form of the type is accepted and printed stripped.
  // CHECK: velkir.make_coord(%{{.*}}) {note = "x"} : <(-1, 0)>
  %c = velkir.make_coord(%n) {note = "x"} : !velkir.coord<(-1, 0)>
  return %s, %t, %c : !velkir.shape<(-1, (4, -1))>, !velkir.stride<(8, 1)>, !velkir.coord<(-1, 0)>
}

// CHECK-LABEL: func.func @extract_dim
func.func @extract_dim(%s: !velkir.shape<(4, 8)>, %t: !velkir.stride<(8, 1)>, %c: !velkir.coord<(0, -1)>) -> (i64, i64, i64) {
  // CHECK: %{{.*}} = velkir.extract_dim %{{.*}}[1] : !velkir.shape<(4, 8)>
  %0 = velkir.extract_dim %s[1] : !velkir.shape<(4, 8)>
  // Discardable attributes are kept; `index` is never in the dictionary.
  // CHECK: velkir.extract_dim %{{.*}}[0] {tag} : !velkir.stride<(8, 1)>
  %1 = velkir.extract_dim %t[0] {tag} : !velkir.stride<(8, 1)>
  // CHECK: velkir.extract_dim %{{.*}}[1] : !velkir.coord<(0, -1)>
  %2 = velkir.extract_dim %c[1] : !velkir.coord<(0, -1)>
  return %0, %1, %2 : i64, i64, i64
}

// CHECK-LABEL: func.func @scalars
func.func @scalars(%k: i64, %a: i64, %b: i64, %x: i32, %y: index) -> (i64, i64, i32, index) {
  // CHECK: velkir.int_select %{{.*}}, %{{.*}}, %{{.*}} : i64
  %0 = velkir.int_select %k, %a, %b : i64
  // CHECK: velkir.int_select %{{.*}}, %{{.*}} : i64
  %1 = velkir.int_select %k, %a : i64
  // CHECK: velkir.assume_positive %{{.*}} : i32
  %2 = velkir.assume_positive %x : i32
  // CHECK: velkir.assume_positive %{{.*}} : index
  %3 = velkir.assume_positive %y : index
  return %0, %1, %2, %3 : i64, i64, i32, index
}

// CHECK-LABEL: func.func @layouts
func.func @layouts(%s: !velkir.shape<(16, 32)>, %t: !velkir.stride<(32, 1)>) -> (!velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>, !velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>, i64) {
  // CHECK: %[[L:.*]] = velkir.make_layout %{{.*}}, %{{.*}} : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
  %l = velkir.make_layout %s, %t : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
  // CHECK: velkir.extract_shape %[[L]] : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
  %0 = velkir.extract_shape %l : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
  // CHECK: velkir.extract_stride %[[L]] : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
  %1 = velkir.extract_stride %l : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
  // CHECK: velkir.extract_physical_shape %[[L]] : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
  %2 = velkir.extract_physical_shape %l : !velkir.layout<<(16, 32)>, <(32, 1)>> -> !velkir.shape<(16, 32)>
  // CHECK: velkir.extract_physical_stride %[[L]] : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
  %3 = velkir.extract_physical_stride %l : <<(16, 32)>, <(32, 1)>> -> <(32, 1)>
  // CHECK: velkir.size %[[L]] : <<(16, 32)>, <(32, 1)>>
  %4 = velkir.size %l : <<(16, 32)>, <(32, 1)>>
  return %0, %1, %2, %3, %4 : !velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>, !velkir.shape<(16, 32)>, !velkir.stride<(32, 1)>, i64
}

// CHECK-LABEL: func.func @coordinates
func.func @coordinates(%i: i64, %c: !velkir.coord<(1, -1)>, %l: !velkir.layout<<(4, 8)>, <(8, 1)>>, %s: !velkir.shape<((2, 3), 4)>) -> (i64, !velkir.coord<((-1, -1), -1)>) {
  // CHECK: velkir.crd2idx %{{.*}}, %{{.*}} : <(1, -1)>, <<(4, 8)>, <(8, 1)>>
  %0 = velkir.crd2idx %c, %l : <(1, -1)>, <<(4, 8)>, <(8, 1)>>
  // The result of idx2crd is inferred: a coordinate with the nesting of the
  // shape and every leaf dynamic.
  // CHECK: %[[C:.*]] = velkir.idx2crd %{{.*}}, %{{.*}} : <((2, 3), 4)>
  %1 = velkir.idx2crd %i, %s : <((2, 3), 4)>
  // CHECK: return {{.*}}, %[[C]] : i64, !velkir.coord<((-1, -1), -1)>
  return %0, %1 : i64, !velkir.coord<((-1, -1), -1)>
}

// CHECK-LABEL: func.func @tiles
func.func @tiles(%n: i64, %s: !velkir.shape<(10, 7)>) -> (!velkir.tile<(-1, 4), align = [1, 4]>, !velkir.shape<(10, 2)>) {
  // CHECK: velkir.make_tile(%{{.*}}) : <(-1, 4), align = [1, 4]>
  %t = velkir.make_tile(%n) : <(-1, 4), align = [1, 4]>
  %k = velkir.make_tile() : <4>
  // CHECK: velkir.ceil_div %{{.*}}, %{{.*}} : <(10, 7)>, <4> -> <(10, 2)>
  %q = velkir.ceil_div %s, %k : <(10, 7)>, <4> -> <(10, 2)>
  return %t, %q : !velkir.tile<(-1, 4), align = [1, 4]>, !velkir.shape<(10, 2)>
}

// CHECK-LABEL: func.func @partitions
func.func @partitions(%p: i64) -> (i64, i64) {
  %s = velkir.make_shape() : <(64, 128)>
  // CHECK: %[[T:.*]] = velkir.make_partition_tiler %{{.*}} : <(64, 128)> -> <[64, 128], axis = 0, parts = 2, alignment = 16>
  %t = velkir.make_partition_tiler %s : <(64, 128)> -> <[64, 128], axis = 0, parts = 2, alignment = 16>
  // CHECK: velkir.partition_span %[[T]] : <[64, 128], axis = 0, parts = 2, alignment = 16>
  %0 = velkir.partition_span %t : <[64, 128], axis = 0, parts = 2, alignment = 16>
  // CHECK: velkir.partition_valid %[[T]], %{{.*}} : <[64, 128], axis = 0, parts = 2, alignment = 16>
  %1 = velkir.partition_valid %t, %p : <[64, 128], axis = 0, parts = 2, alignment = 16>
  return %0, %1 : i64, i64
}

// CHECK-LABEL: func.func @tensors
func.func @tensors(%t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %n: !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>) -> (!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>) {
  // Results are inferred from the tensor type, which prints in full.
  // CHECK: velkir.extract_layout %{{.*}} : !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  %0 = velkir.extract_layout %t : !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // CHECK: velkir.extract_layout %{{.*}} : !velkir.tensor<<l1, f16>
  %1 = velkir.extract_layout %n : !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  // CHECK: velkir.extract_physical_layout %{{.*}} : !velkir.tensor<<l1, f16>
  %2 = velkir.extract_physical_layout %n : !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  // CHECK: return {{.*}} : !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>
  return %0, %1, %2 : !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>
}

// CHECK-LABEL: func.func @channels
func.func @channels(%c: !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, 2, same_core>) -> (!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>) {
  // A channel stands for its slot tensor.
  // CHECK: velkir.extract_layout %{{.*}} : !velkir.channel<
  %0 = velkir.extract_layout %c : !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, 2, same_core>
  // CHECK: velkir.extract_physical_layout %{{.*}} : !velkir.channel<
  %1 = velkir.extract_physical_layout %c : !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, 2, same_core>
  // CHECK: return {{.*}} : !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>
  return %0, %1 : !velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>
}

// CHECK-LABEL: func.func @declared_result
func.func @declared_result(%t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) -> !velkir.layout<<(16, 32)>, <(32, 1)>> {
  // The generic form with the declared result equal to the inferred one.
  // CHECK: velkir.extract_layout
  %0 = "velkir.extract_layout"(%t) : (!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) -> !velkir.layout<<(16, 32)>, <(32, 1)>>
  return %0 : !velkir.layout<<(16, 32)>, <(32, 1)>>
}

// GENERIC-LABEL: "func.func"() <{function_type = (!velkir.shape<(4, 8)>
// GENERIC: "velkir.extract_dim"(%{{.*}}) <{index = 1 : i64}> : (!velkir.shape<(4, 8)>) -> i64
// GENERIC: "velkir.extract_dim"(%{{.*}}) <{index = 0 : i64}> {tag} : (!velkir.stride<(8, 1)>) -> i64
