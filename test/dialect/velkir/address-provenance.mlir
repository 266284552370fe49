// RUN: velkir-opt %s --split-input-file --test-velkir-address-provenance --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Where addresses point: for each marked operation the step of its first
// result, its allocation root, its byte origin and the (root, origin,
// capacity) ranges it may address. Roots are named by their `test.name`.

!ub = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!ui8 = !velkir.tensor<<ub, i8>, <<(32, 128)>, <(128, 1)>>, <<(32, 128)>, <(128, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!lay = !velkir.layout<<(32, 64)>, <(64, 1)>>

// Steps: allocations and entry arguments are roots; a storage cast is a
// typed boundary; a tensor re-made over its own pointer forwards to it, over
// a pointer of another element type it is a boundary; a tensor over a
// constructed pointer is a root, over a scalar pointer it is opaque.
func.func @steps(%u: !ub, %g: !gm, %l: !lay, %c: !velkir.coord<(1, -1)>, %gi: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) {
  // expected-remark @+1 {{step Root, root alloc, origin 0, ranges [(alloc, 0, 4096)]}}
  %a = "velkir.onchip_alloc"(%l) {test.name = "alloc", test.provenance} : (!lay) -> !ub
  // expected-remark @+1 {{step Boundary, root alloc, origin 0, ranges [(alloc, 0, 4096)]}}
  %cast = velkir.storage_cast %a {dtype = f16, test.provenance} : !ub -> !ub
  %p = velkir.extract_pointer %a : !ub
  // expected-remark @+1 {{step Forward, root alloc, origin 0, ranges [(alloc, 0, 4096)]}}
  %same = velkir.make_memref %p, %l {test.provenance} : <ub, f16>, !lay -> !ub
  %p8 = velkir.extract_pointer %a {dtype = i8} : !ub
  // expected-remark @+1 {{step Boundary, root alloc, origin 0, ranges [(alloc, 0, 4096)]}}
  %other = velkir.make_memref %p8, %l {test.provenance} : <ub, i8>, !lay -> !velkir.tensor<<ub, i8>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
  %k = arith.constant 4096 : i64
  %mp = velkir.make_pointer %k : <ub, f16>
  // expected-remark @+1 {{step Root, root fixed, origin 0, ranges [(fixed, 0, 4096)]}}
  %fixed = velkir.make_memref %mp, %l {test.name = "fixed", test.provenance} : <ub, f16>, !lay -> !ub
  // The capacity given on the tensor wins over its footprint.
  // expected-remark @+1 {{step Root, root sized, origin 0, ranges [(sized, 0, 8192)]}}
  %sized = velkir.make_memref %mp, %l {storage_size_bytes = 8192, test.name = "sized", test.provenance} : <ub, f16>, !lay -> !ub
  %sp = velkir.scalar_ptr %gi, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, -1)> -> <gm, i32>
  // expected-remark @+1 {{step Opaque, root none, origin none, ranges none}}
  %opaque = velkir.make_memref %sp, %l {test.provenance} : <gm, i32>, !lay -> !velkir.tensor<<gm, i32>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
  // An on-chip argument holds its footprint; one in global memory has no
  // known capacity, so it gives a root and an origin but no range.
  // expected-remark @+1 {{step Boundary, root argument 0, origin 0, ranges [(argument 0, 0, 4096)]}}
  %ub = velkir.storage_cast %u {dtype = f16, test.provenance} : !ub -> !ub
  %t = velkir.make_tile() : <(32, 64)>
  %z = velkir.make_coord() : <(0, 0)>
  // expected-remark @+1 {{step Forward, root argument 1, origin 0, ranges none}}
  %gm = velkir.tile_slice %g, %t, %z {test.provenance} : !gm, <(32, 64)>, <(0, 0)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!win = !velkir.tensor<<ub, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ub48 = !velkir.tensor<<ub, f16>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 8)>, <(8, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!lay = !velkir.layout<<(32, 64)>, <(64, 1)>>

// Byte offsets of single views and their sums along a chain.
func.func @offsets(%s: !ub48, %g: !gm32, %l: !lay, %n: i64, %nz: !nz) {
  // (1 * 2) * 8 + (1 * 4) * 1 elements of 2 bytes.
  %t24 = velkir.make_tile() : <(2, 4)>
  %c11 = velkir.make_coord() : <(1, 1)>
  // expected-remark @+1 {{step Forward, root argument 0, origin 40, ranges [(argument 0, 40, 64)]}}
  %tile = velkir.tile_slice %s, %t24, %c11 {test.provenance} : !ub48, <(2, 4)>, <(1, 1)>
  // A kept axis adds nothing: 3 * 1 elements of 4 bytes.
  %c3 = arith.constant 3 : i64
  %ck = velkir.make_coord(%c3) : <(-2, -1)>
  // expected-remark @+1 {{step Forward, root argument 1, origin 12, ranges none}}
  %slice = velkir.memref_slice %g, %ck {test.provenance} : !gm32, <(-2, -1)>
  // In an NZ tensor the logical element (16, 0) lies in fractal (0, 1) at
  // row 0, column 0: 256 elements of 2 bytes.
  %t168 = velkir.make_tile() : <(16, 8)>
  %c10 = velkir.make_coord() : <(1, 0)>
  // expected-remark @+1 {{step Forward, root argument 4, origin 512, ranges none}}
  %nzt = velkir.tile_slice %nz, %t168, %c10 {test.provenance} : !nz, <(16, 8)>, <(1, 0)>
  // 128 bytes into the allocation, then one tile of 32 elements along.
  // expected-remark @+1 {{step Root, root alloc, origin 0, ranges [(alloc, 0, 4096)]}}
  %a = "velkir.onchip_alloc"(%l) {test.name = "alloc", test.provenance} : (!lay) -> !ub
  %t = velkir.make_tile() : <(16, 64)>
  %w = velkir.local_slice %a, %t {offset_bytes = 128} : !ub, <(16, 64)>
  %t132 = velkir.make_tile() : <(1, 32)>
  %c01 = velkir.make_coord() : <(0, 1)>
  // expected-remark @+1 {{step Forward, root alloc, origin 192, ranges [(alloc, 192, 4096)]}}
  %v = velkir.tile_slice %w, %t132, %c01 {test.provenance} : !win, <(1, 32)>, <(0, 1)>
  // A run-time offset leaves no origin; the range still counts offset_bytes.
  %o = velkir.assume_positive %n : i64
  // expected-remark @+1 {{step Forward, root alloc, origin none, ranges [(alloc, 64, 4096)]}}
  %r = velkir.local_slice %a, %t offset(%o) {offset_bytes = 64, test.provenance} : !ub, <(16, 64)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!dyn = !velkir.tensor<<ub, f16>, <<(16, -1)>, <(64, 1)>>, <<(16, -1)>, <(64, 1)>>, identity>
!win = !velkir.tensor<<ub, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!lay = !velkir.layout<<(32, 64)>, <(64, 1)>>

// Merges: a selection has no single root or origin but addresses each
// candidate's root, in candidate order, once per path; a tensor produced on a
// channel addresses every slot; a loop-carried value closes the loop when it comes back at
// the same offset and has no ranges when the loop moves it.
func.func @merges(%l: !lay, %sel: i64, %cond: i1, %lb: index, %ub: index, %st: index) {
  %a = "velkir.onchip_alloc"(%l) {test.name = "a"} : (!lay) -> !ub
  %t16 = velkir.make_tile() : <(16, 64)>
  %w = velkir.local_slice %a, %t16 {offset_bytes = 128} : !ub, <(16, 64)>
  %b = "velkir.onchip_alloc"(%l) {test.name = "b"} : (!lay) -> !ub
  %c = "velkir.onchip_alloc"(%l) {test.name = "c"} : (!lay) -> !ub
  // expected-remark @+1 {{step Opaque, root none, origin none, ranges [(a, 0, 4096), (b, 0, 4096)]}}
  %ts = velkir.tensor_select %sel, %a, %b {test.provenance} : !ub
  // expected-remark @+1 {{step Opaque, root none, origin none, ranges [(a, 0, 4096), (a, 0, 4096)]}}
  %as = arith.select %cond, %a, %a {test.provenance} : !ub
  %ch = velkir.make_channel(%a, %b, %c) : !ub, !ub, !ub -> <!ub, 3, same_core>
  // expected-remark @+1 {{step Opaque, root none, origin none, ranges [(a, 0, 4096), (b, 0, 4096), (c, 0, 4096)]}}
  %slot = velkir.channel_produce %ch {test.provenance} : <!ub, 3, same_core> -> !ub
  // expected-remark @+1 {{step Opaque, root none, origin none, ranges [(a, 0, 4096), (b, 0, 4096)]}}
  %either = scf.if %cond -> (!ub) {
    scf.yield %a : !ub
  } else {
    scf.yield %b : !ub
  } {test.provenance}
  %kept = scf.for %i = %lb to %ub step %st iter_args(%it = %a) -> (!ub) {
    // expected-remark @+1 {{step Boundary, root none, origin none, ranges [(a, 0, 4096)]}}
    %in = velkir.storage_cast %it {dtype = f16, test.provenance} : !ub -> !ub
    scf.yield %it : !ub
  }
  %c32 = arith.constant 32 : i64
  %td = velkir.make_tile(%c32) : <(16, -1)>
  %z = velkir.make_coord() : <(0, 0)>
  %one = velkir.make_coord() : <(0, 1)>
  %init = "velkir.tile_slice"(%a, %td, %z) : (!ub, !velkir.tile<(16, -1)>, !velkir.coord<(0, 0)>) -> !dyn
  // expected-remark @+1 {{step Forward, root a, origin 64, ranges [(a, 64, 4096)]}}
  %once = "velkir.tile_slice"(%init, %td, %one) {test.provenance} : (!dyn, !velkir.tile<(16, -1)>, !velkir.coord<(0, 1)>) -> !dyn
  %moved = scf.for %i = %lb to %ub step %st iter_args(%it = %init) -> (!dyn) {
    // expected-remark @+1 {{step Forward, root none, origin none, ranges none}}
    %next = "velkir.tile_slice"(%it, %td, %one) {test.provenance} : (!dyn, !velkir.tile<(16, -1)>, !velkir.coord<(0, 1)>) -> !dyn
    scf.yield %next : !dyn
  }
  // A region argument of a VF operation is the operand passed in.
  velkir.vf(%w : !win) {
  ^bb0(%x: !win):
    %true = arith.constant true
    // expected-remark @+1 {{step Opaque, root none, origin none, ranges [(a, 128, 4096), (a, 128, 4096)]}}
    %y = arith.select %true, %x, %x {test.provenance} : !win
    velkir.vf_yield
  }
  return
}
