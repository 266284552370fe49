// The kernels of docs/WritingKernels.md (examples/guide/) go through the
// default pipeline and translate to OrvaneC text that passes the syntax
// check; the checks show each idiom the page explains in the text it
// becomes. The mixed kernels also run in the counter model of the lowered
// cross-core counters.
//
// DEFINE: %{guide} = %velkir_src_root/examples/guide
//
// RUN: velkir-opt %{guide}/tail_add.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.tail.cpp
// RUN: FileCheck %s --check-prefix=TAIL < %t.tail.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.tail.cpp %}
//
// RUN: velkir-opt %{guide}/row_normalize.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.rows.cpp
// RUN: FileCheck %s --check-prefix=ROWS < %t.rows.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.rows.cpp %}
// Nothing inserts the store-to-load barrier: without it the kernel
// compiles to the same text less that one line.
// RUN: sed '/raw_reg.mem_bar/d' %{guide}/row_normalize.mlir | velkir-opt --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.nobar.cpp
// RUN: not diff -u %t.nobar.cpp %t.rows.cpp | FileCheck %s --check-prefix=NOBAR
//
// RUN: velkir-opt %{guide}/simt_row_max.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.simt.cpp
// RUN: FileCheck %s --check-prefix=SIMT < %t.simt.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.simt.cpp %}
//
// RUN: velkir-opt %{guide}/matmul_k_loop.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.mm.cpp
// RUN: FileCheck %s --check-prefix=MM < %t.mm.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.mm.cpp %}
//
// RUN: velkir-opt %{guide}/double_buffer.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.db.cpp
// RUN: FileCheck %s --check-prefix=DB < %t.db.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.db.cpp %}
// RUN: velkir-opt %{guide}/double_buffer.mlir --pass-pipeline='%velkir_pipeline' | velkir-opt --test-velkir-buffer-lock-model -o /dev/null | FileCheck %s --check-prefix=LOCKS-DB
//
// RUN: velkir-opt %{guide}/mixed_double_buffer.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.mixed.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mixed.mlir -o %t.mixed.cpp
// RUN: FileCheck %s --check-prefix=MIXED < %t.mixed.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.mixed.cpp %}
// RUN: velkir-opt %t.mixed.mlir --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=MODEL-DB
//
// RUN: velkir-opt %{guide}/mixed_both_subblocks.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.both.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.both.mlir -o %t.both.cpp
// RUN: FileCheck %s --check-prefix=BOTH < %t.both.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.both.cpp %}
// RUN: velkir-opt %t.both.mlir --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=MODEL-BOTH
//
// A mixed kernel without the host function that launches it translates
// too, its parameters taken from its functions' arguments; only the host
// stub is missing.
// RUN: sed '/^func.func @mixed_db_host/,$d' %{guide}/mixed_double_buffer.mlir > %t.nohost.mlir
// RUN: velkir-opt %t.nohost.mlir --pass-pipeline='%velkir_pipeline' -o %t.nohost.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.nohost.lowered.mlir -o %t.nohost.cpp
// RUN: FileCheck %s --check-prefix=NOHOST < %t.nohost.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.nohost.cpp %}

