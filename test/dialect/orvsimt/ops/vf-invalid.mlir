// RUN: velkir-opt %s -split-input-file -verify-diagnostics -allow-unregistered-dialect

// VF rules: thread count, operands against block arguments, the body rule
// and where the terminator may stand.

func.func @vf_zero_threads() {
  // expected-error @+1 {{'orvsimt.vf' op threads must be positive}}
  orvsimt.vf {
  } {threads = 0 : i64}
  return
}

// -----

// Mended: a negative count would reach the launch bounds as a huge number.
func.func @vf_negative_threads() {
  // expected-error @+1 {{'orvsimt.vf' op threads must be positive}}
  orvsimt.vf {
  } {threads = -1 : i64}
  return
}

// -----

func.func @vf_most_negative_threads() {
  // expected-error @+1 {{'orvsimt.vf' op threads must be positive}}
  "orvsimt.vf"() <{threads = -9223372036854775808 : i64}> ({
    "orvsimt.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @vf_missing_threads() {
  // expected-error @+1 {{'orvsimt.vf' op requires attribute 'threads'}}
  "orvsimt.vf"() ({
    "orvsimt.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @vf_i32_threads_generic() {
  // expected-error @+1 {{'orvsimt.vf' op attribute 'threads' failed to satisfy constraint: 64-bit signless integer attribute}}
  "orvsimt.vf"() <{threads = 32 : i32}> ({
    "orvsimt.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @vf_string_threads() {
  // expected-error @+1 {{Invalid attribute `threads` in property conversion: "x"}}
  "orvsimt.vf"() <{threads = "x"}> ({
    "orvsimt.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @vf_no_block() {
  // expected-error @+1 {{'orvsimt.vf' op region #0 ('body') failed to verify constraint: region with 1 blocks}}
  "orvsimt.vf"() <{threads = 32 : i64}> ({
  }) : () -> ()
  return
}

// -----

func.func @vf_argument_count(%a: f32, %b: f32) {
  // expected-error @+1 {{'orvsimt.vf' op entry block argument count must match operand count}}
  orvsimt.vf(%a, %b : f32, f32) {
  ^bb0(%x: f32):
  } {threads = 32 : i64}
  return
}

// -----

func.func @vf_argument_types(%a: f32, %b: f32) {
  // expected-error @+1 {{'orvsimt.vf' op operand and block argument types must match}}
  orvsimt.vf(%a, %b : f32, f32) {
  ^bb0(%x: f32, %y: f16):
  } {threads = 32 : i64}
  return
}

// -----

func.func @vf_memref_store(%a: memref<4xf32>, %v: f32) {
  orvsimt.vf(%a, %v : memref<4xf32>, f32) {
  ^bb0(%buf: memref<4xf32>, %x: f32):
    %c0 = arith.constant 0 : index
    // expected-error @+1 {{'memref.store' op operation is not allowed inside SIMT VF}}
    memref.store %x, %buf[%c0] : memref<4xf32>
  } {threads = 32 : i64}
  return
}

// -----

// The diagnostic is on the nested operation, not on the loop around it.
func.func @vf_nested_memref_load(%a: memref<4xf32>) {
  orvsimt.vf(%a : memref<4xf32>) {
  ^bb0(%buf: memref<4xf32>):
    %c0 = arith.constant 0 : index
    %c4 = arith.constant 4 : index
    %c1 = arith.constant 1 : index
    scf.for %i = %c0 to %c4 step %c1 {
      // expected-error @+1 {{'memref.load' op operation is not allowed inside SIMT VF}}
      %x = memref.load %buf[%i] : memref<4xf32>
    }
  } {threads = 32 : i64}
  return
}

// -----

func.func @vf_inside_vf(%p: i1) {
  orvsimt.vf(%p : i1) {
  ^bb0(%q: i1):
    scf.if %q {
      // expected-error @+1 {{'orvsimt.vf' op operation is not allowed inside SIMT VF}}
      orvsimt.vf {
      } {threads = 32 : i64}
    }
  } {threads = 32 : i64}
  return
}

// -----

// An operation of a dialect that is not loaded is judged by its name.
func.func @vf_unregistered_op() {
  orvsimt.vf {
    // expected-error @+1 {{'orvvec.vadd' op operation is not allowed inside SIMT VF}}
    "orvvec.vadd"() : () -> ()
  } {threads = 32 : i64}
  return
}

// -----

// Only the first disallowed operation is reported.
func.func @vf_first_offender_only() {
  orvsimt.vf {
    // expected-error @+1 {{'func.call' op operation is not allowed inside SIMT VF}}
    func.call @vf_first_offender_only() : () -> ()
    "velkir.unknown"() : () -> ()
  } {threads = 32 : i64}
  return
}

// -----

func.func @vf_yield_outside() {
  // expected-error @+1 {{'orvsimt.vf_yield' op expects parent op 'orvsimt.vf'}}
  orvsimt.vf_yield
}

// -----

func.func @vf_isolated(%x: f32) {
  // expected-note @+1 {{required by region isolation constraints}}
  orvsimt.vf {
    // expected-error @+1 {{using value defined outside the region}}
    %y = orvsimt.sqrt %x : f32
  } {threads = 32 : i64}
  return
}

// -----

// Parsing: operand and type counts, the threads constraint.

func.func @vf_count_mismatch(%a: f32) {
  // expected-error @+1 {{1 operands present, but expected 2}}
  orvsimt.vf(%a : f32, i32) {
  } {threads = 32 : i64}
  return
}

// -----

func.func @vf_i32_threads() {
  orvsimt.vf {
  // expected-error @+1 {{'orvsimt.vf' op attribute 'threads' failed to satisfy constraint: 64-bit signless integer attribute}}
  } {threads = 32 : i32}
  return
}
