// RUN: velkir-opt %s --test-velkir-auto-sync-resources=init-check=true --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The uninitialized local Tensor read check of automatic Buffer
// synchronization (`--test-velkir-auto-sync-resources=init-check=true`):
// a read is an error only when no write of any resource it may select can
// precede it on any path; branches with a known condition are pruned, loops
// that provably never run are skipped, and a loop's first iteration is
// checked on its own.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

// Read before the write: one error, with the resource.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @read_then_write(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:6 r}}
  // expected-error @below {{provably uninitialized local Tensor read: nothing writes this buffer before this read}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  // expected-remark @below {{access u 0:5 w}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  return
}

// An operation's own write does not initialize its own read (here an
// operation of a VF body, checked on its own).
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @read_write_same_op(%l: !lay) attributes {test.auto_sync} {
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:2 rw}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    // expected-error @below {{provably uninitialized local Tensor read}}
    velkir.ub_copy %a, %a : !ub, !ub
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  return
}

// A write under an unknown condition may have happened.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @write_in_unknown_branch(%l: !lay, %g: !gm, %z: i32, %c: i1) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.if %c {
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  }
  // expected-remark @below {{access u 0:6 r}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// A write in a branch that never runs has not happened: the then branch
// of a condition known false, the else branch of one known true.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @write_in_dead_then(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %false = arith.constant false
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.if %false {
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  }
  // expected-remark @below {{access u 0:6 r}}
  // expected-error @below {{provably uninitialized local Tensor read}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @write_in_dead_else(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %true = arith.constant true
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.if %true {
  } else {
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  }
  // expected-remark @below {{access u 0:6 r}}
  // expected-error @below {{provably uninitialized local Tensor read}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// A read at the top of a loop body of what only the body writes later:
// the first iteration reads nothing written; reported once.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @loop_read_before_write(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{access u 0:6 r}}
    // expected-error @below {{provably uninitialized local Tensor read}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  }
  return
}

// Loops that provably never run are not looked into: 5 to 3, 0 to 0, and
// a bound to the same bound plus 0.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @loops_never_run(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c3 = arith.constant 3 : index
  %c5 = arith.constant 5 : index
  %m = arith.addi %n, %c0 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c5 to %c3 step %c1 {
    // expected-remark @below {{access u 0:6 r}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  }
  scf.for %i = %c0 to %c0 step %c1 {
    // expected-remark @below {{access u 0:6 r}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  scf.for %i = %n to %m step %c1 {
    // expected-remark @below {{access u 0:6 r}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  return
}

// A loop whose first iteration fixes the branch: with the induction
// variable at its lower bound the write runs before the read.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @first_iteration_branch(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c0 to %n step %c1 {
    %first = arith.cmpi eq, %i, %c0 : index
    scf.if %first {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    }
    // expected-remark @below {{access u 0:6 r}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  return
}

// The branch the first iteration rules out runs in the later ones: the
// write after the loop's second iteration initializes the read after the
// loop. The condition is judged under each iteration's facts on its own,
// though both walks of the body ask about the same value.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @later_iteration_branch(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c0 to %n step %c1 {
    %later = arith.cmpi ne, %i, %c0 : index
    scf.if %later {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    }
  }
  // expected-remark @below {{access u 0:6 r}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// The same branch inside a VF body, on the induction variable the VF
// receives as an operand: its first iteration reads nothing.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @first_iteration_branch_in_vf(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{access v 0:2 w, u 0:2 r}}
    velkir.vf(%v, %u, %i : !ub, !ub, index) {
    ^bb0(%a: !ub, %b: !ub, %j: index):
      %zero = arith.constant 0 : index
      %later = arith.cmpi ne, %j, %zero : index
      scf.if %later {
        velkir.ub_copy %a, %b : !ub, !ub
      }
      velkir.vf_yield
    } {velkir.vf_arg_effects = [2 : i8, 1 : i8, 0 : i8]}
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  }
  return
}

