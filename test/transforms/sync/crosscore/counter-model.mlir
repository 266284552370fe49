// The executable model of the lowered cross-core counters
// (`--test-velkir-cross-core-counter-model`) on the road's mixed kernel, and
// on copies of it with one counter endpoint taken out: each fault shows up
// as the verdict it stands for.
//
// RUN: velkir-opt %velkir_src_root/examples/mixed_kernel.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t
// RUN: velkir-opt %t --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=RUNS
// RUN: grep -v 'orvvec.sync_intra_wait' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=NO-VEC-WAIT
// RUN: grep -v 'orvvec.sync_intra_arrive v,' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=NO-PRIME
// RUN: grep -v 'orvcube.sync_intra_wait fixpipe, %c16_i64' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=NO-DRAIN
// RUN: sed 's/= orvscalar.get_subblock_id loc/= arith.constant 0 : i64 loc/' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=UNGUARDED
// RUN: sed 's/velkir.byte_offset = [0-9]* : i64//' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=UNPLACED
// RUN: sed 's/^\( *\)\(orvcube.sync_intra_wait fixpipe, %c16_i64 loc\)/\1scf.execute_region { \2/; /scf.execute_region {/s/$/\n scf.yield }/' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=REGION
// RUN: sed '0,/%alloc_1 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>.*/s//&\n %zz = arith.constant 0.0 : f32\n %zi = arith.constant 0 : index\n memref.store %zz, %alloc_1[%zi] : memref<1024xf32, 1>/' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null 2>/dev/null | FileCheck %s --check-prefix=UNMODELLED
// RUN: sed 's/sub_block_id %c0_i32/sub_block_id %c1_i32/' %t | velkir-opt --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=OTHER-SUBBLOCK
// RUN: not velkir-opt %t --test-velkir-cross-core-counter-model='args=x' -o /dev/null 2>&1 | FileCheck %s --check-prefix=BAD-ARGS
// RUN: velkir-opt %velkir_src_root/examples/mixed_kernel.mlir --pass-pipeline='%velkir_pipeline' | not velkir-opt --test-velkir-cross-core-counter-model -o /dev/null 2>&1 | FileCheck %s --check-prefix=NO-LOCATIONS

// RUNS: row @mmbias: ok
// RUNS-NOT: row

// Without the ready wait the vector core reads C before the cube stores it,
// and the ready arrival stays on the counter.
// NO-VEC-WAIT: row @mmbias: unbalanced, stale read, unordered write
// NO-VEC-WAIT-NEXT: counter 0 cube->aiv0 ends at 1
// NO-VEC-WAIT-NEXT: aiv0 orvvec.vf at line {{[0-9]+}} runs before the write it must see, cube orvcube.copy_l0c2ub

// Without the vector core's start-up credit the cube waits for a free that
// never comes, and the vector core for a ready.
// NO-PRIME: row @mmbias: deadlock
// NO-PRIME-NEXT: cube blocks forever in orvcube.sync_intra_wait on counter 0
// NO-PRIME-NEXT: aiv0 blocks forever in orvvec.sync_intra_wait on counter 0

// Without the drain of the second sub-block its credit is left over.
// NO-DRAIN: row @mmbias: unbalanced
// NO-DRAIN-NEXT: counter 0 aiv1->cube ends at 1
// NO-DRAIN-NOT: row

// The cube core serves sub-block 0 alone; with the vector side's guard on
// the sub-block id taken out (the id read as 0), sub-block 1 waits for a
// ready that never comes. The balance proof refuses this pattern.
// UNGUARDED: row @mmbias: deadlock
// UNGUARDED-NEXT: aiv1 blocks forever in orvvec.sync_intra_wait on counter 0
// UNGUARDED-NOT: row

// The cube's copy of C written into the UB of sub-block 1, while sub-block 0
// reads it: sub-block 0 reads bytes nothing wrote for it.
// OTHER-SUBBLOCK: row @mmbias: uninitialized read
// OTHER-SUBBLOCK-NEXT: aiv0 orvvec.vf at line {{[0-9]+}} reads UB of sub-block 0 that only cube orvcube.copy_l0c2ub at line {{[0-9]+}} wrote, for sub-block 1
// OTHER-SUBBLOCK-NOT: row

// An access the model cannot place or has no effects for, or a region it
// does not run, is an error rather than an unchecked "ok".
// UNPLACED: row @mmbias: error
// UNPLACED-NEXT: cube orvcube.copy_gm2l1 at line {{[0-9]+}}: on-chip access to a buffer without a placed allocation
// UNMODELLED: row @mmbias: error
// UNMODELLED-NEXT: aiv0 memref.store at line {{[0-9]+}}: no target effect model
// REGION: row @mmbias: error
// REGION-NEXT: cube scf.execute_region at line {{[0-9]+}}: unsupported region operation

// BAD-ARGS: error: bad argument entry 'x'

// Without source positions the model refuses to give a verdict.
// NO-LOCATIONS: error: the counter model needs the source positions of the kernel the cores were split from
// NO-LOCATIONS-NOT: row
