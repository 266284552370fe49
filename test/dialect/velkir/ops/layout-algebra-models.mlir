// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The layout-algebra operations are pure (no effect, always speculatable)
// and run on no hardware pipe; the inferring ones carry the inference model.

func.func @f(%n: i64, %l: !velkir.layout<<(4, 8)>, <(8, 1)>>) -> (i64, i64, !velkir.shape<(4, 8)>, i64) {
  // expected-remark @+1 {{effects=[] speculatable}}
  %s = velkir.make_shape(%n) : <(-1, 8)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %d = velkir.extract_dim %s[1] : !velkir.shape<(-1, 8)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %i = velkir.int_select %n, %d : i64
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %x = velkir.extract_shape %l : <<(4, 8)>, <(8, 1)>> -> <(4, 8)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %z = velkir.size %l : <<(4, 8)>, <(8, 1)>>
  return %d, %i, %x, %z : i64, i64, !velkir.shape<(4, 8)>, i64
}
