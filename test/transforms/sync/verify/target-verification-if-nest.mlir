// A cube kernel with 16 nested `scf.if` on `k < %n`, each with the load,
// matmul and store in its else arm and the innermost then arm, goes through
// the default pipeline. Target verification checks the order of the
// lowered events pair by pair, so this short kernel of deep branches needs
// about 60 000 comparison steps; the budget was 64 steps per operation
// alone, and refused the nest from depth 13 on with "target Buffer
// verification exceeded its comparison budget". The budget now has a
// floor that such kernels fit within.
//
// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir | FileCheck %s

// CHECK-LABEL: void mm(
// CHECK: = arg3 > 15;
// CHECK-NEXT: if (
// CHECK-NEXT: orv_lock(PIPE_MTE1, [[L0A:[0-9]+]]);
// CHECK-NEXT: orv_lock(PIPE_MTE1, [[L1A:[0-9]+]]);
// CHECK-NEXT: orv_copy_l12l0a(
// CHECK-COUNT-17: orv_mmad(


!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @mm(%a: !gm16, %b: !gm16, %c: !gm32, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  %ck0 = arith.constant 0 : index
  %q0 = arith.cmpi slt, %ck0, %n : index
  scf.if %q0 {
    %ck1 = arith.constant 1 : index
    %q1 = arith.cmpi slt, %ck1, %n : index
    scf.if %q1 {
      %ck2 = arith.constant 2 : index
      %q2 = arith.cmpi slt, %ck2, %n : index
      scf.if %q2 {
        %ck3 = arith.constant 3 : index
        %q3 = arith.cmpi slt, %ck3, %n : index
        scf.if %q3 {
          %ck4 = arith.constant 4 : index
          %q4 = arith.cmpi slt, %ck4, %n : index
          scf.if %q4 {
            %ck5 = arith.constant 5 : index
            %q5 = arith.cmpi slt, %ck5, %n : index
            scf.if %q5 {
              %ck6 = arith.constant 6 : index
              %q6 = arith.cmpi slt, %ck6, %n : index
              scf.if %q6 {
                %ck7 = arith.constant 7 : index
                %q7 = arith.cmpi slt, %ck7, %n : index
                scf.if %q7 {
                  %ck8 = arith.constant 8 : index
                  %q8 = arith.cmpi slt, %ck8, %n : index
                  scf.if %q8 {
                    %ck9 = arith.constant 9 : index
                    %q9 = arith.cmpi slt, %ck9, %n : index
                    scf.if %q9 {
                      %ck10 = arith.constant 10 : index
                      %q10 = arith.cmpi slt, %ck10, %n : index
                      scf.if %q10 {
                        %ck11 = arith.constant 11 : index
                        %q11 = arith.cmpi slt, %ck11, %n : index
                        scf.if %q11 {
                          %ck12 = arith.constant 12 : index
                          %q12 = arith.cmpi slt, %ck12, %n : index
                          scf.if %q12 {
                            %ck13 = arith.constant 13 : index
                            %q13 = arith.cmpi slt, %ck13, %n : index
                            scf.if %q13 {
                              %ck14 = arith.constant 14 : index
                              %q14 = arith.cmpi slt, %ck14, %n : index
                              scf.if %q14 {
                                %ck15 = arith.constant 15 : index
                                %q15 = arith.cmpi slt, %ck15, %n : index
                                scf.if %q15 {
                                  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                                  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                                  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                                } else {
                                  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                                  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                                  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                                }
                              } else {
                                velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                                velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                                velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                              }
                            } else {
                              velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                              velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                              velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                            }
                          } else {
                            velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                            velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                            velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                          }
                        } else {
                          velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                          velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                          velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                        }
                      } else {
                        velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                        velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                        velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                      }
                    } else {
                      velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                      velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                      velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                    }
                  } else {
                    velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                    velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                    velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                  }
                } else {
                  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
                }
              } else {
                velkir.cube_load_a %l0a, %l1a : !l0a, !l1
                velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
                velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
              }
            } else {
              velkir.cube_load_a %l0a, %l1a : !l0a, !l1
              velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
              velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
            }
          } else {
            velkir.cube_load_a %l0a, %l1a : !l0a, !l1
            velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
            velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
          }
        } else {
          velkir.cube_load_a %l0a, %l1a : !l0a, !l1
          velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
          velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
        }
      } else {
        velkir.cube_load_a %l0a, %l1a : !l0a, !l1
        velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
        velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
      }
    } else {
      velkir.cube_load_a %l0a, %l1a : !l0a, !l1
      velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
      velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
    }
  } else {
    velkir.cube_load_a %l0a, %l1a : !l0a, !l1
    velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
    velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  }
  return
}

func.func @mm_host(%a: !gm16, %b: !gm16, %c: !gm32, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @mm(%blocks) [%a, %b, %c, %n] : !gm16, !gm16, !gm32, index
  return
}
