// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// CHECK-LABEL: func.func @buffers
// GENERIC-LABEL: sym_name = "buffers"
func.func @buffers(%id: i64) {
  // CHECK: orvvec.get_buf v, %{{.*}}, 0{{$}}
  // GENERIC: "orvvec.get_buf"(%{{.*}}) <{mode = 0 : i32, pipe = 2 : i32}> : (i64) -> ()
  orvvec.get_buf v, %id, 0
  // The mode prints unsigned and reads back to the same bits.
  // CHECK: orvvec.release_buf mte3, %{{.*}}, 4294967295 {tag}
  // GENERIC: "orvvec.release_buf"(%{{.*}}) <{mode = -1 : i32, pipe = 6 : i32}> {tag} : (i64) -> ()
  orvvec.release_buf mte3, %id, -1 {tag}
  // CHECK: orvvec.get_buf s, %{{.*}}, 4294967295{{$}}
  orvvec.get_buf s, %id, 4294967295
  return
}

// CHECK-LABEL: func.func @pipes
// GENERIC-LABEL: sym_name = "pipes"
func.func @pipes(%id: i64) {
  // A quoted pipe reads like the bare keyword.
  // CHECK: orvvec.sync_pipe v{{$}}
  orvvec.sync_pipe "v"
  // CHECK: orvvec.sync_pipe all{{$}}
  orvvec.sync_pipe all
  // CHECK: orvvec.sync_intra_arrive all, %{{.*}}{{$}}
  orvvec.sync_intra_arrive all, %id
  // CHECK: orvvec.sync_intra_wait s, %{{.*}}{{$}}
  orvvec.sync_intra_wait s, %id
  // Any pipe; the default mode is not printed.
  // CHECK: orvvec.sync_block_arrive aic_mte1, %{{.*}}{{$}}
  // GENERIC: "orvvec.sync_block_arrive"(%{{.*}}) <{mode = 2 : i32, pipe = 20 : i32}>
  orvvec.sync_block_arrive aic_mte1, %id {mode = 2 : i32}
  // CHECK: orvvec.sync_block_arrive v, %{{.*}} {mode = 1 : i32}
  orvvec.sync_block_arrive v, %id {mode = 1 : i32}
  // CHECK: orvvec.sync_block_wait mte2, %{{.*}}{{$}}
  // GENERIC: "orvvec.sync_block_wait"(%{{.*}}) <{mode = 2 : i32, pipe = 5 : i32}>
  orvvec.sync_block_wait mte2, %id
  // CHECK: orvvec.mem_bar vv_all{{$}}
  orvvec.mem_bar "vv_all"
  // CHECK: orvvec.mem_bar vst_vld{{$}}
  orvvec.mem_bar vst_vld
  return
}

// CHECK-LABEL: func.func @events
func.func @events() {
  // The pipe range of an event is not checked.
  // CHECK: orvvec.sync_notify {dst_pipe = 2 : i32, event_id = 0 : i32, src_pipe = 99 : i32}
  orvvec.sync_notify {src_pipe = 99 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  // CHECK: orvvec.sync_wait {dst_pipe = 5 : i32, event_id = 3 : i32, src_pipe = 1 : i32}
  orvvec.sync_wait {src_pipe = 1 : i32, dst_pipe = 5 : i32, event_id = 3 : i32}
  // CHECK: orvvec.sync_all{{$}}
  orvvec.sync_all
  return
}

// The memory barrier may stand in a VF body.
// CHECK-LABEL: func.func @barrier_in_vf
// CHECK: orvvec.vf {
// CHECK-NEXT: orvvec.mem_bar vld_vst
func.func @barrier_in_vf() {
  orvvec.vf {
    orvvec.mem_bar vld_vst
  }
  return
}
