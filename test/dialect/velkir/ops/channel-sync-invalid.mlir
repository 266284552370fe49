// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Channel and wait operations: the generated checks, parse errors and the
// hand-written rules of the channels and the waits.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub32 = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmh = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

//===----------------------------------------------------------------------===//
// make_channel
//===----------------------------------------------------------------------===//

// Three UB slots of one type and a depth-3 same_core channel are valid; so is
// a cross_core channel without sync_ids, or with one ID in [0, 15] per slot,
// and an ArrayAttr of sync_ids, which is not looked at.
func.func @valid_channels(%a: !ub, %b: !ub, %c: !ub) {
  %0 = velkir.make_channel(%a, %b, %c) : !ub, !ub, !ub -> <!ub, 3, same_core>
  %1 = velkir.make_channel(%a, %b, %c) {velkir.channel.kind = 1 : i32} : !ub, !ub, !ub -> <!ub, 3, cross_core>
  %2 = velkir.make_channel(%a, %b, %c) {velkir.channel.kind = 1 : i32, velkir.channel.sync_ids = array<i64: 15, 0, 7>} : !ub, !ub, !ub -> <!ub, 3, cross_core>
  %3 = velkir.make_channel(%a, %b, %c) {velkir.channel.sync_ids = [0, 1, 2]} : !ub, !ub, !ub -> <!ub, 3, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @same_core_sync_ids(%a: !ub, %b: !ub, %c: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op SameCore channel must not have sync_ids}}
  %0 = velkir.make_channel(%a, %b, %c) {velkir.channel.sync_ids = array<i64: 0, 1, 2>} : !ub, !ub, !ub -> <!ub, 3, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @sync_ids_count(%a: !ub, %b: !ub, %c: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op sync_ids must contain one ID per slot}}
  %0 = velkir.make_channel(%a, %b, %c) {velkir.channel.kind = 1 : i32, velkir.channel.sync_ids = array<i64: 0, 1>} : !ub, !ub, !ub -> <!ub, 3, cross_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @sync_id_range(%a: !ub, %b: !ub, %c: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op sync_id must be in [0, 15]}}
  %0 = velkir.make_channel(%a, %b, %c) {velkir.channel.kind = 1 : i32, velkir.channel.sync_ids = array<i64: 0, 16, 2>} : !ub, !ub, !ub -> <!ub, 3, cross_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @sync_id_negative(%a: !ub, %b: !ub, %c: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op sync_id must be in [0, 15]}}
  %0 = velkir.make_channel(%a, %b, %c) {velkir.channel.kind = 1 : i32, velkir.channel.sync_ids = array<i64: 0, -1, 2>} : !ub, !ub, !ub -> <!ub, 3, cross_core>
  return
}

// -----

// GM slots are refused before their types are compared.
!gmh = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @gm_slots(%a: !gmh, %b: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op make_channel operates only on on-chip memrefs; GM is not allowed}}
  %0 = velkir.make_channel(%a, %b) : !gmh, !ub -> <!gmh, 2, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub32 = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @mixed_slots(%a: !ub, %b: !ub32) {
  // expected-error @+1 {{'velkir.make_channel' op all slot memrefs must share the same type}}
  %0 = velkir.make_channel(%a, %b) : !ub, !ub32 -> <!ub, 2, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub32 = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @channel_element(%a: !ub, %b: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op channel element type must match slot memref type}}
  %0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub32, 2, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @channel_depth(%a: !ub, %b: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op channel depth must match number of slot operands}}
  %0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 3, same_core>
  return
}

// -----

// The kind of the written channel must be the inferred one.
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @channel_kind(%a: !ub, %b: !ub) {
  // expected-error @+2 {{'velkir.make_channel' op inferred type(s) '!velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 2, same_core>' are incompatible with return type(s) of operation '!velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 2, cross_core>'}}
  // expected-error @+1 {{'velkir.make_channel' op failed to infer returned types}}
  %0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, cross_core>
  return
}

// -----

// A kind that is not a ChannelKind attribute leaves nothing to infer.
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @channel_kind_attr(%a: !ub) {
  // expected-error @+1 {{'velkir.make_channel' op failed to infer returned types}}
  %0 = velkir.make_channel(%a) {velkir.channel.kind = "cross_core"} : !ub -> <!ub, 1, same_core>
  return
}

// -----