// Iterations judged one by one: a parity known in the first iteration
// prunes the branch it rules out there. Even iterations fill the tile, odd
// ones copy it out, so every copy-out follows the fill of the iteration
// before.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @parity_fill_then_copy(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %even = arith.cmpi eq, %p, %c0 : index
    scf.if %even {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    } else {
      // expected-remark @below {{access u 0:6 r}}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    }
  }
  return
}

// The parity counted from a lower bound that is not a constant.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @parity_from_lower_bound(%l: !lay, %g: !gm, %z: i32, %m: index, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %m to %n step %c1 {
    %k = arith.subi %i, %m : index
    %p = arith.remui %k, %c2 : index
    %even = arith.cmpi eq, %p, %c0 : index
    scf.if %even {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    } else {
      // expected-remark @below {{access u 0:6 r}}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    }
  }
  return
}

// The odd iterations' copy-out before the even iterations' fill, under the
// negation of the even condition.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @parity_negated(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %true = arith.constant true
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %even = arith.cmpi eq, %p, %c0 : index
    %odd = arith.xori %even, %true : i1
    scf.if %odd {
      // expected-remark @below {{access u 0:6 r}}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    }
    scf.if %even {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    }
  }
  return
}

// A ping-pong of two tiles on the parity: each iteration copies out the
// tile filled before it (u before the loop, then the other tile of the
// iteration before) and fills the other.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u, v]; cube []; vector [u, v]; unit-flag []}}
func.func @parity_ping_pong(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:5 w}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %even = arith.cmpi eq, %p, %c0 : index
    scf.if %even {
      // expected-remark @below {{access u 0:6 r}}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
      // expected-remark @below {{access v 0:5 w}}
      velkir.dma_gm2ub %v, %g l2_cache_ctl %z : !ub, !gm
    } else {
      // expected-remark @below {{access v 0:6 r}}
      velkir.dma_ub2gm %g, %v l2_cache_ctl %z : !gm, !ub
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    }
  }
  return
}

// Reads that really are uninitialized on a path stay refused: the first
// iteration copies out before any fill when the even iterations read ...
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @parity_read_first(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %even = arith.cmpi eq, %p, %c0 : index
    scf.if %even {
      // expected-remark @below {{access u 0:6 r}}
      // expected-error @below {{provably uninitialized local Tensor read}}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    } else {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    }
  }
  return
}

// ... when the loop may start on an odd index ...
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @parity_unknown_start(%l: !lay, %g: !gm, %z: i32, %m: index, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %m to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %even = arith.cmpi eq, %p, %c0 : index
    scf.if %even {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    } else {
      // expected-remark @below {{access u 0:6 r}}
      // expected-error @below {{provably uninitialized local Tensor read}}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    }
  }
  return
}

// ... and when the ping-pong copies out the tile it has not filled yet.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @ping_pong_wrong_tile(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-note @below {{resource with no preceding initializing write: }}
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:5 w}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %even = arith.cmpi eq, %p, %c0 : index
    scf.if %even {
      // expected-remark @below {{access v 0:6 r}}
      // expected-error @below {{provably uninitialized local Tensor read}}
      velkir.dma_ub2gm %g, %v l2_cache_ctl %z : !gm, !ub
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    } else {
      // expected-remark @below {{access u 0:6 r}}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
      // expected-remark @below {{access v 0:5 w}}
      velkir.dma_gm2ub %v, %g l2_cache_ctl %z : !ub, !gm
    }
  }
  return
}

// A loop of exactly one iteration runs only its first: the write guarded
// by a later iteration never happens.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @single_iteration(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c2 = arith.constant 2 : index
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i = %c0 to %c2 step %c2 {
    %later = arith.cmpi ne, %i, %c0 : index
    scf.if %later {
      // expected-remark @below {{access u 0:5 w}}
      velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    }
  }
  // expected-remark @below {{access u 0:6 r}}
  // expected-error @below {{provably uninitialized local Tensor read}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// A selection of two slots is initialized when one of them is written;
