// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s

// CHECK-LABEL: func.func @dumps
func.func @dumps(%r: !orvvec.vreg<f32>, %w: !orvvec.vreg<i64>, %b: memref<64xf32>,
                 %o: index, %d: i64, %n: i64) {
  %c64 = arith.constant 64 : i64
  %c256 = arith.constant 256 : i64
  %cmax = arith.constant 4294967295 : i64
  // The register type prints in its short form.
  // CHECK: orvvec.dump_reg %{{.*}} %{{.*}}, %{{.*}} {dump_dtype = f32} : <f32>
  orvvec.dump_reg %r %d, %c64 {dump_dtype = f32} : !orvvec.vreg<f32>
  // Registers of 64-bit integers may be dumped.
  // CHECK: orvvec.dump_reg %{{.*}} %{{.*}}, %{{.*}} {dump_dtype = i64} : <i64>
  orvvec.dump_reg %w %d, %n {dump_dtype = i64} : <i64>
  // i1 counts as a byte: 256 elements fit.
  // CHECK: orvvec.dump_reg %{{.*}} %{{.*}}, %{{.*}} {dump_dtype = i1} : <f32>
  orvvec.dump_reg %r %cmax, %c256 {dump_dtype = i1} : <f32>
  // CHECK: orvvec.dump_reg %{{.*}} %{{.*}}, %{{.*}} {dump_dtype = !velkir.zufloat8} : <f32>
  orvvec.dump_reg %r %d, %c256 {dump_dtype = !velkir.zufloat8} : <f32>
  // CHECK: orvvec.dump_tensor %{{.*}}[%{{.*}}] %{{.*}}, %{{.*}} {dump_dtype = f16} : memref<64xf32>
  orvvec.dump_tensor %b[%o] %d, %n {dump_dtype = f16} : memref<64xf32>
  return
}
