// RUN: velkir-opt %s --split-input-file --test-velkir-cross-core-sync -o /dev/null 2>&1 | FileCheck %s
//
// The initial credit of an allocated counter comes from the core that does
// not receive its Buffer first: the receiver is the core of the phase that
// first runs on the counter, each double-buffered loop read one iteration
// per slot, not the phase first in table order. The kernel: a store into
// slot 0 before the loop, then each iteration copies out slot i % 2 and
// stores slot (i + 1) % 2, as velkir-allocate-sync-ids leaves it. Counter 0
// (slot 1) first runs the cube's store of iteration 0, though the copy-out
// stands first in the loop: the vector core primes it.

// CHECK-NOT: error
// CHECK: remark: cross-core verified true
!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a_f16_tensor = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b_f16_tensor = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c_f32_tensor = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
module {
  func.func @copy_before_store(%arg0: !gm_f16_tensor, %arg1: !gm_f32_tensor, %arg2: i1, %arg3: index) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
    %c0_i64 = arith.constant 0 : i64
    %c1_i64 = arith.constant 1 : i64
    orvvec.sync_intra_arrive mte3, %c1_i64
    orvvec.sync_intra_arrive mte3, %c0_i64
    %c1024_i64 = arith.constant 1024 : i64
    %c0_i64_0 = arith.constant 0 : i64
    %c2 = arith.constant 2 : index
    %c1 = arith.constant 1 : index
    %c0 = arith.constant 0 : index
    %c0_i32 = arith.constant 0 : i32
    %0 = velkir.make_shape() : <(16, 16)>
    %1 = velkir.make_stride() : <(16, 1)>
    %2 = velkir.make_layout %0, %1 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
    %3 = velkir.make_pointer %c0_i64_0 : <l1, f16>
    %4 = velkir.make_memref %3, %2 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>} : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1_f16_tensor
    %c0_i64_1 = arith.constant 0 : i64
    %5 = velkir.make_buf %4, %c0_i64_1 {velkir.buffer.declaration = 0 : i64, velkir.buffer.logical} : !l1_f16_tensor
    %6 = velkir.make_pointer %c0_i64_0 : <l0a, f16>
    %7 = velkir.make_memref %6, %2 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[1]<>} : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a_f16_tensor
    %c1_i64_2 = arith.constant 1 : i64
    %8 = velkir.make_buf %7, %c1_i64_2 {velkir.buffer.declaration = 1 : i64, velkir.buffer.logical} : !l0a_f16_tensor
    %9 = velkir.make_pointer %c0_i64_0 : <l0b, f16>
    %10 = velkir.make_memref %9, %2 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[2]<>} : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b_f16_tensor
    %c2_i64 = arith.constant 2 : i64
    %11 = velkir.make_buf %10, %c2_i64 {velkir.buffer.declaration = 2 : i64, velkir.buffer.logical} : !l0b_f16_tensor
    %12 = velkir.make_pointer %c0_i64_0 : <l0c, f32>
    %13 = velkir.make_memref %12, %2 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[3]<>} : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c_f32_tensor
    %c3_i64 = arith.constant 3 : i64
    %14 = velkir.make_buf %13, %c3_i64 {velkir.buffer.declaration = 3 : i64, velkir.buffer.logical} : !l0c_f32_tensor
    %15 = velkir.make_pointer %c0_i64_0 : <ub, f32>
    %16 = velkir.make_memref %15, %2 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[4]<>} : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ub_f32_tensor
    %c0_i64_3 = arith.constant 0 : i64
    %17 = velkir.make_buf %16, %c0_i64_3 {velkir.buffer.declaration = 4 : i64, velkir.buffer.logical} : !ub_f32_tensor
    %18 = velkir.make_pointer %c1024_i64 : <ub, f32>
    %19 = velkir.make_memref %18, %2 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[5]<>} : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ub_f32_tensor
    %c1_i64_4 = arith.constant 1 : i64
    %20 = velkir.make_buf %19, %c1_i64_4 {velkir.buffer.declaration = 5 : i64, velkir.buffer.logical} : !ub_f32_tensor
    %21 = velkir.make_copy_engine : <nd2nz>
    %22 = velkir.make_tile() : <(16, 16)>
    %23 = velkir.make_coord() : <(0, 0)>
    orvcube.get_buf mte2, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2l1 %5, %arg0 using %21 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor, !gm_f16_tensor
    orvcube.release_buf mte2, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_a %8, %5 : !l0a_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_b %11, %5 : !l0b_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
    velkir.matmul %14, %8, %11 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
    orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
    %24 = velkir.tile_slice %17, %22, %23 : !ub_f32_tensor, <(16, 16)>, <(0, 0)>
    %true = arith.constant true
    orvcube.sync_intra_wait fixpipe, %c1_i64 {velkir.sync.banks = 3 : i32}
    %c16_i64 = arith.constant 16 : i64
    %25 = arith.addi %c1_i64, %c16_i64 : i64
    orvcube.sync_intra_wait fixpipe, %25 {velkir.sync.banks = 3 : i32}
    orvcube.get_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
    velkir.cube_store_ub %24, %14 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.sync.ub_subblocks = 3 : i32} : !ub_f32_tensor, !l0c_f32_tensor
    orvcube.release_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
    orvcube.sync_intra_arrive fixpipe, %c1_i64 {velkir.sync.banks = 3 : i32}
    %c16_i64_5 = arith.constant 16 : i64
    %26 = arith.addi %c1_i64, %c16_i64_5 : i64
    orvcube.sync_intra_arrive fixpipe, %26 {velkir.sync.banks = 3 : i32}
    scf.for %arg4 = %c0 to %arg3 step %c1 {
      %31 = arith.remui %arg4, %c2 : index
      %32 = arith.index_cast %31 : index to i64
      %33 = arith.addi %arg4, %c1 : index
      %34 = arith.remui %33, %c2 : index
      %35 = arith.index_cast %34 : index to i64
      %36 = velkir.tensor_select %32, %17, %20 : !ub_f32_tensor
      %37 = velkir.tensor_select %35, %17, %20 : !ub_f32_tensor
      %38 = velkir.tile_slice %36, %22, %23 : !ub_f32_tensor, <(16, 16)>, <(0, 0)>
      %39 = velkir.tile_slice %37, %22, %23 : !ub_f32_tensor, <(16, 16)>, <(0, 0)>
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      velkir.matmul %14, %8, %11 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      %40 = velkir.int_select %32, %c0_i64_3, %c1_i64_4 : i64
      %41 = arith.cmpi eq, %40, %c0_i64_3 : i64
      %42 = arith.select %41, %c1_i64, %c0_i64 : i64
      orvvec.sync_intra_wait mte3, %42 {velkir.sync.banks = 3 : i32}
      velkir.dma_ub2gm %arg1, %38 l2_cache_ctl %c0_i32 : !gm_f32_tensor, !ub_f32_tensor
      orvvec.sync_intra_arrive mte3, %42 {velkir.sync.banks = 3 : i32}
      %43 = velkir.int_select %35, %c0_i64_3, %c1_i64_4 : i64
      %44 = arith.cmpi eq, %43, %c0_i64_3 : i64
      %45 = arith.select %44, %c1_i64, %c0_i64 : i64
      orvcube.sync_intra_wait fixpipe, %45 {velkir.sync.banks = 3 : i32}
      %c16_i64_9 = arith.constant 16 : i64
      %46 = arith.addi %45, %c16_i64_9 : i64
      orvcube.sync_intra_wait fixpipe, %46 {velkir.sync.banks = 3 : i32}
      orvcube.get_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
      velkir.cube_store_ub %39, %14 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["same-PIPE write order is user-controlled; no completion inferred", "exact resource lock handoff across PIPEs"], velkir.sync.ub_subblocks = 3 : i32} : !ub_f32_tensor, !l0c_f32_tensor
      orvcube.release_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_arrive fixpipe, %45 {velkir.sync.banks = 3 : i32}
      %c16_i64_10 = arith.constant 16 : i64
      %47 = arith.addi %45, %c16_i64_10 : i64
      orvcube.sync_intra_arrive fixpipe, %47 {velkir.sync.banks = 3 : i32}
      %48 = arith.cmpi sgt, %arg3, %c0 : index
      %false = arith.constant false
      %49 = arith.cmpi slt, %33, %arg3 : index
      %true_11 = arith.constant true
      %50 = arith.xori %49, %true_11 : i1
      %51 = arith.select %48, %50, %false : i1
      scf.if %51 {
        %52 = velkir.int_select %35, %c0_i64_3, %c1_i64_4 : i64
        %53 = arith.cmpi eq, %52, %c0_i64_3 : i64
        %54 = arith.select %53, %c1_i64, %c0_i64 : i64
        orvvec.sync_intra_wait mte3, %54 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
        orvvec.sync_intra_arrive mte3, %54 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
      }
    }
    %27 = arith.cmpi sgt, %arg3, %c0 : index
    %true_6 = arith.constant true
    %28 = arith.xori %27, %true_6 : i1
    scf.if %28 {
      orvvec.sync_intra_wait mte3, %c1_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
      orvvec.sync_intra_arrive mte3, %c1_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
    }
    %c16_i64_7 = arith.constant 16 : i64
    %29 = arith.addi %c0_i64, %c16_i64_7 : i64
    orvcube.sync_intra_wait fixpipe, %c0_i64
    orvcube.sync_intra_wait fixpipe, %29
    %c16_i64_8 = arith.constant 16 : i64
    %30 = arith.addi %c1_i64, %c16_i64_8 : i64
    orvcube.sync_intra_wait fixpipe, %c1_i64
    orvcube.sync_intra_wait fixpipe, %30
    return
  }
}


