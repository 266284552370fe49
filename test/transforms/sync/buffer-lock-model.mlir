// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo > %t.lowered
// RUN: velkir-opt %t.lowered --test-velkir-buffer-lock-model='args=2=0,1;3=0,1,2,3,4' -o /dev/null \
// RUN:   | FileCheck %s --check-prefix=OK --implicit-check-not=row
//
// The Buffer lock model on the lowered kernels (three vector, one cube), then
// on the same text with one lock instruction or one lock pair deleted.
//
// RUN: awk '/release_buf mte3/ && !done { done = 1; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=1;3=0' -o /dev/null | FileCheck %s --check-prefix=HELD
// RUN: awk '/get_buf mte3/ && !done { done = 1; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=1;3=0' -o /dev/null | FileCheck %s --check-prefix=NOGET
// RUN: awk '/release_buf mte2/ && !done { done = 1; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=1;3=0' -o /dev/null | FileCheck %s --check-prefix=NOREL
// RUN: awk '/@double_buffer/ { loop = 1 } loop && /get_buf mte3|release_buf mte3/ && done < 2 { done++; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=0;3=0,1,4' -o /dev/null | FileCheck %s --check-prefix=NOPAIR
// RUN: awk '/@double_buffer/ { loop = 1 } loop && /release_buf mte2/ && !done { done = 1; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=0;3=0,1,2,3,4' -o /dev/null | FileCheck %s --check-prefix=LOOPREL
// RUN: awk '/@cube_double_buffer/ { cube = 1 } cube && /orvcube.get_buf mte1, %[0-9]/ && !done { done = 1; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=0;3=1' -o /dev/null | FileCheck %s --check-prefix=CUBEGET
// RUN: awk '/@cube_double_buffer/ { cube = 1 } cube && /_buf fixpipe/ && done < 2 { done++; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=0;3=1' -o /dev/null | FileCheck %s --check-prefix=CUBEFIX
// RUN: awk '/release_buf mte3/ && !done { done = 1; print; print "\"orvvec.sync_notify\"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 3 : i32}> : () -> ()"; next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=1;3=0' -o /dev/null | FileCheck %s --check-prefix=LEFTSET
// RUN: awk '/@slots/ { slots = 1 } slots && /get_buf mte2|release_buf mte2/ && ++seen > 2 && seen <= 4 { next } { print }' %t.lowered \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model='args=2=1;3=0' -o /dev/null | FileCheck %s --check-prefix=SLOTS
//
// A SIMT VF runs thread by thread, its accesses on the vector PIPE: the
// example kernel runs clean in both models, and without the VF's lock
// nothing orders it after the load or the copy-out after it.
//
// RUN: velkir-opt %velkir_src_root/examples/simt_kernel.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo > %t.simt
// RUN: velkir-opt %t.simt --test-velkir-buffer-lock-model -o /dev/null | FileCheck %s --check-prefix=SIMT-OK
// RUN: velkir-opt %t.simt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=SIMT-OK
// RUN: grep -v 'get_buf v,\|release_buf v,' %t.simt \
// RUN:   | velkir-opt --test-velkir-buffer-lock-model -o /dev/null | FileCheck %s --check-prefix=SIMT-NOLOCK

// OK-COUNT-10: row @straight {{.*}}: ok
// OK-COUNT-10: row @double_buffer {{.*}}: ok
// OK-COUNT-10: row @cube_double_buffer {{.*}}: ok
// OK-COUNT-10: row @slots {{.*}}: ok

// SIMT-OK:      row @relu: ok
// SIMT-OK-NOT:  row

// SIMT-NOLOCK:      row @relu: unordered access
// SIMT-NOLOCK-NEXT:   aiv0 PIPE mte2 orvvec.copy_gm2ub at line {{[0-9]+}} (write) is not ordered before aiv0 PIPE v orvsimt.vf at line {{[0-9]+}} (read)
// SIMT-NOLOCK:        aiv0 PIPE v orvsimt.vf at line {{[0-9]+}} (write) is not ordered before aiv0 PIPE mte3 orvvec.copy_ub2gm at line {{[0-9]+}} (read)

// The copy-out's lock is never released.
// HELD:      row @straight %arg2=1 %arg3=0: lock left held
// HELD-NEXT:   aiv0 PIPE mte3 still holds Buffer ID {{[0-9]+}} at the end
// HELD-NEXT:   aiv1 PIPE mte3 still holds Buffer ID {{[0-9]+}} at the end

// An event set after the copy-out that nothing waits for.
// LEFTSET:      row @straight %arg2=1 %arg3=0: event left set
// LEFTSET-NEXT:   aiv0 event 3 from v to mte3 ends with 1 unconsumed
// LEFTSET-NEXT:   aiv1 event 3 from v to mte3 ends with 1 unconsumed

// The copy-out releases a lock it never took, and nothing orders it after
// the load.
// NOGET:      row @straight %arg2=1 %arg3=0: lock misuse, unordered access
// NOGET:        aiv0 PIPE mte2 orvvec.copy_gm2ub at line {{[0-9]+}} (write) is not ordered before aiv0 PIPE mte3 orvvec.copy_ub2gm at line {{[0-9]+}} (read)

// The load keeps its lock; the copy-out waits for it forever.
// NOREL:      row @straight %arg2=1 %arg3=0: deadlock
// NOREL-NEXT:   aiv0 PIPE mte3 orvvec.get_buf at line {{[0-9]+}} blocks forever on Buffer ID {{[0-9]+}}

