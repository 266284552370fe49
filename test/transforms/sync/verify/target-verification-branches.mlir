// RUN: velkir-opt %s --split-input-file --verify-diagnostics --test-velkir-verify-target-sync -o /dev/null

// The order and loss checks of the target verification judge branches by
// their conditions in the reference program (the control predicate
// algebra), not by their nesting: events whose conditions exclude each
// other may change places, and an event whose condition is false may be
// missing, as after the mixed-kernel split merges scf.if !%d {..} and
// scf.if %d {..} into one scf.if %d {..} else {..} or folds a dead arm. A
// real reorder or loss is still refused. Each case holds the captured
// kernel and the kernel the late passes left.
//
// The first cases are a lowered mixed kernel: the vector core primes the
// free counter 0, the cube waits for it on both sub-blocks (0 and 16),
// stores L0C into UB, under %d stores again, and releases the ready
// counter either way (under !%d and under %d); the vector core waits,
// copies out and frees; the cube drains the free counter.

// The split merged the cube's two releases, scf.if !%d {arrive} and
// scf.if %d {store; arrive}, into one scf.if %d {..} else {..}: the arms
// change places, but they never run together.
module {
  module {
    func.func @k(%d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
      %nd = arith.xori %d, %true : i1
      scf.if %nd {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @k_aic(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 5 : i64, velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 6 : i64, velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 7 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 10 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 11 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 12 : i64, velkir.sync.banks = 3 : i32}
      } else {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 8 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 9 : i64, velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 16 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 17 : i64}
      return
    }
    func.func @k_aiv(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 4 : i64}
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.buffer.target_event = 13 : i64, velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 14 : i64} : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 15 : i64, velkir.sync.banks = 3 : i32}
      return
    }
  }
}

// -----

// The cube's final drain moved before the conditional store: its waits
// run on every path together with the store.
module {
  module {
    func.func @k(%d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
      %nd = arith.xori %d, %true : i1
      scf.if %nd {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @k_aic(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 5 : i64, velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 6 : i64, velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 7 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 16 : i64}
      // expected-error @+2 {{target Buffer verification reordered co-executing access/synchronization events}}
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 10 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 11 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 12 : i64, velkir.sync.banks = 3 : i32}
      } else {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 8 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 9 : i64, velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 17 : i64}
      return
    }
    func.func @k_aiv(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 4 : i64}
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.buffer.target_event = 13 : i64, velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 14 : i64} : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 15 : i64, velkir.sync.banks = 3 : i32}
      return
    }
  }
}

// -----

// The vector core's ready wait moved before its own free arrival.
module {
  module {
    func.func @k(%d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
      %nd = arith.xori %d, %true : i1
      scf.if %nd {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @k_aic(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 5 : i64, velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 6 : i64, velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 7 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 10 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 11 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 12 : i64, velkir.sync.banks = 3 : i32}
      } else {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 8 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 9 : i64, velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 16 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 17 : i64}
      return
    }
    func.func @k_aiv(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.buffer.target_event = 13 : i64, velkir.sync.banks = 3 : i32}
      // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 4 : i64}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 14 : i64} : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 15 : i64, velkir.sync.banks = 3 : i32}
      return
    }
  }
}

// -----

// Within one arm the order stays: the release before the store.
module {
  module {
    func.func @k(%d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
      %nd = arith.xori %d, %true : i1
      scf.if %nd {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @k_aic(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 5 : i64, velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 6 : i64, velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 7 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
      scf.if %d {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 11 : i64, velkir.sync.banks = 3 : i32}
        // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 10 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 12 : i64, velkir.sync.banks = 3 : i32}
      } else {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 8 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 9 : i64, velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 16 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 17 : i64}
      return
    }
    func.func @k_aiv(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 4 : i64}
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.buffer.target_event = 13 : i64, velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 14 : i64} : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 15 : i64, velkir.sync.banks = 3 : i32}
      return
    }
  }
}

// -----

// One release of the else arm is gone: the arm runs when %d is false, so
// the event is lost.
module {
  module {
    func.func @k(%d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
      %nd = arith.xori %d, %true : i1
      scf.if %nd {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32}
      }
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification lost an access or synchronization event}}
    func.func @k_aic(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 5 : i64, velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 6 : i64, velkir.sync.banks = 3 : i32}
      orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 7 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
      scf.if %d {
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 10 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 11 : i64, velkir.sync.banks = 3 : i32}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 12 : i64, velkir.sync.banks = 3 : i32}
      } else {
        orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 8 : i64, velkir.sync.banks = 3 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 16 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 17 : i64}
      return
    }
    func.func @k_aiv(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c16_i32 = arith.constant 16 : i32
      %gm = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 4 : i64}
      orvvec.sync_intra_wait mte3, %c0_i64 {velkir.buffer.target_event = 13 : i64, velkir.sync.banks = 3 : i32}
      orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 14 : i64} : memref<256xf32>, memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 15 : i64, velkir.sync.banks = 3 : i32}
      return
    }
  }
}

// -----

// Conditions, not nesting: a < b and a >= b exclude each other although
// they are two conditions, so the two branches may change places.
module {
  module {
    func.func @k(%a: index, %b: index) attributes {velkir.buffer.auto_sync} {
      %lt = arith.cmpi slt, %a, %b : index
      %ge = arith.cmpi sge, %a, %b : index
      scf.if %lt {
        orvvec.sync_pipe v
      }
      scf.if %ge {
        orvvec.sync_pipe mte2
      }
      return
    }
  }
  module {
    func.func @k(%a: index, %b: index) attributes {velkir.buffer.auto_sync} {
      %lt = arith.cmpi slt, %a, %b : index
      %ge = arith.cmpi sge, %a, %b : index
      scf.if %ge {
        orvvec.sync_pipe mte2 {velkir.buffer.target_event = 2 : i64}
      }
      scf.if %lt {
        orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
      }
      return
    }
  }
}

// -----

// Two independent conditions: their branches may run together and keep
// their order.
module {
  module {
    func.func @k(%c: i1, %e: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        orvvec.sync_pipe v
      }
      scf.if %e {
        orvvec.sync_pipe mte2
      }
      return
    }
  }
  module {
    func.func @k(%c: i1, %e: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %e {
        orvvec.sync_pipe mte2 {velkir.buffer.target_event = 2 : i64}
      }
      scf.if %c {
        // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
        orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
      }
      return
    }
  }
}

// -----

// The else arm of the inner branch contradicts the outer one and never
// runs: the late passes may fold it away with its events.
module {
  module {
    func.func @k(%c: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        scf.if %c {
          orvvec.sync_pipe v
        } else {
          orvvec.sync_pipe mte2
        }
      }
      orvvec.sync_pipe mte3
      return
    }
  }
  module {
    func.func @k(%c: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
      }
      orvvec.sync_pipe mte3 {velkir.buffer.target_event = 3 : i64}
      return
    }
  }
}

// -----

// An inner condition of its own leaves both inner arms alive: the else
// arm's event is lost.
module {
  module {
    func.func @k(%c: i1, %e: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        scf.if %e {
          orvvec.sync_pipe v
        } else {
          orvvec.sync_pipe mte2
        }
      }
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification lost an access or synchronization event}}
    func.func @k(%c: i1, %e: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        scf.if %e {
          orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
        }
      }
      return
    }
  }
}
