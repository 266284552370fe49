// A launch in a function with neither velkir.host nor velkir.device is
// refused naming the fix, by the first pass of the default pipeline that
// reads the function as device code, as by the translation
// (host-function-invalid.mlir).
// RUN: sed -e 's/^func.func @vadd_host(\(.*\)) attributes {velkir.host} {/func.func @vadd_host(\1) {/' %velkir_src_root/examples/vector_kernel.mlir > %t.mlir
// RUN: not grep -q 'velkir.host}' %t.mlir
// RUN: not velkir-opt %t.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s

// CHECK-NOT: storage-effect model
// CHECK: error: kernel launch in function @vadd_host requires velkir.host on that function
// CHECK-NOT: storage-effect model
