// RUN: velkir-opt %s --split-input-file --verify-diagnostics --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -o /dev/null

// The marked kernel of a store for sub-block 1 under %d (dst_subblock 1)
// and its copy-out under `get_subblock_id != 0`: where %d is false the cube
// drains sub-block 1's handoff (banks 2, the counter plus 16). The cube
// reads one sub-block id, so the balance proof decides a test of it in
// cube code with the cube's value, whichever sub-block it proves.

// The drain before the test, under !%d alone: sub-block 1's wait finds its
// arrival on every path.
!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a_f16_tensor = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b_f16_tensor = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c_f32_tensor = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
module {
  func.func @drain_unguarded(%arg0: !gm_f16_tensor, %arg1: !gm_f32_tensor, %arg2: i1, %arg3: index) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
    %0 = velkir.sync_resource
    %c1_i32 = arith.constant 1 : i32
    %true = arith.constant true
    %c0_i64 = arith.constant 0 : i64
    %c0_i32 = arith.constant 0 : i32
    %1 = velkir.make_shape() : <(16, 16)>
    %2 = velkir.make_stride() : <(16, 1)>
    %3 = velkir.make_layout %1, %2 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
    %4 = velkir.make_pointer %c0_i64 : <l1, f16>
    %5 = velkir.make_memref %4, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>} : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1_f16_tensor
    %6 = velkir.buffer_resource %5 : !l1_f16_tensor
    %7 = velkir.make_buf %5, %6 {velkir.buffer.logical} : !l1_f16_tensor
    %8 = velkir.make_pointer %c0_i64 : <l0a, f16>
    %9 = velkir.make_memref %8, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[1]<>} : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a_f16_tensor
    %10 = velkir.buffer_resource %9 : !l0a_f16_tensor
    %11 = velkir.make_buf %9, %10 {velkir.buffer.logical} : !l0a_f16_tensor
    %12 = velkir.make_pointer %c0_i64 : <l0b, f16>
    %13 = velkir.make_memref %12, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[2]<>} : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b_f16_tensor
    %14 = velkir.buffer_resource %13 : !l0b_f16_tensor
    %15 = velkir.make_buf %13, %14 {velkir.buffer.logical} : !l0b_f16_tensor
    %16 = velkir.make_pointer %c0_i64 : <l0c, f32>
    %17 = velkir.make_memref %16, %3 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[3]<>} : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c_f32_tensor
    %18 = velkir.buffer_resource %17 : !l0c_f32_tensor
    %19 = velkir.make_buf %17, %18 {velkir.buffer.logical} : !l0c_f32_tensor
    %20 = velkir.make_pointer %c0_i64 : <ub, f32>
    %21 = velkir.make_memref %20, %3 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[4]<>} : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ub_f32_tensor
    %22 = velkir.buffer_resource %21 {velkir.buffer.identity_required} : !ub_f32_tensor
    %23 = velkir.make_buf %21, %22 {velkir.buffer.logical} : !ub_f32_tensor
    %24 = velkir.make_copy_engine : <nd2nz>
    %25 = velkir.get_subblock_id
    %26 = arith.cmpi eq, %25, %c0_i64 : i64
    %27 = arith.xori %26, %true : i1
    orvcube.get_buf mte2, %6, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2l1 %7, %arg0 using %24 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor, !gm_f16_tensor
    orvcube.release_buf mte2, %6, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %10, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_a %11, %7 : !l0a_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %10, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %14, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_b %15, %7 : !l0b_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %14, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %18, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %10, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %14, 0 {velkir.buffer.generated_sync}
    velkir.matmul %19, %11, %15 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
    orvcube.release_buf m, %14, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %10, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %18, 0 {velkir.buffer.generated_sync}
    scf.if %arg2 {
      %c16_i64 = arith.constant 16 : i64
      %29 = arith.addi %0, %c16_i64 : i64
      orvcube.sync_intra_wait fixpipe, %29 {velkir.sync.banks = 2 : i32, velkir.sync.role = "wait_free"}
      orvcube.get_buf fixpipe, %18, 0 {velkir.buffer.generated_sync}
      velkir.cube_store_ub %23, %19 dst_subblock %c1_i32 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !ub_f32_tensor, !l0c_f32_tensor
      orvcube.release_buf fixpipe, %18, 0 {velkir.buffer.generated_sync}
      %c16_i64_1 = arith.constant 16 : i64
      %30 = arith.addi %0, %c16_i64_1 : i64
      orvcube.sync_intra_arrive fixpipe, %30 {velkir.sync.banks = 2 : i32, velkir.sync.role = "signal_ready"}
    }
    %true_0 = arith.constant true
    %28 = arith.xori %arg2, %true_0 : i1
    scf.if %28 {
      %c16_i64 = arith.constant 16 : i64
      %29 = arith.addi %0, %c16_i64 : i64
      orvcube.sync_intra_wait fixpipe, %29 {velkir.sync.banks = 2 : i32, velkir.sync.drain, velkir.sync.role = "wait_free"}
      %c16_i64_1 = arith.constant 16 : i64
      %30 = arith.addi %0, %c16_i64_1 : i64
      orvcube.sync_intra_arrive fixpipe, %30 {velkir.sync.banks = 2 : i32, velkir.sync.drain, velkir.sync.role = "signal_ready"}
    }
    scf.if %27 {
      orvvec.sync_intra_wait mte3, %0 {velkir.sync.banks = 2 : i32, velkir.sync.role = "wait_ready"}
      velkir.dma_ub2gm %arg1, %23 l2_cache_ctl %c0_i32 : !gm_f32_tensor, !ub_f32_tensor
      orvvec.sync_intra_arrive mte3, %0 {velkir.sync.banks = 2 : i32, velkir.sync.role = "signal_free"}
    }
    return
  }
}


