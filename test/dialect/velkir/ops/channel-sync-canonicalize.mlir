// RUN: velkir-opt %s --canonicalize | FileCheck %s

// Unused pure channel operations are erased; the resource operations, which
// declare no effects, and the operations with effects stay. A VF has unknown
// effects (its terminator declares none), so even an empty one stays.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @dead
func.func @dead(%a: !ub, %b: !ub, %used: !velkir.channel<!ub, 2, same_core>) {
  // CHECK-NOT: velkir.make_channel
  // CHECK-NOT: velkir.channel_slot
  // CHECK-NOT: velkir.get_vf_len
  %ch = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %r = velkir.channel_resource
  %s = velkir.channel_slot %a, %r {slot = 0 : i64} : !ub
  %l = velkir.get_vf_len
  // The token's allocation is not tied to its result: it stays.
  // CHECK: velkir.channel_resource
  // CHECK-NEXT: velkir.sync_resource
  %y = velkir.sync_resource
  // CHECK-NEXT: velkir.sync_mutex_resource
  %m = velkir.sync_mutex_resource
  // CHECK-NEXT: velkir.buffer_resource
  %br = velkir.buffer_resource %a : !ub
  // CHECK-NEXT: velkir.channel_consume
  %q = velkir.channel_consume %used : <!ub, 2, same_core> -> !ub
  // CHECK-NEXT: velkir.vf {
  velkir.vf {
  }
  return
}
