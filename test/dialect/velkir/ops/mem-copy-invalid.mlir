// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The rules of velkir.mem_copy: engine and partition, NDDMA, padding, flags,
// atomics, the capability table, fractal formats, L1 -> UB and L1 -> BIAS,
// and the partition, MX scale and FIXPIPE rules that follow them. One case
// per rule; each split holds the failing copy and, where it shows the
// boundary, a passing neighbour.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l116 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @l1_to_gm(%d: !gm16, %s: !l116) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.mem_copy' op unsupported copy capability: l1 to gm has no copy}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !gm16, !l116
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l116 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @gm_to_l1_nz2nd(%d: !l116, %s: !gm16, %e: !velkir.copy_engine<nz2nd>) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{unsupported copy capability: gm to l1 supports the transforms identity, nd2nz, dn2nz, mx_scale_a, mx_scale_b, mx_scale_bnd, mx_scale_bdn, mx_scale_and, mx_scale_adn, not nz2nd}}
  velkir.mem_copy %d, %s using %e : !velkir.copy_engine<nz2nd> l2_cache_ctl %z unit_flag %z : !l116, !gm16
  return
}

// -----

// The memories as the types print them, with what the pair supports: one
// transform, several, or no copy at all.
!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!uba = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @gm_to_ub_nd2nz(%a: !gma, %uba: !uba) {
  %z = arith.constant 0 : i32
  %e = velkir.make_copy_engine : <nd2nz>
  // expected-error @+1 {{'velkir.mem_copy' op unsupported copy capability: gm to ub supports the transform identity, not nd2nz}}
  velkir.mem_copy %uba, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z unit_flag %z : !uba, !gma
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @l0c_to_gm_transpose(%d: !gm32, %s: !l0c, %e: !velkir.copy_engine<transpose>) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.mem_copy' op unsupported copy capability: l0c to gm supports the transforms identity, nz2nd, not transpose}}
  velkir.mem_copy %d, %s using %e : !velkir.copy_engine<transpose> l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @l0a_to_ub(%d: !ub16, %s: !l0a) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.mem_copy' op unsupported copy capability: l0a to ub has no copy}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !ub16, !l0a
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @unit_flag(%gm: !gm16, %ub: !ub16, %l0c: !l0c, %u: i32) {
  %z = arith.constant 0 : i32
  %two = arith.constant 2 : i32
  // A dynamic unit_flag is accepted on an L0C store.
  velkir.mem_copy %ub, %l0c l2_cache_ctl %z unit_flag %u : !ub16, !l0c
  // expected-error @+1 {{unit_flag is only supported for L0C stores}}
  velkir.mem_copy %gm, %ub l2_cache_ctl %z unit_flag %two : !gm16, !ub16
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @unit_flag_range(%l0c: !l0c, %gm32: !gm32) {
  %z = arith.constant 0 : i32
  %four = arith.constant 4 : i32
  // expected-error @+1 {{unit_flag must be in [0, 3]}}
  velkir.mem_copy %gm32, %l0c l2_cache_ctl %z unit_flag %four : !gm32, !l0c
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @l2_cache_ctl(%d: !ub16, %s: !gm16) {
  %z = arith.constant 0 : i32
  %four = arith.constant 4 : i32
  %three = arith.constant 3 : i32
  velkir.mem_copy %d, %s l2_cache_ctl %four unit_flag %z : !ub16, !gm16
  // expected-error @+1 {{l2_cache_ctl must be one of 0, 1, 2, or 4}}
  velkir.mem_copy %d, %s l2_cache_ctl %three unit_flag %z : !ub16, !gm16
  return
}

// -----

!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l116 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @l2_cache_ctl_direction(%d: !ub16, %s: !l116) {
  %z = arith.constant 0 : i32
  %two = arith.constant 2 : i32
  // expected-error @+1 {{nonzero or dynamic l2_cache_ctl is only supported for GM -> UB, UB -> GM, GM -> L1 and L0C -> GM copies}}
  velkir.mem_copy %d, %s l2_cache_ctl %two unit_flag %z : !ub16, !l116
  return
}

// -----

!gmu8 = !velkir.tensor<<gm, ui8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ubu8 = !velkir.tensor<<ub, ui8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmi8 = !velkir.tensor<<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ubi8 = !velkir.tensor<<ub, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @atomic_dtype(%gu: !gmu8, %uu: !ubu8, %gi: !gmi8, %ui: !ubi8, %f: i1) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %gi, %ui atomic_add(%f) l2_cache_ctl %z unit_flag %z : !gmi8, !ubi8
  // expected-error @+1 {{atomic_add requires an int8/int16/int32/bfloat16/float16/float32 GM destination, got 'ui8'}}
  velkir.mem_copy %gu, %uu atomic_add(%f) l2_cache_ctl %z unit_flag %z : !gmu8, !ubu8
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @atomic_direction(%d: !ub16, %s: !gm16) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{atomic_add is only supported for UB -> GM and L0C -> GM copies}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z {atomic_add = true} : !ub16, !gm16
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>

func.func @partition_without_engine(%d: !ub16, %s: !gm16, %p: !part) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{partition requires an engine with split_axis}}
  velkir.mem_copy %d, %s partition(%p : !part) l2_cache_ctl %z unit_flag %z : !ub16, !gm16
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>

func.func @partition_engine_mismatch(%d: !ub16, %s: !gm16, %p: !part, %e: !velkir.copy_engine<identity>) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{partition axis/alignment must match the copy engine}}
  velkir.mem_copy %d, %s using %e : !velkir.copy_engine<identity> partition(%p : !part) l2_cache_ctl %z unit_flag %z : !ub16, !gm16
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 3, 16)>, <(48, 16, 1)>>, <<(2, 3, 16)>, <(48, 16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 3, 16)>, <(48, 16, 1)>>, <<(2, 3, 16)>, <(48, 16, 1)>>, identity>

