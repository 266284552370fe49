// Kernels inside 12 nested loops of two trips each go through the default
// pipeline: the GM -> UB -> GM round trip of one tile, the three-tile vector
// kernel with a SIMD vector function, and the mixed kernel whose cube hands
// a tile to the vector core, which copies it out (the kernels of
// `bench/road_kernels_bench.py --nested-loops`, with two trips instead of
// four). The synchronization passes walked a loop nest once per path or
// loop-entry state: the same-PIPE plan check under the facts of the first
// and the last trip of every enclosing loop, the cross-core planner's peer
// flow once per entry state of every loop, and the uninitialized-read check
// twice per level, so that the nest cost about ten times more per level and
// ran out of the check's walk budget from depth 10 on. Each now does about
// the same work per level, and the whole file compiles in well under a
// second; the CTest time limit guards against a return of exponential time.
// The innermost body is synchronized as at depth 1. (The counter model runs
// deep-loop-nests.mlir, whose nests it can follow to the end.)
//
// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s < %t.cpp

// CHECK-LABEL: void roundtrip(
// CHECK-COUNT-12: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < 2;
// CHECK-NEXT:  orv_lock(PIPE_MTE2, [[RT:[0-9]+]]);
// CHECK-NEXT:  orv_set_gm2ub_loop_size
// CHECK-NEXT:  tolverndsl_copy_gm2ub_align(
// CHECK-NEXT:  orv_unlock(PIPE_MTE2, [[RT]]);
// CHECK-NEXT:  orv_lock(PIPE_MTE3, [[RT]]);
// CHECK-NEXT:  orv_set_ub2gm_loop_size
// CHECK-NEXT:  tolverndsl_copy_ub2gm_align(
// CHECK-NEXT:  orv_unlock(PIPE_MTE3, [[RT]]);
// CHECK-NEXT:  }

// CHECK-LABEL: void vector(
// CHECK-COUNT-12: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < 2;
// CHECK-NEXT:  orv_lock(PIPE_MTE2, [[X:[0-9]+]]);
// CHECK-NEXT:  orv_set_gm2ub_loop_size
// CHECK-NEXT:  tolverndsl_copy_gm2ub_align(
// CHECK-NEXT:  orv_unlock(PIPE_MTE2, [[X]]);
// CHECK-NEXT:  orv_lock(PIPE_MTE2, [[Y:[0-9]+]]);
// CHECK-NEXT:  orv_set_gm2ub_loop_size
// CHECK-NEXT:  tolverndsl_copy_gm2ub_align(
// CHECK-NEXT:  orv_unlock(PIPE_MTE2, [[Y]]);
// CHECK-NEXT:  orv_lock(PIPE_V, [[X]]);
// CHECK-NEXT:  orv_lock(PIPE_V, [[Y]]);
// CHECK-NEXT:  orv_lock(PIPE_V, [[Z:[0-9]+]]);
// CHECK-NEXT:  vector_vf0(
// CHECK-NEXT:  orv_unlock(PIPE_V, [[Z]]);
// CHECK-NEXT:  orv_unlock(PIPE_V, [[Y]]);
// CHECK-NEXT:  orv_unlock(PIPE_V, [[X]]);
// CHECK-NEXT:  orv_lock(PIPE_MTE3, [[Z]]);
// CHECK-NEXT:  orv_set_ub2gm_loop_size
// CHECK-NEXT:  tolverndsl_copy_ub2gm_align(
// CHECK-NEXT:  orv_unlock(PIPE_MTE3, [[Z]]);
// CHECK-NEXT:  }

