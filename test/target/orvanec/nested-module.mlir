// A lowered module wrapped in another module is refused, not translated to
// a text without its kernels (the C API's translation, capture and
// verification: test/capi/CAPIInputTest.c, group unverified-modules).
// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.lowered.mlir
// RUN: sed -e 's/^module {/module {\nmodule {/' -e 's/^}$/}\n}/' %t.lowered.mlir > %t.nested.mlir
// RUN: grep -c '^module {' %t.nested.mlir | FileCheck %s --check-prefix=TWO
// RUN: not velkir-translate --mlir-to-orvanec %t.nested.mlir -o %t.cpp 2>&1 | FileCheck %s
// RUN: not test -s %t.cpp

// TWO: 2
// CHECK: error: OrvaneC translation reads the functions of the module it is given, not of a module nested in it; give the nested module on its own