// Tails: the count min(1000 - 64 t, 64); the copies of a GM tile at a
// run-time coordinate move its actual extent, clipped to what is left and
// to 0; the VF masks its lanes with update_mask of the count, so the
// store leaves the lanes past it alone.
// TAIL-LABEL: __simd_vf__ inline void tail_add_vf0(
// TAIL-SAME: int32_t [[COUNT:arg[0-9]+]])
// TAIL: uint32_t [[REM:rem[0-9]+]] = [[COUNT]];
// TAIL-NEXT: vector_bool [[M:mask[0-9]+]] = orv_update_mask_b32([[REM]]);
// TAIL: orv_add([[SUM:v[0-9]+]], {{v[0-9]+}}, {{v[0-9]+}}, [[M]]);
// TAIL-NEXT: orv_storealign({{buf[0-9]+}} + 0, [[SUM]], [[M]]);
// TAIL-LABEL: void tail_add(
// TAIL: for (int64_t [[T:i[0-9]+]] = 0; [[T]] < 16;
// TAIL: int64_t [[N:t[0-9]+]] = ({{t[0-9]+}} < 64 ? {{t[0-9]+}} : 64);
// TAIL: int64_t [[LEFT:t[0-9]+]] = ((uint64_t)[[CLIP:t[0-9]+]] < (uint64_t)64 ? [[CLIP]] : 64);
// TAIL-NEXT: bool [[IN:cmp[0-9]+]] = (uint64_t)[[AT:t[0-9]+]] < (uint64_t)1000;
// TAIL-NEXT: int64_t [[EXT:sel[0-9]+]] = [[IN]] ? [[LEFT]] : 0;
// TAIL-NEXT: int32_t [[BURSTS:t[0-9]+]] = [[EXT]];
// TAIL: tolverndsl_copy_gm2ub_align((__ubuf__ float*){{buf[0-9]+}} + 0, (__gm__ float*){{gm[0-9]+}} + [[AT]], [[BURSTS]], 4,
// TAIL: int32_t [[N32:t[0-9]+]] = (int32_t)[[N]];
// TAIL: tail_add_vf0({{.*}}, [[N32]]);
// TAIL: tolverndsl_copy_ub2gm_align((__gm__ float*){{gm[0-9]+}} + [[AT]], {{.*}}, [[BURSTS]], 4,
// A point memref_slice at (r, -2) is row r, 100 elements on; the interval
// slice of it moves n elements (n * 4 bytes in one burst).
// TAIL-LABEL: void tail_rows(
// TAIL: int64_t [[ROW:t[0-9]+]] = (int64_t)((uint64_t){{t[0-9]+}} * (uint64_t)100);
// TAIL: int64_t [[BYTES:t[0-9]+]] = (int64_t)((uint64_t){{t[0-9]+}} * (uint64_t)4);
// TAIL-NEXT: int32_t [[LEN:t[0-9]+]] = [[BYTES]];
// TAIL: tolverndsl_copy_gm2ub_align({{.*}}, 1, [[LEN]],
// TAIL: tail_rows_vf0(
// TAIL: tolverndsl_copy_ub2gm_align({{.*}}, 1, [[LEN]],

// A lane out (store_first), the store-to-load barrier, the broadcast load
// of that lane (load_brc).
// ROWS-LABEL: __simd_vf__ inline void row_normalize_vf0(
// ROWS: orv_reduce_sum([[S:v[0-9]+]], {{v[0-9]+}}, {{mask[0-9]+}});
// ROWS-NEXT: orv_storealign_1st([[SUMS:buf[0-9]+]] + [[AT:t[0-9]+]], [[S]]);
// ROWS-NEXT: orv_mem_bar(VST_VLD);
// ROWS-NEXT: vector_float [[B:v[0-9]+]];
// ROWS-NEXT: orv_loadalign_brc([[B]], [[SUMS]] + [[AT]]);
// ROWS-NEXT: vector_float [[Q:v[0-9]+]];
// ROWS-NEXT: orv_div([[Q]], {{v[0-9]+}}, [[B]], {{mask[0-9]+}});

// In a SIMT VF: the thread bound, a warp reduction, its lane 0 broadcast, lane 0
// alone storing the maximum.
// SIMT-LABEL: __simt_vf__ __launch_bounds__(256) inline void simt_row_max_vf0(
// SIMT: uint32_t [[LANE:lane_id[0-9]+]] = laneid();
// SIMT: float [[MAX:reduce_max[0-9]+]] = orv_reduce_max(
// SIMT-NEXT: float [[B:shfl[0-9]+]] = orv_shfl([[MAX]], 0, 32);
// SIMT: bool [[LEAD:cmp[0-9]+]] = [[LANE]] == 0;
// SIMT-NEXT: if ([[LEAD]]) {
// SIMT-NEXT: {{buf[0-9]+}}[{{t[0-9]+}}] = [[B]];
// SIMT-LABEL: void simt_row_max(
// SIMT: orv_vf_call<simt_row_max_vf0>(dim3(256),

// The K loop: both copies, mem_copy and dma_gm2l1, are the same ND -> NZ
// GM -> L1 copy at the K offset; the first step's mmad overwrites L0C,
// the others accumulate; one store after the loop.
// MM-LABEL: void matmul_k(
// MM: for (int64_t [[K:i[0-9]+]] = 0; [[K]] < 4;
// MM: orv_copy_gm2l1_nd2nz({{buf[0-9]+}} + 0, {{gm[0-9]+}} + {{t[0-9]+}}, 128, 0, 16, 16, 0, false);
// MM: orv_copy_gm2l1_nd2nz({{buf[0-9]+}} + 0, {{gm[0-9]+}} + {{t[0-9]+}}, 128, 0, 16, 16, 0, false);
// MM: bool [[FIRST:cmp[0-9]+]] = [[K]] == 0;
// MM: if ([[FIRST]]) {
// MM-NEXT: orv_mmad({{.*}}, 16, 16, 16, 0, true, false, true);
// MM-NEXT: } else {
// MM-NEXT: orv_mmad({{.*}}, 16, 16, 16, 0, true, false, false);
// MM: orv_unlock(PIPE_M,
// MM: }
// MM-NEXT: orv_lock(PIPE_FIX,
// MM: orv_copy_l0c2gm(

