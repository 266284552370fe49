// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv -verify-diagnostics

// The plain GM->L1 copy names each operand that is not a constant, once,
// and adds nothing of its own; element types must match.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1f = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @gm2l1(%l1: !l1, %l1f: !l1f, %gm: !gm, %a: i32, %b: i32) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  // expected-error @+2 {{'velkir.raw_gm2l1' op raw GM->L1 requires a constant m_start}}
  // expected-error @+1 {{'velkir.raw_gm2l1' op raw GM->L1 requires a constant dst_stride}}
  velkir.raw_gm2l1 %l1, %gm, %a, %z, %a, %a, %b : !l1, !gm
  // expected-error @+1 {{'velkir.raw_gm2l1' op raw GM->L1 requires identical dtypes}}
  velkir.raw_gm2l1 %l1f, %gm, %z, %z, %a, %a, %z : !l1f, !gm
  return
}

// -----

// Two raw copies whose source cannot be resolved (a selection between
// tensors of different views), with a mode setter to make a second sweep:
// each reports once.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @unresolved(%a: !l0a, %p: i32, %i: index) attributes {velkir.device} {
  velkir.cube_enable_fp8
  %u = "test.opaque"() : () -> !l1
  // expected-error @+1 {{'velkir.raw_l1_to_l0a' op cannot resolve raw L1 -> L0A buffer}}
  velkir.raw_l1_to_l0a %a, %u[%i], %p, %p, %p, %p, %p, %p : !l0a, !l1
  // expected-error @+1 {{'velkir.raw_fill_l1' op cannot resolve raw L1 fill buffer}}
  velkir.raw_fill_l1 %u[%i], %p, %p, %p, %p : !l1, i32
  return
}
