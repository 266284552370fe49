// A double buffer whose copy-out runs under %d: with %d false the cube
// keeps storing into both tiles, so each store first needs the vector core
// to drain the tile it stored two iterations before, and the last iteration
// drains both tiles, each under its own condition and over the Tensor that
// selects its tile. The kernel goes through the default pipeline, whose
// last pass accepts the split kernels, and runs in the counter model for
// %d (%arg2) false and true and trip counts %n (%arg3) 0, 1 and 4: no row
// blocks, every counter ends where it started and every copy-out reads the
// tile stored for it.
//
// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t
// RUN: velkir-opt %t --test-velkir-cross-core-counter-model='args=2=0,1;3=0,1,4' -o /dev/null | FileCheck %s --implicit-check-not=deadlock --implicit-check-not=unbalanced --implicit-check-not=stale --implicit-check-not=unordered --implicit-check-not=error

// CHECK-COUNT-6: row @conditional_copy %arg2={{[01]}} %arg3={{[014]}}: ok

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @conditional_copy(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %tile = velkir.make_tile() : <(16, 16)>
  %coord = velkir.make_coord() : <(0, 0)>
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  %v0 = velkir.tile_slice %ubc, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
  velkir.cube_store_ub %v0, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %p64 = arith.index_cast %p : index to i64
    %i1 = arith.addi %i, %c1 : index
    %q = arith.remui %i1, %c2 : index
    %q64 = arith.index_cast %q : index to i64
    %tc = velkir.tensor_select %p64, %ubc, %ubd : !ubc
    %tn = velkir.tensor_select %q64, %ubc, %ubd : !ubc
    %vc = velkir.tile_slice %tc, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
    %vn = velkir.tile_slice %tn, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
    velkir.cube_store_ub %vn, %l0c unit_flag %z : !ubc, !l0c
    scf.if %d {
      velkir.dma_ub2gm %c, %vc l2_cache_ctl %z : !gmc, !ubc
    }
  }
  return
}

func.func @conditional_copy_host(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @conditional_copy(%blocks) [%a, %c, %d, %n] : !gma, !gmc, i1, index
  return
}

