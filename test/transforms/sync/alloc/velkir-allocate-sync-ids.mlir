// RUN: velkir-opt %s --split-input-file --verify-diagnostics --velkir-allocate-sync-ids | FileCheck %s
// RUN: %python %S/Inputs/counter-protocols.py overlap 16 | velkir-opt --velkir-allocate-sync-ids | FileCheck %s --check-prefix=SIXTEEN
// RUN: %python %S/Inputs/counter-protocols.py overlap 17 | not velkir-opt --velkir-allocate-sync-ids --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s --check-prefix=EXHAUSTED
// RUN: %python %S/Inputs/counter-protocols.py phases 20 | velkir-opt --velkir-allocate-sync-ids | FileCheck %s --check-prefix=ROTATE
// RUN: %python %S/Inputs/counter-protocols.py sequence 17 | velkir-opt --velkir-allocate-sync-ids | FileCheck %s --check-prefix=REUSE

// Sixteen overlapping counters take the IDs 0 to 15 in counter order.
// SIXTEEN-LABEL: func.func @overlap
// SIXTEEN-NEXT: arith.constant 0 : i64
// SIXTEEN-NEXT: arith.constant 1 : i64
// SIXTEEN-NEXT: arith.constant 2 : i64
// SIXTEEN-NEXT: arith.constant 3 : i64
// SIXTEEN-NEXT: arith.constant 4 : i64
// SIXTEEN-NEXT: arith.constant 5 : i64
// SIXTEEN-NEXT: arith.constant 6 : i64
// SIXTEEN-NEXT: arith.constant 7 : i64
// SIXTEEN-NEXT: arith.constant 8 : i64
// SIXTEEN-NEXT: arith.constant 9 : i64
// SIXTEEN-NEXT: arith.constant 10 : i64
// SIXTEEN-NEXT: arith.constant 11 : i64
// SIXTEEN-NEXT: arith.constant 12 : i64
// SIXTEEN-NEXT: arith.constant 13 : i64
// SIXTEEN-NEXT: arith.constant 14 : i64
// SIXTEEN-NEXT: arith.constant 15 : i64
// SIXTEEN-NOT: velkir.sync_resource

// A seventeenth has no ID left: one note per conflicting counter, and one
// that names the limit and what the kernel can change.
// EXHAUSTED: <stdin>:21:{{.*}} error: sync_id exhausted: live counter protocols or unproven completion prevent safe reuse
// EXHAUSTED-COUNT-16: note: conflicting counter lifetime
// EXHAUSTED: note: the cores have 16 sync IDs; 16 counters are live with this one: hand fewer buffers between the cores at once (for example fewer double-buffer slots), or finish one handoff (the last access of its Buffer) before the next one begins, outside any loop or branch they share, so that the two take one ID
// EXHAUSTED-NOT: note

// Seventeen counters one after the other in one phase: the seventeenth
// takes the first one's ID once the first has ended, and both are primed
// right before their protocol and drained right after it.
// REUSE-LABEL: func.func @sequence
// REUSE-NEXT: %[[FIRST:.*]] = arith.constant 0 : i64
// REUSE-COUNT-15: arith.constant {{[0-9]+}} : i64
// REUSE-NEXT: %[[LAST:.*]] = arith.constant 0 : i64
// REUSE-NEXT: orvvec.sync_intra_arrive mte2, %c15_i64{{$}}
// REUSE: orvvec.sync_intra_arrive mte2, %[[FIRST]]{{$}}
// REUSE-NEXT: orvcube.sync_intra_wait fixpipe, %[[FIRST]] {
// REUSE-NEXT: orvcube.sync_intra_arrive fixpipe, %[[FIRST]] {
// REUSE-NEXT: orvvec.sync_intra_wait mte2, %[[FIRST]]{{$}}
// REUSE-NEXT: orvvec.sync_intra_arrive mte2, %[[FIRST]]{{$}}
// REUSE: orvcube.sync_intra_wait fixpipe, %[[FIRST]]{{$}}
// REUSE-NEXT: orvcube.sync_intra_wait fixpipe,
// REUSE-NEXT: orvcube.sync_intra_wait fixpipe, %c1_i64 {
// REUSE: orvvec.sync_intra_arrive mte2, %c15_i64{{$}}
// REUSE-NEXT: orvvec.sync_intra_arrive mte2, %[[LAST]]{{$}}
// REUSE-NEXT: orvcube.sync_intra_wait fixpipe, %[[LAST]] {
// REUSE: orvcube.sync_intra_wait fixpipe, %[[LAST]]{{$}}

