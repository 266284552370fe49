// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The VF body rules: the first operation rejected in post-order is reported,
// on itself.

func.func @orvvec_denied_in_body() {
  orvvec.vf {
    // expected-error-re @+1 {{{{^}}op 'orvvec.init' is not allowed inside orvvec.vf}}
    orvvec.init
  }
  return
}

// -----

func.func @load_in_loop_in_body(%m: memref<4xf32>) {
  orvvec.vf(%m : memref<4xf32>) {
  ^bb0(%b: memref<4xf32>):
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    scf.for %i = %c0 to %c1 step %c1 {
      // expected-error @+1 {{op 'memref.load' is not allowed inside orvvec.vf}}
      %v = memref.load %b[%i] : memref<4xf32>
    }
  }
  return
}

// -----

func.func @nested_vf() {
  orvvec.vf {
    %t = arith.constant true
    scf.if %t {
      // expected-error @+1 {{orvvec.vf cannot be nested inside another orvvec.vf}}
      orvvec.vf {
      }
    }
  }
  return
}

// -----

// Post-order: a denied operation inside the inner vf is met before the inner
// vf itself.
func.func @denied_inside_nested_vf() {
  orvvec.vf {
    orvvec.vf {
      // expected-error @+1 {{op 'orvvec.init' is not allowed inside orvvec.vf}}
      orvvec.init
    }
  }
  return
}

// -----

// Only the first violation is reported.
func.func @first_violation_wins(%m: memref<4xf32>) {
  orvvec.vf(%m : memref<4xf32>) {
  ^bb0(%b: memref<4xf32>):
    %c0 = arith.constant 0 : index
    // expected-error @+1 {{op 'memref.load' is not allowed inside orvvec.vf}}
    %v = memref.load %b[%c0] : memref<4xf32>
    orvvec.init
  }
  return
}

// -----

// The condition inside the loop's region is met before the loop.
func.func @while_in_body() {
  orvvec.vf {
    scf.while : () -> () {
      %t = arith.constant true
      // expected-error @+1 {{op 'scf.condition' is not allowed inside orvvec.vf}}
      scf.condition(%t)
    } do {
      scf.yield
    }
  }
  return
}

// -----

func.func private @callee()

func.func @call_in_body() {
  orvvec.vf {
    // expected-error @+1 {{op 'func.call' is not allowed inside orvvec.vf}}
    func.call @callee() : () -> ()
  }
  return
}

// -----

// The body has no default dialect: operations need their full names.
func.func @name_without_prefix() {
  orvvec.vf {
    // expected-error @+2 {{Dialect `' not found for custom op 'mem_bar'  (tried '.mem_bar' as well)}}
    // expected-note @+1 {{Registered dialects}}
    mem_bar vv_all
  }
  return
}
