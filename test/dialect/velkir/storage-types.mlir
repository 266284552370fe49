// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s

// CHECK-LABEL: func.func private @storage(!velkir.fp8_e8m0, !velkir.zufloat8, !velkir.fp4x2_e2m1, !velkir.fp4x2_e1m2, !velkir.int4x2)
func.func private @storage(!velkir.fp8_e8m0, !velkir.zufloat8, !velkir.fp4x2_e2m1, !velkir.fp4x2_e1m2, !velkir.int4x2)

// The storage element types are valid builtin memref elements.
// CHECK-LABEL: func.func private @memrefs(memref<4x!velkir.int4x2>, memref<2x8x!velkir.fp8_e8m0>, memref<?x!velkir.fp4x2_e1m2>)
func.func private @memrefs(memref<4x!velkir.int4x2>, memref<2x8x!velkir.fp8_e8m0>, memref<?x!velkir.fp4x2_e1m2>)

// CHECK-LABEL: func.func private @simt(!velkir.simt_vector<"float4">, !velkir.simt_vector<"half2">, !velkir.simt_vector<"zufloat8x2_t">, !velkir.simt_vector<"ulonglong3">, !velkir.simt_vector<"char2">)
func.func private @simt(!velkir.simt_vector<"float4">, !velkir.simt_vector<"half2">, !velkir.simt_vector<"zufloat8x2_t">, !velkir.simt_vector<"ulonglong3">, !velkir.simt_vector<"char2">)
