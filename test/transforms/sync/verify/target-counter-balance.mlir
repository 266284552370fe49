// RUN: velkir-opt %s --split-input-file --test-velkir-verify-target-sync -verify-diagnostics
//
// The counter balance proof of the target verification on lowered kernels
// broken by hand. Each case holds the kernel as lowered (the reference the
// verification captures) and the kernel the late passes left; the proof
// runs on the reference, in its own program order with the endpoints of
// both cores, before the kernel is compared with it, so the second copy
// never matters here.
//
// The base kernel: the cube core primes nothing, the vector core primes the
// free counter 0 (both sub-blocks), then %n times the cube stores L0C into
// the UB of both sub-blocks (counters 0 and 16) and each sub-block copies it
// out; the cube drains counters 0 and 16 at the end.

// One ready arrival of the cube taken out: the vector wait of the first
// iteration has no arrival before it.
module {
  module {
    func.func @arrival_removed(%n: index) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      scf.for %i = %c0 to %n step %c1 {
        orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
        // expected-error @+1 {{cross-core counter wait has no preceding arrival on some path}}
        orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @arrival_removed(%n: index) attributes {velkir.buffer.auto_sync, velkir.device} {
      return
    }
  }
}

// -----

// The vector core's ready wait moved into a branch on %d: when %d is false
// the ready arrival of the iteration stays on the counter: that arrival
// has no wait in its iteration.
module {
  module {
    func.func @wait_in_branch(%n: index, %d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      scf.for %i = %c0 to %n step %c1 {
        orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        // expected-error @+1 {{cross-core counter is not balanced over a loop iteration}}
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
        scf.if %d {
          orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
        }
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @wait_in_branch(%n: index, %d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      return
    }
  }
}

// -----

// The drain of the second sub-block taken out: its free arrival of the last
// iteration (or its prime, when the loop runs no trip) is left on the
// counter at the end.
module {
  module {
    func.func @drain_removed(%n: index) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      scf.for %i = %c0 to %n step %c1 {
        orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
        orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
        // expected-error @+1 {{cross-core counter arrival has no wait before the kernel ends}}
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64
      return
    }
  }
  module {
    func.func @drain_removed(%n: index) attributes {velkir.buffer.auto_sync, velkir.device} {
      return
    }
  }
}

// -----

// The cube core serves sub-block 0 alone (counter 0, banks 1) while the
// vector side runs on both sub-blocks without a guard on the sub-block id:
// the ready wait of sub-block 1 has no arrival, although every endpoint of
// sub-block 0 is matched and both credits are primed and drained.
module {
  module {
    func.func @unguarded_second_subblock(%n: index) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      scf.for %i = %c0 to %n step %c1 {
        orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
        // expected-error @+1 {{cross-core counter wait has no preceding arrival on some path}}
        orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 1 : i32}
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 1 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @unguarded_second_subblock(%n: index) attributes {velkir.buffer.auto_sync, velkir.device} {
      return
    }
  }
}