// Padding operands on a GM -> UB copy select the NDDMA engine.
func.func @nddma_padding_rank(%d: !ub, %s: !gm) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{left_padding rank must match NDDMA copy rank 3}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%z, %z) : !ub, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(272)>, <(1)>>, <<(272)>, <(1)>>, identity>

func.func @nddma_padding_value(%d: !ub, %s: !gm) {
  %z = arith.constant 0 : i32
  %big = arith.constant 256 : i32
  // expected-error @+1 {{left_padding values must be in [0, 255]}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%big) : !ub, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(32, 2)>>, <<(8, 16)>, <(32, 2)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!ubx = !velkir.tensor<<ub, f16>, <<(8, 17)>, <(17, 1)>>, <<(8, 17)>, <(17, 1)>>, identity>

// A strided innermost axis selects the NDDMA engine, whose extents must
// add up with the padding.
func.func @nddma_extent(%d: !ub, %x: !ubx, %s: !gm) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !ub, !gm
  // expected-error @+1 {{NDDMA destination extent at axis 1 must be 16 (source + padding), got 17}}
  velkir.mem_copy %x, %s l2_cache_ctl %z unit_flag %z : !ubx, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @explicit_padding_direction(%d: !l1nz, %s: !gm) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{explicit padding requires NDDMA GM -> UB or identity GM -> L1}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%z) : !l1nz, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @gm_to_l1_padding_count(%d: !l1, %s: !gm) {
  %z = arith.constant 0 : i32
  %sixteen = arith.constant 16 : i32
  %seventeen = arith.constant 17 : i32
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%sixteen) : !l1, !gm
  // expected-error @+1 {{GM -> L1 padding count exceeds one 32-byte DataBlock}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%seventeen) : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, index>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, index>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// An element without a width has no DataBlock to count in: the rule fails
// rather than divide by zero.
func.func @padding_count_without_width(%d: !l1, %s: !gm) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{GM -> L1 padding count exceeds one 32-byte DataBlock}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%z) : !l1, !gm
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @ub_to_ub_conversion(%d: !ubnz, %s: !ub) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %s, %s l2_cache_ctl %z unit_flag %z : !ub, !ub
  // expected-error @+1 {{unsupported copy capability: UB -> UB format conversion requires a user-written raw VF}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !ubnz, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @fractal_format(%d: !l1nz, %s: !gm, %e: !velkir.copy_engine<dn2nz>) {
  %z = arith.constant 0 : i32
  // The format resolved from the operand types passes.
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !l1nz, !gm
  // expected-error @+1 {{dn2nz requires dst physical format zn, got nz}}
  velkir.mem_copy %d, %s using %e : !velkir.copy_engine<dn2nz> l2_cache_ctl %z unit_flag %z : !l1nz, !gm
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(48)>, <(1)>>, <<(48)>, <(1)>>, identity>

