// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs --mlir-print-op-on-diagnostic=false -verify-diagnostics | FileCheck %s
// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs -emit-bytecode 2>/dev/null | velkir-opt --allow-unregistered-dialect | FileCheck %s

// Cross-core handoffs planned and built for the marked accesses
// (`--test-velkir-cross-core-handoffs`): counter resources, counter
// endpoints with their role, AIV mask and mirror, guards, PIPE mutexes,
// counter selection over several slots and local completion dependencies,
// with one remark per handoff record. Core 0 is the vector core, core 1 the
// cube core; the second element of `test.endpoint` is the PIPE.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// The vector core writes and so produces; the cube read serves both vector
// sub-blocks, so its endpoints are doubled on the counter plus 16.
// CHECK-LABEL: func.func @vector_write_cube_read
// CHECK-NEXT: %[[C:[^ ]+]] = velkir.sync_resource
// CHECK-NEXT: velkir.buffer_resource %{{[^ ]+}} {velkir.buffer.identity_required}
// CHECK-NEXT: velkir.make_buf
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_free"}
// CHECK-NEXT: call @use(%{{.*}}) {test.access = "w"
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: orvcube.sync_intra_wait mte1, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: %[[K:[^ ]+]] = arith.constant 16 : i64
// CHECK-NEXT: %[[C1:[^ ]+]] = arith.addi %[[C]], %[[K]] : i64
// CHECK-NEXT: orvcube.sync_intra_wait mte1, %[[C1]] {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: call @use(%{{.*}}) {test.access = "r"
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_free"}
// CHECK-NEXT: %[[K:[^ ]+]] = arith.constant 16 : i64
// CHECK-NEXT: %[[C1:[^ ]+]] = arith.addi %[[C]], %[[K]] : i64
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %[[C1]] {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "signal_free"}
// CHECK-NEXT: return
func.func @vector_write_cube_read(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
  // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  return
}