// The cube waits for the free tile on both sub-blocks' counters before
// its store (one copy into each sub-block's UB) and signals after it; the vector core primes the counter,
// waits before its copy-out and signals after it; the cube drains the last
// free tile after the loops.
// CHECK-LABEL: void mixed(
// CHECK:       if ORVANE_IS_AIC {
// CHECK-COUNT-12: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < 2;
// CHECK-NEXT:  orv_lock(PIPE_M,
// CHECK-NEXT:  orv_lock(PIPE_M,
// CHECK-NEXT:  orv_lock(PIPE_M,
// CHECK-NEXT:  orv_mmad(
// CHECK-NEXT:  orv_unlock(PIPE_M,
// CHECK-NEXT:  orv_unlock(PIPE_M,
// CHECK-NEXT:  orv_unlock(PIPE_M,
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[C:[0-9]+]]);
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[C2:[0-9]+]]);
// CHECK-NEXT:  orv_lock(PIPE_FIX,
// CHECK-NEXT:  orv_set_l0c2gm_nz2nd
// CHECK-NEXT:  orv_copy_l0c2ub({{.*}}, static_cast<bool>(0),
// CHECK-NEXT:  orv_set_l0c2gm_nz2nd
// CHECK-NEXT:  orv_copy_l0c2ub({{.*}}, static_cast<bool>(1),
// CHECK-NEXT:  orv_unlock(PIPE_FIX,
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_FIX, [[C]]);
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_FIX, [[C2]]);
// CHECK-COUNT-12: }
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[C]]);
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[C2]]);
// CHECK:       if ORVANE_IS_AIV {
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_MTE3, [[C]]);
// CHECK-COUNT-12: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < 2;
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_MTE3, [[C]]);
// CHECK-NEXT:  orv_set_ub2gm_loop_size
// CHECK-NEXT:  tolverndsl_copy_ub2gm_align(
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_MTE3, [[C]]);
// CHECK-NEXT:  }

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!uba = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @roundtrip(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %trips = arith.constant 2 : index
  scf.for %i0 = %c0 to %trips step %c1 {
    scf.for %i1 = %c0 to %trips step %c1 {
      scf.for %i2 = %c0 to %trips step %c1 {
        scf.for %i3 = %c0 to %trips step %c1 {
          scf.for %i4 = %c0 to %trips step %c1 {
            scf.for %i5 = %c0 to %trips step %c1 {
              scf.for %i6 = %c0 to %trips step %c1 {
                scf.for %i7 = %c0 to %trips step %c1 {
                  scf.for %i8 = %c0 to %trips step %c1 {
                    scf.for %i9 = %c0 to %trips step %c1 {
                      scf.for %i10 = %c0 to %trips step %c1 {
                        scf.for %i11 = %c0 to %trips step %c1 {
                          velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
                          velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c : !gm, !ub
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return
}

func.func @roundtrip_host(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @roundtrip(%blocks) [%x, %y, %z] : !gm, !gm, !gm
  return
}

func.func @vector(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %trips = arith.constant 2 : index
  scf.for %i0 = %c0 to %trips step %c1 {
    scf.for %i1 = %c0 to %trips step %c1 {
      scf.for %i2 = %c0 to %trips step %c1 {
        scf.for %i3 = %c0 to %trips step %c1 {
          scf.for %i4 = %c0 to %trips step %c1 {
            scf.for %i5 = %c0 to %trips step %c1 {
              scf.for %i6 = %c0 to %trips step %c1 {
                scf.for %i7 = %c0 to %trips step %c1 {
                  scf.for %i8 = %c0 to %trips step %c1 {
                    scf.for %i9 = %c0 to %trips step %c1 {
                      scf.for %i10 = %c0 to %trips step %c1 {
                        scf.for %i11 = %c0 to %trips step %c1 {
                          velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
                          velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : !ub, !gm
                          velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
                          ^bb0(%va: !ub, %vb: !ub, %vc: !ub):
                            %i = arith.constant 0 : index
                            %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
                            %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
                            %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
                            %sum = orvvec.add %ra, %rb, %all : <f32>
                            velkir.raw_reg.store %vc[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
                            velkir.vf_yield
                          } {velkir.vf_mode = "simd"}
                          velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return
}

func.func @vector_host(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @vector(%blocks) [%x, %y, %z] : !gm, !gm, !gm
  return
}

func.func @mixed(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %uba = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !uba
  %ubn = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubnz
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %at0 = arith.constant 0 : i64
  %tile = velkir.make_tile() : <(16, 16)>
  %coord = velkir.make_coord() : <(0, 0)>
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  %trips = arith.constant 2 : index
  scf.for %i0 = %c0 to %trips step %c1 {
    scf.for %i1 = %c0 to %trips step %c1 {
      scf.for %i2 = %c0 to %trips step %c1 {
        scf.for %i3 = %c0 to %trips step %c1 {
          scf.for %i4 = %c0 to %trips step %c1 {
            scf.for %i5 = %c0 to %trips step %c1 {
              scf.for %i6 = %c0 to %trips step %c1 {
                scf.for %i7 = %c0 to %trips step %c1 {
                  scf.for %i8 = %c0 to %trips step %c1 {
                    scf.for %i9 = %c0 to %trips step %c1 {
                      scf.for %i10 = %c0 to %trips step %c1 {
                        scf.for %i11 = %c0 to %trips step %c1 {
                          velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                          velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
                          velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return
}

func.func @mixed_host(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @mixed(%blocks) [%a, %c, %d, %n] : !gma, !gmc, i1, index
  return
}