func.func @l1_to_ub_span(%d: !ub, %s: !l1) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{L1 -> UB destination physical span of 96 bytes exceeds the source span of 64 bytes}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !ub, !l1
  return
}

// -----

!l1a = !velkir.tensor<<l1, f32>, <<(1000)>, <(1)>>, <<(1008)>, <(1)>>, identity>
!bta = !velkir.tensor<<bias, f32>, <<(1000)>, <(1)>>, <<(1008)>, <(1)>>, identity>
!l1b = !velkir.tensor<<l1, f32>, <<(1040)>, <(1)>>, <<(1040)>, <(1)>>, identity>
!btb = !velkir.tensor<<bias, f32>, <<(1040)>, <(1)>>, <<(1040)>, <(1)>>, identity>

func.func @l1_to_bias(%da: !bta, %sa: !l1a, %db: !btb, %sb: !l1b) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %da, %sa l2_cache_ctl %z unit_flag %z : !bta, !l1a
  // expected-error @+1 {{L1 -> BIAS output must be at most 4096 bytes, got 4160}}
  velkir.mem_copy %db, %sb l2_cache_ctl %z unit_flag %z : !btb, !l1b
  return
}

// -----

//===----------------------------------------------------------------------===//
// Partitions, MX scale and FIXPIPE
//===----------------------------------------------------------------------===//

!gm = !velkir.tensor<<gm, f16>, <<(128, 256)>, <(256, 1)>>, <<(128, 256)>, <(256, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!part = !velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @part_id_range(%d: !ub, %s: !gm, %p: !part, %e: !split, %dyn: i64) {
  %z = arith.constant 0 : i32
  %two = arith.constant 2 : i64
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part part_id %dyn) l2_cache_ctl %z unit_flag %z : !ub, !gm
  // expected-error @+1 {{part_id must be in [0, 2), got 2}}
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part part_id %two) l2_cache_ctl %z unit_flag %z : !ub, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!part = !velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @partition_capacity(%d: !ub, %s: !gm, %p: !part, %e: !split, %i: i64) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{partition full_shape[0]=128 exceeds the source storage capacity 64}}
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part part_id %i) l2_cache_ctl %z unit_flag %z : !ub, !gm
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(128, 256)>, <(256, 1)>>, <<(16, 8, 16, 16)>, <(2048, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(128, 128)>, <(120, 1)>>, <<(128, 128)>, <(120, 1)>>, identity>
!ubok = !velkir.tensor<<ub, f32>, <<(128, 128)>, <(128, 1)>>, <<(128, 128)>, <(128, 1)>>, identity>
!part = !velkir.partition_tiler<[128, 256], axis = 1, parts = 2, alignment = 1>
!split = !velkir.copy_engine<identity, split_axis = 1>

// Split-N: each vector core receives ceil(256 / 32) * 16 = 128 columns, so
// a UB row must hold 128 elements on a 32-byte boundary.
func.func @split_n_row_stride(%d: !ub, %ok: !ubok, %s: !l0c, %p: !part, %e: !split) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %ok, %s using %e : !split partition(%p : !part) l2_cache_ctl %z unit_flag %z : !ubok, !l0c
  // expected-error @+1 {{partitioned split-N destination UB requires a static row stride covering max_span and aligned to 32 bytes}}
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part) l2_cache_ctl %z unit_flag %z : !ub, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 9223372036854775807], axis = 1, parts = 2, alignment = 1>
!split = !velkir.copy_engine<identity, split_axis = 1>

// The program N of a huge partition saturates instead of wrapping around.
func.func @split_n_program_saturates(%d: !ub, %s: !l0c, %p: !part, %e: !split) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{partitioned split-N FIXPIPE program N 9223372036854775807 exceeds the supported maximum 4064}}
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part) l2_cache_ctl %z unit_flag %z : !ub, !l0c
  return
}

// -----