// No slot at all: the generated check passes, the rule refuses.
func.func @no_slots() {
  // expected-error @+1 {{'velkir.make_channel' op requires at least one slot operand}}
  %0 = "velkir.make_channel"() : () -> !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 1, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @channel_slot_operand(%a: !ub, %ch: !velkir.channel<!ub, 1, same_core>) {
  // expected-error @+1 {{'velkir.make_channel' op operand #1 must be variadic of VELKIR Tensor type, but got '!velkir.channel<}}
  %0 = "velkir.make_channel"(%a, %ch) : (!ub, !velkir.channel<!ub, 1, same_core>) -> !velkir.channel<!ub, 2, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @make_channel_count(%a: !ub) {
  // expected-error @+1 {{1 operands present, but expected 2}}
  %0 = velkir.make_channel(%a) : !ub, !ub -> <!ub, 1, same_core>
  return
}

//===----------------------------------------------------------------------===//
// channel_produce, channel_consume
//===----------------------------------------------------------------------===//

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub32 = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @consume_layout(%ch: !velkir.channel<!ub, 2, same_core>) {
  // expected-error @+1 {{'velkir.channel_consume' op selected Tensor must carry the declared slot layout}}
  %0 = velkir.channel_consume %ch : <!ub, 2, same_core> -> !ub32
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub32 = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @produce_layout(%ch: !velkir.channel<!ub, 2, same_core>) {
  // expected-error @+1 {{'velkir.channel_produce' op selected Tensor must carry the declared slot layout}}
  %0 = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub32
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @consume_not_channel(%a: !ub) {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = velkir.channel_consume %a : !ub -> !ub
  return
}

//===----------------------------------------------------------------------===//
// Resources
//===----------------------------------------------------------------------===//

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @slot_missing(%a: !ub, %r: none) {
  // expected-error @+1 {{'velkir.channel_slot' op requires attribute 'slot'}}
  %0 = "velkir.channel_slot"(%a, %r) : (!ub, none) -> !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @slot_width(%a: !ub, %r: none) {
  // expected-error @+1 {{'velkir.channel_slot' op attribute 'slot' failed to satisfy constraint: 64-bit signless integer attribute}}
  %0 = "velkir.channel_slot"(%a, %r) <{slot = 1 : i32}> : (!ub, none) -> !ub
  return
}

// -----

// The type relation stops verification before the inferred type is compared.
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub32 = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @slot_same_type(%a: !ub, %r: none) {
  // expected-error @+1 {{'velkir.channel_slot' op failed to verify that all of {memref, res} have same type}}
  %0 = "velkir.channel_slot"(%a, %r) <{slot = 1 : i64}> : (!ub, none) -> !ub32
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @slot_resource(%a: !ub, %r: i64) {
  // expected-error @+1 {{'velkir.channel_slot' op operand #1 must be none type, but got 'i64'}}
  %0 = "velkir.channel_slot"(%a, %r) <{slot = 1 : i64}> : (!ub, i64) -> !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @slot_parse(%a: !ub, %r: none) {
  // expected-error @+1 {{'velkir.channel_slot' op attribute 'slot' failed to satisfy constraint: 64-bit signless integer attribute}}
  %0 = velkir.channel_slot %a, %r {slot = 1 : i32} : !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @cross_core_unit(%a: !ub) {
  // expected-error @+1 {{'velkir.buffer_resource' op attribute 'cross_core' failed to satisfy constraint: unit attribute}}
  %0 = velkir.buffer_resource %a {cross_core = 1 : i64} : !ub
  return
}

// -----

func.func @read_completion_index(%r: index) {
  // expected-error @+1 {{'velkir.buffer_read_completion' op operand #0 must be 64-bit signless integer, but got 'index'}}
  "velkir.buffer_read_completion"(%r) : (index) -> ()
  return
}

// -----

func.func @read_completion_float(%r: f32) {
  // expected-error @+1 {{invalid kind of type specified}}
  velkir.buffer_read_completion %r : f32
  return
}

// -----

func.func @channel_resource_type() {
  // expected-error @+1 {{'velkir.channel_resource' op result #0 must be none type, but got 'i64'}}
  %0 = "velkir.channel_resource"() : () -> i64
  return
}

// -----

func.func @reset_sync_id_bool() {
  // expected-error @+1 {{'velkir.resource_boundary' op attribute 'reset_sync_id' failed to satisfy constraint: bool attribute}}
  velkir.resource_boundary {reset_sync_id = 1 : i32}
  return
}

//===----------------------------------------------------------------------===//
// Waits
//===----------------------------------------------------------------------===//

// -----

!ubi = !velkir.tensor<<ub, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @wait_ub(%t: !ubi, %k: !velkir.coord<(1, 2)>, %v: i32) {
  // expected-error @+1 {{'velkir.cube_busy_wait' op supports only GM memrefs, got ub}}
  velkir.cube_busy_wait %t, %k, %v : !ubi, !velkir.coord<(1, 2)>, i32
  return
}

// -----

!gms = !velkir.tensor<<gm, si32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @wait_si32(%t: !gms, %k: !velkir.coord<(1, 2)>, %v: si32) {
  // expected-error @+1 {{'velkir.vec_busy_wait' op requires an int32 or uint32 GM element type, got 'si32'}}
  velkir.vec_busy_wait %t, %k, %v : !gms, !velkir.coord<(1, 2)>, si32
  return
}

// -----

!gmh = !velkir.tensor<<gm, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @wait_f32(%t: !gmh, %k: !velkir.coord<(1, 2)>, %v: f32) {
  // expected-error @+1 {{'velkir.try_wait' op requires an int32 or uint32 GM element type, got 'f32'}}
  %0 = velkir.try_wait %t, %k, %v : !gmh, !velkir.coord<(1, 2)>, f32
  return
}

// -----

!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @try_wait_value(%t: !gm, %k: !velkir.coord<(1, 2)>, %v: i64) {
  // expected-error @+1 {{'velkir.try_wait' op expected value type 'i64' does not match memref element type 'i32'}}
  %0 = velkir.try_wait %t, %k, %v : !gm, !velkir.coord<(1, 2)>, i64
  return
}

// -----

!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @pause_negative(%t: !gm, %k: !velkir.coord<(1, 2)>, %v: i32) {
  // expected-error @+1 {{'velkir.cube_busy_wait' op requires pause_nops >= 0, got -1}}
  velkir.cube_busy_wait %t, %k, %v {pause_nops = -1 : i64} : !gm, !velkir.coord<(1, 2)>, i32
  return
}

// -----

// A pause of 0 goes on to the coordinate check.
!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @pause_zero_coord(%t: !gm, %k: !velkir.coord<(16, 2)>, %v: i32) {
  // expected-error @+1 {{'velkir.vec_busy_wait' op coord[0]}}
  velkir.vec_busy_wait %t, %k, %v {pause_nops = 0 : i64} : !gm, !velkir.coord<(16, 2)>, i32
  return
}

// -----

!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @cmp_range(%t: !gm, %k: !velkir.coord<(1, 2)>, %v: i32) {
  // expected-error @+1 {{'velkir.cube_busy_wait' op attribute 'cmp' failed to satisfy constraint: Comparison operator for cube/vec_busy_wait and try_wait}}
  velkir.cube_busy_wait %t, %k, %v {cmp = 6 : i32} : !gm, !velkir.coord<(1, 2)>, i32
  return
}

// -----

!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @pause_width(%t: !gm, %k: !velkir.coord<(1, 2)>, %v: i32) {
  // expected-error @+1 {{'velkir.cube_busy_wait' op attribute 'pause_nops' failed to satisfy constraint: 64-bit signless integer attribute}}
  "velkir.cube_busy_wait"(%t, %k, %v) <{pause_nops = 5 : i32}> : (!gm, !velkir.coord<(1, 2)>, i32) -> ()
  return
}

// -----

!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @try_wait_result(%t: !gm, %k: !velkir.coord<(1, 2)>, %v: i32) {
  // expected-error @+1 {{'velkir.try_wait' op result #0 must be 1-bit signless integer, but got 'i32'}}
  %0 = "velkir.try_wait"(%t, %k, %v) : (!gm, !velkir.coord<(1, 2)>, i32) -> i32
  return
}

// -----

// make_channel reads one or more slot types.
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @make_channel_no_types() {
  // expected-error @+1 {{expected non-function type}}
  %0 = velkir.make_channel() : -> <!ub, 1, same_core>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @make_channel_no_slots() {
  // expected-error @+1 {{0 operands present, but expected 1}}
  %0 = velkir.make_channel() : !ub -> <!ub, 1, same_core>
  return
}
