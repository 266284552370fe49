// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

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

// GENERIC-LABEL: "func.func"() <{function_type = (!velkir.shape<(4, 8)>
// GENERIC: "velkir.extract_dim"(%{{.*}}) <{index = 1 : i64}> : (!velkir.shape<(4, 8)>) -> i64
// GENERIC: "velkir.extract_dim"(%{{.*}}) <{index = 0 : i64}> {tag} : (!velkir.stride<(8, 1)>) -> i64
