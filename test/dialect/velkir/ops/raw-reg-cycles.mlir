// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Operation verifiers run before dominance is checked, so the mask-width
// walk of the raw register verifiers can meet use-def cycles of mask
// operations; it gives up on them (width unknown) and verification ends
// with the dominance error.

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_not_of_itself(%t: !ubf, %i: index, %v: !orvvec.vreg<f32>,
                              %arg: !orvvec.mask) {
  // expected-error @+2 {{operand #0 does not dominate this use}}
  // expected-note @+1 {{operand defined here}}
  %m = orvvec.mask_not %m, %arg
  velkir.raw_reg.store %t[%i], %v, %m : !ubf, index, <f32>, !orvvec.mask
  return
}

// -----

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @two_mask_ops_feeding_each_other(%t: !ubf, %i: index,
                                           %v: !orvvec.vreg<f32>,
                                           %arg: !orvvec.mask) {
  // expected-error @+1 {{operand #0 does not dominate this use}}
  %a = orvvec.mask_and %b, %arg, %arg
  // expected-note @+1 {{operand defined here}}
  %b = orvvec.mask_not %a, %arg
  velkir.raw_reg.store %t[%i], %v, %a : !ubf, index, <f32>, !orvvec.mask
  return
}
