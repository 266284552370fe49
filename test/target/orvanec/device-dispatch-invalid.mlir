// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics --allow-unregistered-dialect %s

// The functional multiply-accumulate forms must have been legalized.
module {
  func.func @k(%a: !orvvec.vreg<f32>, %b: !orvvec.vreg<f32>, %m: !orvvec.mask) attributes {velkir.core = "aiv", velkir.device} {
    orvvec.vf(%a, %b, %m : !orvvec.vreg<f32>, !orvvec.vreg<f32>, !orvvec.mask) {
    ^bb0(%x: !orvvec.vreg<f32>, %y: !orvvec.vreg<f32>, %mask: !orvvec.mask):
      // expected-error @+1 {{functional operation reached OrvaneC translation; run orvvec-legalize-two-address first}}
      %r = orvvec.madd %x, %y, %x, %mask : <f32>
      orvvec.vf_yield
    }
    return
  }
}

// -----

// An operation no form writes.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{unsupported device op in OrvaneC translation: 'test.foo'}}
    "test.foo"() : () -> ()
    return
  }
}
