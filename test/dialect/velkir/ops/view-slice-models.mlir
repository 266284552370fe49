// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The view and slice operations are pure (no effect, always speculatable);
// all but storage_cast and tensor_select infer their result.

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @views(%u: !ub, %g: !gm, %s: i64) {
  // expected-remark @+1 {{effects=[] speculatable}}
  %t = velkir.make_tile() : <(16, 16)>
  // expected-remark @+1 {{effects=[] speculatable}}
  %c = velkir.make_coord() : <(0, -2)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %0 = velkir.tile_slice %u, %t, %c : !ub, <(16, 16)>, <(0, -2)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %1 = velkir.local_slice %u, %t : !ub, <(16, 16)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %2 = velkir.memref_slice %g, %c : !gm, <(0, -2)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %3 = velkir.permute_view %g dims = [1, 0] : !gm
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %4 = velkir.reshape_view %g new_shape = [32] : !gm
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %5 = velkir.dtype_view %g {dtype = i8} : !gm
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %6 = velkir.reinterpret_view %u, %t {dtype = f16} : !ub, <(16, 16)>
  // expected-remark @+1 {{effects=[] speculatable}}
  %7 = velkir.storage_cast %u {dtype = f16} : !ub -> !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  // expected-remark @+1 {{effects=[] speculatable}}
  %8 = velkir.tensor_select %s, %u, %u : !ub
  return
}

// A declared dynamic extent accepts the inferred static one.
func.func @declared_dynamic_extent(%g: !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>) {
  // expected-remark @+1 {{effects=[] speculatable}}
  %t = velkir.make_tile() : <(16, 16)>
  // expected-remark @+1 {{effects=[] speculatable}}
  %c = velkir.make_coord() : <(1, 2)>
  // expected-remark @+1 {{effects=[] speculatable infer}}
  %0 = "velkir.tile_slice"(%g, %t, %c) : (!velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>, !velkir.tile<(16, 16)>, !velkir.coord<(1, 2)>) -> !velkir.tensor<<gm, f16>, <<(16, -1)>, <(48, 1)>>, <<(16, -1)>, <(48, 1)>>, identity>
  return
}