// Intra-core double buffering: the tile of the iteration, chosen by
// tensor_select and arith.select, locks the Buffer lock of that tile.
// DB-LABEL: void double_relu(
// DB: int64_t [[P:t[0-9]+]] = (int64_t)((uint64_t){{i[0-9]+}} % (uint64_t)2);
// DB: __ubuf__ float* [[IN:sel[0-9]+]] = {{cmp[0-9]+}} ? [[IN0:buf[0-9]+]] : [[IN1:buf[0-9]+]];
// DB: __ubuf__ float* [[OUT:sel[0-9]+]] = {{cmp[0-9]+}} ? {{buf[0-9]+}} : {{buf[0-9]+}};
// DB: orv_lock(PIPE_MTE2, [[LOCK:t[0-9]+]]);
// DB: tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[IN]] + 0,
// DB-NEXT: orv_unlock(PIPE_MTE2, [[LOCK]]);
// DB: double_relu_vf0((__ubuf__ float*)[[IN]], (__ubuf__ float*)[[OUT]]);
// The Channel: the slot of the cursor, which moves on modulo 2.
// The lock model runs both kernels (every trip of their loops) clean.
// LOCKS-DB: row @double_relu: ok
// LOCKS-DB: row @channel_relu: ok

// DB-LABEL: void channel_relu(
// DB: int64_t [[CUR:iter[0-9]+]] = 0;
// DB: __ubuf__ float* [[SLOT:sel[0-9]+]] = {{cmp[0-9]+}} ? {{buf[0-9]+}} : {{buf[0-9]+}};
// DB: int64_t [[NEXT:t[0-9]+]] = (int64_t)((uint64_t){{t[0-9]+}} % (uint64_t)2);
// DB: tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[SLOT]] + 0,
// DB: channel_relu_vf0((__ubuf__ float*)[[SLOT]],
// DB: [[CUR]] = [[NEXT]];

// Cube -> vector double buffering: the cube stores into tile i mod 2 after
// waiting for that tile's counter; the first sub-block alone copies it
// out, waiting on the same counter.
// MIXED-LABEL: __global__ __aicore__ void mixed_db(
// MIXED: if ORVANE_IS_AIC {
// MIXED: __ubuf__ float* [[T:sel[0-9]+]] = {{cmp[0-9]+}} ? {{buf[0-9]+}} : {{buf[0-9]+}};
// MIXED: orv_sync_intra_wait(PIPE_FIX, [[C:t[0-9]+]]);
// MIXED: orv_copy_l0c2ub((__ubuf__ float*)[[T]] + 0,
// MIXED: orv_sync_intra_arrive(PIPE_FIX, [[C]]);
// MIXED: if ORVANE_IS_AIV {
// MIXED: int64_t [[SUB:s[0-9]+]] = orv_get_sub_block_id();
// MIXED-NEXT: bool [[FIRST:cmp[0-9]+]] = [[SUB]] == 0;
// MIXED: if ([[FIRST]]) {
// MIXED: orv_sync_intra_wait(PIPE_MTE3, [[V:t[0-9]+]]);
// MIXED: tolverndsl_copy_ub2gm_align(
// MIXED-NEXT: orv_sync_intra_arrive(PIPE_MTE3, [[V]]);
// MIXED: int32_t mixed_db_host__tolvern_invoke_v9(
// MODEL-DB: row @mixed_db: ok

// Both sub-blocks: one fixpipe store per sub-block (its sub-block argument
// 0, then 1), then one handoff to both.
// BOTH-LABEL: __global__ __aicore__ void mixed_both(
// BOTH: orv_copy_l0c2ub({{.*}}, static_cast<bool>(0),
// BOTH: orv_copy_l0c2ub({{.*}}, static_cast<bool>(1),
// BOTH: orv_sync_intra_arrive(PIPE_FIX, 0);
// BOTH-NEXT: orv_sync_intra_arrive(PIPE_FIX, 16);
// BOTH: if ORVANE_IS_AIV {
// BOTH: orv_get_sub_block_id();
// BOTH: tolverndsl_copy_ub2gm_align(
// MODEL-BOTH: row @mixed_both: ok

// NOBAR-NOT: {{^[-+][^-+]}}
// NOBAR: {{^}}+{{ *}}orv_mem_bar(VST_VLD);
// NOBAR-NOT: {{^[-+][^-+]}}

// NOHOST: __global__ __aicore__ void mixed_db(
// NOHOST-NOT: mixed_db_host
