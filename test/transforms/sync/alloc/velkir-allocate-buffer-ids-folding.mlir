// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-allocate-buffer-ids))' | FileCheck %s
// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-allocate-buffer-ids),test-velkir-sync-snapshot)' 2>&1 | FileCheck %s --check-prefix=SNAPSHOT

// In an automatically synchronized function the declarations' IDs (0, 1, 2
// for %r0, %r1, %r2) decide the comparisons between IDs: a decided
// comparison becomes a constant, a generated-sync scf.if on false is
// erased, one on true is unwrapped in place. The fingerprint stamped at the
// end is the one the snapshot then reports.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The remarks of every split come first, then the printed functions.
// SNAPSHOT: remark: snapshot [[STAMPED:[0-9A-F]{64}]]
// SNAPSHOT-NEXT: func.func @fold
// SNAPSHOT-NOT: [[STAMPED]]
// SNAPSHOT: remark: snapshot [[FOLD:[0-9A-F]{64}]]
// SNAPSHOT: func.func @fold({{.*}}velkir.buffer.sync_snapshot = "[[FOLD]]"

// CHECK-LABEL: func.func @fold
// CHECK-DAG: %[[R0:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[R1:.*]] = arith.constant 1 : i64
// CHECK-DAG: %[[R2:.*]] = arith.constant 2 : i64
// CHECK: %[[S:.*]] = velkir.int_select %{{.*}}, %[[R0]], %[[R1]] : i64
// eq {0, 1} vs {2}: false, the guarded locks are gone.
// CHECK-NEXT: arith.constant false
// ult {0, 1} vs {2}: true, the locks stay in order where the scf.if was.
// CHECK-NEXT: arith.constant true
// CHECK-NEXT: orvvec.get_buf mte2, %[[R2]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT: orvvec.release_buf mte2, %[[R2]], 0 {velkir.buffer.generated_sync}
// A signed predicate is not decided.
// CHECK-NEXT: %[[SLT:.*]] = arith.cmpi slt, %[[S]], %[[R2]] : i64
// CHECK-NEXT: scf.if %[[SLT]] {
// CHECK-NEXT: orvvec.get_buf mte2
// CHECK-NEXT: orvvec.release_buf mte2
// CHECK-NEXT: {{^ +\}$}}
// A decided guard of a then-block with an unmarked operation stays.
// CHECK-NEXT: %[[T:.*]] = arith.constant true
// CHECK-NEXT: scf.if %[[T]] {
// CHECK-NEXT: orvvec.get_buf mte2, %[[R2]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT: orvvec.release_buf mte2, %[[R2]], 0{{$}}
// CHECK-NEXT: {{^ +\}$}}
// CHECK-NEXT: return
func.func @fold(%t: !ub, %sel: i64) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed} {
  %r0 = velkir.buffer_resource %t : !ub
  %r1 = velkir.buffer_resource %t : !ub
  %r2 = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r0, 0
  orvvec.release_buf v, %r0, 0
  velkir.resource_boundary
  orvvec.get_buf v, %r1, 0
  orvvec.release_buf v, %r1, 0
  velkir.resource_boundary
  %s = velkir.int_select %sel, %r0, %r1 : i64
  %eq = arith.cmpi eq, %s, %r2 : i64
  scf.if %eq {
    orvvec.get_buf mte2, %r2, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf mte2, %r2, 0 {velkir.buffer.generated_sync}
  }
  %ult = arith.cmpi ult, %s, %r2 : i64
  scf.if %ult {
    orvvec.get_buf mte2, %r2, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf mte2, %r2, 0 {velkir.buffer.generated_sync}
  }
  %slt = arith.cmpi slt, %s, %r2 : i64
  scf.if %slt {
    orvvec.get_buf mte2, %r2, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf mte2, %r2, 0 {velkir.buffer.generated_sync}
  }
  %ult2 = arith.cmpi ult, %s, %r2 : i64
  scf.if %ult2 {
    orvvec.get_buf mte2, %r2, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf mte2, %r2, 0
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The possible IDs of an operand: an ID read back from a `velkir.make_buf`
// is known, one read from a Tensor argument is not; a candidate outside 0
// to 31 leaves the set unknown; sets whose pairs disagree are not decided.
// The other arith operations go through the constant folder first, so that
// a comparison of their folded result is decided too.
// CHECK-LABEL: func.func @possible_ids
// CHECK-DAG: %[[R0:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[R1:.*]] = arith.constant 1 : i64
// CHECK: %[[B:.*]] = velkir.make_buf
// CHECK-NEXT: %[[ID:.*]] = velkir.extract_buf_id %[[B]]
// CHECK-NEXT: %[[AID:.*]] = velkir.extract_buf_id %{{.*}} :
// CHECK-NEXT: %[[FALSE:.*]] = arith.constant false
// CHECK-NEXT: "test.use"(%[[FALSE]]) : (i1) -> ()
// CHECK-NEXT: %[[ARG:.*]] = arith.cmpi ne, %[[AID]], %[[R1]] : i64
// CHECK-NEXT: "test.use"(%[[ARG]]) : (i1) -> ()
// CHECK-NEXT: %[[C40:.*]] = arith.constant 40 : i64
// CHECK-NEXT: %[[W:.*]] = velkir.int_select %{{.*}}, %[[R0]], %[[C40]] : i64
// CHECK-NEXT: %[[WIDE:.*]] = arith.cmpi ult, %[[W]], %[[R1]] : i64
// CHECK-NEXT: "test.use"(%[[WIDE]]) : (i1) -> ()
// CHECK-NEXT: %[[M:.*]] = velkir.int_select %{{.*}}, %[[R1]], %[[R0]] : i64
// CHECK-NEXT: %[[MIXED:.*]] = arith.cmpi eq, %[[M]], %[[R1]] : i64
// CHECK-NEXT: "test.use"(%[[MIXED]]) : (i1) -> ()
// CHECK-NEXT: arith.constant 2 : i64
// CHECK-NEXT: %[[TRUE:.*]] = arith.constant true
// CHECK-NEXT: "test.use"(%[[TRUE]]) : (i1) -> ()
// CHECK-NEXT: return
func.func @possible_ids(%t: !ub, %a: !ub, %sel: i64) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed} {
  %r0 = velkir.buffer_resource %t : !ub
  %r1 = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r0, 0
  orvvec.release_buf v, %r0, 0
  velkir.resource_boundary
  orvvec.get_buf v, %r1, 0
  orvvec.release_buf v, %r1, 0
  %b = velkir.make_buf %t, %r0 : !ub
  %id = velkir.extract_buf_id %b : !ub
  %aid = velkir.extract_buf_id %a : !ub
  %known = arith.cmpi eq, %id, %r1 : i64
  "test.use"(%known) : (i1) -> ()
  %arg = arith.cmpi ne, %aid, %r1 : i64
  "test.use"(%arg) : (i1) -> ()
  %c40 = arith.constant 40 : i64
  %w = velkir.int_select %sel, %r0, %c40 : i64
  %wide = arith.cmpi ult, %w, %r1 : i64
  "test.use"(%wide) : (i1) -> ()
  %m = velkir.int_select %sel, %r1, %r0 : i64
  %mixed = arith.cmpi eq, %m, %r1 : i64
  "test.use"(%mixed) : (i1) -> ()
  %sum = arith.addi %r1, %r1 : i64
  %two = arith.constant 2 : i64
  %folded = arith.cmpi eq, %sum, %two : i64
  "test.use"(%folded) : (i1) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A decided guard with an else region or with results is left alone, and
// nothing is folded in a function without automatic synchronization.
// CHECK-LABEL: func.func @kept_guards
// CHECK: scf.if %{{.*}} {
// CHECK: } else {
// CHECK: scf.if %{{.*}} -> (i64) {
// CHECK-LABEL: func.func @unmarked
// CHECK: arith.cmpi eq
// CHECK-NEXT: scf.if
func.func @kept_guards(%t: !ub) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed} {
  %r0 = velkir.buffer_resource %t : !ub
  %r1 = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r0, 0
  orvvec.release_buf v, %r0, 0
  velkir.resource_boundary
  orvvec.get_buf v, %r1, 0
  orvvec.release_buf v, %r1, 0
  %ne = arith.cmpi ne, %r0, %r1 : i64
  scf.if %ne {
    orvvec.get_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
  } else {
  }
  %x = scf.if %ne -> (i64) {
    orvvec.get_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
    scf.yield %r0 : i64
  } else {
    scf.yield %r1 : i64
  }
  "test.use"(%x) : (i64) -> ()
  return
}

func.func @unmarked(%t: !ub) attributes {velkir.buffer.sync_analyzed} {
  %r0 = velkir.buffer_resource %t : !ub
  %r1 = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r0, 0
  orvvec.release_buf v, %r0, 0
  velkir.resource_boundary
  orvvec.get_buf v, %r1, 0
  orvvec.release_buf v, %r1, 0
  %eq = arith.cmpi eq, %r0, %r1 : i64
  scf.if %eq {
    orvvec.get_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
  }
  return
}