!l1d = !velkir.tensor<<l1, f8E4M3FN>, <<(64, 256)>, <(256, 1)>>, <<(8, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!l1s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64, 4)>, <(4, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, dn2nz>
!l0a = !velkir.tensor<<l0a, f8E4M3FN>, <<(64, 256)>, <(256, 1)>>, <<(8, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>

func.func @mx_scale_k_extent(%d: !l0a, %s: !l1d, %m: !l1s) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{ScaleA K extent 4 does not match data K extent 256; expected 2 * ceil(K / 64) = 8}}
  velkir.mem_copy %d, %s mx_scale(%m : !l1s) l2_cache_ctl %z unit_flag %z : !l0a, !l1d
  return
}

// -----

!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmf32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmi8 = !velkir.tensor<<gm, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @fixpipe_conversion(%f: !gmf32, %i: !gmi8, %s: !l0c) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %i, %s l2_cache_ctl %z unit_flag %z : !gmi8, !l0c
  // expected-error @+1 {{illegal fixpipe dtype conversion 'i32' -> 'f32'}}
  velkir.mem_copy %f, %s l2_cache_ctl %z unit_flag %z : !gmf32, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmf32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// The element conversion is checked before the scalar dequantization, so an
// int32 -> float32 store with a scalar scale reports the conversion.
func.func @scalar_deq_scale_after_conversion(%f: !gmf32, %s: !l0c, %q: f32) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{illegal fixpipe dtype conversion 'i32' -> 'f32'}}
  velkir.mem_copy %f, %s deq_scale(%q : f32) l2_cache_ctl %z unit_flag %z : !gmf32, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!t100 = !velkir.tensor<<l1, i64>, <<(100)>, <(1)>>, <<(100)>, <(1)>>, identity>
!t128 = !velkir.tensor<<l1, i64>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @tensor_deq_scale(%d: !gm, %s: !l0c, %a: !t100, %b: !t128) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %d, %s deq_scale(%b : !t128) l2_cache_ctl %z unit_flag %z : !gm, !l0c
  // expected-error @+1 {{Tensor deq_scale must contain whole 64-bit entries; L1 staging requires a 64-byte padded table}}
  velkir.mem_copy %d, %s deq_scale(%a : !t100) l2_cache_ctl %z unit_flag %z : !gm, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!t128 = !velkir.tensor<<l1, i64>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

// The table's address is its offset in each allocation it may address plus
// the allocation's explicit address: 4096 is 32-byte aligned, 4112 is not.
func.func @tensor_deq_scale_address(%d: !gm, %s: !l0c, %l: !velkir.layout<<(128)>, <(1)>>, %sel: i64) {
  %z = arith.constant 0 : i32
  %a = arith.constant 4096 : i64
  %pa = velkir.make_pointer %a : <l1, i64>
  %ta = velkir.make_memref %pa, %l : <l1, i64>, <<(128)>, <(1)>> -> <<l1, i64>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
  velkir.mem_copy %d, %s deq_scale(%ta : !t128) l2_cache_ctl %z unit_flag %z : !gm, !l0c
  %b = arith.constant 4112 : i64
  %pb = velkir.make_pointer %b : <l1, i64>
  %tb = velkir.make_memref %pb, %l : <l1, i64>, <<(128)>, <(1)>> -> <<l1, i64>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
  %either = velkir.tensor_select %sel, %ta, %tb : !t128
  // expected-error @+1 {{Tensor deq_scale address must be 32-byte aligned}}
  velkir.mem_copy %d, %s deq_scale(%either : !t128) l2_cache_ctl %z unit_flag %z : !gm, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(128, 256)>, <(256, 1)>>, <<(16, 8, 16, 16)>, <(2048, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(48, 256)>, <(256, 1)>>, <<(48, 256)>, <(256, 1)>>, identity>
!part = !velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

// Split-M: each vector core receives up to 64 rows.
func.func @split_m_destination(%d: !ub, %s: !l0c, %p: !part, %e: !split) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{destination UB M capacity 48 is smaller than max partition span 64}}
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part) l2_cache_ctl %z unit_flag %z : !ub, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 16], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @partition_direction(%d: !gm, %s: !l0c, %p: !part, %e: !split) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{partition is only supported for L0C -> UB copies}}
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part) l2_cache_ctl %z unit_flag %z : !gm, !l0c
  return
}

// -----

