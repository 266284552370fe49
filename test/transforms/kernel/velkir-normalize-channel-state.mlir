// RUN: split-file %s %t
// RUN: velkir-opt --mlir-print-local-scope %t/rewrite.mlir --allow-unregistered-dialect --velkir-normalize-channel-state | FileCheck %t/rewrite.mlir
// RUN: velkir-opt %t/rewrite.mlir --allow-unregistered-dialect --velkir-normalize-channel-state | velkir-opt --mlir-print-local-scope --allow-unregistered-dialect | FileCheck %t/rewrite.mlir
// RUN: velkir-opt %t/rewrite.mlir --allow-unregistered-dialect --velkir-normalize-channel-state --emit-bytecode | velkir-opt --mlir-print-local-scope --allow-unregistered-dialect | FileCheck %t/rewrite.mlir
// A second run changes nothing.
// RUN: velkir-opt --mlir-print-local-scope %t/rewrite.mlir --allow-unregistered-dialect --velkir-normalize-channel-state -o %t/run1.out.mlir
// RUN: velkir-opt --mlir-print-local-scope %t/run1.out.mlir --allow-unregistered-dialect --velkir-normalize-channel-state -o %t/run2.out.mlir
// RUN: diff %t/run1.out.mlir %t/run2.out.mlir
// RUN: velkir-opt --mlir-print-local-scope %t/fold.mlir --allow-unregistered-dialect --velkir-normalize-channel-state | FileCheck %t/fold.mlir --check-prefix=FOLD
// RUN: velkir-opt --mlir-print-local-scope %t/markers.mlir --velkir-normalize-channel-state | FileCheck %t/markers.mlir --check-prefix=ON
// RUN: velkir-opt --mlir-print-local-scope %t/markers.mlir --velkir-normalize-channel-state=auto-buffer-sync=false | FileCheck %t/markers.mlir --check-prefix=OFF
// RUN: velkir-opt %t/errors.mlir --allow-unregistered-dialect --split-input-file --verify-diagnostics --velkir-normalize-channel-state
// RUN: not velkir-opt --mlir-print-local-scope %t/unchanged.mlir --velkir-normalize-channel-state --mlir-disable-threading --mlir-print-ir-after-failure 2>&1 | FileCheck %t/unchanged.mlir
// RUN: not velkir-opt --mlir-print-local-scope %t/twice.mlir --velkir-normalize-channel-state --mlir-disable-threading --mlir-print-ir-after-failure 2>&1 | FileCheck %t/twice.mlir --check-prefix=TWICE
// RUN: not velkir-opt --mlir-print-local-scope %t/unreached_cursor.mlir --velkir-normalize-channel-state --mlir-disable-threading --mlir-print-ir-after-failure 2>&1 | FileCheck %t/unreached_cursor.mlir --check-prefix=CURSOR
// RUN: not velkir-opt --mlir-print-local-scope %t/unreached.mlir --velkir-normalize-channel-state --mlir-disable-threading --mlir-print-ir-after-failure 2>&1 | FileCheck %t/unreached.mlir --check-prefix=UNREACHED

