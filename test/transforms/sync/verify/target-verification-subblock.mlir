// RUN: velkir-opt %s --split-input-file --verify-diagnostics --test-velkir-verify-target-sync -o /dev/null

// The cube reads one sub-block id whichever vector sub-block it serves: a
// cube endpoint under a test of the sub-block id runs as the cube decides
// that test, not as the vector sub-block proved decides it. The lowered
// handoff of a store for sub-block 1 under %d and its copy-out by sub-block
// 1: where %d is false the cube drains the handoff on sub-block 1's
// counter (16).

// The drain outside every test of the sub-block id: sub-block 1's wait
// finds the drain's arrival.
module {
  module {
    func.func @k(%d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      scf.if %d {
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c1_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32}
      }
      %nd = arith.xori %d, %true : i1
      scf.if %nd {
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32, velkir.sync.drain}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32, velkir.sync.drain}
      }
      %sb = orvscalar.get_subblock_id
      %sb1 = arith.cmpi ne, %sb, %c0_i64 : i64
      scf.if %sb1 {
        orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 2 : i32}
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 2 : i32}
      }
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
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      scf.if %d {
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 5 : i64, velkir.sync.banks = 2 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c1_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 6 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 7 : i64, velkir.sync.banks = 2 : i32}
      }
      %nd = arith.xori %d, %true : i1
      scf.if %nd {
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 8 : i64, velkir.sync.banks = 2 : i32, velkir.sync.drain}
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 9 : i64, velkir.sync.banks = 2 : i32, velkir.sync.drain}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 13 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 14 : i64}
      return
    }
    func.func @k_aiv(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 4 : i64}
      %sb = orvscalar.get_subblock_id
      %sb1 = arith.cmpi ne, %sb, %c0_i64 : i64
      scf.if %sb1 {
        orvvec.sync_intra_wait mte3, %c0_i64 {velkir.buffer.target_event = 10 : i64, velkir.sync.banks = 2 : i32}
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 11 : i64} : memref<256xf32>, memref<256xf32, 1>
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 12 : i64, velkir.sync.banks = 2 : i32}
      }
      return
    }
  }
}

// -----

// The drain under `get_subblock_id != 0`, a test the cube never passes:
// sub-block 1 waits forever where %d is false.
module {
  module {
    func.func @k(%d: i1) attributes {velkir.buffer.auto_sync, velkir.device} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvvec.sync_intra_arrive mte3, %c0_i64
      scf.if %d {
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c1_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32}
      }
      %sb = orvscalar.get_subblock_id
      %sb1 = arith.cmpi ne, %sb, %c0_i64 : i64
      scf.if %sb1 {
        %nd = arith.xori %d, %true : i1
        scf.if %nd {
          orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32, velkir.sync.drain}
          orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 2 : i32, velkir.sync.drain}
        }
        // expected-error @+1 {{cross-core counter wait has no preceding arrival on some path}}
        orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 2 : i32}
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 : memref<256xf32>, memref<256xf32, 1>
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 2 : i32}
      }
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
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      %l0c = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      scf.if %d {
        orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 5 : i64, velkir.sync.banks = 2 : i32}
        orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 sub_block_id %c1_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 6 : i64} : memref<256xf32, 1>, memref<256xf32, 5>
        orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 7 : i64, velkir.sync.banks = 2 : i32}
      }
      %sb = orvscalar.get_subblock_id
      %sb1 = arith.cmpi ne, %sb, %c0_i64 : i64
      scf.if %sb1 {
        %nd = arith.xori %d, %true : i1
        scf.if %nd {
          orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 8 : i64, velkir.sync.banks = 2 : i32, velkir.sync.drain}
          orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.buffer.target_event = 9 : i64, velkir.sync.banks = 2 : i32, velkir.sync.drain}
        }
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 13 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 14 : i64}
      return
    }
    func.func @k_aiv(%d: i1) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.device, velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %true = arith.constant true
      %gm = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf32>
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 1>
      orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 4 : i64}
      %sb = orvscalar.get_subblock_id
      %sb1 = arith.cmpi ne, %sb, %c0_i64 : i64
      scf.if %sb1 {
        orvvec.sync_intra_wait mte3, %c0_i64 {velkir.buffer.target_event = 10 : i64, velkir.sync.banks = 2 : i32}
        orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %c16_i32, %c16_i32, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 11 : i64} : memref<256xf32>, memref<256xf32, 1>
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 12 : i64, velkir.sync.banks = 2 : i32}
      }
      return
    }
  }
}