!l1a = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f16>, <<(48, 16)>, <(16, 1)>>, <<(48, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!map = !velkir.copy_engine<identity, block_mapping = [16, 16, 4, 16, 0, 0, 16]>

// Four 16x16 blocks stepping 16 rows down the source: 16 + 3 * 16 = 64 rows.
func.func @block_mapping_extent(%d: !l0a, %a: !l1a, %b: !l1b, %e: !map) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %d, %a using %e : !map l2_cache_ctl %z unit_flag %z : !l0a, !l1a
  // expected-error @+1 {{block_mapping exceeds source extent on axis 0}}
  velkir.mem_copy %d, %b using %e : !map l2_cache_ctl %z unit_flag %z : !l0a, !l1b
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!map = !velkir.copy_engine<identity, block_mapping = [16, 16, 1, 0, 0, 0, 0]>

func.func @block_mapping_direction(%d: !ub, %s: !gm, %e: !map) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{block_mapping supports ND2NZ GM -> L1 and L1 -> L0A/L0B copies}}
  velkir.mem_copy %d, %s using %e : !map l2_cache_ctl %z unit_flag %z : !ub, !gm
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!fold = !velkir.copy_engine<identity, layout = nz_fold_n_to_m>

func.func @nz_fold_without_partition(%d: !l1, %s: !ub, %e: !fold) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{engine.layout_transform='nz_fold_n_to_m' requires a partition with part_id selecting the folded N half}}
  velkir.mem_copy %d, %s using %e : !fold l2_cache_ctl %z unit_flag %z : !l1, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!nearest = !velkir.copy_engine<identity, padding_mode = nearest>

func.func @nearest_padding(%d: !l1, %s: !gm, %e: !nearest) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{nearest padding requires a GM -> UB NDDMA copy}}
  velkir.mem_copy %d, %s using %e : !nearest l2_cache_ctl %z unit_flag %z : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!relu = !velkir.copy_engine<identity, relu = true>

func.func @relu_direction(%d: !l1, %s: !gm, %e: !relu) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{relu is only supported for L0C -> GM, L0C -> UB and L0C -> L1 fixpipe copies}}
  velkir.mem_copy %d, %s using %e : !relu l2_cache_ctl %z unit_flag %z : !l1, !gm
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @dst_subblock_value(%d: !ub, %s: !l0c) {
  %z = arith.constant 0 : i32
  %two = arith.constant 2 : i32
  // expected-error @+1 {{dst_subblock must be 0 or 1}}
  velkir.mem_copy %d, %s dst_subblock %two l2_cache_ctl %z unit_flag %z : !ub, !l0c
  return
}

// -----

!gm = !velkir.tensor<<gm, i64>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, i64>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @pad_value_64_bit(%d: !l1, %s: !gm, %v: i64) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{64-bit GM -> L1 padding only supports zero}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z pad_value(%v : i64) : !l1, !gm
  return
}

// -----

// UB -> L1 converts no layout: an NZ destination takes an NZ UB source (the
// first copy), never an ND one, with or without the nd2nz engine; a ZN
// destination a ZN source.
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubnd = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @ub_to_l1_nd_source(%d: !l1nz, %nz: !ubnz, %nd: !ubnd) {
  %z = arith.constant 0 : i32
  %e = velkir.make_copy_engine : <nd2nz>
  velkir.mem_copy %d, %nz using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z unit_flag %z : !l1nz, !ubnz
  // expected-error @+1 {{'velkir.mem_copy' op UB -> L1 into an NZ destination requires an ND2NZ source layout: the copy moves fractals unchanged and converts no ND layout (give the UB tensor the nd2nz layout map, or copy the ND data from GM, where nd2nz converts it)}}
  velkir.mem_copy %d, %nd using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z unit_flag %z : !l1nz, !ubnd
  return
}

// -----

!ubnd = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @ub_to_l1_nd_source_no_engine(%d: !l1nz, %nd: !ubnd) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{UB -> L1 into an NZ destination requires an ND2NZ source layout}}
  velkir.mem_copy %d, %nd l2_cache_ctl %z unit_flag %z : !l1nz, !ubnd
  return
}

// -----

!ubnd = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1zn = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>

func.func @ub_to_l1_zn_from_nd(%d: !l1zn, %nd: !ubnd) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{UB -> L1 into a ZN destination requires a DN2NZ source layout}}
  velkir.mem_copy %d, %nd l2_cache_ctl %z unit_flag %z : !l1zn, !ubnd
  return
}
