// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --test-velkir-sync-listener -verify-diagnostics --mlir-print-op-on-diagnostic=false | FileCheck %s

// An event that may run cannot be erased: here the loop bound is only known
// at run time.

func.func @erase_reachable(%n: index) attributes {velkir.buffer.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-error @+1 {{Tensor lowering erased a reachable source synchronization event}}
    orvvec.sync_pipe v {test.erase}
  }
  return
}

// -----

// Events that never run may go: in a loop from 4 to 4, in the else region
// of a branch on a constant true.

// CHECK-LABEL: func.func @erase_unreachable
// CHECK-NOT:     orvvec.sync_pipe v
// CHECK:         orvvec.sync_pipe mte2
// CHECK-NOT:     orvvec.sync_pipe v
// CHECK:         return
func.func @erase_unreachable() attributes {velkir.buffer.auto_sync} {
  %c4 = arith.constant 4 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c4 to %c4 step %c1 {
    orvvec.sync_pipe v {test.erase}
  }
  %true = arith.constant true
  scf.if %true {
    orvvec.sync_pipe mte2
  } else {
    orvvec.sync_pipe v {test.erase}
  }
  return
}

// -----

// Local notify and wait events are synchronization too.

func.func @erase_local_events() attributes {velkir.buffer.auto_sync} {
  // expected-error @+1 {{Tensor lowering erased a reachable source synchronization event}}
  "orvvec.sync_notify"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}> {test.erase} : () -> ()
  // expected-error @+1 {{Tensor lowering erased a reachable source synchronization event}}
  "orvcube.sync_wait"() <{src_pipe = 4 : i32, dst_pipe = 3 : i32, event_id = 1 : i32}> {test.erase} : () -> ()
  return
}

// -----

// An event's attributes are part of the verified synchronization.

func.func @touch_event(%r: i64) attributes {velkir.buffer.auto_sync} {
  // expected-error @+1 {{Tensor lowering added or changed a source synchronization event}}
  orvvec.get_buf mte2, %r, 0 {test.touch}
  return
}

// -----

// Moving the first of two events behind the second reorders them.

func.func @sink_event() attributes {velkir.buffer.auto_sync} {
  // expected-error @+1 {{Tensor lowering reordered source synchronization and Buffer accesses}}
  orvvec.sync_pipe v {test.sink}
  orvvec.sync_pipe mte2
  return
}

// -----

// An event moved in the block changes the interval of the accesses after
// it: the load moved below the `mte2` barrier leaves its interval, though
// the barrier it then lies before is the moved `v` one.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @escape_below_moved_event(%u: !ub) -> f32 attributes {velkir.buffer.auto_sync} {
  %c = velkir.make_coord() : <(0)>
  // expected-error @+1 {{target Buffer access escaped its source control or synchronization interval}}
  %v = velkir.memref_load %u, %c {test.escape_down} : !ub, <(0)>
  orvvec.sync_pipe v {test.sink}
  orvvec.sync_pipe mte2
  return %v : f32
}

// -----

// A UB-to-GM copy runs on MTE3; a scalar load in its place does not. Only
// the core/PIPE change is reported for that access.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @load_changes_pipe(%g: !gm, %u: !ub, %z: i32) attributes {velkir.buffer.auto_sync} {
  // expected-error @+1 {{target Buffer access changes the verified execution core or PIPE}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z {test.load} : !gm, !ub
  return
}

// -----

// A scalar read of UB lowered to a scalar write adds a write the source
// never declared.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @store_adds_write(%u: !ub) -> f32 attributes {velkir.buffer.auto_sync} {
  %c = velkir.make_coord() : <(0)>
  // expected-error @+3 {{target Buffer access adds an undeclared resource or read/write effect}}
  // expected-note @+2 {{unmatched target storage: }}
  // expected-note @+1 {{source storage (read=1, write=0): }}
  %v = velkir.memref_load %u, %c {test.store} : !ub, <(0)>
  return %v : f32
}

// -----

// Hardware Buffer accesses may only come from verified lowering.

func.func @early_access(%m: memref<64xf32, 1>) -> f32 attributes {velkir.buffer.auto_sync} {
  %c0 = arith.constant 0 : index
  // expected-error @+1 {{target Buffer access exists before verified Tensor lowering}}
  %v = memref.load %m[%c0] : memref<64xf32, 1>
  return %v : f32
}

