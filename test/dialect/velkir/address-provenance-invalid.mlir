// RUN: velkir-opt %s --split-input-file -verify-diagnostics

// The rules that rest on address provenance, through the verifiers of the
// typed windows (storage_cast, dtype-changing reinterpret_view), the legacy
// dtype-changing pointer pairs (make_memref) and raw pointers
// (extract_pointer).

!f32x16 = !velkir.tensor<<ub, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!f16x32 = !velkir.tensor<<ub, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

// An allocation without a fixed address is aligned for every element type.
func.func @typed_window_in_allocation(%l: !velkir.layout<<(16)>, <(1)>>) {
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16)>, <(1)>>) -> !f32x16
  %c = velkir.storage_cast %a {dtype = f16} : !f32x16 -> !f16x32
  return
}

// -----

!f32x12 = !velkir.tensor<<ub, f32>, <<(12)>, <(1)>>, <<(12)>, <(1)>>, identity>

func.func @typed_window_exceeds_argument(%u: !f32x12) {
  // expected-error @+1 {{'velkir.storage_cast' op typed window at byte offset 0 requires 64 bytes, exceeding root storage capacity 48 bytes}}
  %c = velkir.storage_cast %u {dtype = f16} : !f32x12 -> !velkir.tensor<<ub, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
  return
}

// -----

!f32x12 = !velkir.tensor<<ub, f32>, <<(12)>, <(1)>>, <<(12)>, <(1)>>, identity>

// The address of an argument is unknown: only the same element type passes.
func.func @typed_window_unknown_root_address(%u: !f32x12) {
  %same = velkir.storage_cast %u {dtype = f32} : !f32x12 -> !f32x12
  // expected-error @+1 {{'velkir.storage_cast' op cannot prove effective allocation-root alignment for destination dtype}}
  %c = velkir.storage_cast %u {dtype = f16} : !f32x12 -> !velkir.tensor<<ub, f16>, <<(24)>, <(1)>>, <<(24)>, <(1)>>, identity>
  return
}

// -----

!f16x32 = !velkir.tensor<<ub, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

func.func @typed_window_misaligned_offset(%l: !velkir.layout<<(32)>, <(1)>>) {
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32)>, <(1)>>) -> !f16x32
  // expected-error @+1 {{'velkir.storage_cast' op accumulated byte offset 2 is not aligned to destination element width 4}}
  %c = velkir.storage_cast %a {dtype = f32, offset_bytes = 2} : !f16x32 -> !velkir.tensor<<ub, f32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// -----

