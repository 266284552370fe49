// A vector kernel inside 16 nested `scf.while` loops, each counting
// `while (iv < %n0)`, goes through the default pipeline: the GM -> UB -> GM
// round trip of one tile in the innermost body. The loop counter decides
// only each loop's own test, whose answer under the first iteration (is
// the loop entered) the uninitialized-read check asks in any case; it
// walked every body twice all the same, once under the first iteration's
// fact and once under any iteration's, and ran out of its walk budget from
// depth 10 on, where the `scf.for` nests of loop-nests.mlir compiled. The
// nest now compiles as they do, in a fraction of a second; the CTest time
// limit guards against a return of exponential time. The innermost body
// is synchronized as at depth 1. The mixed kernel of the same nest
// (Inputs/long_shapes.py while_nest: the cube computes and stores a tile,
// the vector core copies it out) compiles too, and runs right in the
// counter model for %n (the fourth argument) 0 and 1.
//
// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir | FileCheck %s
// RUN: %python %S/Inputs/long_shapes.py while_nest 16 > %t.mixed.mlir
// RUN: velkir-opt %t.mixed.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.mixed.lowered.mlir
// RUN: velkir-opt %t.mixed.lowered.mlir --test-velkir-cross-core-counter-model='args=2=0,1;3=0,1' -o /dev/null | FileCheck %s --check-prefix=MODEL

// MODEL-COUNT-4: row @while_nest %arg2={{[01]}} %arg3={{[01]}}: ok
// MODEL-NOT:     row