// Twenty counters in twenty phases never overlap; the search for an ID
// starts after the ID given last. A counter is primed right after the
// barrier before its phase and drained right before the barrier after it.
// ROTATE-LABEL: func.func @phases
// ROTATE-COUNT-16: arith.constant {{[0-9]+}} : i64
// ROTATE-NEXT: %[[ID16:.*]] = arith.constant 0 : i64
// ROTATE-NEXT: arith.constant 1 : i64
// ROTATE-NEXT: arith.constant 2 : i64
// ROTATE-NEXT: arith.constant 3 : i64
// ROTATE: orvvec.sync_block_wait s
// ROTATE-NEXT: orvvec.sync_intra_arrive mte2, %[[ID1:c1_i64]]
// ROTATE: orvcube.sync_intra_wait fixpipe, %[[ID1]]{{$}}
// ROTATE-NEXT: orvcube.sync_intra_wait fixpipe
// ROTATE-NEXT: orvcube.sync_all

// Without logical counters the resource boundaries are erased, at any
// depth, and nothing else changes.
// CHECK-LABEL: func.func @no_counter
// CHECK-NOT: velkir.resource_boundary
// CHECK: scf.if
// CHECK-NEXT: orvvec.sync_pipe v
// CHECK-NOT: velkir.resource_boundary
func.func @no_counter(%c: i1) {
  velkir.resource_boundary
  scf.if %c {
    velkir.resource_boundary {reset_sync_id = false}
    orvvec.sync_pipe v
  }
  return
}

// -----

// One counter, a cube producer on fixpipe and a vector consumer on mte2:
// the ID constant, the vector prime right after it, and before the return
// the cube drain on both vector sub-cores. The marks go, the banks stay.
// CHECK-LABEL: func.func @prime_and_drain
// CHECK-NEXT: %[[ID:.*]] = arith.constant 0 : i64
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[ID]]
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[ID]] {velkir.sync.banks = 1 : i32}
// CHECK-NEXT: orvcube.sync_intra_arrive fixpipe, %[[ID]] {velkir.sync.banks = 1 : i32}
// CHECK-NEXT: orvvec.sync_intra_wait mte2, %[[ID]]{{$}}
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[ID]]{{$}}
// CHECK-NEXT: %[[C16:.*]] = arith.constant 16 : i64
// CHECK-NEXT: %[[SECOND:.*]] = arith.addi %[[ID]], %[[C16]] : i64
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[ID]]{{$}}
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[SECOND]]{{$}}
// CHECK-NEXT: return
func.func @prime_and_drain() {
  %s = velkir.sync_resource
  velkir.resource_boundary
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_free"}
  velkir.resource_boundary {reset_sync_id = false}
  return
}

// -----

// A vector producer whose free wait holds a Buffer lock drains under the
// same lock; the cube consumer primes both vector sub-cores. A mirror
// endpoint loses its mark too.
// CHECK-LABEL: func.func @locked_drain
// CHECK-NEXT: %[[ID:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[C16:.*]] = arith.constant 16 : i64
// CHECK-NEXT: %[[SECOND:.*]] = arith.addi %[[ID]], %[[C16]] : i64
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %[[ID]]
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %[[SECOND]]
// CHECK-NEXT: %[[R:.*]] = velkir.buffer_resource
// CHECK-NOT: velkir.sync.{{role|mirror}}
// CHECK: orvcube.sync_intra_arrive mte1, %[[ID]]{{$}}
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %{{.*}}{{$}}
// CHECK-NEXT: orvvec.get_buf mte2, %[[R]], 0
// CHECK-NEXT: orvvec.sync_intra_wait mte2, %[[ID]]
// CHECK-NEXT: orvvec.release_buf mte2, %[[R]], 0
// CHECK-NEXT: return
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @locked_drain(%t: !ub) {
  %s = velkir.sync_resource
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf mte2, %r, 0
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_free"}
  orvvec.release_buf mte2, %r, 0
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_ready"}
  %c16 = arith.constant 16 : i64
  orvcube.sync_intra_wait mte1, %s {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive mte1, %s {velkir.sync.role = "signal_free"}
  %m = arith.addi %s, %c16 : i64
  orvcube.sync_intra_arrive mte1, %m {velkir.sync.role = "signal_free", velkir.sync.mirror}
  return
}

// -----

// Manually numbered endpoints on the constants 0 and 1 reserve those IDs;
// a counter without endpoints keeps the ID 0 and gets no prime or drain.
// CHECK-LABEL: func.func @reserved
// CHECK-NEXT: %[[UNUSED:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[ID:.*]] = arith.constant 2 : i64
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[ID]]
// CHECK-NOT: %[[UNUSED]]{{$| }}
// CHECK: orvcube.sync_intra_wait fixpipe, %[[ID]]{{$}}
func.func @reserved() {
  %unused = velkir.sync_resource
  %s = velkir.sync_resource
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  orvvec.sync_intra_wait mte2, %c0
  orvvec.sync_intra_arrive mte2, %c1
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_free"}
  return
}