//--- rewrite.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// Three slots become three logical Buffers of one group; two produces and a
// consume select by their own cursors.
// CHECK-LABEL: func.func @ring
// CHECK-SAME: attributes {velkir.buffer.auto_sync, velkir.buffer.tensor_state, velkir.explicit_channel_cursors}
// CHECK-NEXT: %[[Z:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[R0:.*]] = velkir.buffer_resource %arg0 {velkir.resource.group = distinct[[[G:[0-9]+]]]<>, velkir.resource.slot = 0 : i64}
// CHECK-NEXT: %[[B0:.*]] = velkir.make_buf %arg0, %[[R0]] {velkir.buffer.logical}
// CHECK-NEXT: %[[R1:.*]] = velkir.buffer_resource %arg1 {velkir.resource.group = distinct[[[G]]]<>, velkir.resource.slot = 1 : i64}
// CHECK-NEXT: %[[B1:.*]] = velkir.make_buf %arg1, %[[R1]] {velkir.buffer.logical}
// CHECK-NEXT: %[[R2:.*]] = velkir.buffer_resource %arg2 {velkir.resource.group = distinct[[[G]]]<>, velkir.resource.slot = 2 : i64}
// CHECK-NEXT: %[[B2:.*]] = velkir.make_buf %arg2, %[[R2]] {velkir.buffer.logical}
// CHECK-NEXT: %[[P0:.*]] = velkir.tensor_select %[[Z]], %[[B0]], %[[B1]], %[[B2]]
// CHECK-NEXT: %[[ONE:.*]] = arith.constant 1 : i64
// CHECK-NEXT: %[[D:.*]] = arith.constant 3 : i64
// CHECK-NEXT: %[[SUM:.*]] = arith.addi %[[Z]], %[[ONE]] : i64
// CHECK-NEXT: %[[W1:.*]] = arith.remui %[[SUM]], %[[D]] : i64
// CHECK-NEXT: %[[P1:.*]] = velkir.tensor_select %[[W1]], %[[B0]], %[[B1]], %[[B2]]
// CHECK: %[[Q0:.*]] = velkir.tensor_select %[[Z]], %[[B0]], %[[B1]], %[[B2]]
// CHECK: "test.use"(%[[P0]], %[[P1]], %[[Q0]])
// CHECK-NOT: velkir.make_channel
// CHECK-NOT: velkir.channel_
// CHECK: return
func.func @ring(%a: !ub, %b: !ub, %c: !ub) {
  %ch = velkir.make_channel(%a, %b, %c) : !ub, !ub, !ub -> <!ub, 3, same_core>
  %p0 = velkir.channel_produce %ch : <!ub, 3, same_core> -> !ub
  %p1 = velkir.channel_produce %ch : <!ub, 3, same_core> -> !ub
  %q0 = velkir.channel_consume %ch : <!ub, 3, same_core> -> !ub
  "test.use"(%p0, %p1, %q0) : (!ub, !ub, !ub) -> ()
  return
}

// Cross-core slots are marked on their resources. A slot given through a
// `velkir.channel_slot` is bound on the slot's Tensor, keeps the explicit
// binding of the op it came from, and the forwarding op goes away with the
// unused Channel resource; a used resource stays.
// CHECK-LABEL: func.func @cross_core_slots
// CHECK: %[[KEEP:.*]] = velkir.channel_resource
// CHECK-NOT: velkir.channel_resource
// CHECK: %[[R0:.*]] = velkir.buffer_resource %arg0 {cross_core, velkir.resource.group = distinct[{{[0-9]+}}]<>, velkir.resource.slot = 0 : i64}
// CHECK-NEXT: velkir.make_buf %arg0, %[[R0]] {velkir.buffer.explicit_binding, velkir.buffer.logical}
// CHECK-NEXT: %[[R1:.*]] = velkir.buffer_resource %arg1 {cross_core, velkir.resource.group = distinct[{{[0-9]+}}]<>, velkir.resource.slot = 1 : i64}
// CHECK-NEXT: velkir.make_buf %arg1, %[[R1]] {velkir.buffer.logical}
// CHECK-NOT: velkir.channel_slot
// CHECK: "test.keep"(%[[KEEP]])
func.func @cross_core_slots(%a: !ub, %b: !ub) {
  %keep = velkir.channel_resource
  %drop = velkir.channel_resource
  %s0 = velkir.channel_slot %a, %drop {slot = 0 : i64, velkir.buffer.explicit_binding} : !ub
  %ch = velkir.make_channel(%s0, %b) {velkir.channel.kind = 1 : i32} : !ub, !ub -> <!ub, 2, cross_core>
  %p = velkir.channel_produce %ch : <!ub, 2, cross_core> -> !ub
  "test.use"(%p) : (!ub) -> ()
  "test.keep"(%keep) : (none) -> ()
  return
}

