// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Effects of the scalar operations, in order. The atomics read and write
// memory that no operand names; dcci_single reads and writes the line of its
// element and writes the scalar cache. The whole-cache operations declare
// nothing (unknown effects). Exactly scalar_ptr and the bit operations are
// speculatable.

func.func @global_memory(%p: !velkir.ptr<gm, f32>, %v: f32, %q: !velkir.ptr<gm, i32>, %w: i32, %u: !velkir.ptr<gm, ui32>, %x: ui32, %g: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %0 = velkir.scalar_atomic_add %p, %v : <gm, f32>, f32 -> f32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %1 = velkir.scalar_atomic_sub %p, %v : <gm, f32>, f32 -> f32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %2 = velkir.scalar_atomic_exch %p, %v : <gm, f32>, f32 -> f32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %3 = velkir.scalar_atomic_max %p, %v : <gm, f32>, f32 -> f32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %4 = velkir.scalar_atomic_min %p, %v : <gm, f32>, f32 -> f32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %5 = velkir.scalar_atomic_and %q, %w : <gm, i32>, i32 -> i32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %6 = velkir.scalar_atomic_or %q, %w : <gm, i32>, i32 -> i32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %7 = velkir.scalar_atomic_xor %q, %w : <gm, i32>, i32 -> i32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %8 = velkir.scalar_atomic_inc %u, %x : <gm, ui32>, ui32 -> ui32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %9 = velkir.scalar_atomic_dec %u, %x : <gm, ui32>, ui32 -> ui32
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>] infer}}
  %10 = velkir.scalar_atomic_cas %q, %w, %w : <gm, i32>, i32, i32 -> i32
  // expected-remark @+1 {{effects=[Read <Default>] infer}}
  %11 = velkir.scalar_load_dev %q : <gm, i32> -> i32
  // expected-remark @+1 {{effects=[Write <Default>]}}
  velkir.scalar_store_dev %w, %q core aic : i32, <gm, i32>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %12 = velkir.scalar_ptr %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)> -> <gm, i32>
  // expected-remark @+1 {{effects=[Read #0, Write #0, Write ScalarCache]}}
  velkir.dcci_single %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  // expected-remark @+1 {{effects=unknown}}
  velkir.dcci_entire_atomic
  // expected-remark @+1 {{effects=unknown}}
  velkir.dcci_entire_out
  // expected-remark @+1 {{effects=unknown}}
  velkir.dci
  return
}

func.func @bits(%x: ui64, %i: i64, %f: f32, %h: ui32) {
  // expected-remark @+1 {{effects=[] speculatable}}
  %0 = velkir.scalar_clz %x : ui64 -> i64
  // expected-remark @+1 {{effects=[] speculatable}}
  %1 = velkir.scalar_ffs %x : ui64 -> i64
  // expected-remark @+1 {{effects=[] speculatable}}
  %2 = velkir.scalar_ffz %x : ui64 -> i64
  // expected-remark @+1 {{effects=[] speculatable}}
  %3 = velkir.scalar_popc %x : ui64 -> i64
  // expected-remark @+1 {{effects=[] speculatable}}
  %4 = velkir.scalar_zero_bits_cnt %x : ui64 -> i64
  // expected-remark @+1 {{effects=[] speculatable}}
  %5 = velkir.scalar_sflbits %i : i64 -> i64
  // expected-remark @+1 {{effects=[] speculatable}}
  %6 = velkir.scalar_set_nthbit %x, %i : ui64, i64 -> ui64
  // expected-remark @+1 {{effects=[] speculatable}}
  %7 = velkir.scalar_clear_nthbit %x, %i : ui64, i64 -> ui64
  // expected-remark @+1 {{effects=[] speculatable}}
  %8 = velkir.scalar_storage_cast %h : ui32 -> i32
  // expected-remark @+1 {{effects=[] speculatable}}
  %9 = velkir.scalar_float2int32 %f, rn : f32 -> i32
  return
}
