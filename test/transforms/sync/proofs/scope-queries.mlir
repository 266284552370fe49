// RUN: velkir-opt %s --test-velkir-integer-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Loop entry (`test.loop`) and the core and pipe that execute an operation
// (`test.pipe`).

// A loop is entered when its step is a positive constant and its bounds are
// ordered, or when an enclosing then-branch compares them.
func.func @loop_entry(%lb: index, %ub: index, %s: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c10 = arith.constant 10 : index
  // expected-remark @+1 {{trip count 10, entered true}}
  scf.for %i = %c0 to %c10 step %c1 {
  } {test.loop}
  // expected-remark @+1 {{trip count none, entered false}}
  scf.for %i = %c0 to %c10 step %s {
  } {test.loop}
  %lt = arith.cmpi slt, %lb, %ub : index
  scf.if %lt {
    // expected-remark @+1 {{trip count none, entered true}}
    scf.for %i = %lb to %ub step %c1 {
      // The guard holds around nested operations as well.
      // expected-remark @+1 {{trip count none, entered true}}
      scf.for %j = %lb to %ub step %c1 {
      } {test.loop}
    } {test.loop}
    // A non-constant step is never entered.
    // expected-remark @+1 {{trip count none, entered false}}
    scf.for %i = %lb to %ub step %s {
    } {test.loop}
  } else {
    // expected-remark @+1 {{trip count none, entered false}}
    scf.for %i = %lb to %ub step %c1 {
    } {test.loop}
  }
  %gt = arith.cmpi sgt, %ub, %lb : index
  scf.if %gt {
    // expected-remark @+1 {{trip count none, entered true}}
    scf.for %i = %lb to %ub step %c1 {
    } {test.loop}
  }
  %wrong = arith.cmpi slt, %ub, %lb : index
  scf.if %wrong {
    // expected-remark @+1 {{trip count none, entered false}}
    scf.for %i = %lb to %ub step %c1 {
    } {test.loop}
  }
  return
}

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0anz = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// Debug output and scalar loads run on the queue of the memory they read.
func.func @pipes(%u: !ub, %g: !gm, %l: !l1, %c: !l0c, %a: !l0a, %z: !l0anz, %i: index, %d: i64, %n: i64, %x: f32) {
  // expected-remark @+1 {{core 0, pipe 6}}
  velkir.dump_tensor %u[%i] %d, %n {dump_dtype = f16, shape = array<i64>, test.pipe} : !ub
  // expected-remark @+1 {{pipe none}}
  velkir.dump_tensor %g[%i] %d, %n {dump_dtype = f16, shape = array<i64>, test.pipe} : !gm
  // expected-remark @+1 {{core 1, pipe 11}}
  velkir.dump_tensor %l[%i] %d, %n {dump_dtype = f16, shape = array<i64>, test.pipe} : !l1
  // expected-remark @+1 {{core 1, pipe 6}}
  velkir.debug_print %l, %u, %u {mode = "ring", printer_id = 0 : i64, test.pipe} : !l1, !ub, !ub
  // expected-remark @+1 {{core 1, pipe 11}}
  velkir.debug_print %c, %u, %u {mode = "ring", printer_id = 0 : i64, test.pipe} : !l0c, !ub, !ub
  // expected-remark @+1 {{core 0, pipe 6}}
  velkir.debug_print %u, %u, %u {mode = "ring", printer_id = 0 : i64, test.pipe} : !ub, !ub, !ub
  // expected-remark @+1 {{pipe none}}
  velkir.debug_print %a, %u, %u {mode = "ring", printer_id = 0 : i64, test.pipe} : !l0a, !ub, !ub
  // expected-remark @+1 {{core 0, pipe 1}}
  velkir.debug_print_scalar %x from %u, %u, %u {mode = "ring", printer_id = 1 : i64, test.pipe} : f32, !ub, !ub, !ub
  // expected-remark @+1 {{pipe none}}
  velkir.debug_print_scalar %x from %d, %u, %u {mode = "ring", printer_id = 1 : i64, test.pipe} : f32, i64, !ub, !ub
  %co = velkir.make_coord() : <(1, 2)>
  // expected-remark @+1 {{core 0, pipe 1}}
  %e = velkir.memref_load %u, %co {test.pipe} : !ub, !velkir.coord<(1, 2)>
  // expected-remark @+1 {{pipe none}}
  %f = velkir.memref_load %g, %co {test.pipe} : !gm, !velkir.coord<(1, 2)>
  // Operations with a queue of their own answer it.
  // expected-remark @+1 {{core 1, pipe 4}}
  velkir.conv_zero_l1_to_l0a %z, %l, %i, %i {test.pipe} : !l0anz, !l1
  // An operation without a queue of its own.
  // expected-remark @+1 {{pipe none}}
  %s = arith.addi %d, %d {test.pipe} : i64
  return
}