// A loop consuming from an outer Channel carries both cursors; the later
// consume selects with the loop's read cursor.
// CHECK-LABEL: func.func @consume_in_loop
// CHECK: %[[Z:.*]] = arith.constant 0 : i64
// CHECK: %[[B0:.*]] = velkir.make_buf %arg0
// CHECK: %[[B1:.*]] = velkir.make_buf %arg1
// CHECK: %[[L:.*]]:2 = scf.for %{{.*}} = %{{.*}} to %{{.*}} step %{{.*}} iter_args(%[[W:.*]] = %[[Z]], %[[R:.*]] = %[[Z]]) -> (i64, i64) {
// CHECK-NEXT: %[[Q:.*]] = velkir.tensor_select %[[R]], %[[B0]], %[[B1]]
// CHECK: %[[NEXT:.*]] = arith.remui
// CHECK: "test.use"(%[[Q]])
// CHECK-NEXT: scf.yield %[[W]], %[[NEXT]] : i64, i64
// CHECK: velkir.tensor_select %[[L]]#1, %[[B0]], %[[B1]]
func.func @consume_in_loop(%a: !ub, %b: !ub, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  scf.for %i = %c0 to %n step %c1 {
    %q = velkir.channel_consume %ch : <!ub, 2, same_core> -> !ub
    "test.use"(%q) : (!ub) -> ()
  }
  %q2 = velkir.channel_consume %ch : <!ub, 2, same_core> -> !ub
  "test.use"(%q2) : (!ub) -> ()
  return
}

// A Tensor is one Buffer however many Channels name it, and its direct
// uses, before the first Channel and after it, take that Buffer: made right
// after the Tensor when a use comes before the Channel, at the Channel
// otherwise.
// CHECK-LABEL: func.func @shared_slots
// CHECK: %[[RA:.*]] = velkir.buffer_resource %arg0 {velkir.resource.group = distinct[{{[0-9]+}}]<>, velkir.resource.slot = 0 : i64}
// CHECK-NEXT: %[[A:.*]] = velkir.make_buf %arg0, %[[RA]] {velkir.buffer.logical}
// CHECK-NEXT: "test.use"(%[[A]])
// CHECK: %[[B:.*]] = velkir.make_buf %arg1
// CHECK-NOT: velkir.make_buf
// CHECK: velkir.tensor_select %{{.*}}, %[[A]], %[[B]]
// CHECK: velkir.tensor_select %{{.*}}, %[[B]], %[[A]]
// CHECK: "test.use"(%[[A]], %[[B]])
func.func @shared_slots(%a: !ub, %b: !ub) {
  "test.use"(%a) : (!ub) -> ()
  %ch0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %p = velkir.channel_produce %ch0 : <!ub, 2, same_core> -> !ub
  %ch1 = velkir.make_channel(%b, %a) : !ub, !ub -> <!ub, 2, same_core>
  %q = velkir.channel_produce %ch1 : <!ub, 2, same_core> -> !ub
  "test.use"(%p, %q) : (!ub, !ub) -> ()
  "test.use"(%a, %b) : (!ub, !ub) -> ()
  return
}

