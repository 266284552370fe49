// Mixed kernels inside 32 nested loops of %n trips each go through the
// default pipeline, the translation and the counter model (for %d and %n,
// the third and fourth arguments, 0 and 1). In @handoff the cube computes
// a tile and stores it to UB, and the vector core copies it out, in every
// innermost iteration; in @prologue the cube also stores a tile before the
// loops, so that every loop is entered with a tile published and leaves
// with none: the vector core drains that tile once, before the loops. The
// cross-core planner's peer flow walked a loop body once per state it was
// entered in, and every loop adds one (2^d states); the drain walk walked
// the body of a loop that changes the handoff state up to four times, each
// walk walking the loops inside it again (2^d walks of the innermost body
// of @prologue); and the uninitialized-read check ran out of its walk
// budget. Each kernel now compiles in a fraction of a second; the CTest
// time limit guards against a return of exponential time.
//
// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: velkir-opt %t.mlir --test-velkir-cross-core-counter-model='args=2=0,1;3=0,1' -o /dev/null | FileCheck %s --check-prefix=MODEL

// The cube waits for the free tile on both sub-blocks' counters before
// each store (one copy into each sub-block's UB) and signals after it, and drains the last free tile after the
// loops; the vector core primes the counter, waits before its copy-out and
// signals after it.
// CHECK-LABEL: void handoff(
// CHECK:       if ORVANE_IS_AIC {
// CHECK-COUNT-32: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < arg{{[0-9]+}};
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
// CHECK-COUNT-32: }
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[C]]);
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[C2]]);
// CHECK:       if ORVANE_IS_AIV {
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_MTE3, [[C]]);
// CHECK-COUNT-32: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < arg{{[0-9]+}};
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_MTE3, [[C]]);
// CHECK-NEXT:  orv_set_ub2gm_loop_size
// CHECK-NEXT:  tolverndsl_copy_ub2gm_align(
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_MTE3, [[C]]);
// CHECK-NEXT:  }

// The same handoff, with the store before the loops drained by the vector
// core (a wait and an arrival on its counter) right after its prime.
// CHECK-LABEL: void prologue(
// CHECK:       if ORVANE_IS_AIC {
// CHECK:       orv_copy_l0c2ub({{.*}}, static_cast<bool>(0),
// CHECK-NEXT:  orv_set_l0c2gm_nz2nd
// CHECK-NEXT:  orv_copy_l0c2ub({{.*}}, static_cast<bool>(1),
// CHECK-NEXT:  orv_unlock(PIPE_FIX,
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_FIX, [[P:[0-9]+]]);
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_FIX, [[P2:[0-9]+]]);
// CHECK-COUNT-32: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < arg{{[0-9]+}};
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[P]]);
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[P2]]);
// CHECK-NEXT:  orv_lock(PIPE_FIX,
// CHECK-NEXT:  orv_set_l0c2gm_nz2nd
// CHECK-NEXT:  orv_copy_l0c2ub({{.*}}, static_cast<bool>(0),
// CHECK-NEXT:  orv_set_l0c2gm_nz2nd
// CHECK-NEXT:  orv_copy_l0c2ub({{.*}}, static_cast<bool>(1),
// CHECK-NEXT:  orv_unlock(PIPE_FIX,
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_FIX, [[P]]);
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_FIX, [[P2]]);
// CHECK-COUNT-32: }
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[P]]);
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_FIX, [[P2]]);
// CHECK:       if ORVANE_IS_AIV {
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_MTE3, [[P]]);
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_MTE3, [[P]]);
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_MTE3, [[P]]);
// CHECK-COUNT-32: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < arg{{[0-9]+}};
// CHECK-NEXT:  orv_sync_intra_wait(PIPE_MTE3, [[P]]);
// CHECK-NEXT:  orv_set_ub2gm_loop_size
// CHECK-NEXT:  tolverndsl_copy_ub2gm_align(
// CHECK-NEXT:  orv_sync_intra_arrive(PIPE_MTE3, [[P]]);
// CHECK-NEXT:  }

