// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// Modules that pass validation.

// A leading underscore and digits are fine.
func.func @_k2() attributes {velkir.device} {
  return
}

// -----

// f64 is refused in device functions only.
module {
  func.func @host(%a: f64) -> f64 attributes {velkir.host} {
    %0 = arith.addf %a, %a : f64
    return %0 : f64
  }
}

// -----

// Only pure SIMT kernels (and host functions) form a pure SIMT module.
module {
  func.func @a() attributes {velkir.pure_simt} { return }
  func.func @host() attributes {velkir.host} { return }
  func.func @b() attributes {velkir.pure_simt} { return }
}
