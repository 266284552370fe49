// RUN: velkir-opt %s --test-velkir-cross-core-plan --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null
// RUN: velkir-opt %s --test-velkir-cross-core-plan 2>/dev/null | FileCheck %s
// RUN: velkir-opt %s --test-velkir-cross-core-plan --emit-bytecode 2>/dev/null | velkir-opt | FileCheck %s

// The handoff builders: a lock pair marked as a handoff dependency after
// (or before) an operation (`test.build_pair = [core, pipe]`), and counter
// endpoints with their role, AIV mask and mirror mark
// (`test.build_endpoint = [core, pipe, mask]`). The built operations
// verify, print and survive a bytecode round trip.

// CHECK-LABEL: func.func @pairs
// CHECK: call @sink1(%[[R:[^)]*]]) {test.build_pair = [0, 5]}
// CHECK-NEXT: orvvec.get_buf mte2, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvvec.release_buf mte2, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvcube.get_buf mte1, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: orvcube.release_buf mte1, %[[R]], 0 {velkir.buffer.handoff_dependency}
// CHECK-NEXT: call @sink1(%[[R]]) {test.before, test.build_pair = [1, 4]}
// expected-remark @below {{groups empty}}
func.func @pairs(%r: i64) {
  func.call @sink1(%r) {test.build_pair = [0, 5]} : (i64) -> ()
  func.call @sink1(%r) {test.before, test.build_pair = [1, 4]} : (i64) -> ()
  return
}
func.func private @sink1(i64)
func.func private @sink2(i64, i64)

// CHECK-LABEL: func.func @endpoints
// CHECK: orvvec.sync_intra_arrive mte3, %[[K:[^ ]*]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_ready"}
// CHECK-NEXT: call @sink1(%[[K]])
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[K]] {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_free"}
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[M:[^ ]*]] {velkir.sync.banks = 3 : i32, velkir.sync.mirror, velkir.sync.role = "wait_free"}
// CHECK-NEXT: call @sink2(%[[K]], %[[M]])
// CHECK-NOT: velkir.sync.mirror
// CHECK: return
// expected-remark @below {{groups empty}}
func.func @endpoints(%k: i64, %m: i64) {
  // expected-remark @below {{slot orvvec.sync_intra_arrive}}
  func.call @sink1(%k) {test.build_endpoint = [0, 6, 1], test.role = "signal_ready"} : (i64) -> ()
  // expected-remark @below {{slot orvcube.sync_intra_wait}}
  func.call @sink2(%k, %m) {test.build_endpoint = [1, 11, 3], test.role = "wait_free", test.mirror} : (i64, i64) -> ()
  return
}
