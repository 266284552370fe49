// Function names that the OrvaneC text also uses for something else (a type,
// a helper, a stub parameter or frame, a standard library name, `main`) are
// refused, naming the clash; every other name gives text that compiles, on
// the host and on the device side. A name the text uses only as a local,
// parameter or member of a body is refused only when that body also uses
// the function's name (or a name derived from it), so that its text does
// not compile. The names tried are the ones the text of the module below
// writes, each as the kernel's name and as the host function's, and the
// stems of the names the text derives from a function
// (Inputs/function_name_cases.py).
//
// REQUIRES: orvanec-syntax-check
// RUN: velkir-translate --mlir-to-orvanec %s -o %t.base.cpp
// RUN: rm -rf %t && mkdir %t
// RUN: %python %S/Inputs/function_name_cases.py generate %s %t.base.cpp %orvanec-standin %t
// RUN: not velkir-translate --mlir-to-orvanec --split-input-file %t/names.mlir -o /dev/null 2> %t/errors.txt
// RUN: %python %S/Inputs/function_name_cases.py batch %t %t/errors.txt | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %t/kernels.mlir -o %t/kernels.cpp
// RUN: %orvanec-syntax-check %t/kernels.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/kernels.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/hosts.mlir -o %t/hosts.cpp
// RUN: %orvanec-syntax-check %t/hosts.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/hosts.cpp
// RUN: %python %S/Inputs/function_name_cases.py refusals %t %orvanec-syntax-check | FileCheck %s --check-prefix=REFUSED
// RUN: FileCheck %s --check-prefix=CLASH < %t/errors.txt

// CHECK-NOT: unexpected
// CHECK: kernel names: {{[1-9][0-9]*}} refused, {{[0-9]+}} accepted
// CHECK-NEXT: host names: {{[1-9][0-9]*}} refused, {{[1-9][0-9]*}} accepted
// CHECK-NEXT: body-only names refused: {{[0-9]+}}

// REFUSED-NOT: unexpected
// REFUSED: refusals checked

// CLASH-DAG: function name 'int32_t': the text names it 'int32_t', which it already uses for something else; rename the function
// CLASH-DAG: function name 'main': the text names it 'main', the program's entry point in C++; rename the function
// CLASH-DAG: function name 'bytes': the text derives the name '__tolverndsl_frame_bytes' from it, which it already uses for something else; rename the function

module {
  func.func @kernelslot(%v: i64) attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @hostslot(%x: i64) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    velkir.kernel_launch @kernelslot(%n) [%x] : i64
    return
  }
}
