// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The vector-function region operations: structure, generated checks, the
// verifier of `vf` and the rule of what its body may hold.

func.func @yield_outside() {
  // expected-error @+1 {{'velkir.vf_yield' op expects parent op 'velkir.vf'}}
  "velkir.vf_yield"() : () -> ()
  return
}

// -----

func.func @operand_count(%a: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) {
  // expected-error @+1 {{1 operands present, but expected 2}}
  velkir.vf(%a : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, index) {
  }
  return
}

// -----

func.func @unroll_width() {
  // expected-error @+2 {{'velkir.vf' op attribute 'unroll' failed to satisfy constraint: 64-bit signless integer attribute}}
  velkir.vf {
  } {unroll = 4 : i32}
  return
}

// -----

func.func @empty_body() {
  // expected-error @+1 {{'velkir.vf' op region #0 ('body') failed to verify constraint: region with 1 blocks}}
  "velkir.vf"() ({
  }) : () -> ()
  return
}

// -----

func.func @two_blocks() {
  // expected-error @+1 {{'velkir.vf' op expects region #0 to have 0 or 1 blocks}}
  "velkir.vf"() ({
    "velkir.vf_yield"() : () -> ()
  ^bb1:
    "velkir.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @argument_count(%a: index, %b: index) {
  // expected-error @+1 {{'velkir.vf' op entry block argument count (1) must match operand count (2)}}
  velkir.vf(%a, %b : index, index) {
  ^bb0(%x: index):
  }
  return
}

// -----

func.func @argument_type(%a: index, %b: i64) {
  // expected-error @+1 {{'velkir.vf' op operand #1 type 'i64' does not match block argument type 'i32'}}
  velkir.vf(%a, %b : index, i64) {
  ^bb0(%x: index, %y: i32):
  }
  return
}

// -----

// The body must end in vf_yield; MLIR's block check reports first.
func.func @no_terminator() {
  "velkir.vf"() ({
    // expected-error @+1 {{block with no terminator, has}}
    %c0 = arith.constant 0 : index
  }) : () -> ()
  return
}

// -----

func.func @isolated(%n: index) {
  // expected-note @+1 {{required by region isolation constraints}}
  "velkir.vf"() ({
    // expected-error @+1 {{'arith.addi' op using value defined outside the region}}
    %0 = arith.addi %n, %n : index
    "velkir.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

//===----------------------------------------------------------------------===//
// Modes
//===----------------------------------------------------------------------===//

// -----

// Absent, or any text other than "simt" and "simd" (also "SIMD"), is the
// plain mode.
func.func @simt_threads() {
  // expected-error @+1 {{'velkir.vf' op SIMT VF requires a positive velkir.vf_threads attribute}}
  velkir.vf {
  } {velkir.vf_mode = "simt"}
  return
}

// -----

func.func @simt_threads_zero() {
  // expected-error @+1 {{'velkir.vf' op SIMT VF requires a positive velkir.vf_threads attribute}}
  velkir.vf {
  } {velkir.vf_mode = "simt", velkir.vf_threads = 0 : i64}
  return
}

// -----

func.func @simt_threads_kind() {
  // expected-error @+1 {{'velkir.vf' op SIMT VF requires a positive velkir.vf_threads attribute}}
  velkir.vf {
  } {velkir.vf_mode = "simt", velkir.vf_threads = "32"}
  return
}

// -----

func.func @plain_orvvec() {
  velkir.vf {
    // expected-error @+1 {{'orvvec.sync_all' op is not allowed inside a velkir.vf without velkir.vf_mode; it needs velkir.vf_mode = "simd"}}
    "orvvec.sync_all"() : () -> ()
  }
  return
}

// -----

func.func @upper_case_mode() {
  velkir.vf {
    // expected-error @+1 {{'orvvec.sync_all' op is not allowed inside a velkir.vf with velkir.vf_mode = "SIMD" (neither "simd" nor "simt", so no mode); it needs velkir.vf_mode = "simd"}}
    "orvvec.sync_all"() : () -> ()
  } {velkir.vf_mode = "SIMD"}
  return
}

// -----

func.func @simt_orvvec() {
  velkir.vf {
    // expected-error @+1 {{'orvvec.sync_all' op is not allowed inside a velkir.vf with velkir.vf_mode = "simt"; it needs velkir.vf_mode = "simd"}}
    "orvvec.sync_all"() : () -> ()
  } {velkir.vf_mode = "simt", velkir.vf_threads = 8 : i64}
  return
}

// -----

func.func @simd_orvsimt() {
  velkir.vf {
    // expected-error @+1 {{'orvsimt.syncthreads' op is not allowed inside a velkir.vf with velkir.vf_mode = "simd"; it needs velkir.vf_mode = "simt"}}
    "orvsimt.syncthreads"() : () -> ()
  } {velkir.vf_mode = "simd"}
  return
}

// -----

func.func @simt_orvsimt_vf() {
  velkir.vf {
    // expected-error @+1 {{'orvsimt.vf' op is not allowed inside a velkir.vf with velkir.vf_mode = "simt"; no velkir.vf admits it, whatever its velkir.vf_mode}}
    orvsimt.vf {
    } {threads = 8 : i64}
  } {velkir.vf_mode = "simt", velkir.vf_threads = 8 : i64}
  return
}

// -----

// A velkir operation outside the mode's list: get_vf_len is in none.
func.func @simd_velkir() {
  velkir.vf {
    // expected-error @+1 {{'velkir.get_vf_len' op is not allowed inside a velkir.vf with velkir.vf_mode = "simd"; no velkir.vf admits it, whatever its velkir.vf_mode}}
    %0 = velkir.get_vf_len
  } {velkir.vf_mode = "simd"}
  return
}

// -----

// make_coord belongs to SIMT bodies only.
func.func @simd_make_coord() {
  velkir.vf {
    // expected-error @+1 {{'velkir.make_coord' op is not allowed inside a velkir.vf with velkir.vf_mode = "simd"; it needs velkir.vf_mode = "simt"}}
    %c = velkir.make_coord() : <(1, 2)>
  } {velkir.vf_mode = "simd"}
  return
}

// -----

// The disallowed operation inside a loop is reported, not the loop.
func.func @nested_disallowed(%n: index) {
  velkir.vf(%n : index) {
  ^bb0(%m: index):
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    scf.for %i = %c0 to %m step %c1 {
      // expected-error @+1 {{'orvsimt.syncthreads' op is not allowed inside a velkir.vf with velkir.vf_mode = "simd"; it needs velkir.vf_mode = "simt"}}
      "orvsimt.syncthreads"() : () -> ()
    }
  } {velkir.vf_mode = "simd"}
  return
}

// -----

// The message names the mode the VF has and the mode that would admit the
// operation: a mode that is not a string is no mode; a UB copy belongs to a
// VF without a mode; the layout queries to either mode.
func.func @integer_mode() {
  velkir.vf {
    // expected-error @+1 {{'orvsimt.syncthreads' op is not allowed inside a velkir.vf with velkir.vf_mode = 1 : i64 (neither "simd" nor "simt", so no mode); it needs velkir.vf_mode = "simt"}}
    "orvsimt.syncthreads"() : () -> ()
  } {velkir.vf_mode = 1 : i64}
  return
}

// -----

!ubv = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @simd_ub_copy(%u: !ubv) {
  velkir.vf(%u : !ubv) {
  ^bb0(%v: !ubv):
    // expected-error @+1 {{'velkir.ub_copy' op is not allowed inside a velkir.vf with velkir.vf_mode = "simd"; it needs a velkir.vf without velkir.vf_mode}}
    velkir.ub_copy %v, %v : !ubv, !ubv
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  return
}

// -----

!ubv = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @plain_extract_layout(%u: !ubv) {
  velkir.vf(%u : !ubv) {
  ^bb0(%v: !ubv):
    // expected-error @+1 {{'velkir.extract_layout' op is not allowed inside a velkir.vf without velkir.vf_mode; it needs velkir.vf_mode = "simd" or "simt"}}
    %l = velkir.extract_layout %v : !ubv
    velkir.vf_yield
  }
  return
}

// -----

// A nested vf is refused in every mode, on the inner operation.
func.func @nested_vf() {
  velkir.vf {
    %c0 = arith.constant 0 : index
    %p = arith.cmpi eq, %c0, %c0 : index
    scf.if %p {
      // expected-error @+1 {{'velkir.vf' op velkir.vf cannot be nested inside another velkir.vf}}
      velkir.vf {
      } {velkir.vf_mode = "simd"}
    }
  } {velkir.vf_mode = "simd"}
  return
}

//===----------------------------------------------------------------------===//
// Scope markers and the vector length
//===----------------------------------------------------------------------===//

// -----

func.func @scope_mode() {
  // expected-error @+1 {{'velkir.vf_scope_begin' op requires attribute 'mode'}}
  "velkir.vf_scope_begin"() <{group = 0 : i64}> : () -> ()
  return
}

// -----

func.func @scope_group() {
  // expected-error @+1 {{'velkir.vf_scope_begin' op requires attribute 'group'}}
  "velkir.vf_scope_begin"() : () -> ()
  return
}

// -----

func.func @scope_threads() {
  // expected-error @+1 {{'velkir.vf_scope_begin' op attribute 'threads' failed to satisfy constraint: 64-bit signless integer attribute}}
  velkir.vf_scope_begin {group = 0 : i64, mode = "simt", threads = 8 : i32}
  return
}

// -----

func.func @scope_end_group() {
  // expected-error @+1 {{'velkir.vf_scope_end' op requires attribute 'group'}}
  "velkir.vf_scope_end"() : () -> ()
  return
}

// -----

func.func @vf_len_type() {
  // expected-error @+1 {{'velkir.get_vf_len' op result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "velkir.get_vf_len"() : () -> i32
  return
}
