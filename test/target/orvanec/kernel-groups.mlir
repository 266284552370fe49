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

// A complete pair goes to the mixed-kernel writer (its AIC member named).
module {
  func.func @k_aiv() attributes {velkir.kernel_group = "k", velkir.core = "aiv"} { return }
  // expected-error @+1 {{OrvaneC emission of mixed kernel groups is not available in this build}}
  func.func @k_aic() attributes {velkir.kernel_group = "k", velkir.core = "aic"} { return }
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