// -----

// The drain inside the test, which the cube never passes: on sub-block 1
// the copy-out's wait has no arrival where %d is false.
!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a_f16_tensor = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b_f16_tensor = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c_f32_tensor = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
module {
  func.func @drain_under_test(%arg0: !gm_f16_tensor, %arg1: !gm_f32_tensor, %arg2: i1, %arg3: index) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
    %0 = velkir.sync_resource
    %c1_i32 = arith.constant 1 : i32
    %true = arith.constant true
    %c0_i64 = arith.constant 0 : i64
    %c0_i32 = arith.constant 0 : i32
    %1 = velkir.make_shape() : <(16, 16)>
    %2 = velkir.make_stride() : <(16, 1)>
    %3 = velkir.make_layout %1, %2 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
    %4 = velkir.make_pointer %c0_i64 : <l1, f16>
    %5 = velkir.make_memref %4, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>} : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1_f16_tensor
    %6 = velkir.buffer_resource %5 : !l1_f16_tensor
    %7 = velkir.make_buf %5, %6 {velkir.buffer.logical} : !l1_f16_tensor
    %8 = velkir.make_pointer %c0_i64 : <l0a, f16>
    %9 = velkir.make_memref %8, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[1]<>} : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a_f16_tensor
    %10 = velkir.buffer_resource %9 : !l0a_f16_tensor
    %11 = velkir.make_buf %9, %10 {velkir.buffer.logical} : !l0a_f16_tensor
    %12 = velkir.make_pointer %c0_i64 : <l0b, f16>
    %13 = velkir.make_memref %12, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[2]<>} : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b_f16_tensor
    %14 = velkir.buffer_resource %13 : !l0b_f16_tensor
    %15 = velkir.make_buf %13, %14 {velkir.buffer.logical} : !l0b_f16_tensor
    %16 = velkir.make_pointer %c0_i64 : <l0c, f32>
    %17 = velkir.make_memref %16, %3 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[3]<>} : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c_f32_tensor
    %18 = velkir.buffer_resource %17 : !l0c_f32_tensor
    %19 = velkir.make_buf %17, %18 {velkir.buffer.logical} : !l0c_f32_tensor
    %20 = velkir.make_pointer %c0_i64 : <ub, f32>
    %21 = velkir.make_memref %20, %3 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[4]<>} : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ub_f32_tensor
    %22 = velkir.buffer_resource %21 {velkir.buffer.identity_required} : !ub_f32_tensor
    %23 = velkir.make_buf %21, %22 {velkir.buffer.logical} : !ub_f32_tensor
    %24 = velkir.make_copy_engine : <nd2nz>
    %25 = velkir.get_subblock_id
    %26 = arith.cmpi eq, %25, %c0_i64 : i64
    %27 = arith.xori %26, %true : i1
    orvcube.get_buf mte2, %6, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2l1 %7, %arg0 using %24 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor, !gm_f16_tensor
    orvcube.release_buf mte2, %6, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %10, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_a %11, %7 : !l0a_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %10, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %14, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_b %15, %7 : !l0b_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %6, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %14, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %18, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %10, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %14, 0 {velkir.buffer.generated_sync}
    velkir.matmul %19, %11, %15 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
    orvcube.release_buf m, %14, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %10, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %18, 0 {velkir.buffer.generated_sync}
    scf.if %arg2 {
      %c16_i64 = arith.constant 16 : i64
      %28 = arith.addi %0, %c16_i64 : i64
      orvcube.sync_intra_wait fixpipe, %28 {velkir.sync.banks = 2 : i32, velkir.sync.role = "wait_free"}
      orvcube.get_buf fixpipe, %18, 0 {velkir.buffer.generated_sync}
      velkir.cube_store_ub %23, %19 dst_subblock %c1_i32 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !ub_f32_tensor, !l0c_f32_tensor
      orvcube.release_buf fixpipe, %18, 0 {velkir.buffer.generated_sync}
      %c16_i64_0 = arith.constant 16 : i64
      %29 = arith.addi %0, %c16_i64_0 : i64
      orvcube.sync_intra_arrive fixpipe, %29 {velkir.sync.banks = 2 : i32, velkir.sync.role = "signal_ready"}
    }
    scf.if %27 {
      %true_0 = arith.constant true
      %28 = arith.xori %arg2, %true_0 : i1
      scf.if %28 {
        %c16_i64 = arith.constant 16 : i64
        %29 = arith.addi %0, %c16_i64 : i64
        orvcube.sync_intra_wait fixpipe, %29 {velkir.sync.banks = 2 : i32, velkir.sync.drain, velkir.sync.role = "wait_free"}
        %c16_i64_1 = arith.constant 16 : i64
        %30 = arith.addi %0, %c16_i64_1 : i64
        orvcube.sync_intra_arrive fixpipe, %30 {velkir.sync.banks = 2 : i32, velkir.sync.drain, velkir.sync.role = "signal_ready"}
      }
      // expected-error @+1 {{cross-core counter wait has no preceding arrival on some path}}
      orvvec.sync_intra_wait mte3, %0 {velkir.sync.banks = 2 : i32, velkir.sync.role = "wait_ready"}
      velkir.dma_ub2gm %arg1, %23 l2_cache_ctl %c0_i32 : !gm_f32_tensor, !ub_f32_tensor
      orvvec.sync_intra_arrive mte3, %0 {velkir.sync.banks = 2 : i32, velkir.sync.role = "signal_free"}
    }
    return
  }
}