// -----

// Without automatic synchronization nothing is checked.

// CHECK-LABEL: func.func @early_access_unmarked
// CHECK:         memref.load
func.func @early_access_unmarked(%m: memref<64xf32, 1>) -> f32 {
  %c0 = arith.constant 0 : index
  %v = memref.load %m[%c0] : memref<64xf32, 1>
  return %v : f32
}

// -----

// The cube patterns keep the dimensions and the initialization of each
// matmul: with a bias, without, and chosen by a run-time flag.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

// CHECK-LABEL: func.func @matmuls
// CHECK-COUNT-4: orvcube.mmad
// CHECK-NOT:     velkir.matmul
func.func @matmuls(%c: !c, %a: !a, %b: !b, %bias: !bias, %p: i1) attributes {velkir.buffer.auto_sync} {
  velkir.matmul %c, %a, %b bias(%bias : !bias) : !c, !a, !b
  velkir.matmul %c, %a, %b : !c, !a, !b
  velkir.matmul %c, %a, %b init_value(%p) : !c, !a, !b
  return
}

// -----

// A lowered access must stay between the synchronization events around its
// source: moved above the event before it, or below the event after it, it
// is refused.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @escape_above_interval(%u: !ub) -> f32 attributes {velkir.buffer.auto_sync} {
  %c = velkir.make_coord() : <(0)>
  orvvec.sync_pipe v
  %a = velkir.memref_load %u, %c : !ub, <(0)>
  orvvec.sync_pipe v
  // expected-error @+1 {{target Buffer access escaped its source control or synchronization interval}}
  %v = velkir.memref_load %u, %c {test.escape_up} : !ub, <(0)>
  orvvec.sync_pipe v
  %b = velkir.memref_load %u, %c : !ub, <(0)>
  orvvec.sync_pipe v
  %s = arith.addf %a, %v : f32
  %t = arith.addf %s, %b : f32
  return %t : f32
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @escape_below_interval(%u: !ub) -> f32 attributes {velkir.buffer.auto_sync} {
  %c = velkir.make_coord() : <(0)>
  orvvec.sync_pipe v
  %a = velkir.memref_load %u, %c : !ub, <(0)>
  orvvec.sync_pipe v
  // expected-error @+1 {{target Buffer access escaped its source control or synchronization interval}}
  %v = velkir.memref_load %u, %c {test.escape_down} : !ub, <(0)>
  orvvec.sync_pipe v
  %b = velkir.memref_load %u, %c : !ub, <(0)>
  orvvec.sync_pipe v
  %s = arith.addf %a, %v : f32
  %t = arith.addf %s, %b : f32
  return %t : f32
}

// -----

// A SIMT vector function (the road's SIMT kernel) comes out closed, as the
// lowering closes it: the typed address it uses is an operand of the
// region, the constants are cloned into it, and the module verifies.

!gm = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

// CHECK-LABEL: func.func @simt_relu
// CHECK:         orvsimt.vf(%[[UB:.*]] : memref<1024xf32, 1>) {
// CHECK-NEXT:    ^bb0(%[[ARG:.*]]: memref<1024xf32, 1>):
// CHECK-NEXT:      arith.constant 0.000000e+00 : f32
// CHECK:           orvsimt.load %[[ARG]][
// CHECK:           orvsimt.store %[[ARG]][
func.func @simt_relu(%x: !gm, %y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(1024)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(1024)>, <(1)> -> <<(1024)>, <(1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(1024)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u : !ub) {
  ^bb0(%v: !ub):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %n = orvsimt.thread_dim {axis = "x"} : i32
    %end = arith.constant 1024 : i32
    %zero = arith.constant 0.0 : f32
    scf.for %i = %t to %end step %n : i32 {
      %i64 = arith.extui %i : i32 to i64
      %at = velkir.make_coord(%i64) : <(-1)>
      %e = velkir.memref_load %v, %at : !ub, !velkir.coord<(-1)>
      %r = arith.maxnumf %e, %zero : f32
      velkir.memref_store %r, %v, %at : f32, !ub, <(-1)>
    }
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 256 : i64}
  velkir.dma_ub2gm %y, %u l2_cache_ctl %c : !gm, !ub
  return
}
