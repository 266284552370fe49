// The kernels of docs/WritingKernels.md (examples/guide/) go through the
// default pipeline and translate to OrvaneC text that passes the syntax
// check; the checks show each idiom the page explains in the text it
// becomes. The mixed kernels also run in the counter model of the lowered
// cross-core counters.
//
// DEFINE: %{guide} = %velkir_src_root/examples/guide
//
// The page's IR snippets are lines of these kernels (or of the main job's).
// RUN: %python %S/Inputs/guide_snippets.py %velkir_src_root/docs/WritingKernels.md %velkir_src_root/examples %{guide} | FileCheck %s --check-prefix=SNIPPETS
// SNIPPETS: snippet lines: {{[0-9]+}} checked, 0 in no kernel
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
// RUN: velkir-opt %t.mixed.mlir --test-velkir-buffer-lock-model -o /dev/null | FileCheck %s --check-prefix=LOCKS-MIXED
//
// A vector-produced cube operand: relu(A) in an NZ UB tile, UB -> L1 with
// the fractals unchanged. Both models run it. With a row-major UB tile the
// copy is refused, as the direct copy and as mem_copy; an NZ type whose
// physical shape is not the canonical fractal one is refused too.
// RUN: velkir-opt %{guide}/vector_to_cube.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.v2c.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.v2c.mlir -o %t.v2c.cpp
// RUN: FileCheck %s --check-prefix=V2C < %t.v2c.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.v2c.cpp %}
// RUN: velkir-opt %t.v2c.mlir --test-velkir-cross-core-counter-model -o /dev/null | FileCheck %s --check-prefix=MODEL-V2C
// RUN: velkir-opt %t.v2c.mlir --test-velkir-buffer-lock-model -o /dev/null | FileCheck %s --check-prefix=MODEL-V2C
// RUN: sed 's/^!ubnz = .*/!ubnz = !ub/' %{guide}/vector_to_cube.mlir > %t.v2c-nd.mlir
// RUN: not velkir-opt %t.v2c-nd.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s --check-prefix=V2C-ND
// RUN: sed 's/velkir.dma_ub2l1 %l1a, %unz :/velkir.mem_copy %l1a, %unz l2_cache_ctl %z unit_flag %z :/' %t.v2c-nd.mlir \
// RUN:   | not velkir-opt --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s --check-prefix=V2C-MEMCOPY
// RUN: sed 's/^\(!l1a = .*\)<<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>/\1<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>/' %{guide}/vector_to_cube.mlir \
// RUN:   | not velkir-opt -o /dev/null 2>&1 | FileCheck %s --check-prefix=V2C-SHAPE
//
// Rounding by hand and the conversions' spelling; `math` is no dialect of
// the tools.
// RUN: velkir-opt %{guide}/round_by_hand.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.round.cpp
// RUN: FileCheck %s --check-prefix=ROUND < %t.round.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.round.cpp %}
// RUN: sed 's/%f = orvvec.floor %v, %all : <f32>/%f = math.floor %v : vector<64xf32>/' %{guide}/round_by_hand.mlir \
// RUN:   | not velkir-opt -o /dev/null 2>&1 | FileCheck %s --check-prefix=NOMATH
//
// Byte offsets of UB windows.
// RUN: velkir-opt %{guide}/ub_windows.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.win.cpp
// RUN: FileCheck %s --check-prefix=WIN < %t.win.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.win.cpp %}
// RUN: sed 's/assume_positive %bytes/assume_positive %k/' %{guide}/ub_windows.mlir \
// RUN:   | not velkir-opt --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s --check-prefix=WIN-RAW
//
// The convolution movers and the operands of the image-to-column load.
// RUN: velkir-opt %{guide}/conv3x3.mlir --pass-pipeline='%velkir_pipeline' -o %t.conv.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.conv.mlir -o %t.conv.cpp
// RUN: FileCheck %s --check-prefix=CONV < %t.conv.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.conv.cpp %}
// RUN: velkir-opt %t.conv.mlir --test-velkir-buffer-lock-model -o /dev/null | FileCheck %s --check-prefix=MODEL-CONV
//
// A matmul and a fixpipe store into tiles chosen at run time, in both
// models for 0 to 3 iterations.
// RUN: velkir-opt %{guide}/double_accumulator.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.dacc.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.dacc.mlir -o %t.dacc.cpp
// RUN: FileCheck %s --check-prefix=DACC < %t.dacc.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.dacc.cpp %}
// RUN: velkir-opt %t.dacc.mlir --test-velkir-cross-core-counter-model='args=2=0,1,2,3' -o /dev/null | FileCheck %s --check-prefix=MODEL-DACC
// RUN: velkir-opt %t.dacc.mlir --test-velkir-buffer-lock-model='args=2=0,1,2,3' -o /dev/null | FileCheck %s --check-prefix=MODEL-DACC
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
// LOCKS-MIXED: row @mixed_db: ok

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

