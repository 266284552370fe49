// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Synchronization, buffer locks, the scalar buffer and initialisation.

// CHECK-LABEL: func.func @sync
func.func @sync(%id: i64, %ss: memref<256xi32, 9>, %i: index, %v: i32) {
  // CHECK-NEXT: orvcube.init
  orvcube.init
  // CHECK-NEXT: orvcube.sync_all
  orvcube.sync_all
  // CHECK-NEXT: orvcube.sync_notify {dst_pipe = 3 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  orvcube.sync_notify {src_pipe = 5 : i32, dst_pipe = 3 : i32, event_id = 0 : i32}
  // CHECK-NEXT: orvcube.sync_wait {dst_pipe = 3 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  orvcube.sync_wait {dst_pipe = 3 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  // CHECK-NEXT: orvcube.sync_pipe all
  orvcube.sync_pipe all
  // A quoted keyword reads like the bare one.
  // CHECK-NEXT: orvcube.sync_pipe mte2
  orvcube.sync_pipe "mte2"
  // CHECK-NEXT: orvcube.sync_intra_arrive fixpipe, %arg0
  orvcube.sync_intra_arrive fixpipe, %id
  // The scalar pipe is allowed for intra-block synchronization.
  // CHECK-NEXT: orvcube.sync_intra_wait s, %arg0
  orvcube.sync_intra_wait s, %id
  // CHECK-NEXT: orvcube.sync_block_wait mte3, %arg0 {mode = 1 : i32}
  // GENERIC: "orvcube.sync_block_wait"(%{{.*}}) <{mode = 1 : i32, pipe = 6 : i32}>
  orvcube.sync_block_wait mte3, %id {mode = 1 : i32}
  // Without mode it holds the default 2, which is not printed.
  // CHECK-NEXT: orvcube.sync_block_wait mte3, %arg0
  // CHECK-NOT: mode
  // GENERIC: "orvcube.sync_block_wait"(%{{.*}}) <{mode = 2 : i32, pipe = 6 : i32}>
  orvcube.sync_block_wait mte3, %id
  // CHECK-NEXT: orvcube.sync_block_arrive m, %arg0
  orvcube.sync_block_arrive m, %id {mode = 2 : i32}
  // CHECK-NEXT: orvcube.get_buf mte2, %arg0, 0
  // GENERIC: "orvcube.get_buf"(%{{.*}}) <{mode = 0 : i32, pipe = 5 : i32}>
  orvcube.get_buf mte2, %id, 0
  // The mode prints as an unsigned 32-bit number.
  // CHECK-NEXT: orvcube.release_buf mte2, %arg0, 4294967295 {tag}
  orvcube.release_buf mte2, %id, -1 {tag}
  // CHECK-NEXT: %[[L:.*]] = orvcube.ssbuf_load %arg1[%arg2] : memref<256xi32, 9> -> i32
  %l = orvcube.ssbuf_load %ss[%i] : memref<256xi32, 9> -> i32
  // CHECK-NEXT: orvcube.ssbuf_store %[[L]], %arg1[%arg2] : i32, memref<256xi32, 9>
  orvcube.ssbuf_store %l, %ss[%i] : i32, memref<256xi32, 9>
  return
}