// The double buffer's copy-out without its lock: no iteration's load is
// ordered before its copy-out.
// NOPAIR:      row @double_buffer %arg2=0 %arg3=0: ok
// NOPAIR-NEXT: row @double_buffer %arg2=0 %arg3=1: unordered access
// NOPAIR-NEXT:   aiv0 PIPE mte2 orvvec.copy_gm2ub at line {{[0-9]+}} iteration (0) (write) is not ordered before aiv0 PIPE mte3 orvvec.copy_ub2gm at line {{[0-9]+}} iteration (0) (read)
// NOPAIR:      row @double_buffer %arg2=0 %arg3=4: unordered access
// NOPAIR:        aiv0 PIPE mte2 orvvec.copy_gm2ub at line {{[0-9]+}} iteration (3) (write) is not ordered before aiv0 PIPE mte3 orvvec.copy_ub2gm at line {{[0-9]+}} iteration (3) (read)

// The double buffer's load keeps its lock: from the first iteration on the
// copy-out of the tile blocks.
// LOOPREL:      row @double_buffer %arg2=0 %arg3=0: ok
// LOOPREL-NEXT: row @double_buffer %arg2=0 %arg3=1: deadlock
// LOOPREL:      row @double_buffer %arg2=0 %arg3=4: deadlock

// The cube's load out of the chosen L1 tile without the tile's lock: the
// release finds nothing held, and nothing orders the load after the DMA
// that filled the tile.
// CUBEGET:      row @cube_double_buffer %arg2=0 %arg3=1: lock misuse, unordered access
// CUBEGET-NEXT:   cube PIPE mte1 orvcube.release_buf at line {{[0-9]+}} iteration (0) releases Buffer ID {{[0-9]+}} that its PIPE does not hold
// CUBEGET-NEXT:   cube PIPE mte2 orvcube.copy_gm2l1 at line {{[0-9]+}} iteration (0) (write) is not ordered before cube PIPE mte1 orvcube.copy_l12l0a at line {{[0-9]+}} iteration (0) (read)

// The store out of L0C without its lock: nothing orders it after the matmul.
// CUBEFIX:      row @cube_double_buffer %arg2=0 %arg3=1: unordered access
// CUBEFIX-NEXT:   cube PIPE m orvcube.mmad at line {{[0-9]+}} iteration (0) (write) is not ordered before cube PIPE fixpipe orvcube.copy_l0c2gm{{.*}} iteration (0) (read)

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @straight(%x: !gm, %y: !gm, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %z = arith.constant 0 : i32
  %p = arith.extui %d : i1 to i64
  %u = velkir.tensor_select %p, %a, %b : !ub
  velkir.dma_gm2ub %u, %x l2_cache_ctl %z : !ub, !gm
  velkir.dma_ub2gm %y, %u l2_cache_ctl %z : !gm, !ub
  return
}

func.func @double_buffer(%x: !gm, %y: !gm, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  scf.for %i = %c0 to %n step %c1 {
    %q = arith.remui %i, %c2 : index
    %q64 = arith.index_cast %q : index to i64
    %u = velkir.tensor_select %q64, %a, %b : !ub
    velkir.dma_gm2ub %u, %x l2_cache_ctl %z : !ub, !gm
    velkir.dma_ub2gm %y, %u l2_cache_ctl %z : !gm, !ub
  }
  return
}

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @cube_double_buffer(%x: !gma, %y: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %p64 = arith.index_cast %p : index to i64
    %t = velkir.tensor_select %p64, %l1a, %l1b : !l1a
    velkir.dma_gm2l1 %t, %x using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
    velkir.cube_load_a %l0a, %t : !l0a, !l1a
    velkir.cube_load_b %l0b, %t : !l0b, !l1a
    velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
    velkir.cube_store_gm %y, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  }
  return
}

// Two slots cut from one allocation (bytes 0-256 and 256-512), each loaded
// and copied out, and between them a SIMT VF over the whole allocation
// whose 64 threads touch the first slot only. With the lock pair of the
// second load deleted, nothing orders that load before the copy-out of its
// own slot; the copy-out of the first slot and the VF, in other bytes, are
// no finding.

!ub2 = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @slots(%x: !gm, %y: !gm, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(128)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(128)>, <(1)> -> <<(128)>, <(1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(128)>, <(1)>>) -> !ub2
  %tile = velkir.make_tile() : <(64)>
  %first = velkir.make_coord() : <(0)>
  %second = velkir.make_coord() : <(1)>
  %a = velkir.tile_slice %u, %tile, %first : !ub2, <(64)>, <(0)>
  %b = velkir.tile_slice %u, %tile, %second : !ub2, <(64)>, <(1)>
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %a, %x l2_cache_ctl %z : !ub, !gm
  velkir.dma_ub2gm %y, %a l2_cache_ctl %z : !gm, !ub
  velkir.vf(%u : !ub2) {
  ^bb0(%v: !ub2):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %t64 = arith.extui %t : i32 to i64
    %at = velkir.make_coord(%t64) : <(-1)>
    %e = velkir.memref_load %v, %at : !ub2, !velkir.coord<(-1)>
    velkir.memref_store %e, %v, %at : f32, !ub2, <(-1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i64}
  // SLOTS:      row @slots %arg2=1 %arg3=0: unordered access
  // SLOTS-NEXT:   aiv0 PIPE mte2 orvvec.copy_gm2ub at line [[#@LINE+3]] (write) is not ordered before aiv0 PIPE mte3 orvvec.copy_ub2gm at line [[#@LINE+4]] (read)
  // SLOTS-NEXT:   aiv1 PIPE mte2 orvvec.copy_gm2ub at line [[#@LINE+2]] (write) is not ordered before aiv1 PIPE mte3 orvvec.copy_ub2gm at line [[#@LINE+3]] (read)
  // SLOTS-EMPTY:
  velkir.dma_gm2ub %b, %x l2_cache_ctl %z : !ub, !gm
  velkir.dma_ub2gm %y, %b l2_cache_ctl %z : !gm, !ub
  return
}
