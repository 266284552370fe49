// RUN: velkir-opt %s --test-velkir-view-resolver --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Forty selections, each choosing between two uses of the previous one:
// every walk answers from the resolver's caches, so resolving the last
// selection is linear in the chain, not 2^40 walks.

!ub = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(4, 32)>, <(32, 1)>>, <<(4, 32)>, <(32, 1)>>, identity>

func.func @chain(%u: !ub, %s: i64) {
  %t = velkir.make_tile() : <(4, 32)>
  %s0 = velkir.local_slice %u, %t : !ub, <(4, 32)>
  %s1 = velkir.tensor_select %s, %s0, %s0 : !w
  %s2 = velkir.tensor_select %s, %s1, %s1 : !w
  %s3 = velkir.tensor_select %s, %s2, %s2 : !w
  %s4 = velkir.tensor_select %s, %s3, %s3 : !w
  %s5 = velkir.tensor_select %s, %s4, %s4 : !w
  %s6 = velkir.tensor_select %s, %s5, %s5 : !w
  %s7 = velkir.tensor_select %s, %s6, %s6 : !w
  %s8 = velkir.tensor_select %s, %s7, %s7 : !w
  %s9 = velkir.tensor_select %s, %s8, %s8 : !w
  %s10 = velkir.tensor_select %s, %s9, %s9 : !w
  %s11 = velkir.tensor_select %s, %s10, %s10 : !w
  %s12 = velkir.tensor_select %s, %s11, %s11 : !w
  %s13 = velkir.tensor_select %s, %s12, %s12 : !w
  %s14 = velkir.tensor_select %s, %s13, %s13 : !w
  %s15 = velkir.tensor_select %s, %s14, %s14 : !w
  %s16 = velkir.tensor_select %s, %s15, %s15 : !w
  %s17 = velkir.tensor_select %s, %s16, %s16 : !w
  %s18 = velkir.tensor_select %s, %s17, %s17 : !w
  %s19 = velkir.tensor_select %s, %s18, %s18 : !w
  %s20 = velkir.tensor_select %s, %s19, %s19 : !w
  %s21 = velkir.tensor_select %s, %s20, %s20 : !w
  %s22 = velkir.tensor_select %s, %s21, %s21 : !w
  %s23 = velkir.tensor_select %s, %s22, %s22 : !w
  %s24 = velkir.tensor_select %s, %s23, %s23 : !w
  %s25 = velkir.tensor_select %s, %s24, %s24 : !w
  %s26 = velkir.tensor_select %s, %s25, %s25 : !w
  %s27 = velkir.tensor_select %s, %s26, %s26 : !w
  %s28 = velkir.tensor_select %s, %s27, %s27 : !w
  %s29 = velkir.tensor_select %s, %s28, %s28 : !w
  %s30 = velkir.tensor_select %s, %s29, %s29 : !w
  %s31 = velkir.tensor_select %s, %s30, %s30 : !w
  %s32 = velkir.tensor_select %s, %s31, %s31 : !w
  %s33 = velkir.tensor_select %s, %s32, %s32 : !w
  %s34 = velkir.tensor_select %s, %s33, %s33 : !w
  %s35 = velkir.tensor_select %s, %s34, %s34 : !w
  %s36 = velkir.tensor_select %s, %s35, %s35 : !w
  %s37 = velkir.tensor_select %s, %s36, %s36 : !w
  %s38 = velkir.tensor_select %s, %s37, %s37 : !w
  %s39 = velkir.tensor_select %s, %s38, %s38 : !w
  // expected-remark @+1 {{rank 2; root arg0; root rank 2; offset 0; residual 0; origins [0: 0, 1: 0]; extents [0: 4, 1: 32]; strides [0: 32, 1: 1]; root strides [0: 64]; compact extents [0: 4, 1: 32]; compact origins [0: 0, 1: 0]; mode compact=1 full_slot=0; axes [0: 0, 1: 1]}}
  %s40 = velkir.tensor_select %s, %s39, %s39 {test.resolve = {root, offset, residual, origins = [0, 1], extents = [0, 1], strides = [0, 1], root_strides = [0], compact_extents = [0, 1], compact_origins = [0, 1], stride_mode, axes = [0, 1]}} : !w
  return
}
