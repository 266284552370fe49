// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// Kernels are written by group: one member is an ordinary kernel, two must
// be an aic/aiv pair, any other count is an error on the group's first
// function. Groups come before the ungrouped kernels.

module {
  // expected-error @+1 {{kernel_group 'k' has an unexpected number of members: 3}}
  func.func @k_a() attributes {velkir.kernel_group = "k", velkir.core = "aic"} { return }
  func.func @k_b() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} { return }
  func.func @k_c() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} { return }
}

// -----

module {
  // expected-error @+1 {{kernel_group 'k' has two members but is missing an aic/aiv pair}}
  func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} { return }
  func.func @k_aiv2() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} { return }
}

// -----

// The group key becomes the mixed kernel's C name: it must be the AIC
// member's name without its last four characters, and a C identifier. The
// error names the AIC member and comes before any kernel text.
module {
  func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} { return }
  // expected-error @+1 {{kernel_group 'k' must be a C identifier equal to its AIC member's name without the last four characters}}
  func.func @j_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} { return }
}

// -----

module {
  func.func @int_aiv() attributes {velkir.kernel_group = "int", velkir.core = "aiv"} { return }
  // expected-error @+1 {{kernel_group 'int' must be a C identifier equal to its AIC member's name without the last four characters}}
  func.func @int_aic() attributes {velkir.kernel_group = "int", velkir.core = "aic"} { return }
}

// -----

// Both halves hold clones of one GM allocation: without an argument index
// they would be bound by element type to different tensors.
!t = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
module {
  func.func @k_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
    // expected-error @+1 {{GM allocation in a mixed kernel group requires velkir.arg_index}}
    %0 = memref.alloc() : memref<16xf16>
    return
  }
  func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
    %0 = memref.alloc() : memref<16xf16>
    return
  }
  func.func @h(%a: !t, %b: !t, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%a, %b] : !t, !t
    return
  }
}

// -----

// An argument index of no tensor of the launch is not usable either.
!t = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
module {
  func.func @k_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<16xf16>
    return
  }
  func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
    // expected-error @+1 {{GM allocation in a mixed kernel group requires velkir.arg_index}}
    %0 = memref.alloc() {velkir.arg_index = 7 : i64} : memref<16xf16>
    return
  }
  func.func @h(%a: !t, %b: !t, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%a, %b] : !t, !t
    return
  }
}

// -----

// A one-member group is written before an earlier ungrouped kernel.
module {
  func.func @plain() { return }
    func.func @single() attributes {velkir.kernel_group = "g"} { return }
}

// -----

module {
  // expected-error @+1 {{'velkir.kernel_group' must be a string attribute}}
  func.func @k() attributes {velkir.kernel_group = 1 : i32} { return }
}

// -----

// A group that nothing launches takes its functions' parameters; with none,
// an allocation standing for an argument has nothing to stand for.
module {
  func.func @k_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} {
    // expected-error @+1 {{GM allocation names a kernel argument, but nothing launches its mixed kernel group and the group's functions take no parameters; a velkir.host launcher is needed}}
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<16xf16>
    return
  }
  func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<16xf16>
    return
  }
}