// -----

// A manual sync ID known to lie in 14 to 17 reserves 14, 15, 0 and 1.
// CHECK-LABEL: func.func @reserved_wrapping
// CHECK-NEXT: arith.constant 2 : i64
func.func @reserved_wrapping(%a: i64) {
  %s = velkir.sync_resource
  %c4 = arith.constant 4 : i64
  %c14 = arith.constant 14 : i64
  %rem = arith.remui %a, %c4 : i64
  %manual = arith.addi %rem, %c14 : i64
  orvvec.sync_intra_wait mte2, %manual
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_free"}
  return
}

// -----

// Counters whose results are unused and no endpoint with a role: the
// counters and the boundaries go, nothing else is checked.
// CHECK-LABEL: func.func @unused_counters
// CHECK-NEXT: %[[ID:.*]] = arith.constant 3 : i64
// CHECK-NEXT: orvvec.sync_intra_wait mte2, %[[ID]]
// CHECK-NEXT: return
func.func @unused_counters() {
  %s0 = velkir.sync_resource
  velkir.resource_boundary
  %s1 = velkir.sync_resource
  %id = arith.constant 3 : i64
  orvvec.sync_intra_wait mte2, %id
  return
}

// -----

// Counters in the two arms of an `scf.if` whose condition every core
// computes alike never run together: both take the only free ID (a manual
// endpoint reserves 1 to 15), primed and drained inside their arm.
// CHECK-LABEL: func.func @uniform_branches
// CHECK-NEXT: %[[A:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[B:.*]] = arith.constant 0 : i64
// CHECK: scf.if
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[A]]
// CHECK: orvcube.sync_intra_wait fixpipe, %[[A]]{{$}}
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe
// CHECK-NEXT: } else {
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[B]]
func.func @uniform_branches(%a: i64) {
  %s0 = velkir.sync_resource
  %s1 = velkir.sync_resource
  %c15 = arith.constant 15 : i64
  %c1 = arith.constant 1 : i64
  %rem = arith.remui %a, %c15 : i64
  %manual = arith.addi %rem, %c1 : i64
  orvvec.sync_intra_wait mte2, %manual
  %b = velkir.get_block_idx
  %zero = arith.constant 0 : i64
  %cond = arith.cmpi eq, %b, %zero : i64
  scf.if %cond {
    orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
  } else {
    orvcube.sync_intra_wait fixpipe, %s1 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s1 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s1 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s1 {velkir.sync.role = "signal_free"}
  }
  return
}

// -----

// On the sub-block ID the two arms may run on different cores at once.
func.func @subblock_branches(%a: i64) {
  // expected-note @below {{conflicting counter lifetime}}
  %s0 = velkir.sync_resource
  // expected-error @+2 {{sync_id exhausted: live counter protocols or unproven completion prevent safe reuse}}
  // expected-note @+1 {{the cores have 16 sync IDs; 1 counter is live with this one and 15 IDs are used by synchronization written in the kernel: hand fewer buffers between the cores at once}}
  %s1 = velkir.sync_resource
  %c15 = arith.constant 15 : i64
  %c1 = arith.constant 1 : i64
  %rem = arith.remui %a, %c15 : i64
  %manual = arith.addi %rem, %c1 : i64
  orvvec.sync_intra_wait mte2, %manual
  %b = velkir.get_subblock_id
  %zero = arith.constant 0 : i64
  %cond = arith.cmpi eq, %b, %zero : i64
  scf.if %cond {
    orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
  } else {
    orvcube.sync_intra_wait fixpipe, %s1 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s1 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s1 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s1 {velkir.sync.role = "signal_free"}
  }
  return
}

// -----

