// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The pointer and tensor construction operations are pure (no effect, always
// speculatable); make_buf, extract_pointer, extract_address and
// extract_buf_id infer their result.

func.func @construct(%l: !velkir.layout<<(8)>, <(1)>>, %id: i64) {
  %a = arith.constant 0 : i64
  // expected-remark @+1 {{effects=[] speculatable}}
  %p = velkir.make_pointer %a : <ub, f16>
  // expected-remark @+1 {{effects=[] speculatable}}
  %t = velkir.make_memref %p, %l : <ub, f16>, <<(8)>, <(1)>> -> <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %b = velkir.make_buf %t, %id : <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  // expected-remark @+1 {{effects=[] speculatable}}
  %e = velkir.make_copy_engine : <nd2nz>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %q = velkir.extract_pointer %t : <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %x = velkir.extract_address %q : <ub, f16> -> i64
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %i = velkir.extract_buf_id %b : <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// None of the allocation and storage operations is speculatable. The
// allocations, data-struct accesses and on-chip allocation act on the default
// resource with no value; the tensor element accesses name their tensor
// operand; the array operations and onchip_rewind declare nothing.
func.func @storage(%l: !velkir.layout<<(8)>, <(1)>>, %i: index, %r: !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, %t: !velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %c: !velkir.coord<(1)>) {
  // expected-remark @+1 {{effects=unknown}}
  %a = velkir.alloc_array : <8xi32>
  // expected-remark @+1 {{effects=unknown infer}}
  %v = velkir.array_load %a[%i] : <8xi32>
  // expected-remark @+1 {{effects=unknown}}
  velkir.array_store %v, %a[%i] : <8xi32>
  // expected-remark @+1 {{effects=[Allocate <Default>]}}
  %s = velkir.datastruct_alloc : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  // expected-remark @+1 {{effects=[Read <Default>] infer}}
  %n = velkir.datastruct_get %s["n"] : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  // expected-remark @+1 {{effects=[Write <Default>]}}
  velkir.datastruct_set %n, %s["n"] : i32, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  // expected-remark @+1 {{effects=[Read <Default>] infer}}
  %x = velkir.datastruct_ref_load %r[["n"]] : <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  // expected-remark @+1 {{effects=[Write <Default>]}}
  velkir.datastruct_ref_store %x, %r[["n"]] : i32, <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  // expected-remark @+1 {{effects=[Read #0] infer}}
  %e = velkir.memref_load %t, %c : <<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
  // expected-remark @+1 {{effects=[Write #1]}}
  velkir.memref_store %e, %t, %c : f16, <<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
  // expected-remark @+1 {{effects=[Allocate <Default>]}}
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(8)>, <(1)>>) -> !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  // expected-remark @+1 {{effects=unknown}}
  velkir.onchip_rewind
  return
}
