// Scalar arith operations through the default pipeline: every operation
// with an OrvaneC form translates, in device and host code; one without
// is refused by the pipeline, naming it, not by the translation.
//
// RUN: split-file %s %t
// RUN: velkir-opt %t/forms.mlir --pass-pipeline='%velkir_pipeline' -o %t/forms.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/forms.lowered.mlir -o %t/forms.cpp
// RUN: FileCheck %s --input-file=%t/forms.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/forms.cpp %}
// RUN: velkir-opt %t/refused.mlir --pass-pipeline='%velkir_pipeline' --split-input-file --verify-diagnostics

//--- forms.mlir

!g = !velkir.tensor<<gm, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!gf = !velkir.tensor<<gm, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

// CHECK-LABEL: __global__ __aicore__ void k(
// CHECK: int32_t {{t[0-9]+}} = (int32_t)((uint32_t){{[a-z]+[0-9]+}} < 32 ? ((uint32_t){{[a-z]+[0-9]+}} << (uint32_t){{[a-z]+[0-9]+}}) : 0);
// CHECK: int32_t {{t[0-9]+}} = (int32_t)((uint32_t){{[a-z]+[0-9]+}} < 32 ? ((uint32_t){{[a-z]+[0-9]+}} >> (uint32_t){{[a-z]+[0-9]+}}) : 0);
// CHECK: int32_t {{t[0-9]+}} = (int32_t)((uint32_t){{[a-z]+[0-9]+}} < 32 ? ({{[a-z]+[0-9]+}} >> (uint32_t){{[a-z]+[0-9]+}}) : 0);
// CHECK: int32_t {{t[0-9]+}} = (int32_t)((uint32_t){{[a-z]+[0-9]+}} / (uint32_t){{[a-z]+[0-9]+}} + ((uint32_t){{[a-z]+[0-9]+}} % (uint32_t){{[a-z]+[0-9]+}} != 0u));
// CHECK: int32_t {{t[0-9]+}} = (int32_t)(({{[a-z]+[0-9]+}} == -1) ?
// CHECK: int32_t {{t[0-9]+}} = (int32_t)(({{[a-z]+[0-9]+}} == -1) ?
// CHECK: int32_t {{t[0-9]+}} = ({{[a-z]+[0-9]+}} == -1) ? (int32_t)0 : (int32_t)({{[a-z]+[0-9]+}} % {{[a-z]+[0-9]+}});
// CHECK: float {{t[0-9]+}} = __builtin_bit_cast(float, (int32_t)
// CHECK: float {{t[0-9]+}} = ((
// CHECK: float {{t[0-9]+}} = ((
// CHECK: int32_t {{t[0-9]+}} = __builtin_bit_cast(int32_t, (float)
func.func @k(%o: !g, %of: !gf, %a: i32, %b: i32, %x: f32) attributes {velkir.core = "aiv"} {
  %r0 = arith.shli %a, %b : i32
  %r1 = arith.shrui %r0, %b : i32
  %r2 = arith.shrsi %r1, %b : i32
  %r3 = arith.ceildivui %r2, %b : i32
  %r4 = arith.ceildivsi %r3, %b : i32
  %r5 = arith.floordivsi %r4, %b : i32
  %r6 = arith.remsi %r5, %b : i32
  %f0 = arith.bitcast %r6 : i32 to f32
  %f1 = arith.maximumf %f0, %x : f32
  %f2 = arith.minimumf %f1, %x : f32
  %r7 = arith.bitcast %f2 : f32 to i32
  %z = arith.constant 0 : i64
  %at = velkir.make_coord(%z) : <(-1)>
  velkir.memref_store %r7, %o, %at : i32, !g, <(-1)>
  velkir.memref_store %f2, %of, %at : f32, !gf, <(-1)>
  return
}

// Host code: the block count of a ceiling division, and a shift.
// CHECK-LABEL: struct __tolverndsl_frame_launch {
// CHECK: int64_t [[N:t[0-9]+]] = (int64_t)((uint64_t)[[S:__tolverndsl_frame->slot5]] / (uint64_t)16 + ((uint64_t)[[S]] % (uint64_t)16 != 0u));
// CHECK: int64_t {{t[0-9]+}} = (int64_t)((uint64_t)1 < 64 ? ((uint64_t)[[N]] << (uint64_t)1) : 0);
func.func @launch(%o: !g, %of: !gf, %a: i32, %b: i32, %x: f32, %n: i64) attributes {velkir.host} {
  %c16 = arith.constant 16 : i64
  %c1 = arith.constant 1 : i64
  %blocks = arith.ceildivui %n, %c16 : i64
  %twice = arith.shli %blocks, %c1 : i64
  velkir.kernel_launch @k(%twice) [%o, %of, %a, %b, %x] : !g, !gf, i32, i32, f32
  return
}

//--- refused.mlir

!g = !velkir.tensor<<gm, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @k(%o: !g, %a: i32, %b: i32) attributes {velkir.core = "aiv"} {
  // expected-error @+1 {{'arith.mului_extended' has no OrvaneC form; the kernel cannot be translated}}
  %lo, %hi = arith.mului_extended %a, %b : i32
  %z = arith.constant 0 : i64
  %at = velkir.make_coord(%z) : <(-1)>
  velkir.memref_store %hi, %o, %at : i32, !g, <(-1)>
  return
}

// -----

!g = !velkir.tensor<<gm, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @k(%o: !g, %a: i32, %b: i32) attributes {velkir.core = "aiv"} {
  // expected-error @+1 {{'arith.addui_extended' has no OrvaneC form; the kernel cannot be translated}}
  %s, %c = arith.addui_extended %a, %b : i32, i1
  %z = arith.constant 0 : i64
  %at = velkir.make_coord(%z) : <(-1)>
  velkir.memref_store %s, %o, %at : i32, !g, <(-1)>
  return
}

// -----

func.func @k(%x: i32) attributes {velkir.core = "aiv"} {
  return
}

func.func @launch(%a: i32, %b: i32, %n: i64) attributes {velkir.host} {
  // expected-error @+1 {{'arith.mulsi_extended' has no OrvaneC form; the kernel cannot be translated}}
  %lo, %hi = arith.mulsi_extended %a, %b : i32
  velkir.kernel_launch @k(%n) [%hi] : i32
  return
}

// -----

!g = !velkir.tensor<<gm, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

// Device code has no f64 values.
func.func @k(%o: !g, %a: f32) attributes {velkir.core = "aiv"} {
  // expected-error @+1 {{'arith.extf' on f64 has no OrvaneC form in device code}}
  %w = arith.extf %a : f32 to f64
  // expected-error @+1 {{'arith.truncf' on f64 has no OrvaneC form in device code}}
  %n = arith.truncf %w upward : f64 to f32
  %z = arith.constant 0 : i64
  %at = velkir.make_coord(%z) : <(-1)>
  velkir.memref_store %n, %o, %at : f32, !g, <(-1)>
  return
}
