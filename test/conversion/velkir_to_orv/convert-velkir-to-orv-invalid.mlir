// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv -verify-diagnostics

// The checks that the preparation passes ran: each stops the pass alone.

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @expansion(%d: !l0a, %s: !l1, %i: index, %u: !ub, %t: !velkir.tile<(16, 16)>) {
  // expected-error @+1 {{'velkir.conv_load3d' op requires velkir-expand-buffer-accesses before synchronization and target lowering}}
  velkir.conv_load3d %d, %s, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 0 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !l0a, !l1
  // Not examined: the expansion check stops the pass first.
  %r = velkir.reinterpret_view %u, %t {dtype = f16} : !ub, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @reinterpret(%u: !ub, %t: !velkir.tile<(16, 16)>) {
  // expected-error @+1 {{'velkir.reinterpret_view' op requires velkir-normalize-reinterpret before target lowering}}
  %r = velkir.reinterpret_view %u, %t {dtype = f16} : !ub, <(16, 16)>
  return
}

// -----

// expected-error @+1 {{Channel survived the velkir-normalize-channel-state boundary; convert-velkir-to-orv accepts only Buffer/Tensor backend IR}}
func.func @channel_attribute() attributes {"velkir.channel." = 1 : i32} {
  return
}

// -----

// A missing and a stale fingerprint: two reports, and no coverage proof.

// expected-error @+1 {{Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering}}
func.func @not_a_string() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = 1 : i32} {
  return
}

// expected-error @+1 {{Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering}}
func.func @stale() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "0000000000000000000000000000000000000000000000000000000000000000"} {
  return
}

// -----

// Survivor classes run in order and stop after the first that reports: a
// used selection is a control survivor; the copy using it is not examined.

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @control_survivor(%sel: i64, %u: !ub, %v: !ub) attributes {velkir.device} {
  // expected-error @+1 {{VELKIR control op survived convert-velkir-to-orv; its required layout or address metadata was not lowered}}
  %s = velkir.tensor_select %sel, %u, %v : !ub
  velkir.ub_copy %s, %u : !ub, !ub
  return
}

// -----

// A surviving UB copy is a vector compute/copy survivor, not a data op.

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @vector_survivor(%u: !ub, %v: !ub) attributes {velkir.device} {
  // expected-error-re @+1 {{{{^}}velkir vector compute/copy op survived convert-velkir-to-orv; it was not lowered — check pipeline ordering (decompose-mem-copy must run before form-vf-regions so ub_copy land inside velkir.vf and get expanded by lower-ub-copy){{$}}}}
  velkir.ub_copy %u, %v : !ub, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A copy whose source has no allocation to address is declined without a
// diagnostic of its own and survives.
func.func @data_survivor(%u: !ub, %g: !gm, %c: i32) attributes {velkir.device} {
  %o = "test.make"() : () -> !gm
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  velkir.multi_src_copy %u, [%o] l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// The L1 source of a cube load whose typed root is dynamic and has no
// storage size.

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1dyn = !velkir.tensor<<l1, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>

func.func @dynamic_cube(%a: !l0a, %l1: !l1dyn) attributes {velkir.device} {
  // expected-error @+1 {{VELKIR to OrvCube lowering requires statically shaped on-chip tensors; dynamic dimensions are not supported}}
  velkir.cube_load_a %a, %l1 : !l0a, !l1dyn
  return
}

// -----

// A matmul on L0C, L0A and L0B that the cube patterns did not lower: its
// static K extents differ.

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @matmul(%c: !l0c, %a: !l0a, %b: !l0b) attributes {velkir.device} {
  // expected-error @+2 {{'velkir.matmul' op lhs K dimension does not match rhs K dimension: 16 vs 32}}
  // expected-error @+1 {{'velkir.matmul' op automatic matmul lowering did not produce orvcube.mmad; check the operand view extents, layouts, and buffer provenance}}
  velkir.matmul %c, %a, %b {velkir.mx_metadata_prepared, rhs_n_axis = 1 : i64} : !l0c, !l0a, !l0b
  return
}

// -----

// The same view in a host function without a launch is lowered like a
// kernel, and reported.

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gmi8 = !velkir.tensor<<gm, i8>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @host_without_launch(%g: !gm) attributes {velkir.host} {
  // expected-error @+1 {{'velkir.dtype_view' op typed view survived convert-velkir-to-orv; no typed address root was materialized for a consumer}}
  %v = velkir.dtype_view %g {dtype = i8} : !gm
  "test.use"(%v) : (!gmi8) -> ()
  return
}

// -----

// With a fresh fingerprint the coverage proof runs before lowering: a UB
// read on the vector PIPE after a DMA on mte2 with nothing completing the
// DMA is reported, and nothing is lowered.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @marked_uncovered(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "C1917E0DCF50B3811C8CE17764857B3D27746C393114386E955E8FCA4FF341CD"} {
  %z = arith.constant 0 : i32
  // expected-note @+1 {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  // expected-error @+1 {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}
