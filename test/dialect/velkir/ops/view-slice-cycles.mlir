// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Window rules walk the producers of a source (buffer handles, channel
// slots, selections). Verifiers run before dominance is checked, so the walk
// can meet definition cycles, and selections sharing their candidates must
// not be walked once per path.

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @make_buf_cycle_under_local_slice(%id: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{operand #0 does not dominate this use}}
  %a = velkir.make_buf %b, %id : !ub
  // expected-note @+1 {{operand defined here}}
  %b = velkir.make_buf %a, %id : !ub
  %0 = velkir.local_slice %a, %t : !ub, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @select_cycle_under_reinterpret_view(%id: i64, %sel: i64, %u: !ub) {
  %t = velkir.make_tile() : <(32, 32)>
  // expected-error @+1 {{operand #2 does not dominate this use}}
  %s = velkir.tensor_select %sel, %u, %r : !ub
  // expected-note @+1 {{operand defined here}}
  %r = velkir.reinterpret_view %s, %t {dtype = f16} : !ub, <(32, 32)>
  %0 = velkir.local_slice %s, %t : !ub, <(32, 32)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// Forty selections, each choosing between two uses of the previous one: a
// walk that does not keep its answers visits 2^40 paths.
func.func @deep_select_chain(%sel: i64, %u: !ub) {
  %s0 = velkir.tensor_select %sel, %u, %u : !ub
  %s1 = velkir.tensor_select %sel, %s0, %s0 : !ub
  %s2 = velkir.tensor_select %sel, %s1, %s1 : !ub
  %s3 = velkir.tensor_select %sel, %s2, %s2 : !ub
  %s4 = velkir.tensor_select %sel, %s3, %s3 : !ub
  %s5 = velkir.tensor_select %sel, %s4, %s4 : !ub
  %s6 = velkir.tensor_select %sel, %s5, %s5 : !ub
  %s7 = velkir.tensor_select %sel, %s6, %s6 : !ub
  %s8 = velkir.tensor_select %sel, %s7, %s7 : !ub
  %s9 = velkir.tensor_select %sel, %s8, %s8 : !ub
  %s10 = velkir.tensor_select %sel, %s9, %s9 : !ub
  %s11 = velkir.tensor_select %sel, %s10, %s10 : !ub
  %s12 = velkir.tensor_select %sel, %s11, %s11 : !ub
  %s13 = velkir.tensor_select %sel, %s12, %s12 : !ub
  %s14 = velkir.tensor_select %sel, %s13, %s13 : !ub
  %s15 = velkir.tensor_select %sel, %s14, %s14 : !ub
  %s16 = velkir.tensor_select %sel, %s15, %s15 : !ub
  %s17 = velkir.tensor_select %sel, %s16, %s16 : !ub
  %s18 = velkir.tensor_select %sel, %s17, %s17 : !ub
  %s19 = velkir.tensor_select %sel, %s18, %s18 : !ub
  %s20 = velkir.tensor_select %sel, %s19, %s19 : !ub
  %s21 = velkir.tensor_select %sel, %s20, %s20 : !ub
  %s22 = velkir.tensor_select %sel, %s21, %s21 : !ub
  %s23 = velkir.tensor_select %sel, %s22, %s22 : !ub
  %s24 = velkir.tensor_select %sel, %s23, %s23 : !ub
  %s25 = velkir.tensor_select %sel, %s24, %s24 : !ub
  %s26 = velkir.tensor_select %sel, %s25, %s25 : !ub
  %s27 = velkir.tensor_select %sel, %s26, %s26 : !ub
  %s28 = velkir.tensor_select %sel, %s27, %s27 : !ub
  %s29 = velkir.tensor_select %sel, %s28, %s28 : !ub
  %s30 = velkir.tensor_select %sel, %s29, %s29 : !ub
  %s31 = velkir.tensor_select %sel, %s30, %s30 : !ub
  %s32 = velkir.tensor_select %sel, %s31, %s31 : !ub
  %s33 = velkir.tensor_select %sel, %s32, %s32 : !ub
  %s34 = velkir.tensor_select %sel, %s33, %s33 : !ub
  %s35 = velkir.tensor_select %sel, %s34, %s34 : !ub
  %s36 = velkir.tensor_select %sel, %s35, %s35 : !ub
  %s37 = velkir.tensor_select %sel, %s36, %s36 : !ub
  %s38 = velkir.tensor_select %sel, %s37, %s37 : !ub
  %s39 = velkir.tensor_select %sel, %s38, %s38 : !ub
  %t = velkir.make_tile() : <(16, 16)>
  %w = velkir.local_slice %s39, %t {offset_bytes = 1024} : !ub, <(16, 16)>
  // expected-error @+1 {{offset_bytes(1600) + physical_result_bytes(512) exceeds parent extent bytes(2048)}}
  %x = "velkir.local_slice"(%s39, %t) <{offset_bytes = 1600 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}
