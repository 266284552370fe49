// RUN: velkir-opt %s -pass-pipeline='builtin.module(velkir-intra-block-sync{match-manual=true})' \
// RUN:   -o %t.once.mlir
// RUN: FileCheck %s --input-file=%t.once.mlir
// RUN: FileCheck %s --input-file=%t.once.mlir --check-prefix=IDS
// A second run adds nothing, on every protocol of this file, one-sided ones
// included: the pass reads only the flag operations it did not add.
// RUN: velkir-opt %t.once.mlir -pass-pipeline='builtin.module(velkir-intra-block-sync{match-manual=true})' \
// RUN:   -o %t.twice.mlir
// RUN: diff %t.once.mlir %t.twice.mlir
// RUN: FileCheck %s --input-file=%t.twice.mlir
// Without the option, or scheduled on functions, nothing changes.
// RUN: velkir-opt %s -o %t.plain.mlir
// RUN: velkir-opt %s -pass-pipeline='builtin.module(velkir-intra-block-sync)' -o %t.off.mlir
// RUN: diff %t.plain.mlir %t.off.mlir
// RUN: velkir-opt %s -pass-pipeline='builtin.module(func.func(velkir-intra-block-sync{match-manual=true}))' -o %t.func.mlir
// RUN: diff %t.plain.mlir %t.func.mlir

!ub = !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

// A cube wait on fixpipe and a vector arrival on v: the vector side arrives
// once at entry, the cube side drains the flag and its mirror at exit.
// CHECK-LABEL: func.func @cube_waits_vector_arrives
// CHECK-NEXT:    %[[E:.*]] = arith.constant 3 : i64
// CHECK-NEXT:    orvvec.sync_intra_arrive v, %[[E]]
// CHECK-NEXT:    arith.constant 0 : index
// CHECK:         scf.for
// CHECK:         }
// CHECK-NEXT:    %[[D:.*]] = arith.constant 3 : i64
// CHECK-NEXT:    orvcube.sync_intra_wait fixpipe, %[[D]]
// CHECK-NEXT:    %[[M:.*]] = arith.constant 19 : i64
// CHECK-NEXT:    orvcube.sync_intra_wait fixpipe, %[[M]]
// CHECK-NEXT:    return
func.func @cube_waits_vector_arrives() {
  %c0 = arith.constant 0 : index
  %c4 = arith.constant 4 : index
  %c1 = arith.constant 1 : index
  %c3 = arith.constant 3 : i64
  scf.for %i = %c0 to %c4 step %c1 {
    orvcube.sync_intra_wait fixpipe, %c3
    orvvec.sync_intra_arrive v, %c3
  }
  return
}

// MTE flags: the cube side arrives on the flag and its mirror at entry, the
// vector side drains the flag alone.
// CHECK-LABEL: func.func @vector_waits_cube_arrives
// CHECK-NEXT:    %[[A:.*]] = arith.constant 5 : i64
// CHECK-NEXT:    orvcube.sync_intra_arrive mte1, %[[A]]
// CHECK-NEXT:    %[[B:.*]] = arith.constant 21 : i64
// CHECK-NEXT:    orvcube.sync_intra_arrive mte1, %[[B]]
// CHECK-NEXT:    arith.constant 5 : i64
// CHECK-NEXT:    scf.if
// CHECK-NEXT:      orvvec.sync_intra_wait mte3
// CHECK-NEXT:      orvcube.sync_intra_arrive mte1
// CHECK-NEXT:    }
// CHECK-NEXT:    %[[W:.*]] = arith.constant 5 : i64
// CHECK-NEXT:    orvvec.sync_intra_wait mte3, %[[W]]
// CHECK-NEXT:    return
func.func @vector_waits_cube_arrives(%c: i1) {
  %c5 = arith.constant 5 : i64
  scf.if %c {
    orvvec.sync_intra_wait mte3, %c5
    orvcube.sync_intra_arrive mte1, %c5
  }
  return
}

// A cube wait with no vector arrival anywhere: the init arrival takes pipe
// all, and nothing drains, not even on a second run. The id is 2 + 3, seen
// through the addition. Only what the pass adds carries its mark.
// CHECK-LABEL: func.func @lone_cube_wait
// CHECK-NEXT:    %[[I:.*]] = arith.constant 5 : i64
// CHECK-NEXT:    orvvec.sync_intra_arrive all, %[[I]] {velkir.sync.intra_block_pair}
// CHECK-NEXT:    arith.constant 2 : i64
// CHECK-NEXT:    arith.constant 3 : i64
// CHECK-NEXT:    arith.addi
// CHECK-NEXT:    orvcube.sync_intra_wait m, %{{[^ ]+}}{{$}}
// CHECK-NEXT:    return
func.func @lone_cube_wait() {
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %id = arith.addi %c2, %c3 : i64
  orvcube.sync_intra_wait m, %id
  return
}