// The first sub-block alone: relu(A) into the NZ tile, then its fractals
// to L1 as they are, after the cube has handed the L1 tile over; the cube
// loads L0A from that L1 tile.
// V2C-LABEL: __global__ __aicore__ void vector_to_cube(
// V2C: if ORVANE_IS_AIC {
// V2C: orv_sync_intra_wait(PIPE_MTE1, [[K:[0-9]+]]);
// V2C: orv_copy_l12l0a({{buf[0-9]+}} + 0, {{buf[0-9]+}} + 0, 0, 0, 2, 1, 2, 2);
// V2C: orv_mmad({{.*}}, 32, 16, 16, 0, true, false, true);
// V2C: if ORVANE_IS_AIV {
// V2C: bool [[FIRST:cmp[0-9]+]] = {{s[0-9]+}} == 0;
// V2C-NEXT: if ([[FIRST]]) {
// V2C: vector_to_cube_vf0((__ubuf__ half*){{buf[0-9]+}}, (__ubuf__ half*)[[NZ:buf[0-9]+]]);
// V2C: orv_sync_intra_wait(PIPE_MTE3, [[K]]);
// V2C: orv_copy_ub2l1({{buf[0-9]+}} + 0, (__ubuf__ half*)[[NZ]] + 0, 1, 32, 0, 0);
// V2C: orv_sync_intra_arrive(PIPE_MTE3, [[K]]);
// MODEL-V2C: row @vector_to_cube: ok
// V2C-ND: error: 'velkir.dma_ub2l1' op UB -> L1 into an NZ destination requires an ND2NZ source layout: the copy moves fractals unchanged and converts no ND layout (give the UB tensor the nd2nz layout map, or copy the ND data from GM, where nd2nz converts it)
// V2C-MEMCOPY: error: 'velkir.mem_copy' op UB -> L1 into an NZ destination requires an ND2NZ source layout: the copy moves fractals unchanged and converts no ND layout (give the UB tensor the nd2nz layout map, or copy the ND data from GM, where nd2nz converts it)
// V2C-SHAPE: error: nd2nz trailing physical shape must match the canonical (N1, M1, M0, N0) layout for 'f16'

// Floor by the rounding operation and by casts (rd, then rn back); the
// narrowing cast's `reg_layout` is part of the conversion's name.
// ROUND-LABEL: __simd_vf__ inline void floor_two_ways_vf0(
// ROUND: orv_floor([[F:v[0-9]+]], [[V:v[0-9]+]], [[M:mask[0-9]+]]);
// ROUND: orv_float2int32_rd([[I:v[0-9]+]], [[V]], [[M]]);
// ROUND: orv_int322float_rn({{v[0-9]+}}, [[I]], [[M]]);
// ROUND-LABEL: __simd_vf__ inline void narrow_vf0(
// ROUND: orv_float2half_rn([[H0:v[0-9]+]], [[X:v[0-9]+]], [[MX:mask[0-9]+]]);
// ROUND: orv_float2half_rn_v2([[H1:v[0-9]+]], [[X]], [[MX]]);
// ROUND: orv_float2half_rn_v3([[H2:v[0-9]+]], [[X]], [[MX]]);
// ROUND: orv_storealign({{buf[0-9]+}} + 0, [[H0]],
// ROUND: orv_storealign({{buf[0-9]+}} + 128, [[H1]],
// ROUND: orv_storealign({{buf[0-9]+}} + 256, [[H2]],
// NOMATH: error: Dialect `math' not found for custom op 'math.floor'