// with neither written it is reported once, as a slot selection (a read of
// one buffer is not).
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @selection(%l: !lay, %g: !gm, %z: i32, %sel: i64) attributes {test.auto_sync} {
  %p = "velkir.onchip_alloc"(%l) {test.name = "p"} : (!lay) -> !ub
  %q = "velkir.onchip_alloc"(%l) {test.name = "q"} : (!lay) -> !ub
  %r = "velkir.onchip_alloc"(%l) {test.name = "r"} : (!lay) -> !ub
  // The note names the first qualifying access's resource.
  // expected-note @below {{resource with no preceding initializing write: }}
  %t = "velkir.onchip_alloc"(%l) {test.name = "t"} : (!lay) -> !ub
  // expected-remark @below {{access p 0:5 w}}
  velkir.dma_gm2ub %p, %g l2_cache_ctl %z : !ub, !gm
  %s = velkir.tensor_select %sel, %p, %q : !ub
  // expected-remark @below {{access q 0:6 r, p 0:6 r}}
  velkir.dma_ub2gm %g, %s l2_cache_ctl %z : !gm, !ub
  %s2 = velkir.tensor_select %sel, %r, %t : !ub
  // expected-remark @below {{access t 0:6 r, r 0:6 r}}
  // expected-error @below {{provably uninitialized local Tensor read: slot selection does not initialize storage or wait for a future write}}
  velkir.dma_ub2gm %g, %s2 l2_cache_ctl %z : !gm, !ub
  return
}

// A while loop whose condition is false after the first pass of its
// before region never runs its after region.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe []; cube []; vector []; unit-flag []}}
func.func @while_never_continues(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %false = arith.constant false
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.while : () -> () {
    scf.condition(%false)
  } do {
    // expected-remark @below {{access u 0:6 r}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    scf.yield
  }
  return
}

// A counted while loop that its own first test leaves (0 < 0): the test
// is decided under the first iteration's fact, although nothing else in
// the loop reads the counter and its body is walked once, as any
// iteration.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe []; cube []; vector []; unit-flag []}}
func.func @counted_while_never_entered(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %r = scf.while (%i = %c0) : (index) -> index {
    %go = arith.cmpi slt, %i, %c0 : index
    scf.condition(%go) %i : index
  } do {
  ^bb0(%j: index):
    // expected-remark @below {{access u 0:6 r}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    %next = arith.addi %j, %c1 : index
    scf.yield %next : index
  }
  return
}

// A while loop that may continue: its after region reads what the before
// region writes, and the before region reads what only the after region
// writes.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @while_continues(%l: !lay, %g: !gm, %z: i32, %c: i1) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-note @below {{resource with no preceding initializing write: }}
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  scf.while : () -> () {
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    // expected-remark @below {{access v 0:6 r}}
    // expected-error @below {{provably uninitialized local Tensor read}}
    velkir.dma_ub2gm %g, %v l2_cache_ctl %z : !gm, !ub
    scf.condition(%c)
  } do {
    // expected-remark @below {{access u 0:6 r}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    // expected-remark @below {{access v 0:5 w}}
    velkir.dma_gm2ub %v, %g l2_cache_ctl %z : !ub, !gm
    scf.yield
  }
  return
}

// The operations of a VF body are checked one by one, in order: the body
// writes u from v, then reads u.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [v]; cube []; vector [v]; unit-flag []}}
func.func @vf_body_in_order(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  // expected-remark @below {{access v 0:5 w}}
  velkir.dma_gm2ub %v, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access u 0:2 rw, v 0:2 r}}
  velkir.vf(%u, %v : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    velkir.ub_copy %a, %b : !ub, !ub
    velkir.ub_copy %b, %a : !ub, !ub
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8, 3 : i8]}
  return
}

// The same body in the other order reads u first, at the inner operation.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @vf_body_out_of_order(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  // expected-remark @below {{access v 0:5 w}}
  velkir.dma_gm2ub %v, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access u 0:2 rw, v 0:2 rw}}
  velkir.vf(%u, %v : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    // expected-error @below {{provably uninitialized local Tensor read}}
    velkir.ub_copy %b, %a : !ub, !ub
    velkir.ub_copy %a, %b : !ub, !ub
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8, 3 : i8]}
  return
}