// The cube core produces. The two vector reads form one version: it waits
// before the first read on its PIPE and signals after the last on that
// read's PIPE, and each endpoint is tied to the read on the other PIPE by
// lock pairs over the slot.
// CHECK-LABEL: func.func @cube_write_vector_reads
// CHECK-NEXT: %[[C:[^ ]+]] = velkir.sync_resource
// CHECK-NEXT: %[[R:[^ ]+]] = velkir.buffer_resource
// CHECK-NEXT: velkir.make_buf
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_free"}
// CHECK-NEXT: arith.constant 16
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "wait_free"}
// CHECK-NEXT: call @use
// CHECK-NEXT: orvcube.sync_intra_arrive fixpipe, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: arith.constant 16
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_arrive fixpipe, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: orvvec.sync_intra_wait mte2, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: orvvec.get_buf mte2, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvvec.release_buf mte2, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: call @use(%{{.*}}) {test.access = "r", test.endpoint = [0, 5]}
// CHECK-NEXT: orvvec.get_buf mte2, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvvec.release_buf mte2, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvvec.get_buf v, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvvec.release_buf v, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: call @use(%{{.*}}) {test.access = "r", test.endpoint = [0, 2]}
// CHECK-NEXT: orvvec.get_buf v, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvvec.release_buf v, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvvec.sync_intra_arrive v, %[[C]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_free"}
// CHECK-NEXT: return
func.func @cube_write_vector_reads(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-remark @below {{handoff 1: selections 2, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 5]} : (!ub) -> ()
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// The same on the cube core: its wait is doubled by a mirror, and the lock
// pair that ties the wait to the read on the other PIPE follows the mirror.
// CHECK-LABEL: func.func @cube_reads_two_pipes
// CHECK: orvcube.sync_intra_wait mte1, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: arith.constant 16
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_wait mte1, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: orvcube.get_buf mte1, %[[R:[^,]+]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvcube.release_buf mte1, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: call @use(%{{.*}}) {test.access = "r", test.endpoint = [1, 4]}
func.func @cube_reads_two_pipes(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
  // expected-remark @below {{handoff 1: selections 2, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 11]} : (!ub) -> ()
  return
}

// Only vector sub-block 1 reads: the cube endpoints use the counter plus
// 16 alone, without a mirror; the vector endpoints stay in the branch.
// CHECK-LABEL: func.func @subblock_one
// CHECK-NEXT: %[[C:[^ ]+]] = velkir.sync_resource
// CHECK: %[[IS1:[^ ]+]] = arith.cmpi eq
// CHECK: velkir.make_buf
// CHECK-NEXT: %[[K:[^ ]+]] = arith.constant 16 : i64
// CHECK-NEXT: %[[C1:[^ ]+]] = arith.addi %[[C]], %[[K]] : i64
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[C1]] {velkir.sync.banks = 2 : i32, velkir.sync.role = "wait_free"}
// CHECK-NEXT: call @use
// CHECK-NEXT: %[[K:[^ ]+]] = arith.constant 16 : i64
// CHECK-NEXT: %[[C1:[^ ]+]] = arith.addi %[[C]], %[[K]] : i64
// CHECK-NEXT: orvcube.sync_intra_arrive fixpipe, %[[C1]] {velkir.sync.banks = 2 : i32, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: scf.if %[[IS1]] {
// CHECK-NEXT: orvvec.sync_intra_wait mte2, %[[C]] {velkir.sync.banks = 2 : i32, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: func.call @use
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %[[C]] {velkir.sync.banks = 2 : i32, velkir.sync.role = "signal_free"}
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: return
func.func @subblock_one(%t0: !ub) {
  %c1 = arith.constant 1 : i64
  %id = velkir.get_subblock_id
  %is1 = arith.cmpi eq, %id, %c1 : i64
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  scf.if %is1 {
    // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
    func.call @use(%b0) {test.access = "r", test.endpoint = [0, 5]} : (!ub) -> ()
  }
  return
}

// The cube publishes on every run but the vector core reads only under
// %c, on both sub-blocks: the read's version hands over around the whole
// branch, unconditionally.
// CHECK-LABEL: func.func @uncovered
// CHECK: orvcube.sync_intra_arrive fixpipe, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: orvvec.sync_intra_wait mte2, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: scf.if
// CHECK-NEXT: func.call @use
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: orvvec.sync_intra_arrive mte2, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_free"}
// CHECK-NEXT: return
func.func @uncovered(%t0: !ub, %c: i1) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  scf.if %c {
    // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
    func.call @use(%b0) {test.access = "r", test.endpoint = [0, 5]} : (!ub) -> ()
  }
  return
}

