// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo > %t
// RUN: velkir-opt %t --test-velkir-cross-core-counter-model='args=2=0,1;3=0,1,2' -o /dev/null \
// RUN:   | FileCheck %s --check-prefix=OK --implicit-check-not=row
//
// Each vector sub-block has its own UB, and a store from L0C writes the UB
// of the sub-blocks it names: a store that both sub-blocks read is lowered
// to one copy per sub-block. With one of those copies of the later store
// deleted, the sub-block it was for reads what the earlier store left in
// its UB, which the counter model reports.
//
// RUN: awk '/@first_subblock_then_both_aic/ { f = 1 } f && /copy_l0c2ub .*sub_block_id %c0_i32/ && ++k == 2 { next } { print }' %t \
// RUN:   | velkir-opt --test-velkir-cross-core-counter-model='args=2=0;3=0' -o /dev/null | FileCheck %s --check-prefix=FIRST --implicit-check-not='reads UB'
// RUN: awk '/@both_then_second_subblock_aic/ { f = 1 } f && /copy_l0c2ub .*sub_block_id %c1_i32/ && ++k == 2 { next } { print }' %t \
// RUN:   | velkir-opt --test-velkir-cross-core-counter-model='args=2=0;3=0' -o /dev/null | FileCheck %s --check-prefix=SECOND --implicit-check-not='reads UB'
// RUN: awk '/@first_subblock_then_both_loop_aic/ { f = 1 } f && /copy_l0c2ub .*sub_block_id %c0_i32/ && ++k == 2 { next } { print }' %t \
// RUN:   | velkir-opt --test-velkir-cross-core-counter-model='args=2=1;3=1,2' -o /dev/null | FileCheck %s --check-prefix=LOOP --implicit-check-not='reads UB'

// OK-COUNT-6: row @first_subblock_then_both {{.*}}: ok
// OK-COUNT-6: row @both_then_second_subblock {{.*}}: ok
// OK-COUNT-6: row @first_subblock_then_both_loop {{.*}}: ok

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// Read by sub-block 0 alone, then a store read by both: without the later
// store's copy for sub-block 0, sub-block 0's second copy-out reads the
// first store's data.
func.func @first_subblock_then_both(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %at0 = arith.constant 0 : i64
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.if %sb0 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  // FIRST:      row @first_subblock_then_both %arg2=0 %arg3=0: stale read
  // FIRST-NEXT:   aiv0 orvvec.copy_ub2gm at line [[#@LINE+2]] reads UB of sub-block 0 that the last store handed to it, cube orvcube.copy_l0c2ub at line [[#@LINE+1]], did not write (it wrote sub-block 1); it sees cube orvcube.copy_l0c2ub at line [[#@LINE-5]]
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  return
}

// A store read by both, then one read by sub-block 1 alone, without its copy
// for sub-block 1.
func.func @both_then_second_subblock(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %at0 = arith.constant 0 : i64
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  %true = arith.constant true
  %sb1 = arith.xori %sb0, %true : i1
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  // SECOND:      row @both_then_second_subblock %arg2=0 %arg3=0: stale read
  // SECOND-NEXT:   aiv1 orvvec.copy_ub2gm at line [[#@LINE+3]] reads UB of sub-block 1 that the last store handed to it, cube orvcube.copy_l0c2ub at line [[#@LINE+1]], did not write (it wrote sub-block 0); it sees cube orvcube.copy_l0c2ub at line [[#@LINE-3]]
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.if %sb1 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  return
}

// The same in a loop, the first store under %d: sub-block 0 reads the first
// store of the same iteration.
func.func @first_subblock_then_both_loop(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %at0 = arith.constant 0 : i64
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  scf.for %i = %c0 to %n step %c1 {
    scf.if %d {
      velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    }
    scf.if %sb0 {
      velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    }
    // LOOP:      row @first_subblock_then_both_loop %arg2=1 %arg3=1: stale read
    // LOOP-NEXT:   aiv0 orvvec.copy_ub2gm at line [[#@LINE+5]] iteration (0) reads UB of sub-block 0 that the last store handed to it, cube orvcube.copy_l0c2ub at line [[#@LINE+4]] iteration (0), did not write (it wrote sub-block 1); it sees cube orvcube.copy_l0c2ub at line [[#@LINE-6]] iteration (0)
    // LOOP-NEXT: row @first_subblock_then_both_loop %arg2=1 %arg3=2: stale read
    // LOOP-NEXT:   aiv0 orvvec.copy_ub2gm at line [[#@LINE+3]] iteration (0) reads
    // LOOP-NEXT:   aiv0 orvvec.copy_ub2gm at line [[#@LINE+2]] iteration (1) reads
    velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  return
}