// Writes inside region operations the walk does not enter may have
// happened: a later read is not called uninitialized.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u, v]; cube []; vector [u, v]; unit-flag []}}
func.func @other_region_ops(%l: !lay, %g: !gm, %z: i32, %k: index) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %v = "velkir.onchip_alloc"(%l) {test.name = "v"} : (!lay) -> !ub
  scf.execute_region {
    // expected-remark @below {{access u 0:5 w}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
    scf.yield
  }
  // expected-remark @below {{access u 0:6 r}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  scf.index_switch %k
  case 1 {
    // expected-remark @below {{access v 0:5 w}}
    velkir.dma_gm2ub %v, %g l2_cache_ctl %z : !ub, !gm
    scf.yield
  }
  default {
  }
  // expected-remark @below {{access v 0:6 r}}
  velkir.dma_ub2gm %g, %v l2_cache_ctl %z : !gm, !ub
  return
}

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!gma = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmb = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!la = !velkir.layout<<(16, 32)>, <(32, 1)>>
!lb = !velkir.layout<<(32, 16)>, <(16, 1)>>
!lc = !velkir.layout<<(16, 16)>, <(16, 1)>>

// A matmul accumulating into its destination reads it, never reported;
// its operands are checked as usual.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @matmul_destination(%la: !la, %lb: !lb, %lc: !lc, %ga: !gma, %gb: !gmb, %z: i32) attributes {test.auto_sync} {
  %xa = "velkir.onchip_alloc"(%la) {test.name = "xa"} : (!la) -> !l1a
  %xb = "velkir.onchip_alloc"(%lb) {test.name = "xb"} : (!lb) -> !l1b
  %a = "velkir.onchip_alloc"(%la) {test.name = "a"} : (!la) -> !l0a
  // expected-note @below {{resource with no preceding initializing write: }}
  %b = "velkir.onchip_alloc"(%lb) {test.name = "b"} : (!lb) -> !l0b
  %c = "velkir.onchip_alloc"(%lc) {test.name = "c"} : (!lc) -> !l0c
  // expected-remark @below {{access xa 1:5 w}}
  velkir.dma_gm2l1 %xa, %ga l2_cache_ctl %z : !l1a, !gma
  // expected-remark @below {{access xb 1:5 w}}
  velkir.dma_gm2l1 %xb, %gb l2_cache_ctl %z : !l1b, !gmb
  // expected-remark @below {{access a 1:4 w, xa 1:4 r}}
  velkir.cube_load_a %a, %xa : !l0a, !l1a
  // expected-remark @below {{access c 1:3 rw, a 1:3 r, b 1:3 r}}
  // expected-error @below {{provably uninitialized local Tensor read}}
  velkir.matmul %c, %a, %b {init = false} : !l0c, !l0a, !l0b
  // expected-remark @below {{access b 1:4 w, xb 1:4 r}}
  velkir.cube_load_b %b, %xb : !l0b, !l1b
  // expected-remark @below {{access c 1:3 rw, a 1:3 r, b 1:3 r}}
  velkir.matmul %c, %a, %b {init = false} : !l0c, !l0a, !l0b
  return
}

// A loop's first iteration is walked on its own only when it can decide a
// branch or a loop bound inside the loop; otherwise the walk of the later
// iterations reports nothing new and does not report. A nest whose
// induction variables feed no decision costs one reporting walk per level:
// eight and fourteen levels stay well within the budget of the function (64
// walks per block plus 4096).
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @nested_within_budget(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i0 = %c0 to %n step %c1 {
    scf.for %i1 = %c0 to %n step %c1 {
      scf.for %i2 = %c0 to %n step %c1 {
        scf.for %i3 = %c0 to %n step %c1 {
          scf.for %i4 = %c0 to %n step %c1 {
            scf.for %i5 = %c0 to %n step %c1 {
              scf.for %i6 = %c0 to %n step %c1 {
                scf.for %i7 = %c0 to %n step %c1 {
                  // expected-remark @below {{access u 0:5 w}}
                  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
                  // expected-remark @below {{access u 0:6 r}}
                  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
                }
              }
            }
          }
        }
      }
    }
  }
  return
}

// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @nested_fourteen_within_budget(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i0 = %c0 to %n step %c1 {
    scf.for %i1 = %c0 to %n step %c1 {
      scf.for %i2 = %c0 to %n step %c1 {
        scf.for %i3 = %c0 to %n step %c1 {
          scf.for %i4 = %c0 to %n step %c1 {
            scf.for %i5 = %c0 to %n step %c1 {
              scf.for %i6 = %c0 to %n step %c1 {
                scf.for %i7 = %c0 to %n step %c1 {
                  scf.for %i8 = %c0 to %n step %c1 {
                    scf.for %i9 = %c0 to %n step %c1 {
                      scf.for %i10 = %c0 to %n step %c1 {
                        scf.for %i11 = %c0 to %n step %c1 {
                          scf.for %i12 = %c0 to %n step %c1 {
                            scf.for %i13 = %c0 to %n step %c1 {
                              // expected-remark @below {{access u 0:5 w}}
                              velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
                              // expected-remark @below {{access u 0:6 r}}
                              velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
                            }
                          }
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return
}

// The outermost loop's first iteration still decides the innermost body of
// twelve levels: there the write is ruled out and the read reported.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @nested_outer_first_iteration(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-note @below {{resource with no preceding initializing write: }}
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i0 = %c0 to %n step %c1 {
    scf.for %i1 = %c0 to %n step %c1 {
      scf.for %i2 = %c0 to %n step %c1 {
        scf.for %i3 = %c0 to %n step %c1 {
          scf.for %i4 = %c0 to %n step %c1 {
            scf.for %i5 = %c0 to %n step %c1 {
              scf.for %i6 = %c0 to %n step %c1 {
                scf.for %i7 = %c0 to %n step %c1 {
                  scf.for %i8 = %c0 to %n step %c1 {
                    scf.for %i9 = %c0 to %n step %c1 {
                      scf.for %i10 = %c0 to %n step %c1 {
                        scf.for %i11 = %c0 to %n step %c1 {
                          %later = arith.cmpi ne, %i0, %c0 : index
                          scf.if %later {
                            // expected-remark @below {{access u 0:5 w}}
                            velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
                          }
                          // expected-remark @below {{access u 0:6 r}}
                          // expected-error @below {{provably uninitialized local Tensor read}}
                          velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return
}

// A branch that every induction variable decides makes each level walk
// its body twice, 2^14 walks of the innermost body: the check fails rather
// than run on, and names the 14 loops on the innermost body.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
// expected-error @below {{uninitialized local Tensor read check exceeded its walk budget}}
func.func @nested_branches_beyond_budget(%l: !lay, %g: !gm, %z: i32, %n: index) attributes {test.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  scf.for %i0 = %c0 to %n step %c1 {
    scf.for %i1 = %c0 to %n step %c1 {
      scf.for %i2 = %c0 to %n step %c1 {
        scf.for %i3 = %c0 to %n step %c1 {
          scf.for %i4 = %c0 to %n step %c1 {
            scf.for %i5 = %c0 to %n step %c1 {
              scf.for %i6 = %c0 to %n step %c1 {
                scf.for %i7 = %c0 to %n step %c1 {
                  scf.for %i8 = %c0 to %n step %c1 {
                    scf.for %i9 = %c0 to %n step %c1 {
                      scf.for %i10 = %c0 to %n step %c1 {
                        scf.for %i11 = %c0 to %n step %c1 {
                          scf.for %i12 = %c0 to %n step %c1 {
                            // expected-note @below {{the walk ran out in this region; loops around it whose first iteration may decide a branch or a bound, each doubling the walks of its body: 14}}
                            scf.for %i13 = %c0 to %n step %c1 {
                              %s1 = arith.addi %i0, %i1 : index
                              %s2 = arith.addi %s1, %i2 : index
                              %s3 = arith.addi %s2, %i3 : index
                              %s4 = arith.addi %s3, %i4 : index
                              %s5 = arith.addi %s4, %i5 : index
                              %s6 = arith.addi %s5, %i6 : index
                              %s7 = arith.addi %s6, %i7 : index
                              %s8 = arith.addi %s7, %i8 : index
                              %s9 = arith.addi %s8, %i9 : index
                              %s10 = arith.addi %s9, %i10 : index
                              %s11 = arith.addi %s10, %i11 : index
                              %s12 = arith.addi %s11, %i12 : index
                              %s13 = arith.addi %s12, %i13 : index
                              %first = arith.cmpi eq, %s13, %c0 : index
                              scf.if %first {
                                // expected-remark @below {{access u 0:5 w}}
                                velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
                              }
                              // expected-remark @below {{access u 0:6 r}}
                              velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
                            }
                          }
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return
}

// A write through a root that shares bytes with the read root (UB 0 and
// 128, 256 bytes each) may have initialized half of it; the two count as
// one resource, so their PIPEs make both multi-PIPE.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization ok}}
// expected-remark @below {{cross-core []; multi-pipe [m0, m128]; cube []; vector [m0, m128]; unit-flag []}}
func.func @write_through_overlapping_root(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %a0 = arith.constant 0 : i64
  %a128 = arith.constant 128 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %p128 = velkir.make_pointer %a128 : <ub, f32>
  %m0 = velkir.make_memref %p0, %l {test.name = "m0"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %m128 = velkir.make_memref %p128, %l {test.name = "m128"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  // expected-remark @below {{access m0 0:5 w}}
  velkir.dma_gm2ub %m0, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access m128 0:6 r}}
  velkir.dma_ub2gm %g, %m128 l2_cache_ctl %z : !gm, !ub
  return
}

// A root that only touches the written one (UB 256) shares no byte with it:
// its read is still uninitialized.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @write_through_touching_root(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %a0 = arith.constant 0 : i64
  %a256 = arith.constant 256 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %p256 = velkir.make_pointer %a256 : <ub, f32>
  %m0 = velkir.make_memref %p0, %l {test.name = "m0"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  // expected-note @below {{resource with no preceding initializing write: }}
  %m256 = velkir.make_memref %p256, %l {test.name = "m256"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  // expected-remark @below {{access m0 0:5 w}}
  velkir.dma_gm2ub %m0, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access m256 0:6 r}}
  // expected-error @below {{provably uninitialized local Tensor read}}
  velkir.dma_ub2gm %g, %m256 l2_cache_ctl %z : !gm, !ub
  return
}

// A chain of shared bytes (UB 0, 128 and 256, 256 bytes each): the middle
// root overlaps both ends, so the three are one resource, but the ends share
// no byte. The write of the first does not initialize the read of the last;
// it does initialize the read of the middle one.
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{initialization failed}}
func.func @write_through_chain_end(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %a0 = arith.constant 0 : i64
  %a128 = arith.constant 128 : i64
  %a256 = arith.constant 256 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %p128 = velkir.make_pointer %a128 : <ub, f32>
  %p256 = velkir.make_pointer %a256 : <ub, f32>
  %m0 = velkir.make_memref %p0, %l {test.name = "m0"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %m128 = velkir.make_memref %p128, %l {test.name = "m128"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  // expected-note @below {{resource with no preceding initializing write: }}
  %m256 = velkir.make_memref %p256, %l {test.name = "m256"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  // expected-remark @below {{access m0 0:5 w}}
  velkir.dma_gm2ub %m0, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access m256 0:6 r}}
  // expected-error @below {{provably uninitialized local Tensor read}}
  velkir.dma_ub2gm %g, %m256 l2_cache_ctl %z : !gm, !ub
  // expected-remark @below {{access m128 0:6 r}}
  velkir.dma_ub2gm %g, %m128 l2_cache_ctl %z : !gm, !ub
  return
}