// A UB Tensor carried by a loop gets its identity as one more iteration
// argument and is re-bound at the top of the body and after the loop; the
// allocation is wrapped once. A GM Tensor carries nothing.
// CHECK-LABEL: func.func @carried_tensor
// CHECK: %[[ALLOC:.*]] = "velkir.onchip_alloc"
// CHECK-NEXT: %[[ID:.*]] = velkir.buffer_resource %[[ALLOC]] :
// CHECK-NEXT: %[[BUF:.*]] = velkir.make_buf %[[ALLOC]], %[[ID]] {velkir.buffer.logical}
// CHECK: %[[L:.*]]:3 = scf.for %{{.*}} = %{{.*}} to %{{.*}} step %{{.*}} iter_args(%[[T:.*]] = %[[BUF]], %[[G:.*]] = %arg1, %[[I:.*]] = %[[ID]]) -> (!velkir.tensor<<ub, f16>, {{.*}}>, !velkir.tensor<<gm, f16>, {{.*}}>, i64) {
// CHECK-NEXT: %[[IN:.*]] = velkir.make_buf %[[T]], %[[I]] {velkir.buffer.logical}
// CHECK-NEXT: "test.use"(%[[IN]], %[[G]])
// CHECK-NEXT: scf.yield %[[IN]], %[[G]], %[[I]]
// CHECK: %[[OUT:.*]] = velkir.make_buf %[[L]]#0, %[[L]]#2 {velkir.buffer.logical}
// CHECK: "test.use"(%[[OUT]], %[[L]]#1)
func.func @carried_tensor(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>, %g: !gm, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %t = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !ub
  %r:2 = scf.for %i = %c0 to %n step %c1 iter_args(%x = %t, %y = %g) -> (!ub, !gm) {
    "test.use"(%x, %y) : (!ub, !gm) -> ()
    scf.yield %x, %y : !ub, !gm
  }
  "test.use"(%r#0, %r#1) : (!ub, !gm) -> ()
  return
}

// Two outer Channels are carried in declaration order; one declared in the
// body is not carried out.
// CHECK-LABEL: func.func @two_channels
// CHECK: scf.for {{.*}} iter_args(%{{.*}} = %[[Z0:[a-z0-9_]+]], %{{.*}} = %[[Z0]], %{{.*}} = %[[Z1:[a-z0-9_]+]], %{{.*}} = %[[Z1]]) -> (i64, i64, i64, i64) {
func.func @two_channels(%a: !ub, %b: !ub, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %ch0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %ch1 = velkir.make_channel(%b, %a) : !ub, !ub -> <!ub, 2, same_core>
  scf.for %i = %c0 to %n step %c1 {
    %inner = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
    %p = velkir.channel_produce %inner : <!ub, 2, same_core> -> !ub
    %q = velkir.channel_consume %ch1 : <!ub, 2, same_core> -> !ub
    "test.use"(%p, %q) : (!ub, !ub) -> ()
  }
  return
}

// A while loop carries the identity of an on-chip initial value through the
// before block and that of an on-chip result through the after block.
// CHECK-LABEL: func.func @while_tensors
// CHECK: %[[ID:.*]] = velkir.buffer_resource %[[T:.*]] :
// CHECK: %[[BUF:.*]] = velkir.make_buf %[[T]], %[[ID]]
// CHECK: %[[W:.*]]:3 = scf.while (%[[K:.*]] = %arg1, %[[X:.*]] = %[[BUF]], %[[XI:.*]] = %[[ID]]) : (index, !velkir.tensor<{{.*}}>, i64) -> (!velkir.tensor<{{.*}}>, index, i64) {
// CHECK-NEXT: %[[XB:.*]] = velkir.make_buf %[[X]], %[[XI]] {velkir.buffer.logical}
// CHECK: scf.condition(%{{.*}}) %[[XB]], %[[K]], %[[XI]]
// CHECK-NEXT: } do {
// CHECK-NEXT: ^bb0(%[[Y:.*]]: !velkir.tensor<{{.*}}>, %[[YK:.*]]: index, %[[YI:.*]]: i64):
// CHECK-NEXT: %[[YB:.*]] = velkir.make_buf %[[Y]], %[[YI]] {velkir.buffer.logical}
// CHECK: scf.yield %{{.*}}, %[[YB]], %[[YI]]
// CHECK: velkir.make_buf %[[W]]#0, %[[W]]#2 {velkir.buffer.logical}
func.func @while_tensors(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>, %n: index) {
  %c1 = arith.constant 1 : index
  %t = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !ub
  %r:2 = scf.while (%k = %n, %x = %t) : (index, !ub) -> (!ub, index) {
    %go = "test.cond"(%k) : (index) -> i1
    scf.condition(%go) %x, %k : !ub, index
  } do {
  ^bb0(%y: !ub, %k: index):
    %k2 = arith.subi %k, %c1 : index
    scf.yield %k2, %y : index, !ub
  }
  "test.use"(%r#0) : (!ub) -> ()
  return
}

// A branch without else that produces: the new else yields the cursors as
// they were before the branch.
// CHECK-LABEL: func.func @produce_in_branch
// CHECK: %[[Z:.*]] = arith.constant 0 : i64
// CHECK: %[[IF:.*]]:2 = scf.if %arg2 -> (i64, i64) {
// CHECK: %[[W:.*]] = arith.remui
// CHECK: scf.yield %[[W]], %[[Z]] : i64, i64
// CHECK-NEXT: } else {
// CHECK-NEXT: scf.yield %[[Z]], %[[Z]] : i64, i64
// CHECK: velkir.tensor_select %[[IF]]#0
func.func @produce_in_branch(%a: !ub, %b: !ub, %cond: i1) {
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  scf.if %cond {
    %p = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
    "test.use"(%p) : (!ub) -> ()
  }
  %p2 = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  "test.use"(%p2) : (!ub) -> ()
  return
}

// A while loop carries the cursors through both regions: the condition
// forwards the before region's, the after region yields its own.
// CHECK-LABEL: func.func @produce_in_while
// CHECK: %[[Z:.*]] = arith.constant 0 : i64
// CHECK: %[[W:.*]]:3 = scf.while (%[[K:.*]] = %arg2, %[[BW:.*]] = %[[Z]], %[[BR:.*]] = %[[Z]]) : (index, i64, i64) -> (index, i64, i64) {
// CHECK: scf.condition(%{{.*}}) %[[K]], %[[BW]], %[[BR]] : index, i64, i64
// CHECK-NEXT: } do {
// CHECK-NEXT: ^bb0(%[[AK:.*]]: index, %[[AW:.*]]: i64, %[[AR:.*]]: i64):
// CHECK-NEXT: velkir.tensor_select %[[AW]]
// CHECK: %[[NW:.*]] = arith.remui
// CHECK: scf.yield %{{.*}}, %[[NW]], %[[AR]] : index, i64, i64
// CHECK: velkir.tensor_select %[[W]]#1
func.func @produce_in_while(%a: !ub, %b: !ub, %n: index) {
  %c1 = arith.constant 1 : index
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %r = scf.while (%k = %n) : (index) -> index {
    %go = "test.cond"(%k) : (index) -> i1
    scf.condition(%go) %k : index
  } do {
  ^bb0(%k: index):
    %p = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
    "test.use"(%p) : (!ub) -> ()
    %k2 = arith.subi %k, %c1 : index
    scf.yield %k2 : index
  }
  %p2 = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  "test.use"(%p2, %r) : (!ub, index) -> ()
  return
}

// An op presenting the Channel under a declared layout ends with slot 0's
// Buffer as operand and the slot Tensor as result type.
// CHECK-LABEL: func.func @declared_layout
// CHECK: %[[B0:.*]] = velkir.make_buf %arg0
// CHECK: "test.view"(%[[B0]]) : (!velkir.tensor<<ub, f16>, {{.*}}>) -> !velkir.tensor<<ub, f16>, {{.*}}>
func.func @declared_layout(%a: !ub, %b: !ub) {
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %v = "test.view"(%ch) {velkir.channel.declared_layout} : (!velkir.channel<!ub, 2, same_core>) -> !velkir.channel<!ub, 2, same_core>
  %p = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  "test.use"(%p) : (!ub) -> ()
  return
}

// A single-block region is inlined, its results replaced by its yields.
// CHECK-LABEL: func.func @inline_region
// CHECK-NOT: scf.execute_region
// CHECK: %[[X:.*]] = arith.addi %arg0, %arg0 : index
// CHECK-NEXT: "test.use"(%[[X]])
func.func @inline_region(%x: index) {
  %r = scf.execute_region -> index {
    %y = arith.addi %x, %x : index
    scf.yield %y : index
  }
  "test.use"(%r) : (index) -> ()
  return
}

// Iteration arguments proved equal to an earlier one hand their uses (and
// their results' uses) to the first.
// CHECK-LABEL: func.func @merge_equal_arguments
// CHECK: %[[C0:.*]] = arith.constant 0 : index
// CHECK: %[[M:.*]]:2 = scf.for {{.*}} iter_args(%[[A:.*]] = %[[C0]], %{{.*}} = %[[C0]])
// CHECK-NEXT: "test.use"(%[[A]], %[[A]])
// CHECK: "test.use"(%[[M]]#0, %[[M]]#0)
func.func @merge_equal_arguments(%n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %m:2 = scf.for %i = %c0 to %n step %c1 iter_args(%u = %c0, %v = %c0) -> (index, index) {
    "test.use"(%u, %v) : (index, index) -> ()
    %un = arith.addi %u, %c1 : index
    %vn = arith.addi %v, %c1 : index
    scf.yield %un, %vn : index, index
  }
  "test.use"(%m#0, %m#1) : (index, index) -> ()
  return
}

//--- fold.mlir

// A cursor that makes whole turns of its ring in every iteration is its
// initial value; a real advance stays.
// FOLD-LABEL: func.func @full_turns
// FOLD: %[[C0:.*]] = arith.constant 0 : index
// FOLD: %[[L:.*]]:2 = scf.for
// FOLD-NEXT: "test.use"(%[[C0]], %{{.*}})
// FOLD: "test.use"(%[[C0]], %[[L]]#1)
func.func @full_turns(%n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r:2 = scf.for %i = %c0 to %n step %c1 iter_args(%x = %c0, %y = %c0) -> (index, index) {
    "test.use"(%x, %y) : (index, index) -> ()
    %xs = arith.addi %x, %c4 : index
    %xn = arith.remui %xs, %c4 : index
    %ys = arith.addi %y, %c1 : index
    %yn = arith.remui %ys, %c4 : index
    scf.yield %xn, %yn : index, index
  }
  "test.use"(%r#0, %r#1) : (index, index) -> ()
  return
}

//--- markers.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// Without cursors the option decides, and a host function is never marked.
// ON-LABEL: func.func @plain()
// ON-SAME: attributes {velkir.buffer.auto_sync, velkir.buffer.tensor_state}
// OFF-LABEL: func.func @plain() {
func.func @plain() {
  return
}

// ON-LABEL: func.func @host()
// ON-SAME: attributes {velkir.host} {
// OFF-LABEL: func.func @host()
// OFF-SAME: attributes {velkir.host} {
func.func @host() attributes {velkir.host} {
  return
}

// A produce marks and normalizes the kernel whatever the option says, also
// on the host.
// ON-LABEL: func.func @host_with_cursor
// ON-SAME: attributes {velkir.buffer.auto_sync, velkir.buffer.tensor_state, velkir.explicit_channel_cursors, velkir.host}
// ON-NOT: velkir.channel_produce
// OFF-LABEL: func.func @host_with_cursor
// OFF-SAME: attributes {velkir.buffer.auto_sync, velkir.buffer.tensor_state, velkir.explicit_channel_cursors, velkir.host}
// OFF-NOT: velkir.channel_produce
// OFF: return
func.func @host_with_cursor(%a: !ub, %b: !ub) attributes {velkir.host} {
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %p = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  return
}

// A declaration is left alone.
// ON: func.func private @declaration()
// ON-NOT: attributes
// OFF: func.func private @declaration()
func.func private @declaration()

//--- errors.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @channel_argument(%ch: !velkir.channel<!ub, 2, same_core>) {
  // expected-error @below {{Channel must be declared in an enclosing sequential region; inline helpers before normalization}}
  %p = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @parallel(%a: !ub, %b: !ub, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  scf.parallel (%i) = (%c0) to (%n) step (%c1) {
    // expected-error @below {{Channel state changes require structured sequential for/if/while control flow}}
    %q = velkir.channel_consume %ch : <!ub, 2, same_core> -> !ub
    scf.reduce
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @successors() {
  // expected-error @below {{explicit Channel cursors require structured control flow}}
  "test.br"()[^bb1] : () -> ()
^bb1:
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// The same select passes the checks when it presents a declared layout.
func.func @declared_select(%a: !ub, %b: !ub, %c: i1) {
  %ch0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %ch1 = velkir.make_channel(%b, %a) : !ub, !ub -> <!ub, 2, same_core>
  %s = arith.select %c, %ch0, %ch1 {velkir.channel.declared_layout} : !velkir.channel<!ub, 2, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// A Tensor whose storage is a function argument cannot be carried.
// expected-error @+1 {{cannot track the resource identity of a Tensor carried through control flow}}
func.func @untracked(%a: !ub, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %a) -> (!ub) {
    scf.yield %x : !ub
  }
  return
}

//--- unchanged.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// A failure after a loop was rebuilt leaves the function as it was. (The
// Tensor carried is an argument outside the Channel: a slot would be
// carried as its Buffer.)
// CHECK: error: cannot track the resource identity of a Tensor carried through control flow
// CHECK-LABEL: func.func @late_failure
// CHECK-NOT: velkir.buffer_resource
// CHECK-NOT: velkir.make_buf
// CHECK: velkir.make_channel
// CHECK-NEXT: "velkir.onchip_alloc"
// CHECK-NEXT: scf.for {{.*}} -> (!velkir.tensor<<ub, f16>, {{.*}}>) {
// CHECK-NEXT: velkir.channel_consume
// CHECK-NEXT: scf.yield %arg4
func.func @late_failure(%a: !ub, %b: !ub, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>, %n: index, %u: !ub) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %t = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !ub
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %t) -> (!ub) {
    %q = velkir.channel_consume %ch : <!ub, 2, same_core> -> !ub
    scf.yield %u : !ub
  }
  return
}

//--- twice.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// One error per Channel operand, one failure, no marker.
// TWICE-COUNT-2: error: explicit Channel kernels require Tensor data operands and views; call produce()/consume() first
// TWICE-NOT: error
// TWICE: func.func @select_channels(%arg0: {{.*}}, %arg1: {{.*}}, %arg2: i1) {
// TWICE: arith.select
func.func @select_channels(%a: !ub, %b: !ub, %c: i1) {
  %ch0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %ch1 = velkir.make_channel(%b, %a) : !ub, !ub -> <!ub, 2, same_core>
  %s = arith.select %c, %ch0, %ch1 : !velkir.channel<!ub, 2, same_core>
  return
}

//--- unreached.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// A Channel the block rewrite never reaches (here in an unreachable block)
// is reported instead of being replaced by a slot it does not have.
// UNREACHED: error: 'velkir.make_channel' op Channel state changes require structured sequential for/if/while control flow
// UNREACHED-LABEL: func.func @unreached_channel
// UNREACHED-NOT: velkir.buffer.tensor_state
// UNREACHED: velkir.make_channel
func.func @unreached_channel(%a: !ub, %b: !ub) {
  return
^bb1:
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  return
}

//--- unreached_cursor.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// So is a cursor operation there: its Channel would otherwise become a
// Tensor under it.
// CURSOR: error: 'velkir.channel_produce' op Channel state changes require structured sequential for/if/while control flow
// CURSOR-LABEL: func.func @unreached_cursor
// CURSOR-NOT: velkir.buffer.tensor_state
// CURSOR: velkir.make_channel
// CURSOR: velkir.channel_produce
func.func @unreached_cursor(%a: !ub, %b: !ub) {
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  return
^bb1:
  %p = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  return
}
