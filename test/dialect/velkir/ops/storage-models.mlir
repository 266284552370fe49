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

// onchip_alloc allocates on the default resource, tied to no value; it is
// not speculatable.
func.func @storage(%l: !velkir.layout<<(8)>, <(1)>>) {
  // expected-remark @+1 {{effects=[Allocate <Default>]}}
  %s = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(8)>, <(1)>>) -> !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}