!f32x16 = !velkir.tensor<<ub, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @typed_window_fixed_address(%l: !velkir.layout<<(16)>, <(1)>>) {
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 4100 : i64}> : (!velkir.layout<<(16)>, <(1)>>) -> !f32x16
  %ok = velkir.storage_cast %a {dtype = i32} : !f32x16 -> !velkir.tensor<<ub, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  // expected-error @+1 {{'velkir.storage_cast' op fixed on-chip address is not aligned for destination dtype}}
  %c = velkir.storage_cast %a {dtype = f64} : !f32x16 -> !velkir.tensor<<ub, f64>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @typed_window_in_global_memory(%g: !gm) {
  // expected-error @+1 {{'velkir.storage_cast' op supports only on-chip Tensors}}
  %c = velkir.storage_cast %g {dtype = f16} : !gm -> !velkir.tensor<<gm, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>

// A reinterpretation under another element type is a typed window too.
func.func @retyped_reinterpretation(%u: !ub) {
  %t = velkir.make_tile() : <(4, 32)>
  // expected-error @+1 {{'velkir.reinterpret_view' op cannot prove effective allocation-root alignment for destination dtype}}
  %r = velkir.reinterpret_view %u, %t {dtype = f16} : !ub, <(4, 32)>
  return
}

// -----

// Every root a selection may address is checked, in candidate order.
!f32x16 = !velkir.tensor<<ub, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!f32x25 = !velkir.tensor<<ub, f32>, <<(25)>, <(1)>>, <<(25)>, <(1)>>, identity>

func.func @typed_window_per_candidate(%l16: !velkir.layout<<(16)>, <(1)>>, %l25: !velkir.layout<<(25)>, <(1)>>, %s: i64) {
  %a = "velkir.onchip_alloc"(%l16) : (!velkir.layout<<(16)>, <(1)>>) -> !f32x16
  %big = "velkir.onchip_alloc"(%l25) : (!velkir.layout<<(25)>, <(1)>>) -> !f32x25
  %t = velkir.make_tile() : <(16)>
  %b = velkir.local_slice %big, %t {offset_bytes = 36} : !f32x25, <(16)>
  %x = velkir.tensor_select %s, %a, %b : !f32x16
  // expected-error @+1 {{'velkir.storage_cast' op accumulated byte offset 36 is not aligned to destination element width 8}}
  %c = velkir.storage_cast %x {dtype = f64} : !f32x16 -> !velkir.tensor<<ub, f64>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// A legacy pair in global memory must keep the byte span; its root address
// need not be known.
func.func @legacy_gm_pair(%g: !gm16, %l: !velkir.layout<<(32, 32)>, <(32, 1)>>, %h: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  %p = velkir.extract_pointer %g {dtype = i8} : !gm16
  %t = velkir.make_memref %p, %l : <gm, i8>, <<(32, 32)>, <(32, 1)>> -> <<gm, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  // expected-error @+1 {{'velkir.make_memref' op legacy GM dtype-changing pointer pair must be strictly span-preserving}}
  %s = velkir.make_memref %p, %h : <gm, i8>, <<(16, 32)>, <(32, 1)>> -> <<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

!ub16 = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// On chip, the root's address must be known to be aligned: an allocation
// without a fixed address is; an argument is not. The exact dtype view of
// the source is no legacy pair at all.
func.func @legacy_onchip_pair(%u: !ub16, %l16: !velkir.layout<<(16, 32)>, <(32, 1)>>, %l: !velkir.layout<<(32, 32)>, <(32, 1)>>, %v: !velkir.layout<<(16, 64)>, <(64, 1)>>) {
  %a = "velkir.onchip_alloc"(%l16) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !ub16
  %pa = velkir.extract_pointer %a {dtype = i8} : !ub16
  %ta = velkir.make_memref %pa, %l : <ub, i8>, <<(32, 32)>, <(32, 1)>> -> <<ub, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  %pu = velkir.extract_pointer %u {dtype = i8} : !ub16
  %tv = velkir.make_memref %pu, %v : <ub, i8>, <<(16, 64)>, <(64, 1)>> -> <<ub, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
  // expected-error @+1 {{'velkir.make_memref' op legacy on-chip typed window cannot prove effective root alignment}}
  %tu = velkir.make_memref %pu, %l : <ub, i8>, <<(32, 32)>, <(32, 1)>> -> <<ub, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  return
}

// -----

!ub16 = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @raw_pointer_other_location(%u: !ub16) {
  // expected-error @+1 {{'velkir.extract_pointer' op result must preserve the source memory location and use the requested dtype}}
  %p = "velkir.extract_pointer"(%u) : (!ub16) -> !velkir.ptr<l1, f16>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

// A raw pointer carries no offset: a fixed slice is fine, an interval slice
// is refused through views and through loop-carried values.
func.func @raw_pointer_of_fixed_slice(%g: !gm) {
  %c = velkir.make_coord() : <(1, -2)>
  %s = velkir.memref_slice %g, %c : !gm, <(1, -2)>
  %v = velkir.permute_view %s dims = [1, 0] : !velkir.tensor<<gm, f32>, <<(1, 8)>, <(8, 1)>>, <<(1, 8)>, <(8, 1)>>, identity>
  %p = velkir.extract_pointer %v : !velkir.tensor<<gm, f32>, <<(8, 1)>, <(1, 8)>>, <<(8, 1)>, <(1, 8)>>, identity>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!row = !velkir.tensor<<gm, f32>, <<(2, 8)>, <(8, 1)>>, <<(2, 8)>, <(8, 1)>>, identity>

func.func @raw_pointer_of_interval_slice(%g: !gm) {
  %c = velkir.make_coord() : <(1, -2)>
  %z = velkir.make_shape() : <(2, 1)>
  %s = velkir.memref_slice %g, %c, %z : !gm, <(1, -2)>, !velkir.shape<(2, 1)>
  %r = velkir.reshape_view %s new_shape = [16] : !row
  // expected-error @+1 {{'velkir.extract_pointer' op cannot extract a raw pointer from interval memref_slice provenance; consume the address view through an offset-aware operation}}
  %p = velkir.extract_pointer %r : !velkir.tensor<<gm, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!row = !velkir.tensor<<gm, f32>, <<(2, 8)>, <(8, 1)>>, <<(2, 8)>, <(8, 1)>>, identity>

func.func @raw_pointer_of_carried_interval_slice(%g: !gm, %lb: index, %ub: index, %st: index) {
  %c = velkir.make_coord() : <(1, -2)>
  %z = velkir.make_shape() : <(2, 1)>
  %s = velkir.memref_slice %g, %c, %z : !gm, <(1, -2)>, !velkir.shape<(2, 1)>
  %r = scf.for %i = %lb to %ub step %st iter_args(%it = %s) -> (!row) {
    // expected-error @+1 {{'velkir.extract_pointer' op cannot extract a raw pointer from interval memref_slice provenance; consume the address view through an offset-aware operation}}
    %p = velkir.extract_pointer %it : !row
    scf.yield %it : !row
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// Two windows defined in terms of each other (possible before dominance is
// checked): the walks along their chain end, and only dominance fails.
func.func @window_definition_cycle() {
  %t = velkir.make_tile() : <(32, 32)>
  // expected-error @+1 {{operand #0 does not dominate this use}}
  %a = velkir.local_slice %b, %t : !ub, <(32, 32)>
  // expected-note @+1 {{operand defined here}}
  %b = velkir.local_slice %a, %t : !ub, <(32, 32)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// Forty selections of one allocation, each taking the previous one twice,
// make 2^40 paths: the range walk gives up instead of following them all.
func.func @selections_share_one_allocation(%l: !velkir.layout<<(32, 32)>, <(32, 1)>>, %c: i1) {
  %s0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 32)>, <(32, 1)>>) -> !ub
  %s1 = arith.select %c, %s0, %s0 : !ub
  %s2 = arith.select %c, %s1, %s1 : !ub
  %s3 = arith.select %c, %s2, %s2 : !ub
  %s4 = arith.select %c, %s3, %s3 : !ub
  %s5 = arith.select %c, %s4, %s4 : !ub
  %s6 = arith.select %c, %s5, %s5 : !ub
  %s7 = arith.select %c, %s6, %s6 : !ub
  %s8 = arith.select %c, %s7, %s7 : !ub
  %s9 = arith.select %c, %s8, %s8 : !ub
  %s10 = arith.select %c, %s9, %s9 : !ub
  %s11 = arith.select %c, %s10, %s10 : !ub
  %s12 = arith.select %c, %s11, %s11 : !ub
  %s13 = arith.select %c, %s12, %s12 : !ub
  %s14 = arith.select %c, %s13, %s13 : !ub
  %s15 = arith.select %c, %s14, %s14 : !ub
  %s16 = arith.select %c, %s15, %s15 : !ub
  %s17 = arith.select %c, %s16, %s16 : !ub
  %s18 = arith.select %c, %s17, %s17 : !ub
  %s19 = arith.select %c, %s18, %s18 : !ub
  %s20 = arith.select %c, %s19, %s19 : !ub
  %s21 = arith.select %c, %s20, %s20 : !ub
  %s22 = arith.select %c, %s21, %s21 : !ub
  %s23 = arith.select %c, %s22, %s22 : !ub
  %s24 = arith.select %c, %s23, %s23 : !ub
  %s25 = arith.select %c, %s24, %s24 : !ub
  %s26 = arith.select %c, %s25, %s25 : !ub
  %s27 = arith.select %c, %s26, %s26 : !ub
  %s28 = arith.select %c, %s27, %s27 : !ub
  %s29 = arith.select %c, %s28, %s28 : !ub
  %s30 = arith.select %c, %s29, %s29 : !ub
  %s31 = arith.select %c, %s30, %s30 : !ub
  %s32 = arith.select %c, %s31, %s31 : !ub
  %s33 = arith.select %c, %s32, %s32 : !ub
  %s34 = arith.select %c, %s33, %s33 : !ub
  %s35 = arith.select %c, %s34, %s34 : !ub
  %s36 = arith.select %c, %s35, %s35 : !ub
  %s37 = arith.select %c, %s36, %s36 : !ub
  %s38 = arith.select %c, %s37, %s37 : !ub
  %s39 = arith.select %c, %s38, %s38 : !ub
  %s40 = arith.select %c, %s39, %s39 : !ub
  // expected-error @+1 {{'velkir.storage_cast' op requires statically known allocation candidates, byte origins and capacities}}
  %x = velkir.storage_cast %s40 {dtype = i16} : !ub -> !velkir.tensor<<ub, i16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  return
}