// Ids that are no constant from 0 to 15 give no pair; their pipes and
// presence still count (flag 4 drains on s, the last cube wait's pipe).
// CHECK-LABEL: func.func @unknown_ids
// CHECK-NEXT:    %[[F:.*]] = arith.constant 4 : i64
// CHECK-NEXT:    orvvec.sync_intra_arrive v, %[[F]]
// CHECK-NEXT:    arith.constant 0 : i64
// CHECK:         scf.for
// CHECK:         }
// CHECK-NEXT:    %[[G:.*]] = arith.constant 4 : i64
// CHECK-NEXT:    orvcube.sync_intra_wait s, %[[G]]
// CHECK-NEXT:    %[[H:.*]] = arith.constant 20 : i64
// CHECK-NEXT:    orvcube.sync_intra_wait s, %[[H]]
// CHECK-NEXT:    return
// No flag operation is added on 16, -1 or the argument: the hand-written
// constants 0, 16 and -1 stay the only ones of their values (an argument
// read as 0, or ids taken out of range, would add more; 16 and -1 would
// also drain on 32 and 15).
// IDS-LABEL:     func.func @unknown_ids
// IDS-NOT:       arith.constant {{(0|16|-1|32|15)}} : i64
// IDS:           arith.constant 0 : i64
// IDS-NOT:       arith.constant {{(0|16|-1|32|15)}} : i64
// IDS:           arith.constant 16 : i64
// IDS-NOT:       arith.constant {{(0|16|-1|32|15)}} : i64
// IDS:           arith.constant -1 : i64
// IDS-NOT:       arith.constant {{(0|16|-1|32|15)}} : i64
// IDS:           return
func.func @unknown_ids(%arg: i64) {
  %c0 = arith.constant 0 : i64
  %c8 = arith.constant 8 : i64
  %c1 = arith.constant 1 : i64
  %c4 = arith.constant 4 : i64
  %c16 = arith.constant 16 : i64
  %cm1 = arith.constant -1 : i64
  scf.for %i = %c0 to %c8 step %c1 : i64 {
    orvcube.sync_intra_wait fixpipe, %c16
    orvcube.sync_intra_wait fixpipe, %cm1
    orvcube.sync_intra_wait fixpipe, %arg
    orvvec.sync_intra_arrive v, %i
    orvvec.sync_intra_arrive v, %c16
    orvcube.sync_intra_wait s, %c4
    orvvec.sync_intra_arrive v, %c4
  }
  return
}

// An entry block that already raises the flag on that pipe gets no second
// arrival ...
// CHECK-LABEL: func.func @entry_already_arrives
// CHECK-NEXT:    %[[C:.*]] = arith.constant 7 : i64
// CHECK-NEXT:    orvvec.sync_intra_arrive v, %[[C]]
// CHECK-NEXT:    arith.constant 0 : index
func.func @entry_already_arrives() {
  %c7 = arith.constant 7 : i64
  orvvec.sync_intra_arrive v, %c7
  %c0 = arith.constant 0 : index
  %c4 = arith.constant 4 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvcube.sync_intra_wait fixpipe, %c7
    orvvec.sync_intra_arrive v, %c7
  }
  return
}

// ... one raising it on another pipe gets it.
// CHECK-LABEL: func.func @entry_arrives_on_other_pipe
// CHECK-NEXT:    %[[O:.*]] = arith.constant 7 : i64
// CHECK-NEXT:    orvvec.sync_intra_arrive v, %[[O]]
// CHECK-NEXT:    %[[S:.*]] = arith.constant 7 : i64
// CHECK-NEXT:    orvvec.sync_intra_arrive s, %[[S]]
// CHECK-NEXT:    arith.constant 0 : index
func.func @entry_arrives_on_other_pipe() {
  %c7 = arith.constant 7 : i64
  orvvec.sync_intra_arrive s, %c7
  %c0 = arith.constant 0 : index
  %c4 = arith.constant 4 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvcube.sync_intra_wait fixpipe, %c7
    orvvec.sync_intra_arrive v, %c7
  }
  return
}

// The last class an id is used with wins: 6 is first used by a cube wait and
// a vector arrival on other pipes (class 1), then by MTE flags (class 2), so
// it only gets the MTE pairs.
// CHECK-LABEL: func.func @last_class_wins
// CHECK-NEXT:    %[[P:.*]] = arith.constant 6 : i64
// CHECK-NEXT:    orvcube.sync_intra_arrive mte3, %[[P]]
// CHECK-NEXT:    %[[Q:.*]] = arith.constant 22 : i64
// CHECK-NEXT:    orvcube.sync_intra_arrive mte3, %[[Q]]
// CHECK-NEXT:    arith.constant 6 : i64
// CHECK-NEXT:    scf.execute_region
// CHECK:         }
// CHECK-NEXT:    %[[R:.*]] = arith.constant 6 : i64
// CHECK-NEXT:    orvvec.sync_intra_wait mte3, %[[R]]
// CHECK-NEXT:    return
func.func @last_class_wins() {
  %c6 = arith.constant 6 : i64
  scf.execute_region {
    orvcube.sync_intra_wait fixpipe, %c6
    orvvec.sync_intra_arrive v, %c6
    orvvec.sync_intra_wait mte3, %c6
    orvcube.sync_intra_arrive mte3, %c6
    scf.yield
  }
  return
}

// Host functions, functions holding channel operations and declarations are
// left alone.
// CHECK-LABEL: func.func @host
// CHECK-NEXT:    arith.constant 3 : i64
// CHECK-NEXT:    orvcube.sync_intra_wait fixpipe
// CHECK-NEXT:    orvvec.sync_intra_arrive v
// CHECK-NEXT:    return
func.func @host() attributes {velkir.host} {
  %c3 = arith.constant 3 : i64
  orvcube.sync_intra_wait fixpipe, %c3
  orvvec.sync_intra_arrive v, %c3
  return
}

// CHECK-LABEL: func.func @channel
// CHECK-NEXT:    arith.constant 3 : i64
// CHECK-NEXT:    orvcube.sync_intra_wait fixpipe
// CHECK-NEXT:    orvvec.sync_intra_arrive v
// CHECK-NEXT:    scf.if
// CHECK-NEXT:      velkir.channel_produce
func.func @channel(%ch: !velkir.channel<!ub, 2, same_core>, %c: i1) {
  %c3 = arith.constant 3 : i64
  orvcube.sync_intra_wait fixpipe, %c3
  orvvec.sync_intra_arrive v, %c3
  scf.if %c {
    %t = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
  }
  return
}

// CHECK-LABEL: func.func private @declaration()
func.func private @declaration()
