// RUN: velkir-opt %s -allow-unregistered-dialect -verify-diagnostics

// An operation of a dialect unknown to the context matches nothing a VF body
// may hold, in any mode.

func.func @unknown_dialect() {
  velkir.vf {
    // expected-error @+1 {{'foo.bar' op is not allowed inside a velkir.vf with velkir.vf_mode = "simd"; no velkir.vf admits it, whatever its velkir.vf_mode}}
    "foo.bar"() : () -> ()
  } {velkir.vf_mode = "simd"}
  return
}
