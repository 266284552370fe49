// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}
// Bytecode in, the same text out.
// RUN: velkir-opt %s --emit-bytecode | velkir-translate --mlir-to-orvanec | FileCheck %s
// Two translations carry identical copies of the helper library.
// RUN: velkir-translate --mlir-to-orvanec %s > %t.again.cpp
// RUN: diff %t.cpp %t.again.cpp

// An empty module: the SIMD include, a blank line, then the helper library
// wrapped in the architecture guard and its namespace, and nothing after it.

// CHECK-NOT: {{.}}
// CHECK: {{^}}#include "c_api/orv_simd.h"
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK-NOT: #include
// CHECK: {{^}}namespace tolverndsl_92 {
// CHECK: {{^}}} // namespace tolverndsl_92
// CHECK-NEXT: {{^}}#endif{{.*}}
// CHECK-NOT: {{.}}
module {}
