// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Custom forms of the scalar global-memory and scalar bit operations. Every
// form prints back as written, also after a trip through generic text and
// MLIR bytecode (which carries the `core` and `rounding` properties).

// CHECK-LABEL: func.func @atomics
func.func @atomics(%p: !velkir.ptr<gm, f32>, %v: f32, %q: !velkir.ptr<gm, i32>, %e: i32, %w: i32, %u: !velkir.ptr<gm, ui64>, %x: ui64, %s: !velkir.ptr<gm, si32>, %y: si32) {
  // CHECK: %{{.*}} = velkir.scalar_atomic_add %{{.*}}, %{{.*}} : <gm, f32>, f32 -> f32
  %a = velkir.scalar_atomic_add %p, %v : <gm, f32>, f32 -> f32
  // The full pointer type is accepted and printed stripped.
  // CHECK: velkir.scalar_atomic_sub %{{.*}}, %{{.*}} : <gm, f32>, f32 -> f32
  %b = velkir.scalar_atomic_sub %p, %v : !velkir.ptr<gm, f32>, f32 -> f32
  // CHECK: velkir.scalar_atomic_exch %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %c = velkir.scalar_atomic_exch %q, %w : <gm, i32>, i32 -> i32
  // CHECK: velkir.scalar_atomic_max %{{.*}}, %{{.*}} : <gm, si32>, si32 -> si32
  %d = velkir.scalar_atomic_max %s, %y : <gm, si32>, si32 -> si32
  // CHECK: velkir.scalar_atomic_min %{{.*}}, %{{.*}} {tag} : <gm, ui64>, ui64 -> ui64
  %f = velkir.scalar_atomic_min %u, %x {tag} : <gm, ui64>, ui64 -> ui64
  // CHECK: velkir.scalar_atomic_and %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %g = velkir.scalar_atomic_and %q, %w : <gm, i32>, i32 -> i32
  // CHECK: velkir.scalar_atomic_or %{{.*}}, %{{.*}} : <gm, ui64>, ui64 -> ui64
  %h = velkir.scalar_atomic_or %u, %x : <gm, ui64>, ui64 -> ui64
  // CHECK: velkir.scalar_atomic_xor %{{.*}}, %{{.*}} : <gm, si32>, si32 -> si32
  %i = velkir.scalar_atomic_xor %s, %y : <gm, si32>, si32 -> si32
  // CHECK: velkir.scalar_atomic_inc %{{.*}}, %{{.*}} : <gm, ui64>, ui64 -> ui64
  %j = velkir.scalar_atomic_inc %u, %x : <gm, ui64>, ui64 -> ui64
  // CHECK: velkir.scalar_atomic_dec %{{.*}}, %{{.*}} : <gm, ui64>, ui64 -> ui64
  %k = velkir.scalar_atomic_dec %u, %x : <gm, ui64>, ui64 -> ui64
  // CHECK: velkir.scalar_atomic_cas %{{.*}}, %{{.*}}, %{{.*}} : <gm, i32>, i32, i32 -> i32
  %l = velkir.scalar_atomic_cas %q, %e, %w : <gm, i32>, i32, i32 -> i32
  return
}

// CHECK-LABEL: func.func @device_access
func.func @device_access(%q: !velkir.ptr<gm, i32>, %w: i32, %b: !velkir.ptr<gm, ui8>, %c: ui8) {
  // CHECK: %{{.*}} = velkir.scalar_load_dev %{{.*}} : <gm, i32> -> i32
  %l = velkir.scalar_load_dev %q : <gm, i32> -> i32
  // CHECK: velkir.scalar_load_dev %{{.*}} : <gm, ui8> -> ui8
  %m = velkir.scalar_load_dev %b : <gm, ui8> -> ui8
  // A quoted keyword parses as the keyword.
  // CHECK: velkir.scalar_store_dev %{{.*}}, %{{.*}} core aiv : i32, <gm, i32>
  velkir.scalar_store_dev %w, %q core "aiv" : i32, <gm, i32>
  // CHECK: velkir.scalar_store_dev %{{.*}}, %{{.*}} core aic {tag} : ui8, <gm, ui8>
  velkir.scalar_store_dev %c, %b core aic {tag} : ui8, <gm, ui8>
  return
}