// In @double_buffer the handoff of @prologue runs inside a loop over two UB
// tiles chosen by its induction variable modulo 2: the drain walk follows
// that loop one iteration per tile, and the walks of the nest inside it are
// remembered per tile as they are outside. The cube waits and arrives, in
// the nest, on the counter of the tile of the iteration.
// CHECK-LABEL: void double_buffer(
// CHECK:       if ORVANE_IS_AIC {
// CHECK-COUNT-33: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < arg{{[0-9]+}};
// CHECK:       orv_sync_intra_wait(PIPE_FIX, [[T:t[0-9]+]]);
// CHECK:       orv_copy_l0c2ub((__ubuf__ float*)sel
// CHECK:       orv_sync_intra_arrive(PIPE_FIX, [[T]]);
// CHECK:       if ORVANE_IS_AIV {

// MODEL-COUNT-4: row @handoff %arg2={{[01]}} %arg3={{[01]}}: ok
// MODEL-COUNT-4: row @prologue %arg2={{[01]}} %arg3={{[01]}}: ok
// MODEL-COUNT-4: row @double_buffer %arg2={{[01]}} %arg3={{[01]}}: ok
// MODEL-NOT:     row

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!uba = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @handoff(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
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
  scf.for %i0 = %c0 to %n step %c1 {
    scf.for %i1 = %c0 to %n step %c1 {
      scf.for %i2 = %c0 to %n step %c1 {
        scf.for %i3 = %c0 to %n step %c1 {
          scf.for %i4 = %c0 to %n step %c1 {
            scf.for %i5 = %c0 to %n step %c1 {
              scf.for %i6 = %c0 to %n step %c1 {
                scf.for %i7 = %c0 to %n step %c1 {
                  scf.for %i8 = %c0 to %n step %c1 {
                    scf.for %i9 = %c0 to %n step %c1 {
                      scf.for %i10 = %c0 to %n step %c1 {
                        scf.for %i11 = %c0 to %n step %c1 {
                          scf.for %i12 = %c0 to %n step %c1 {
                            scf.for %i13 = %c0 to %n step %c1 {
                              scf.for %i14 = %c0 to %n step %c1 {
                                scf.for %i15 = %c0 to %n step %c1 {
                                  scf.for %i16 = %c0 to %n step %c1 {
                                    scf.for %i17 = %c0 to %n step %c1 {
                                      scf.for %i18 = %c0 to %n step %c1 {
                                        scf.for %i19 = %c0 to %n step %c1 {
                                          scf.for %i20 = %c0 to %n step %c1 {
                                            scf.for %i21 = %c0 to %n step %c1 {
                                              scf.for %i22 = %c0 to %n step %c1 {
                                                scf.for %i23 = %c0 to %n step %c1 {
                                                  scf.for %i24 = %c0 to %n step %c1 {
                                                    scf.for %i25 = %c0 to %n step %c1 {
                                                      scf.for %i26 = %c0 to %n step %c1 {
                                                        scf.for %i27 = %c0 to %n step %c1 {
                                                          scf.for %i28 = %c0 to %n step %c1 {
                                                            scf.for %i29 = %c0 to %n step %c1 {
                                                              scf.for %i30 = %c0 to %n step %c1 {
                                                                scf.for %i31 = %c0 to %n step %c1 {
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

func.func @handoff_host(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @handoff(%blocks) [%a, %c, %d, %n] : !gma, !gmc, i1, index
  return
}

func.func @prologue(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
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
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i0 = %c0 to %n step %c1 {
    scf.for %i1 = %c0 to %n step %c1 {
      scf.for %i2 = %c0 to %n step %c1 {
        scf.for %i3 = %c0 to %n step %c1 {
          scf.for %i4 = %c0 to %n step %c1 {
            scf.for %i5 = %c0 to %n step %c1 {
              scf.for %i6 = %c0 to %n step %c1 {
                scf.for %i7 = %c0 to %n step %c1 {
                  scf.for %i8 = %c0 to %n step %c1 {
                    scf.for %i9 = %c0 to %n step %c1 {
                      scf.for %i10 = %c0 to %n step %c1 {
                        scf.for %i11 = %c0 to %n step %c1 {
                          scf.for %i12 = %c0 to %n step %c1 {
                            scf.for %i13 = %c0 to %n step %c1 {
                              scf.for %i14 = %c0 to %n step %c1 {
                                scf.for %i15 = %c0 to %n step %c1 {
                                  scf.for %i16 = %c0 to %n step %c1 {
                                    scf.for %i17 = %c0 to %n step %c1 {
                                      scf.for %i18 = %c0 to %n step %c1 {
                                        scf.for %i19 = %c0 to %n step %c1 {
                                          scf.for %i20 = %c0 to %n step %c1 {
                                            scf.for %i21 = %c0 to %n step %c1 {
                                              scf.for %i22 = %c0 to %n step %c1 {
                                                scf.for %i23 = %c0 to %n step %c1 {
                                                  scf.for %i24 = %c0 to %n step %c1 {
                                                    scf.for %i25 = %c0 to %n step %c1 {
                                                      scf.for %i26 = %c0 to %n step %c1 {
                                                        scf.for %i27 = %c0 to %n step %c1 {
                                                          scf.for %i28 = %c0 to %n step %c1 {
                                                            scf.for %i29 = %c0 to %n step %c1 {
                                                              scf.for %i30 = %c0 to %n step %c1 {
                                                                scf.for %i31 = %c0 to %n step %c1 {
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

func.func @prologue_host(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @prologue(%blocks) [%a, %c, %d, %n] : !gma, !gmc, i1, index
  return
}

func.func @double_buffer(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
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
  %v0 = velkir.tile_slice %ubc, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
  velkir.cube_store_ub %v0, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %p64 = arith.index_cast %p : index to i64
    %tc = velkir.tensor_select %p64, %ubc, %ubd : !ubc
    %vc = velkir.tile_slice %tc, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
    scf.for %j0 = %c0 to %n step %c1 {
      scf.for %j1 = %c0 to %n step %c1 {
        scf.for %j2 = %c0 to %n step %c1 {
          scf.for %j3 = %c0 to %n step %c1 {
            scf.for %j4 = %c0 to %n step %c1 {
              scf.for %j5 = %c0 to %n step %c1 {
                scf.for %j6 = %c0 to %n step %c1 {
                  scf.for %j7 = %c0 to %n step %c1 {
                    scf.for %j8 = %c0 to %n step %c1 {
                      scf.for %j9 = %c0 to %n step %c1 {
                        scf.for %j10 = %c0 to %n step %c1 {
                          scf.for %j11 = %c0 to %n step %c1 {
                            scf.for %j12 = %c0 to %n step %c1 {
                              scf.for %j13 = %c0 to %n step %c1 {
                                scf.for %j14 = %c0 to %n step %c1 {
                                  scf.for %j15 = %c0 to %n step %c1 {
                                    scf.for %j16 = %c0 to %n step %c1 {
                                      scf.for %j17 = %c0 to %n step %c1 {
                                        scf.for %j18 = %c0 to %n step %c1 {
                                          scf.for %j19 = %c0 to %n step %c1 {
                                            scf.for %j20 = %c0 to %n step %c1 {
                                              scf.for %j21 = %c0 to %n step %c1 {
                                                scf.for %j22 = %c0 to %n step %c1 {
                                                  scf.for %j23 = %c0 to %n step %c1 {
                                                    scf.for %j24 = %c0 to %n step %c1 {
                                                      scf.for %j25 = %c0 to %n step %c1 {
                                                        scf.for %j26 = %c0 to %n step %c1 {
                                                          scf.for %j27 = %c0 to %n step %c1 {
                                                            scf.for %j28 = %c0 to %n step %c1 {
                                                              scf.for %j29 = %c0 to %n step %c1 {
                                                                scf.for %j30 = %c0 to %n step %c1 {
                                                                  scf.for %j31 = %c0 to %n step %c1 {
                                                                    velkir.cube_store_ub %vc, %l0c unit_flag %z : !ubc, !l0c
                                                                    velkir.dma_ub2gm %c, %vc l2_cache_ctl %z : !gmc, !ubc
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

func.func @double_buffer_host(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @double_buffer(%blocks) [%a, %c, %d, %n] : !gma, !gmc, i1, index
  return
}
