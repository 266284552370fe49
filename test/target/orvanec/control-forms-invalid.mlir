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