// -----

// The same with counter 0 primed by the cube, which publishes slot 1 first,
// and drained by the vector core: refused.
// CHECK: offset :19:5: error: cross-core initial credit is sent to the wrong participant
// CHECK: remark: cross-core verified false
!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a_f16_tensor = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b_f16_tensor = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c_f32_tensor = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
module {
  func.func @prime_by_publisher(%arg0: !gm_f16_tensor, %arg1: !gm_f32_tensor, %arg2: i1, %arg3: index) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
    %c0_i64 = arith.constant 0 : i64
    %c1_i64 = arith.constant 1 : i64
    orvvec.sync_intra_arrive mte3, %c1_i64
    orvcube.sync_intra_arrive fixpipe, %c0_i64
    %c16_prime = arith.constant 16 : i64
    orvcube.sync_intra_arrive fixpipe, %c16_prime
    %c1024_i64 = arith.constant 1024 : i64
    %c0_i64_0 = arith.constant 0 : i64
    %c2 = arith.constant 2 : index
    %c1 = arith.constant 1 : index
    %c0 = arith.constant 0 : index
    %c0_i32 = arith.constant 0 : i32
    %0 = velkir.make_shape() : <(16, 16)>
    %1 = velkir.make_stride() : <(16, 1)>
    %2 = velkir.make_layout %0, %1 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
    %3 = velkir.make_pointer %c0_i64_0 : <l1, f16>
    %4 = velkir.make_memref %3, %2 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>} : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1_f16_tensor
    %c0_i64_1 = arith.constant 0 : i64
    %5 = velkir.make_buf %4, %c0_i64_1 {velkir.buffer.declaration = 0 : i64, velkir.buffer.logical} : !l1_f16_tensor
    %6 = velkir.make_pointer %c0_i64_0 : <l0a, f16>
    %7 = velkir.make_memref %6, %2 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[1]<>} : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a_f16_tensor
    %c1_i64_2 = arith.constant 1 : i64
    %8 = velkir.make_buf %7, %c1_i64_2 {velkir.buffer.declaration = 1 : i64, velkir.buffer.logical} : !l0a_f16_tensor
    %9 = velkir.make_pointer %c0_i64_0 : <l0b, f16>
    %10 = velkir.make_memref %9, %2 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[2]<>} : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b_f16_tensor
    %c2_i64 = arith.constant 2 : i64
    %11 = velkir.make_buf %10, %c2_i64 {velkir.buffer.declaration = 2 : i64, velkir.buffer.logical} : !l0b_f16_tensor
    %12 = velkir.make_pointer %c0_i64_0 : <l0c, f32>
    %13 = velkir.make_memref %12, %2 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[3]<>} : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c_f32_tensor
    %c3_i64 = arith.constant 3 : i64
    %14 = velkir.make_buf %13, %c3_i64 {velkir.buffer.declaration = 3 : i64, velkir.buffer.logical} : !l0c_f32_tensor
    %15 = velkir.make_pointer %c0_i64_0 : <ub, f32>
    %16 = velkir.make_memref %15, %2 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[4]<>} : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ub_f32_tensor
    %c0_i64_3 = arith.constant 0 : i64
    %17 = velkir.make_buf %16, %c0_i64_3 {velkir.buffer.declaration = 4 : i64, velkir.buffer.logical} : !ub_f32_tensor
    %18 = velkir.make_pointer %c1024_i64 : <ub, f32>
    %19 = velkir.make_memref %18, %2 {storage_size_bytes = 1024 : i64, velkir.buffer.allocation = distinct[5]<>} : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ub_f32_tensor
    %c1_i64_4 = arith.constant 1 : i64
    %20 = velkir.make_buf %19, %c1_i64_4 {velkir.buffer.declaration = 5 : i64, velkir.buffer.logical} : !ub_f32_tensor
    %21 = velkir.make_copy_engine : <nd2nz>
    %22 = velkir.make_tile() : <(16, 16)>
    %23 = velkir.make_coord() : <(0, 0)>
    orvcube.get_buf mte2, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2l1 %5, %arg0 using %21 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor, !gm_f16_tensor
    orvcube.release_buf mte2, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_a %8, %5 : !l0a_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    velkir.cube_load_b %11, %5 : !l0b_f16_tensor, !l1_f16_tensor
    orvcube.release_buf mte1, %c0_i64_1, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
    velkir.matmul %14, %8, %11 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
    orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
    orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
    %24 = velkir.tile_slice %17, %22, %23 : !ub_f32_tensor, <(16, 16)>, <(0, 0)>
    %true = arith.constant true
    orvcube.sync_intra_wait fixpipe, %c1_i64 {velkir.sync.banks = 3 : i32}
    %c16_i64 = arith.constant 16 : i64
    %25 = arith.addi %c1_i64, %c16_i64 : i64
    orvcube.sync_intra_wait fixpipe, %25 {velkir.sync.banks = 3 : i32}
    orvcube.get_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
    velkir.cube_store_ub %24, %14 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.sync.ub_subblocks = 3 : i32} : !ub_f32_tensor, !l0c_f32_tensor
    orvcube.release_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
    orvcube.sync_intra_arrive fixpipe, %c1_i64 {velkir.sync.banks = 3 : i32}
    %c16_i64_5 = arith.constant 16 : i64
    %26 = arith.addi %c1_i64, %c16_i64_5 : i64
    orvcube.sync_intra_arrive fixpipe, %26 {velkir.sync.banks = 3 : i32}
    scf.for %arg4 = %c0 to %arg3 step %c1 {
      %31 = arith.remui %arg4, %c2 : index
      %32 = arith.index_cast %31 : index to i64
      %33 = arith.addi %arg4, %c1 : index
      %34 = arith.remui %33, %c2 : index
      %35 = arith.index_cast %34 : index to i64
      %36 = velkir.tensor_select %32, %17, %20 : !ub_f32_tensor
      %37 = velkir.tensor_select %35, %17, %20 : !ub_f32_tensor
      %38 = velkir.tile_slice %36, %22, %23 : !ub_f32_tensor, <(16, 16)>, <(0, 0)>
      %39 = velkir.tile_slice %37, %22, %23 : !ub_f32_tensor, <(16, 16)>, <(0, 0)>
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      velkir.matmul %14, %8, %11 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c1_i64_2, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      %40 = velkir.int_select %32, %c0_i64_3, %c1_i64_4 : i64
      %41 = arith.cmpi eq, %40, %c0_i64_3 : i64
      %42 = arith.select %41, %c1_i64, %c0_i64 : i64
      orvvec.sync_intra_wait mte3, %42 {velkir.sync.banks = 3 : i32}
      velkir.dma_ub2gm %arg1, %38 l2_cache_ctl %c0_i32 : !gm_f32_tensor, !ub_f32_tensor
      orvvec.sync_intra_arrive mte3, %42 {velkir.sync.banks = 3 : i32}
      %43 = velkir.int_select %35, %c0_i64_3, %c1_i64_4 : i64
      %44 = arith.cmpi eq, %43, %c0_i64_3 : i64
      %45 = arith.select %44, %c1_i64, %c0_i64 : i64
      orvcube.sync_intra_wait fixpipe, %45 {velkir.sync.banks = 3 : i32}
      %c16_i64_9 = arith.constant 16 : i64
      %46 = arith.addi %45, %c16_i64_9 : i64
      orvcube.sync_intra_wait fixpipe, %46 {velkir.sync.banks = 3 : i32}
      orvcube.get_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
      velkir.cube_store_ub %39, %14 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["same-PIPE write order is user-controlled; no completion inferred", "exact resource lock handoff across PIPEs"], velkir.sync.ub_subblocks = 3 : i32} : !ub_f32_tensor, !l0c_f32_tensor
      orvcube.release_buf fixpipe, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_arrive fixpipe, %45 {velkir.sync.banks = 3 : i32}
      %c16_i64_10 = arith.constant 16 : i64
      %47 = arith.addi %45, %c16_i64_10 : i64
      orvcube.sync_intra_arrive fixpipe, %47 {velkir.sync.banks = 3 : i32}
      %48 = arith.cmpi sgt, %arg3, %c0 : index
      %false = arith.constant false
      %49 = arith.cmpi slt, %33, %arg3 : index
      %true_11 = arith.constant true
      %50 = arith.xori %49, %true_11 : i1
      %51 = arith.select %48, %50, %false : i1
      scf.if %51 {
        %52 = velkir.int_select %35, %c0_i64_3, %c1_i64_4 : i64
        %53 = arith.cmpi eq, %52, %c0_i64_3 : i64
        %54 = arith.select %53, %c1_i64, %c0_i64 : i64
        orvvec.sync_intra_wait mte3, %54 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
        orvvec.sync_intra_arrive mte3, %54 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
      }
    }
    %27 = arith.cmpi sgt, %arg3, %c0 : index
    %true_6 = arith.constant true
    %28 = arith.xori %27, %true_6 : i1
    scf.if %28 {
      orvvec.sync_intra_wait mte3, %c1_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
      orvvec.sync_intra_arrive mte3, %c1_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
    }
    %c16_i64_7 = arith.constant 16 : i64
    %29 = arith.addi %c0_i64, %c16_i64_7 : i64
    orvvec.sync_intra_wait mte3, %c0_i64
    %c16_i64_8 = arith.constant 16 : i64
    %30 = arith.addi %c1_i64, %c16_i64_8 : i64
    orvcube.sync_intra_wait fixpipe, %c1_i64
    orvcube.sync_intra_wait fixpipe, %30
    return
  }
}

