// The pool check (--test-orvanec-ub-pool-bounds): every UB access of a
// kernel with SIMT code through a placed buffer lies inside the pooled UB
// array its OrvaneC text declares. It reads the array from the text, since
// the compiler's array-bounds warnings do not follow the re-typed pointers
// the text takes into it.
//
// RUN: split-file %s %t
// RUN: not velkir-opt %t/past.mlir --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=PAST
// RUN: velkir-opt %S/kernel-buffers.mlir --split-input-file --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=BUFFERS
// RUN: velkir-opt %t/inside.mlir --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=INSIDE
//
// The main job's kernels; only the SIMT one pools its buffers.
// RUN: velkir-opt %velkir_src_root/examples/simt_kernel.mlir --pass-pipeline='%velkir_pipeline' | velkir-opt --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=ROAD
// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='%velkir_pipeline' | velkir-opt --test-orvanec-ub-pool-bounds -o /dev/null
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='%velkir_pipeline' | velkir-opt --test-orvanec-ub-pool-bounds -o /dev/null
// RUN: velkir-opt %velkir_src_root/examples/mixed_kernel.mlir --pass-pipeline='%velkir_pipeline' | velkir-opt --test-orvanec-ub-pool-bounds -o /dev/null

// A storage root lowered without its storage size: the array holds the
// root's 64 floats, and the window at byte 256 with its 64 floats, which the
// SIMT threads store and the copy reads, lies wholly past it.
// PAST: error: UB access [256, 512) reaches past the 256-byte array [[S:buf[0-9]+]]
// PAST: error: UB access [256, 512) reaches past the 256-byte array [[S]]
// PAST-NOT: remark
//--- past.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %c0 = arith.constant 0 : index
    %z = arith.constant 0 : i32
    %n = arith.constant 1 : i32
    %len = arith.constant 256 : i32
    %s = arith.constant 0 : i64
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
    %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
    %hi = orvscalar.bitcast_memref %ub byte_offset = 256 {allocation_bytes = 512 : i64} : memref<64xf32, 1> -> memref<64xf32, 1>
    orvsimt.vf(%hi : memref<64xf32, 1>) {
    ^bb0(%a: memref<64xf32, 1>):
      %v = arith.constant 1.0 : f32
      %t = orvsimt.thread_idx {axis = "x"} : i32
      %i = arith.index_cast %t : i32 to index
      orvsimt.store %a[%i], %v : memref<64xf32, 1>, f32
    } {threads = 64 : i64}
    orvvec.copy_ub2gm %gm[%c0], %hi[%c0], %n, %len, %s, %len l2_cache_ctl %z : memref<64xf32>, memref<64xf32, 1>
    return
  }
}

// The same window with the storage size recorded on the buffer, and
// accesses through a selection and a vector function's argument.
// INSIDE: remark: pooled UB array buf{{[0-9]+}} of 768 bytes holds 5 accesses, the furthest ending at 768
//--- inside.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %c = arith.constant true
    %c0 = arith.constant 0 : index
    %z = arith.constant 0 : i32
    %n = arith.constant 1 : i32
    %len = arith.constant 256 : i32
    %s = arith.constant 0 : i64
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
    %ub = memref.alloc() {velkir.byte_offset = 0 : i64, velkir.storage_size_bytes = 512 : i64} : memref<64xf32, 1>
    %other = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
    %hi = orvscalar.bitcast_memref %ub byte_offset = 256 {allocation_bytes = 512 : i64} : memref<64xf32, 1> -> memref<64xf32, 1>
    %either = arith.select %c, %hi, %other : memref<64xf32, 1>
    orvsimt.vf(%hi : memref<64xf32, 1>) {
    ^bb0(%a: memref<64xf32, 1>):
      %v = arith.constant 1.0 : f32
      %t = orvsimt.thread_idx {axis = "x"} : i32
      %i = arith.index_cast %t : i32 to index
      orvsimt.store %a[%i], %v : memref<64xf32, 1>, f32
    } {threads = 64 : i64}
    orvvec.copy_ub2gm %gm[%c0], %hi[%c0], %n, %len, %s, %len l2_cache_ctl %z : memref<64xf32>, memref<64xf32, 1>
    orvvec.copy_ub2gm %gm[%c0], %either[%c0], %n, %len, %s, %len l2_cache_ctl %z : memref<64xf32>, memref<64xf32, 1>
    orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %n, %len, %s, %len l2_cache_ctl %z : memref<64xf32>, memref<64xf32, 1>
    return
  }
}

// The emitter's own pool cases hold no accesses; their arrays are read.
// BUFFERS: remark: pooled UB array buf{{[0-9]+}} of 384 bytes holds 0 accesses
// BUFFERS: remark: pooled UB array ub_storage{{[0-9]+}} of 640 bytes holds 0 accesses
// BUFFERS: remark: pooled UB array buf{{[0-9]+}} of 384 bytes holds 0 accesses

// ROAD: remark: pooled UB array buf{{[0-9]+}} of 4096 bytes holds {{[1-9][0-9]*}} accesses, the furthest ending at 4096