// The write runs in the iteration %i == %k of a loop: its version hands
// over around the loop, guarded by "some iteration has %i == %k", rebuilt
// from values available before and after the loop. The cube's read waits
// whether or not that arrival ran (guarded, the read would run without a
// handoff when %k lies outside the loop): on those paths the vector core
// hands the Buffer over without writing (a drain under the negated guard),
// so the wait never blocks forever.
// CHECK-LABEL: func.func @guarded
// CHECK-SAME: %[[K:[^:]+]]: index
// CHECK: velkir.make_buf
// CHECK-NEXT: %[[BELOW:[^ ]+]] = arith.cmpi slt, %[[K]], %c0
// CHECK-NEXT: %[[INSIDE:[^ ]+]] = arith.cmpi slt, %[[K]], %c4
// CHECK-NEXT: %[[FALSE:[^ ]+]] = arith.constant false
// CHECK-NEXT: %[[GUARD:[^ ]+]] = arith.select %[[BELOW]], %[[FALSE]], %[[INSIDE]] : i1
// CHECK-NEXT: scf.if %[[GUARD]] {
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_free"}
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: scf.for
// CHECK: func.call @use
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: %[[BELOW:[^ ]+]] = arith.cmpi slt, %[[K]], %c0
// CHECK-NEXT: %[[INSIDE:[^ ]+]] = arith.cmpi slt, %[[K]], %c4
// CHECK-NEXT: %[[FALSE:[^ ]+]] = arith.constant false
// CHECK-NEXT: %[[GUARD:[^ ]+]] = arith.select %[[BELOW]], %[[FALSE]], %[[INSIDE]] : i1
// CHECK-NEXT: scf.if %[[GUARD]] {
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: %[[BELOW:[^ ]+]] = arith.cmpi slt, %[[K]], %c0
// CHECK-NEXT: %[[INSIDE:[^ ]+]] = arith.cmpi slt, %[[K]], %c4
// CHECK-NEXT: %[[TRUE:[^ ]+]] = arith.constant true
// CHECK-NEXT: %[[OUTSIDE:[^ ]+]] = arith.xori %[[INSIDE]], %[[TRUE]] : i1
// CHECK-NEXT: %[[NONE:[^ ]+]] = arith.select %[[BELOW]], %[[TRUE]], %[[OUTSIDE]] : i1
// CHECK-NEXT: scf.if %[[NONE]] {
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.drain, velkir.sync.role = "wait_free"}
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.drain, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: {{^ *[}]$}}
// CHECK-NEXT: orvcube.sync_intra_wait mte1, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: arith.constant 16
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_wait mte1, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: call @use(%{{.*}}) {test.access = "r"
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_free"}
// CHECK-NEXT: arith.constant 16
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "signal_free"}
// CHECK-NEXT: return
func.func @guarded(%t0: !ub, %k: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  scf.for %i = %c0 to %c4 step %c1 {
    %eq = arith.cmpi eq, %i, %k : index
    scf.if %eq {
      // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
      func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
    }
  }
  // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  return
}

// The cube core acquires through two PIPEs: its waits are serialized by a
// PIPE mutex, taken on the wait's PIPE around the wait only.
// CHECK-LABEL: func.func @mutex
// CHECK-NEXT: %[[M:[^ ]+]] = velkir.sync_mutex_resource
// CHECK-NEXT: %[[C:[^ ]+]] = velkir.sync_resource
// CHECK-NOT: velkir.sync_mutex_resource
// CHECK: orvvec.sync_intra_arrive mte3
// CHECK-NEXT: orvcube.get_buf mte1, %[[M]], 0
// CHECK-NEXT: orvcube.sync_intra_wait mte1, %[[C]]
// CHECK-NEXT: arith.constant 16
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_wait mte1
// CHECK-NEXT: orvcube.release_buf mte1, %[[M]], 0
// CHECK-NEXT: call @use
// CHECK-NEXT: orvcube.sync_intra_arrive mte1, %[[C]]
// CHECK: orvvec.sync_intra_arrive mte3
// CHECK-NEXT: orvcube.get_buf fixpipe, %[[M]], 0
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[C]]
// CHECK-NEXT: arith.constant 16
// CHECK-NEXT: arith.addi
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe
// CHECK-NEXT: orvcube.release_buf fixpipe, %[[M]], 0
// CHECK-NEXT: call @use
// CHECK-NEXT: orvcube.sync_intra_arrive fixpipe, %[[C]]
func.func @mutex(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
  // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  // expected-remark @below {{handoff 2: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
  // expected-remark @below {{handoff 3: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 11]} : (!ub) -> ()
  return
}

