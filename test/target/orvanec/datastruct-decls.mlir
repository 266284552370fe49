// RUN: velkir-translate --mlir-to-orvanec --verify-diagnostics %s
// RUN: not velkir-translate --mlir-to-orvanec --orvanec-print-partial-output %s 2>/dev/null | FileCheck %s
// The declarations are real layout checks on the host:
// RUN: not velkir-translate --mlir-to-orvanec --orvanec-print-partial-output %s 2>/dev/null > %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// S holds a T: T is declared first, each with its layout assertions, once
// although two functions and several operations use it. A structure only
// reachable through a reference is not declared. Without host functions
// the declarations need <cstddef> alone.

// CHECK-NOT: {{.}}
// CHECK: {{^}}#include "c_api/orv_simd.h"
// CHECK-NEXT: {{^}}#include <cstddef>
// CHECK-EMPTY:
// CHECK-NEXT: #if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK: {{^}}#endif
// CHECK-NEXT: {{^}}struct T {
// CHECK-NEXT: {{^}}    int32_t n;
// CHECK-NEXT: {{^}}    float v[4];
// CHECK-NEXT: {{^}}};
// CHECK-NEXT: {{^}}static_assert(sizeof(T) == 20, "TolvernDSL datastruct sizeof mismatch: T");
// CHECK-NEXT: {{^}}static_assert(alignof(T) == 4, "TolvernDSL datastruct alignof mismatch: T");
// CHECK-NEXT: {{^}}static_assert(offsetof(T, n) == 0, "TolvernDSL datastruct offsetof mismatch: T.n");
// CHECK-NEXT: {{^}}static_assert(offsetof(T, v) == 4, "TolvernDSL datastruct offsetof mismatch: T.v");
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}struct S {
// CHECK-NEXT: {{^}}    bool flag;
// CHECK-NEXT: {{^}}    T t;
// CHECK-NEXT: {{^}}    double d;
// CHECK-NEXT: {{^}}    uint64_t u;
// CHECK-NEXT: {{^}}};
// CHECK-NEXT: {{^}}static_assert(sizeof(S) == 40, "TolvernDSL datastruct sizeof mismatch: S");
// CHECK-NEXT: {{^}}static_assert(alignof(S) == 8, "TolvernDSL datastruct alignof mismatch: S");
// CHECK-NEXT: {{^}}static_assert(offsetof(S, flag) == 0, "TolvernDSL datastruct offsetof mismatch: S.flag");
// CHECK-NEXT: {{^}}static_assert(offsetof(S, t) == 4, "TolvernDSL datastruct offsetof mismatch: S.t");
// CHECK-NEXT: {{^}}static_assert(offsetof(S, d) == 24, "TolvernDSL datastruct offsetof mismatch: S.d");
// CHECK-NEXT: {{^}}static_assert(offsetof(S, u) == 32, "TolvernDSL datastruct offsetof mismatch: S.u");
// CHECK-EMPTY:
// CHECK-NOT: {{^}}struct

!T = !velkir.datastruct<"T", ["n", "v"], [i32, !velkir.array<4xf32>], [0, 4], 20, 4>
!S = !velkir.datastruct<"S", ["flag", "t", "d", "u"], [i1, !T, f64, ui64], [0, 4, 24, 32], 40, 8>
!R = !velkir.datastruct<"OnlyByRef", ["x"], [i32], [0], 4, 4>
module {
  // The translation stops here, after the declarations.
  // expected-error @+1 {{device kernel 'stop' has no body to translate}}
  func.func private @stop()
  func.func @first(%s: !S, %r: !velkir.datastruct_ref<gm, readwrite, !R>) {
    %0 = velkir.datastruct_get %s["t"] : !S
    return
  }
  func.func @second(%s: !S) -> !S {
    return %s : !S
  }
}
