// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// CHECK-LABEL: func.func @copies
func.func @copies(%ub: memref<64xf32, 1>, %gm: memref<64xf32>, %l1: memref<64xi8>, %i: index,
                  %a: i32, %l: i64) {
  // CHECK: orvvec.copy_gm2ub %{{.*}}[%{{.*}}], %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} : memref<64xf32, 1>, memref<64xf32>
  orvvec.copy_gm2ub %ub[%i], %gm[%i], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<64xf32, 1>, memref<64xf32>
  // CHECK: orvvec.copy_gm2ub_loop {{.*}}, %{{.*}} repeat %{{.*}} stride %{{.*}} l2_cache_ctl %{{.*}} : memref<64xf32, 1>, memref<64xf32>
  orvvec.copy_gm2ub_loop %ub[%i], %gm[%i], %a, %a, %l, %a, %a, %a repeat %a stride %l l2_cache_ctl %a : memref<64xf32, 1>, memref<64xf32>
  // Both buffers in UB and of different element types: not checked.
  // CHECK: orvvec.copy_ub2l1 %{{.*}}[%{{.*}}], %{{.*}}[%{{.*}}], %{{.*}} : memref<64xf32, 1>, memref<64xf32, 1>
  orvvec.copy_ub2l1 %ub[%i], %ub[%i], %a : memref<64xf32, 1>, memref<64xf32, 1>
  // CHECK: orvvec.copy_ub2l1_strided %{{.*}}[%{{.*}}], %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} : memref<64xi8>, memref<64xf32, 1>
  orvvec.copy_ub2l1_strided %l1[%i], %ub[%i], %a, %a, %a, %a : memref<64xi8>, memref<64xf32, 1>
  // CHECK: orvvec.set_copy_pad_val %{{.*}}{{$}}
  orvvec.set_copy_pad_val %a
  return
}

// CHECK-LABEL: func.func @copy_ub2gm
// GENERIC-LABEL: sym_name = "copy_ub2gm"
func.func @copy_ub2gm(%ub: memref<64xf32, 1>, %gm: memref<64xf32>, %i: index,
                      %a: i32, %l: i64, %c: i1) {
  // CHECK: orvvec.copy_ub2gm %{{.*}}[%{{.*}}], %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} : memref<64xf32>, memref<64xf32, 1>
  // GENERIC: "orvvec.copy_ub2gm"(%{{[^)]*}}) <{atomic_add = false}> : (memref<64xf32>, index, memref<64xf32, 1>, index, i32, i32, i32, i64, i32) -> ()
  orvvec.copy_ub2gm %gm[%i], %ub[%i], %a, %a, %l, %a l2_cache_ctl %a : memref<64xf32>, memref<64xf32, 1>
  // CHECK: orvvec.copy_ub2gm {{.*}}, %{{.*}} atomic_add(%{{.*}}) l2_cache_ctl %{{.*}} {atomic_add = true} : memref<64xf32>, memref<64xf32, 1>
  // GENERIC: "orvvec.copy_ub2gm"(%{{[^)]*}}) <{atomic_add = true}> : ({{.*}}, i64, i32, i1) -> ()
  orvvec.copy_ub2gm %gm[%i], %ub[%i], %a, %a, %l, %a atomic_add(%c) l2_cache_ctl %a {atomic_add = true} : memref<64xf32>, memref<64xf32, 1>
  // An empty group reads as no condition; a false flag is not printed.
  // CHECK: orvvec.copy_ub2gm {{.*}}, %{{.*}} l2_cache_ctl %{{.*}} : memref<64xf32>, memref<64xf32, 1>
  // GENERIC: "orvvec.copy_ub2gm"(%{{[^)]*}}) <{atomic_add = false}> : ({{.*}}, i64, i32) -> ()
  orvvec.copy_ub2gm %gm[%i], %ub[%i], %a, %a, %l, %a atomic_add() l2_cache_ctl %a {atomic_add = false} : memref<64xf32>, memref<64xf32, 1>
  return
}

// CHECK-LABEL: func.func @copy_gm2ub_nddma
// GENERIC-LABEL: sym_name = "copy_gm2ub_nddma"
func.func @copy_gm2ub_nddma(%ub: memref<64xf16, 1>, %gm: memref<64xf16>,
                            %i: index, %a: i32, %l: i64, %p: f16) {
  // CHECK: orvvec.copy_gm2ub_nddma {{.*}} l2_cache_ctl %{{.*}} left_padding() right_padding() pad_value %{{.*}} : f16 : memref<64xf16, 1>, memref<64xf16>
  // GENERIC: "orvvec.copy_gm2ub_nddma"({{.*}}) <{nearest = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1>}>
  orvvec.copy_gm2ub_nddma %ub[%i], %gm[%i], %a, %a, %a, %a, %a, %l, %l, %l, %l, %l, %l, %l, %l, %l, %l l2_cache_ctl %a left_padding() right_padding() pad_value %p : f16 : memref<64xf16, 1>, memref<64xf16>
  // CHECK: left_padding(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}) right_padding(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}) pad_value %{{.*}} : i32 {nearest = true} : memref<64xf16, 1>, memref<64xf16>
  // GENERIC: <{nearest = true, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 1>}>
  orvvec.copy_gm2ub_nddma %ub[%i], %gm[%i], %a, %a, %a, %a, %a, %l, %l, %l, %l, %l, %l, %l, %l, %l, %l l2_cache_ctl %a left_padding(%a, %a, %a, %a, %a) right_padding(%a, %a, %a, %a, %a) pad_value %a : i32 {nearest = true} : memref<64xf16, 1>, memref<64xf16>
  return
}

// CHECK-LABEL: func.func @ssbuf
func.func @ssbuf(%b: memref<8xi32>, %o: index) -> f32 {
  // The loaded type need not be the element type.
  // CHECK: %[[V:.*]] = orvvec.ssbuf_load %{{.*}}[%{{.*}}] : memref<8xi32> -> f32
  %v = orvvec.ssbuf_load %b[%o] : memref<8xi32> -> f32
  // CHECK: orvvec.ssbuf_store %[[V]], %{{.*}}[%{{.*}}] : f32, memref<8xi32>
  orvvec.ssbuf_store %v, %b[%o] : f32, memref<8xi32>
  return %v : f32
}
