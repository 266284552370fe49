// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s
// A failed validation writes nothing at all (the tool separates the split
// inputs' outputs by line breaks only):
// RUN: not velkir-translate --mlir-to-orvanec --split-input-file %s 2>/dev/null | FileCheck %s --allow-empty --check-prefix=EMPTY
// RUN: not velkir-translate --mlir-to-orvanec --orvanec-print-partial-output --split-input-file %s 2>/dev/null | FileCheck %s --allow-empty --check-prefix=EMPTY
// EMPTY-NOT: {{.}}

// Every velkir.assume_positive is reported, not just the first.
func.func @assume(%a: i32) -> i32 attributes {velkir.device} {
  // expected-error @+1 {{'velkir.assume_positive' op must be eliminated after data lowering and before OrvaneC translation}}
  %0 = velkir.assume_positive %a : i32
  // expected-error @+1 {{'velkir.assume_positive' op must be eliminated after data lowering and before OrvaneC translation}}
  %1 = velkir.assume_positive %0 : i32
  return %1 : i32
}

// -----

// A pure SIMT kernel beside a SIMD entry kernel; host functions never count.
// expected-error @+1 {{pure SIMT and SIMD entry kernels require separate @jit compilations}}
module {
  func.func @simt() attributes {velkir.pure_simt} { return }
  func.func @host() attributes {velkir.host} { return }
  func.func @simd() { return }
}

// -----

// An f64 argument of a device function fails at its first user.
func.func @f64_used(%a: f64) -> f64 attributes {velkir.device} {
  // expected-error @+1 {{OrvaneC device functions do not support f64 scalar values}}
  %0 = arith.addf %a, %a : f64
  return %0 : f64
}

// -----

// ... and at the function when nothing uses it.
// expected-error @+1 {{OrvaneC device functions do not support f64 scalar values}}
func.func @f64_unused(%a: f64) attributes {velkir.device} {
  return
}

// -----

// An f64 inside a SIMT region of a device function.
func.func @f64_in_simt(%buf: memref<256xf32>) attributes {velkir.device} {
  orvsimt.vf(%buf : memref<256xf32>) {
  ^bb0(%b: memref<256xf32>):
    // expected-error @+1 {{OrvaneC device functions do not support f64 scalar values}}
    %c = arith.constant 1.0 : f64
    orvsimt.vf_yield
  } {threads = 32 : i64}
  return
}

// -----

// Symbol names become C identifiers: anything else is refused before any
// text, with the symbol named.
// expected-error @+1 {{OrvaneC codegen requires a function symbol name that is a C identifier and no C++ keyword, got 'k x'}}
func.func @"k x"() attributes {velkir.device} {
  return
}

// -----

// expected-error @+1 {{got 'int'}}
func.func @int() attributes {velkir.host} {
  return
}

// -----

// expected-error @+1 {{got 'k;system()'}}
func.func private @"k;system()"() attributes {velkir.host}

// -----

// expected-error @+1 {{got '9k'}}
func.func @"9k"() {
  return
}


// -----

// A launch argument without a C type cannot become a kernel parameter.
// expected-error @+1 {{device kernel 'k' argument #0 of type '!velkir.shape<4>' cannot be passed by a host kernel launch}}
func.func @k(%s: !velkir.shape<4>) attributes {velkir.core = "aiv", velkir.device} {
  return
}
func.func @host(%n: i64) attributes {velkir.host} {
  %s = velkir.make_shape() : !velkir.shape<4>
  velkir.kernel_launch @k(%n) [%s] : !velkir.shape<4>
  return
}
