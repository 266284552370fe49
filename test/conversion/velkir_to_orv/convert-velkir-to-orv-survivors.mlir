// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv -verify-diagnostics

// The survivor table names every velkir operation: what no later stage
// handles is reported, what the emitter handles stays. One case per kind of
// row.

// Layout arithmetic the layout passes did not fold.
func.func @layout_arithmetic(%c: !velkir.coord<(1, -1)>, %l: !velkir.layout<<(4, 8)>, <(8, 1)>>) attributes {velkir.device} {
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  %0 = velkir.crd2idx %c, %l : <(1, -1)>, <<(4, 8)>, <(8, 1)>>
  "test.use"(%0) : (i64) -> ()
  return
}

// -----

// A structural value the clean-up erases only when nothing uses it.
func.func @used_tile(%n: i64) attributes {velkir.device} {
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  %t = velkir.make_tile(%n) : <(-1, 4), align = [1, 4]>
  "test.use"(%t) : (!velkir.tile<(-1, 4), align = [1, 4]>) -> ()
  return
}

// -----

// A permuted view in a kernel is a typed view no consumer addressed.
!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(1, 32)>>, <<(32, 16)>, <(1, 32)>>, identity>

func.func @kernel_view(%g: !gm) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.permute_view' op typed view survived convert-velkir-to-orv; no typed address root was materialized for a consumer}}
  %v = velkir.permute_view %g dims = [1, 0] : !gm
  "test.use"(%v) : (!gmt) -> ()
  return
}

// -----

// What later stages handle stays without a report: the launch of a host
// function, and the views of a host function that launches (for
// convert-velkir-host-ops).
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm2 = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
!gm2t = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(1, 8)>>, <<(8, 8)>, <(1, 8)>>, identity>

func.func @k(%g: !gm) attributes {velkir.device} {
  return
}

func.func @host(%g: !gm, %h: !gm2) attributes {velkir.host} {
  %n = arith.constant 8 : i64
  %v = velkir.permute_view %h dims = [1, 0] : !gm2
  "test.use"(%v) : (!gm2t) -> ()
  velkir.kernel_launch @k(%n) [%g] : !gm
  return
}