// A barrier next to a boundary that keeps the IDs does not end the first
// counter's life.
func.func @kept_barrier(%a: i64) {
  // expected-note @below {{conflicting counter lifetime}}
  %s0 = velkir.sync_resource
  // expected-error @+2 {{sync_id exhausted}}
  // expected-note @+1 {{the cores have 16 sync IDs; 1 counter is live with this one and 15 IDs}}
  %s1 = velkir.sync_resource
  %c15 = arith.constant 15 : i64
  %c1 = arith.constant 1 : i64
  %rem = arith.remui %a, %c15 : i64
  %manual = arith.addi %rem, %c1 : i64
  orvvec.sync_intra_wait mte2, %manual
  %f = arith.constant 0 : i64
  %x = arith.constant 1 : i64
  %g = arith.constant 2 : i64
  orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %f
  orvcube.sync_block_wait s, %f
  orvcube.sync_block_arrive fixpipe, %x {mode = 0 : i32}
  orvcube.sync_block_wait s, %x {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %g
  orvvec.sync_block_wait s, %g
  velkir.resource_boundary {reset_sync_id = false}
  orvcube.sync_intra_wait fixpipe, %s1 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s1 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s1 {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s1 {velkir.sync.role = "signal_free"}
  return
}

// -----

// The same barrier resets when the boundary asks for it: both counters
// take the only free ID.
// CHECK-LABEL: func.func @resetting_barrier
// CHECK-NEXT: arith.constant 0 : i64
// CHECK-NEXT: arith.constant 0 : i64
func.func @resetting_barrier(%a: i64) {
  %s0 = velkir.sync_resource
  %s1 = velkir.sync_resource
  %c15 = arith.constant 15 : i64
  %c1 = arith.constant 1 : i64
  %rem = arith.remui %a, %c15 : i64
  %manual = arith.addi %rem, %c1 : i64
  orvvec.sync_intra_wait mte2, %manual
  %f = arith.constant 0 : i64
  %x = arith.constant 1 : i64
  %g = arith.constant 2 : i64
  orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %f
  orvcube.sync_block_wait s, %f
  orvcube.sync_block_arrive fixpipe, %x {mode = 0 : i32}
  orvcube.sync_block_wait s, %x {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %g
  orvvec.sync_block_wait s, %g
  velkir.resource_boundary
  orvcube.sync_intra_wait fixpipe, %s1 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s1 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s1 {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s1 {velkir.sync.role = "signal_free"}
  return
}

// -----

// Inside one arm of a uniform `scf.if`, a barrier of the arm ends the first
// counter's life: both take the only free ID, the first drained before the
// barrier, the second primed after it.
// CHECK-LABEL: func.func @region_phases
// CHECK-NEXT: %[[A:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[B:.*]] = arith.constant 0 : i64
// CHECK: scf.if
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[A]]
// CHECK: orvcube.sync_intra_wait fixpipe, %[[A]]{{$}}
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %{{.*}}{{$}}
// CHECK-NEXT: orvcube.sync_all
// CHECK: orvvec.sync_block_wait
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[B]]
func.func @region_phases(%a: i64) {
  %s0 = velkir.sync_resource
  %s1 = velkir.sync_resource
  %c15 = arith.constant 15 : i64
  %c1 = arith.constant 1 : i64
  %rem = arith.remui %a, %c15 : i64
  %manual = arith.addi %rem, %c1 : i64
  orvvec.sync_intra_wait mte2, %manual
  %f = arith.constant 0 : i64
  %x = arith.constant 1 : i64
  %g = arith.constant 2 : i64
  %b = velkir.get_block_idx
  %zero = arith.constant 0 : i64
  %cond = arith.cmpi eq, %b, %zero : i64
  scf.if %cond {
    orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %f
    orvcube.sync_block_wait s, %f
    orvcube.sync_block_arrive fixpipe, %x {mode = 0 : i32}
    orvcube.sync_block_wait s, %x {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %g
    orvvec.sync_block_wait s, %g
    orvcube.sync_intra_wait fixpipe, %s1 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s1 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s1 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s1 {velkir.sync.role = "signal_free"}
  }
  return
}

// -----

// A loop whose body ends with a barrier is the scope of the phases; its
// counters stay alive across iterations, so even a barrier between them
// does not let two counters share an ID.
func.func @phased_loop(%a: i64) {
  // expected-note @below {{conflicting counter lifetime}}
  %s0 = velkir.sync_resource
  // expected-error @+2 {{sync_id exhausted}}
  // expected-note @+1 {{the cores have 16 sync IDs; 1 counter is live with this one and 15 IDs}}
  %s1 = velkir.sync_resource
  %c15 = arith.constant 15 : i64
  %c1 = arith.constant 1 : i64
  %rem = arith.remui %a, %c15 : i64
  %manual = arith.addi %rem, %c1 : i64
  orvvec.sync_intra_wait mte2, %manual
  %f = arith.constant 0 : i64
  %x = arith.constant 1 : i64
  %g = arith.constant 2 : i64
  %i0 = arith.constant 0 : index
  %i1 = arith.constant 1 : index
  %i8 = arith.constant 8 : index
  scf.for %i = %i0 to %i8 step %i1 {
    orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %f
    orvcube.sync_block_wait s, %f
    orvcube.sync_block_arrive fixpipe, %x {mode = 0 : i32}
    orvcube.sync_block_wait s, %x {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %g
    orvvec.sync_block_wait s, %g
    orvcube.sync_intra_wait fixpipe, %s1 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s1 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s1 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s1 {velkir.sync.role = "signal_free"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %f
    orvcube.sync_block_wait s, %f
    orvcube.sync_block_arrive fixpipe, %x {mode = 0 : i32}
    orvcube.sync_block_wait s, %x {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %g
    orvvec.sync_block_wait s, %g
  }
  return
}

// -----

// A counter of a phased loop is primed before the loop, right after the ID
// constants, and drained before the function's end.
// CHECK-LABEL: func.func @phased_loop_placement
// CHECK-NEXT: %[[ID:.*]] = arith.constant 0 : i64
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[ID]]
// CHECK: scf.for
// CHECK: orvvec.sync_block_wait
// CHECK-NEXT: }
// CHECK-NEXT: %[[C16:.*]] = arith.constant 16 : i64
// CHECK-NEXT: arith.addi %[[ID]], %[[C16]]
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[ID]]{{$}}
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe
// CHECK-NEXT: return
func.func @phased_loop_placement() {
  %s0 = velkir.sync_resource
  %f = arith.constant 0 : i64
  %x = arith.constant 1 : i64
  %g = arith.constant 2 : i64
  %i0 = arith.constant 0 : index
  %i1 = arith.constant 1 : index
  %i8 = arith.constant 8 : index
  scf.for %i = %i0 to %i8 step %i1 {
    orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %f
    orvcube.sync_block_wait s, %f
    orvcube.sync_block_arrive fixpipe, %x {mode = 0 : i32}
    orvcube.sync_block_wait s, %x {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %g
    orvvec.sync_block_wait s, %g
  }
  return
}

// -----

// A cube-produced and a vector-produced counter with endpoints in one
// loop: the cores ping-pong. One warning, whatever the number of loops.
// expected-warning @below {{cross-core channels form a CUBE<->VEC feedback ring inside a shared scf.for but the kernel has no delay-line / software pipeline; channel depth only adds buffer capacity, not cross-iteration overlap -- the two cores will ping-pong (lag-0). Encode the lag in program order (software pipeline)}}
func.func @feedback_ring(%n: index) {
  %s0 = velkir.sync_resource
  %s1 = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    scf.for %j = %c0 to %n step %c1 {
      orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
      orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
      orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
      orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
      orvvec.sync_intra_wait mte3, %s1 {velkir.sync.role = "wait_free"}
      orvvec.sync_intra_arrive mte3, %s1 {velkir.sync.role = "signal_ready"}
      orvcube.sync_intra_wait mte1, %s1 {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
      orvcube.sync_intra_arrive mte1, %s1 {velkir.sync.role = "signal_free", velkir.sync.banks = 1 : i32}
    }
  }
  return
}

// -----

// A delay line (an array without a ring cursor) pipelines the ring: no
// warning.
func.func @feedback_ring_delay_line(%n: index) {
  %lines = velkir.alloc_array : <8xi32>
  %s0 = velkir.sync_resource
  %s1 = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_ready"}
    orvvec.sync_intra_arrive mte2, %s0 {velkir.sync.role = "signal_free"}
    orvvec.sync_intra_wait mte3, %s1 {velkir.sync.role = "wait_free"}
    orvvec.sync_intra_arrive mte3, %s1 {velkir.sync.role = "signal_ready"}
    orvcube.sync_intra_wait mte1, %s1 {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive mte1, %s1 {velkir.sync.role = "signal_free", velkir.sync.banks = 1 : i32}
  }
  return
}

// -----

// The fingerprint gate: a marked function without a current fingerprint.
// expected-error @+1 {{Buffer synchronization coverage is missing or stale after an IR change}}
func.func @stale() attributes {velkir.buffer.auto_sync} {
  return
}