// The static window starts 256 bytes (64 f32) in; the run-time one at the
// byte offset k * 4 divided by the element size. A run-time byte offset
// not shown to hold whole elements is refused, with what to write instead.
// WIN-LABEL: __global__ __aicore__ void ub_windows(
// WIN: tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[U:buf[0-9]+]] + 64, (__gm__ float*){{gm[0-9]+}} + 0,
// WIN: int64_t [[M:t[0-9]+]] = (int64_t)((uint64_t)arg2 * (uint64_t)4);
// WIN: int64_t [[B:t[0-9]+]] = [[M]];
// WIN-NEXT: int64_t [[E:t[0-9]+]] = (int64_t)((uint64_t)[[B]] / (uint64_t)4);
// WIN: tolverndsl_copy_ub2gm_align((__gm__ float*){{gm[0-9]+}} + 0, (__ubuf__ float*)[[U]] + [[E]],
// WIN-RAW: error: cannot resolve requested offset for {{.*}} reason: local_slice run-time byte offset is not shown to be a multiple of the element size (4 bytes); compute it from a whole number of elements, e.g. arith.muli %k, %c4

// The map in by DN -> NZ; Load3D with index1, index2 as the top and bottom
// pads beside pad_left and pad_right, index0 beside input_width, the
// repeat of index4 rows, then index5, index4, index3 and index6 in the
// load; with index0 0 it zero-fills ceil(index4 / 16) x index5 and copies
// 1 x 9 zero fractals. The store converts NZ to channel-major.
// CONV-LABEL: __global__ __aicore__ void conv3x3(
// CONV: orv_copy_gm2l1_dn2nz(
// CONV: uint8_t pad_list[4] = {static_cast<uint8_t>(1), static_cast<uint8_t>(1), static_cast<uint8_t>(1), static_cast<uint8_t>(1)};
// CONV-NEXT: OrvaneC::Load3DSetFMatrixCal(static_cast<uint16_t>(4), static_cast<uint16_t>(4), pad_list);
// CONV-NEXT: OrvaneC::SetLoadDataRepeatWithStride(OrvaneC::LoadDataRepeatParamWithStride(0, 1, 0, static_cast<uint16_t>((16 + 15) / 16)));
// CONV-NEXT: orv_copy_l12l0a({{buf[0-9]+}} + 0, {{buf[0-9]+}} + 0, 144, 16, 0, 0, 1, 1, 3, 3, 1, 1, false, false, false, false, 16);
// CONV: } else {
// CONV: orv_fill_l1({{.*}}((uint64_t)(144) << 16) | (uint64_t)(1)});
// CONV: orv_copy_l12l0a({{buf[0-9]+}} + 0, {{buf[0-9]+}} + 0, 0, 0, 1, 9, 1, 1);
// CONV: orv_mmad({{.*}}, 16, 144, 16, 0, true, false, true);
// CONV: orv_copy_l0c2gm({{gm[0-9]+}} + 0, {{buf[0-9]+}}, 16, 16, 16, 16, 0, 0, 0, QuantMode_t::F322F16,
// MODEL-CONV: row @conv3x3: ok

// The multiply takes the Buffer lock of the L0C tile it picks; the store
// into the UB tile it picks waits for that tile's counter.
// DACC-LABEL: __global__ __aicore__ void double_accumulator(
// DACC: __cc__ float* [[ACC:sel[0-9]+]] = [[P:cmp[0-9]+]] ? {{buf[0-9]+}} : {{buf[0-9]+}};
// DACC-NEXT: __ubuf__ float* [[T:sel[0-9]+]] = [[P]] ? {{buf[0-9]+}} : {{buf[0-9]+}};
// DACC-NEXT: int64_t [[LOCK:sel[0-9]+]] = [[P]] ? {{[0-9]+}} : {{[0-9]+}};
// DACC-NEXT: orv_lock(PIPE_M, [[LOCK]]);
// DACC: orv_mmad([[ACC]] + 0,
// DACC: orv_sync_intra_wait(PIPE_FIX, [[C:t[0-9]+]]);
// DACC-NEXT: orv_lock(PIPE_FIX, [[LOCK]]);
// DACC: orv_copy_l0c2ub((__ubuf__ float*)[[T]] + 0, [[ACC]],
// DACC-NEXT: orv_unlock(PIPE_FIX, [[LOCK]]);
// DACC-NEXT: orv_sync_intra_arrive(PIPE_FIX, [[C]]);
// MODEL-DACC-COUNT-4: row @double_accumulator %arg2={{[0-3]}}: ok
