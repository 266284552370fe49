// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Only logical rank-2 operands are lowered automatically.

!c4 = !velkir.tensor<<l0c, f32>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, identity>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @rank(%c: !c4, %a: !a, %b: !b) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.matmul' op automatic matmul lowering requires logical rank-2 operands}}
  velkir.matmul %c, %a, %b : !c4, !a, !b
  return
}

// -----

// A static extent mismatch named by an explicit axis is refused once; the
// driver then reports the surviving matmul once, although the setter makes
// the greedy driver sweep again.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @mismatch(%c: !c, %a: !a, %b: !b) attributes {velkir.device} {
  velkir.cube_enable_fp8
  // expected-error @+2 {{'velkir.matmul' op lhs M dimension does not match destination M dimension: 32 vs 16}}
  // expected-error @+1 {{'velkir.matmul' op automatic matmul lowering did not produce orvcube.mmad; check the operand view extents, layouts, and buffer provenance}}
  velkir.matmul %c, %a, %b {lhs_m_axis = 0 : i64} : !c, !a, !b
  return
}

// -----

// A matmul outside the L0 memories is not this lowering's business.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @l1_lhs(%c: !c, %a: !l1, %b: !b) attributes {velkir.device} {
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv}}
  velkir.matmul %c, %a, %b : !c, !l1, !b
  return
}

// -----

// An fp4 matmul whose MX mode was never set has no mmad to lower to (the
// verifier leaves the mode open for the MX preparation to set).

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a4 = !velkir.tensor<<l0a, !velkir.fp4x2_e2m1>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!b4 = !velkir.tensor<<l0b, !velkir.fp4x2_e2m1>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @fp4_without_mx_mode(%c: !c16, %a: !a4, %b: !b4) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.matmul' op fp4 matmul requires mx_mode=true before target lowering; the hardware has no unscaled fp4 mmad overload}}
  velkir.matmul %c, %a, %b : !c16, !a4, !b4
  return
}
