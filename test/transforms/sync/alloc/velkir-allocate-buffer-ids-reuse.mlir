// Reuse and exhaustion of Buffer IDs, on generated functions of many
// declarations (Inputs/buffer-id-declarations.py), checked through the
// sequence of the IDs the declarations receive.

// Sequential declarations do not overlap: after 0..31 the cursor wraps and
// the 33rd reuses 0.
// RUN: %python %S/Inputs/buffer-id-declarations.py sequential 33 | velkir-opt --velkir-allocate-buffer-ids | %python %S/Inputs/buffer-id-declarations.py ids | FileCheck %s --check-prefix=SEQUENTIAL
// SEQUENTIAL: {{^}}0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 0{{$}}

// A mutex resource is never released at a boundary and conflicts with
// every later declaration of its unit, so the 33rd cannot reuse its 0.
// RUN: %python %S/Inputs/buffer-id-declarations.py mutex 33 | velkir-opt --velkir-allocate-buffer-ids | %python %S/Inputs/buffer-id-declarations.py ids | FileCheck %s --check-prefix=MUTEX
// MUTEX: {{^}}0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 1{{$}}

// Declarations locked only in the then and only in the else region of one
// scf.if are disjoint: with 31 IDs held around the branch both take the
// 32nd.
// RUN: %python %S/Inputs/buffer-id-declarations.py branches 33 | velkir-opt --velkir-allocate-buffer-ids | %python %S/Inputs/buffer-id-declarations.py ids | FileCheck %s --check-prefix=BRANCHES
// BRANCHES: {{^}}0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 31{{$}}

// 32 declarations that all overlap fit; the 33rd is reported with one note
// per active declaration, and the function is left unchanged.
// RUN: %python %S/Inputs/buffer-id-declarations.py overlap 32 | velkir-opt --velkir-allocate-buffer-ids | %python %S/Inputs/buffer-id-declarations.py ids | FileCheck %s --check-prefix=FITS
// FITS: {{^}}0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31{{$}}
// RUN: %python %S/Inputs/buffer-id-declarations.py overlap 33 | not velkir-opt --velkir-allocate-buffer-ids --mlir-print-ir-after-failure 2>&1 | FileCheck %s --check-prefix=EXHAUSTED
// EXHAUSTED: <stdin>:35:{{[0-9]+}}: error: VEC buf_id exhausted: overlapping Buffer uses or unproven control flow prevent safe reuse
// EXHAUSTED-COUNT-32: note: conflicting Buffer resource: %{{[0-9]+}} = velkir.buffer_resource
// EXHAUSTED-NOT: note: conflicting Buffer resource
// EXHAUSTED: IR Dump After AllocateBufferIdsPass Failed
// EXHAUSTED-NOT: arith.constant
// EXHAUSTED: %32 = velkir.buffer_resource
// EXHAUSTED-NOT: arith.constant
// EXHAUSTED: return

// With automatic synchronization, reuse needs the completion proofs: the
// sequential declarations are released at their boundaries only when a
// barrier completes their pipe; a mutex still never is.
// RUN: %python %S/Inputs/buffer-id-declarations.py bounded 33 marked barriers | velkir-opt --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-allocate-buffer-ids))' 2>/dev/null | %python %S/Inputs/buffer-id-declarations.py ids | FileCheck %s --check-prefix=SEQUENTIAL
// RUN: %python %S/Inputs/buffer-id-declarations.py mutex 33 marked barriers | velkir-opt --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-allocate-buffer-ids))' 2>/dev/null | %python %S/Inputs/buffer-id-declarations.py ids | FileCheck %s --check-prefix=MUTEX
// RUN: %python %S/Inputs/buffer-id-declarations.py bounded 33 marked | not velkir-opt --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-allocate-buffer-ids))' 2>&1 | FileCheck %s --check-prefix=UNPROVEN
// UNPROVEN: <stdin>:35:{{[0-9]+}}: error: VEC buf_id exhausted
// UNPROVEN-NOT: note:
// UNPROVEN: <stdin>:3:{{[0-9]+}}: note: conflicting Buffer resource: %0 = velkir.buffer_resource
// UNPROVEN-NOT: note:
// UNPROVEN: <stdin>:36:{{[0-9]+}}: note: completion not proven before reuse for orvvec.get_buf

// Two declarations one after the other in a loop body share an ID when the
// first completes before the second starts and the second completes before
// the loop re-enters; without the barrier at the end of the body the
// exhaustion names the unproven re-entry and the loop.
// RUN: %python %S/Inputs/buffer-id-declarations.py loop 33 marked barriers | velkir-opt --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-allocate-buffer-ids))' 2>/dev/null | %python %S/Inputs/buffer-id-declarations.py ids | FileCheck %s --check-prefix=BRANCHES
// RUN: %python %S/Inputs/buffer-id-declarations.py loop 33 marked | not velkir-opt --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-allocate-buffer-ids))' 2>&1 | FileCheck %s --check-prefix=REENTRY
// REENTRY: error: VEC buf_id exhausted
// REENTRY: <stdin>:33:{{[0-9]+}}: note: conflicting Buffer resource: %30 = velkir.buffer_resource
// REENTRY-NOT: note:
// REENTRY: <stdin>:96:{{[0-9]+}}: note: completion not proven before reuse for orvvec.get_buf
// REENTRY-NOT: note:
// REENTRY: <stdin>:34:{{[0-9]+}}: note: conflicting Buffer resource: %31 = velkir.buffer_resource
// REENTRY-NOT: note:
// REENTRY: <stdin>:105:{{[0-9]+}}: note: completion not proven before loop re-entry for orvvec.get_buf
// REENTRY-NOT: note:
// REENTRY: <stdin>:101:{{[0-9]+}}: note: loop requiring completion before re-entry