// CHECK-LABEL: func.func @pointers_and_cache
func.func @pointers_and_cache(%g: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %u: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, -1)>) {
  // CHECK: %{{.*}} = velkir.scalar_ptr %{{.*}}, %{{.*}} : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, -1)> -> <gm, i32>
  %p = velkir.scalar_ptr %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, -1)> -> <gm, i32>
  // CHECK: velkir.scalar_ptr %{{.*}}, %{{.*}} : <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, -1)> -> <ub, f16>
  %r = velkir.scalar_ptr %u, %c : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.coord<(1, -1)> -> !velkir.ptr<ub, f16>
  // CHECK: velkir.dcci_single %{{.*}}, %{{.*}} : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, -1)>
  velkir.dcci_single %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, -1)>
  // CHECK-NEXT: velkir.dcci_entire_atomic{{$}}
  velkir.dcci_entire_atomic
  // CHECK-NEXT: velkir.dcci_entire_out {tag}
  velkir.dcci_entire_out {tag}
  // CHECK-NEXT: velkir.dci{{$}}
  velkir.dci
  return
}

// CHECK-LABEL: func.func @bits
func.func @bits(%x: ui64, %i: i64, %f: f32, %h: ui32, %k: i32) {
  // CHECK: %{{.*}} = velkir.scalar_set_nthbit %{{.*}}, %{{.*}} : ui64, i64 -> ui64
  %r = velkir.scalar_set_nthbit %x, %i : ui64, i64 -> ui64
  // CHECK: velkir.scalar_clear_nthbit %{{.*}}, %{{.*}} : ui64, i64 -> ui64
  %s = velkir.scalar_clear_nthbit %x, %i : ui64, i64 -> ui64
  // CHECK: %{{.*}} = velkir.scalar_popc %{{.*}} : ui64 -> i64
  %n = velkir.scalar_popc %x : ui64 -> i64
  // CHECK: velkir.scalar_clz %{{.*}} : ui64 -> i64
  %a = velkir.scalar_clz %x : ui64 -> i64
  // CHECK: velkir.scalar_ffs %{{.*}} : ui64 -> i64
  %b = velkir.scalar_ffs %x : ui64 -> i64
  // CHECK: velkir.scalar_ffz %{{.*}} {tag} : ui64 -> i64
  %c = velkir.scalar_ffz %x {tag} : ui64 -> i64
  // CHECK: velkir.scalar_zero_bits_cnt %{{.*}} : ui64 -> i64
  %d = velkir.scalar_zero_bits_cnt %x : ui64 -> i64
  // CHECK: velkir.scalar_sflbits %{{.*}} : i64 -> i64
  %e = velkir.scalar_sflbits %i : i64 -> i64
  // CHECK: velkir.scalar_storage_cast %{{.*}} : ui32 -> i32
  %g = velkir.scalar_storage_cast %h : ui32 -> i32
  // CHECK: velkir.scalar_storage_cast %{{.*}} : i32 -> ui32
  %j = velkir.scalar_storage_cast %k : i32 -> ui32
  // CHECK: %{{.*}} = velkir.scalar_float2int32 %{{.*}}, rn : f32 -> i32
  %f2 = velkir.scalar_float2int32 %f, rn : f32 -> i32
  // CHECK: velkir.scalar_float2int32 %{{.*}}, rna {tag} : f32 -> i32
  %f3 = velkir.scalar_float2int32 %f, "rna" {tag} : f32 -> i32
  // CHECK: velkir.scalar_float2int32 %{{.*}}, rd : f32 -> i32
  %f4 = velkir.scalar_float2int32 %f, rd : f32 -> i32
  // CHECK: velkir.scalar_float2int32 %{{.*}}, ru : f32 -> i32
  %f5 = velkir.scalar_float2int32 %f, ru : f32 -> i32
  return
}

// The properties in generic form, and the inferred types.
// GENERIC: "velkir.scalar_atomic_add"(%{{.*}}, %{{.*}}) : (!velkir.ptr<gm, f32>, f32) -> f32
// GENERIC: "velkir.scalar_store_dev"(%{{.*}}, %{{.*}}) <{core = 1 : i32}> : (i32, !velkir.ptr<gm, i32>) -> ()
// GENERIC: "velkir.scalar_store_dev"(%{{.*}}, %{{.*}}) <{core = 0 : i32}> {tag} : (ui8, !velkir.ptr<gm, ui8>) -> ()
// GENERIC: "velkir.dci"() : () -> ()
// GENERIC: "velkir.scalar_float2int32"(%{{.*}}) <{rounding = 0 : i32}> : (f32) -> i32
// GENERIC: "velkir.scalar_float2int32"(%{{.*}}) <{rounding = 1 : i32}> {tag} : (f32) -> i32