// CHECK-LABEL: void while_nest(
// CHECK-COUNT-16: while (true) {
// CHECK-NOT:   orv_
// CHECK:       orv_lock(PIPE_MTE2, [[RT:[0-9]+]]);
// CHECK-NEXT:  orv_set_gm2ub_loop_size
// CHECK-NEXT:  tolverndsl_copy_gm2ub_align(
// CHECK-NEXT:  orv_unlock(PIPE_MTE2, [[RT]]);
// CHECK-NEXT:  orv_lock(PIPE_MTE3, [[RT]]);
// CHECK-NEXT:  orv_set_ub2gm_loop_size
// CHECK-NEXT:  tolverndsl_copy_ub2gm_align(
// CHECK-NEXT:  orv_unlock(PIPE_MTE3, [[RT]]);
// CHECK-NOT:   orv_
// CHECK:       {{^}}}

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @while_nest(%x: !gm, %o: !gm, %n0: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u3 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %w0 = scf.while (%iv0 = %c0) : (index) -> index {
    %t0 = arith.cmpi slt, %iv0, %n0 : index
    scf.condition(%t0) %iv0 : index
  } do {
  ^bb0(%j0: index):
    %w1 = scf.while (%iv1 = %c0) : (index) -> index {
      %t1 = arith.cmpi slt, %iv1, %n0 : index
      scf.condition(%t1) %iv1 : index
    } do {
    ^bb0(%j1: index):
      %w2 = scf.while (%iv2 = %c0) : (index) -> index {
        %t2 = arith.cmpi slt, %iv2, %n0 : index
        scf.condition(%t2) %iv2 : index
      } do {
      ^bb0(%j2: index):
        %w3 = scf.while (%iv3 = %c0) : (index) -> index {
          %t3 = arith.cmpi slt, %iv3, %n0 : index
          scf.condition(%t3) %iv3 : index
        } do {
        ^bb0(%j3: index):
          %w4 = scf.while (%iv4 = %c0) : (index) -> index {
            %t4 = arith.cmpi slt, %iv4, %n0 : index
            scf.condition(%t4) %iv4 : index
          } do {
          ^bb0(%j4: index):
            %w5 = scf.while (%iv5 = %c0) : (index) -> index {
              %t5 = arith.cmpi slt, %iv5, %n0 : index
              scf.condition(%t5) %iv5 : index
            } do {
            ^bb0(%j5: index):
              %w6 = scf.while (%iv6 = %c0) : (index) -> index {
                %t6 = arith.cmpi slt, %iv6, %n0 : index
                scf.condition(%t6) %iv6 : index
              } do {
              ^bb0(%j6: index):
                %w7 = scf.while (%iv7 = %c0) : (index) -> index {
                  %t7 = arith.cmpi slt, %iv7, %n0 : index
                  scf.condition(%t7) %iv7 : index
                } do {
                ^bb0(%j7: index):
                  %w8 = scf.while (%iv8 = %c0) : (index) -> index {
                    %t8 = arith.cmpi slt, %iv8, %n0 : index
                    scf.condition(%t8) %iv8 : index
                  } do {
                  ^bb0(%j8: index):
                    %w9 = scf.while (%iv9 = %c0) : (index) -> index {
                      %t9 = arith.cmpi slt, %iv9, %n0 : index
                      scf.condition(%t9) %iv9 : index
                    } do {
                    ^bb0(%j9: index):
                      %w10 = scf.while (%iv10 = %c0) : (index) -> index {
                        %t10 = arith.cmpi slt, %iv10, %n0 : index
                        scf.condition(%t10) %iv10 : index
                      } do {
                      ^bb0(%j10: index):
                        %w11 = scf.while (%iv11 = %c0) : (index) -> index {
                          %t11 = arith.cmpi slt, %iv11, %n0 : index
                          scf.condition(%t11) %iv11 : index
                        } do {
                        ^bb0(%j11: index):
                          %w12 = scf.while (%iv12 = %c0) : (index) -> index {
                            %t12 = arith.cmpi slt, %iv12, %n0 : index
                            scf.condition(%t12) %iv12 : index
                          } do {
                          ^bb0(%j12: index):
                            %w13 = scf.while (%iv13 = %c0) : (index) -> index {
                              %t13 = arith.cmpi slt, %iv13, %n0 : index
                              scf.condition(%t13) %iv13 : index
                            } do {
                            ^bb0(%j13: index):
                              %w14 = scf.while (%iv14 = %c0) : (index) -> index {
                                %t14 = arith.cmpi slt, %iv14, %n0 : index
                                scf.condition(%t14) %iv14 : index
                              } do {
                              ^bb0(%j14: index):
                                %w15 = scf.while (%iv15 = %c0) : (index) -> index {
                                  %t15 = arith.cmpi slt, %iv15, %n0 : index
                                  scf.condition(%t15) %iv15 : index
                                } do {
                                ^bb0(%j15: index):
                                  velkir.dma_gm2ub %u0, %x l2_cache_ctl %z : !ub, !gm
                                  velkir.dma_ub2gm %o, %u0 l2_cache_ctl %z : !gm, !ub
                                  %nx15 = arith.addi %j15, %c1 : index
                                  scf.yield %nx15 : index
                                }
                                %nx14 = arith.addi %j14, %c1 : index
                                scf.yield %nx14 : index
                              }
                              %nx13 = arith.addi %j13, %c1 : index
                              scf.yield %nx13 : index
                            }
                            %nx12 = arith.addi %j12, %c1 : index
                            scf.yield %nx12 : index
                          }
                          %nx11 = arith.addi %j11, %c1 : index
                          scf.yield %nx11 : index
                        }
                        %nx10 = arith.addi %j10, %c1 : index
                        scf.yield %nx10 : index
                      }
                      %nx9 = arith.addi %j9, %c1 : index
                      scf.yield %nx9 : index
                    }
                    %nx8 = arith.addi %j8, %c1 : index
                    scf.yield %nx8 : index
                  }
                  %nx7 = arith.addi %j7, %c1 : index
                  scf.yield %nx7 : index
                }
                %nx6 = arith.addi %j6, %c1 : index
                scf.yield %nx6 : index
              }
              %nx5 = arith.addi %j5, %c1 : index
              scf.yield %nx5 : index
            }
            %nx4 = arith.addi %j4, %c1 : index
            scf.yield %nx4 : index
          }
          %nx3 = arith.addi %j3, %c1 : index
          scf.yield %nx3 : index
        }
        %nx2 = arith.addi %j2, %c1 : index
        scf.yield %nx2 : index
      }
      %nx1 = arith.addi %j1, %c1 : index
      scf.yield %nx1 : index
    }
    %nx0 = arith.addi %j0, %c1 : index
    scf.yield %nx0 : index
  }
  return
}

func.func @while_nest_host(%x: !gm, %o: !gm, %n0: index) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @while_nest(%blocks) [%x, %o, %n0] : !gm, !gm, index
  return
}
