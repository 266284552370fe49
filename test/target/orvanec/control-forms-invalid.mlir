// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// Patterns the 64-bit mask does not take, widths without a mask intrinsic
// and patterns that are not identifiers fail without text.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{'orvvec.create_mask' op invalid b64 mask pattern}}
    %0 = orvvec.create_mask elem_bits 64 pat_mode "PAT_VL33" : !orvvec.mask
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{'orvvec.create_mask' op invalid b64 mask pattern}}
    %0 = orvvec.create_mask elem_bits 64 pat_mode "PAT_VL" : !orvvec.mask
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{'orvvec.create_mask' op invalid b64 mask pattern}}
    %0 = orvvec.create_mask elem_bits 64 pat_mode "PAT_M4" : !orvvec.mask
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{'orvvec.create_mask' op elem_bits must be 8, 16, or 32}}
    %0 = orvvec.create_mask elem_bits 4 : !orvvec.mask
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{'orvvec.create_mask' op mask pattern 'PAT_ALL); x(' is not a C identifier}}
    %0 = orvvec.create_mask elem_bits 16 pat_mode "PAT_ALL); x(" : !orvvec.mask
    return
  }
}

// -----

// Event operations keep their pipes as numbers; one that names no pipe
// cannot be written.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{'orvvec.sync_notify' op src_pipe 21 names no pipe}}
    "orvvec.sync_notify"() <{src_pipe = 21 : i32, dst_pipe = 0 : i32, event_id = 7 : i32}> : () -> ()
    return
  }
}

// -----

// The squeeze-store register is declared for its one store_unalign user; an
// unused one is refused.
module {
  func.func @k(%v: !orvvec.vreg<f16>, %m: !orvvec.mask) attributes {velkir.core = "aiv", velkir.device} {
    orvvec.vf(%v, %m : !orvvec.vreg<f16>, !orvvec.mask) {
    ^bb0(%x: !orvvec.vreg<f16>, %mask: !orvvec.mask):
      // expected-error @+1 {{'orvvec.squeeze_store_reg' op VELK 9.2 squeeze-store result must have exactly one store_unalign user}}
      %r = orvvec.squeeze_store_reg %x, %mask : !orvvec.vreg<f16>, !orvvec.mask -> <f16>
      orvvec.vf_yield
    }
    return
  }
}