// A selection between two slots: one counter per slot, in walk order, and
// the counter of the selected slot picked by comparing the selected slot
// with the second declaration. The release of a version reuses the
// selection built for its acquire.
// CHECK-LABEL: func.func @two_keys
// CHECK-SAME: %[[S:[^:]+]]: i64
// CHECK-NEXT: %[[C0:[^ ]+]] = velkir.sync_resource
// CHECK-NEXT: %[[C1:[^ ]+]] = velkir.sync_resource
// CHECK-NEXT: %[[R0:[^ ]+]] = velkir.buffer_resource %{{[^ ]+}} {velkir.buffer.identity_required}
// CHECK-NEXT: %[[R1:[^ ]+]] = velkir.buffer_resource %{{[^ ]+}} {velkir.buffer.identity_required}
// CHECK: velkir.tensor_select
// CHECK-NEXT: %[[SLOT:[^ ]+]] = velkir.int_select %[[S]], %[[R0]], %[[R1]] : i64
// CHECK-NEXT: %[[IS:[^ ]+]] = arith.cmpi eq, %[[SLOT]], %[[R1]] : i64
// CHECK-NEXT: %[[CTR:[^ ]+]] = arith.select %[[IS]], %[[C1]], %[[C0]] : i64
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %[[CTR]]
// CHECK-NEXT: call @use
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[CTR]]
// CHECK-NEXT: velkir.int_select
// CHECK-NEXT: arith.cmpi eq
// CHECK-NEXT: arith.select
// CHECK-NEXT: orvcube.sync_intra_wait mte1
func.func @two_keys(%t0: !ub, %t1: !ub, %s: i64) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  %sel = velkir.tensor_select %s, %b0, %b1 : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%sel) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
  // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%sel) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  return
}

// Two independent groups: the group whose resource comes later in walk
// order is built first, so its records come first and its counter ends up
// second at the top of the function.
// CHECK-LABEL: func.func @two_groups
// CHECK-NEXT: %[[C0:[^ ]+]] = velkir.sync_resource
// CHECK-NEXT: %[[C1:[^ ]+]] = velkir.sync_resource
// CHECK-NEXT: velkir.buffer_resource
// CHECK-NEXT: velkir.buffer_resource
// CHECK: orvcube.sync_intra_wait fixpipe, %[[C1]]
// CHECK: call @use
// CHECK: orvcube.sync_intra_wait fixpipe, %[[C0]]
func.func @two_groups(%t0: !ub, %t1: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b1) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-remark @below {{handoff 2: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b1) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  // expected-remark @below {{handoff 3: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// Two slots rotated by a loop: the read of the loop's first result
// continues the read in the loop, so the loop's read releases nothing and
// the later read acquires nothing. The carried slots are declared for the
// carried Tensors.
// CHECK-LABEL: func.func @rotation
// CHECK: scf.for
// CHECK: orvvec.sync_intra_wait v
// CHECK-NEXT: func.call @use
// CHECK-NEXT: scf.yield
// CHECK: call @use
// CHECK-NEXT: arith.cmpi eq
// CHECK-NEXT: arith.select
// CHECK-NEXT: orvvec.sync_intra_arrive v
// CHECK-NEXT: return
func.func @rotation(%t0: !ub, %t1: !ub) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  // expected-remark @below {{handoff 0: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-remark @below {{handoff 1: selections 1, acquire endpoints 1, release endpoints 1}}
  func.call @use(%b1) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  %l:4 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %b0, %y = %b1, %sx = %r0, %sy = %r1) -> (!ub, !ub, i64, i64) {
    "test.declare_slot"(%x, %sx) : (!ub, i64) -> ()
    // expected-remark @below {{handoff 2: selections 1, acquire endpoints 1, release endpoints 0}}
    func.call @use(%x) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    scf.yield %y, %x, %sy, %sx : !ub, !ub, i64, i64
  }
  "test.declare_slot"(%l#0, %l#2) : (!ub, i64) -> ()
  // expected-remark @below {{handoff 3: selections 1, acquire endpoints 0, release endpoints 1}}
  func.call @use(%l#0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// Nothing crosses cores: a Buffer only the vector core touches, even when
// it writes, and one both cores only read.
// CHECK-LABEL: func.func @vector_only
// CHECK-NEXT: velkir.buffer_resource %{{[^ ]+}} :
// CHECK-NEXT: velkir.make_buf
// CHECK-NEXT: call @use
// CHECK-NEXT: call @use
// CHECK-NEXT: return
func.func @vector_only(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// CHECK-LABEL: func.func @no_writer
// CHECK-NEXT: velkir.buffer_resource %{{[^ ]+}} :
// CHECK-NEXT: velkir.make_buf
// CHECK-NEXT: call @use
// CHECK-NEXT: call @use
// CHECK-NEXT: return
func.func @no_writer(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}
