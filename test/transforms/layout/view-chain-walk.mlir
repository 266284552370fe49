// RUN: velkir-opt %s --split-input-file --test-velkir-view-resolver --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Following a view chain: roots, axis maps, ranks, storage stride modes,
// residual offsets and the leaf queries, each shown through the resolution
// of a marked operation. Roots are named by their `test.name`, block
// arguments as arg<N>.

!ub1 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay1 = !velkir.layout<<(64)>, <(1)>>
!ub2 = !velkir.tensor<<ub, f16>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!big = !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!win = !velkir.tensor<<ub, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>

// A region argument forwards the outer allocation; a selection over views
// of one allocation has that allocation as root, over two allocations of one
// type the selection itself, over allocations of different types it fails.
func.func @roots(%l: !lay1, %a: !ub2, %b: !ub2, %s: i64, %c: !big, %d: !win) {
  %k = arith.constant 256 : i64
  %p = velkir.make_pointer %k : <ub, f16>
  %m = velkir.make_memref %p, %l {test.name = "buf"} : <ub, f16>, !lay1 -> !ub1
  velkir.vf(%m : !ub1) {
  ^bb0(%arg: !ub1):
    %c0 = arith.constant 0 : index
    // expected-remark @+1 {{rank 1; root buf; root rank 1; offset 0}}
    %r = velkir.raw_reg.load %arg[%c0] {test.resolve = {operand = 0, root, offset}} : !ub1, index -> <f16>
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  // expected-remark @+1 {{rank 2; root sel; root rank 2}}
  %0 = velkir.tensor_select %s, %a, %b {test.name = "sel", test.resolve = {root}} : !ub2
  %t = velkir.make_tile() : <(4, 8)>
  %v0 = velkir.local_slice %c, %t : !big, <(4, 8)>
  %v1 = velkir.local_slice %c, %t {offset_bytes = 64 : i64} : !big, <(4, 8)>
  // expected-remark @+1 {{rank 2; root arg4; root rank 2}}
  %1 = velkir.tensor_select %s, %v0, %v1 {test.resolve = {root}} : !velkir.tensor<<ub, f16>, <<(4, 8)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>
  %t16 = velkir.make_tile() : <(4, 16)>
  %v2 = velkir.local_slice %c, %t16 : !big, <(4, 16)>
  // expected-error-re @+1 {{cannot resolve requested storage for {{.*}}; reason: selected views of different allocations require matching root layouts; select storage before forming the view{{$}}}}
  %2 = velkir.tensor_select %s, %d, %v2 {test.resolve = {root}} : !win
  // expected-remark @-1 {{invalid}}
  return
}

// -----

!gm3 = !velkir.tensor<<gm, f16>, <<(4, 8, 16)>, <(128, 16, 1)>>, <<(4, 8, 16)>, <(128, 16, 1)>>, identity>
!gm2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

// Root axes in the view: a permutation moves them, a rank-reducing slice
// drops leading ones, an identity reshape passes them, an axis beyond the
// root's rank is -1 without a report; a reshape that changes the shape
// reports through the first leaf that needs the map.
func.func @axes(%g: !gm3, %g2: !gm2) {
  // expected-remark @+1 {{rank 3; axes [0: 1, 1: 2, 2: 0, 3: -1]}}
  %p = velkir.permute_view %g dims = [2, 0, 1] {test.resolve = {axes = [0, 1, 2, 3]}} : !gm3
  %t = velkir.make_tile() : <(8, 16)>
  %c = velkir.make_coord() : <(1, 0)>
  // expected-remark @+1 {{rank 2; axes [0: -1, 1: 0, 2: 1]}}
  %s = velkir.tile_slice %g, %t, %c {test.resolve = {axes = [0, 1, 2]}} : !gm3, <(8, 16)>, <(1, 0)>
  // expected-remark @+1 {{rank 2; root arg1; root rank 2; axes [0: 0, 1: 1]}}
  %same = velkir.reshape_view %g2 new_shape = [4, 8] {test.resolve = {axes = [0, 1], root}} : !gm2
  // expected-error-re @+1 {{cannot resolve requested axis map leaf 0 for {{.*}}; reason: reshape_view changes the logical shape; axes cannot be mapped through it; requested by: demo{{$}}}}
  %r = velkir.reshape_view %g2 new_shape = [2, 16] {test.resolve = {origins = [0], requester = "demo"}} : !gm2
  // expected-remark @-1 {{invalid}}
  // expected-error-re @+1 {{cannot resolve requested rank for {{.*}}; reason: value has no effective memref type{{$}}}}
  %k = arith.constant {test.resolve = {}} 7 : i64
  // expected-remark @-1 {{invalid}}
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(4, 32)>, <(32, 1)>>, <<(4, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!lay = !velkir.layout<<(8, 64)>, <(64, 1)>>

// Storage stride modes: a local slice without a declared slot layout packs
// compactly, one with the full-slot attribute uses its source's strides, the
// flags accumulate along the chain; L1 is always plain; a carried compact
// allocation is compact; candidates must agree.
func.func @modes(%u: !ub, %l: !l1, %lay: !lay, %s: i64, %b: i1) {
  %t = velkir.make_tile() : <(4, 32)>
  // expected-remark @+1 {{rank 2; mode compact=1 full_slot=0}}
  %a = velkir.local_slice %u, %t {test.resolve = {stride_mode}} : !ub, <(4, 32)>
  // expected-remark @+1 {{rank 2; mode compact=0 full_slot=0}}
  %d = velkir.local_slice %u, %t {velkir.declared_slot_layout, test.resolve = {stride_mode}} : !ub, <(4, 32)>
  // expected-remark @+1 {{rank 2; mode compact=0 full_slot=1}}
  %f = velkir.local_slice %u, %t {velkir.declared_slot_layout, velkir.buffer.full_slot_src_stride, test.resolve = {stride_mode}} : !ub, <(4, 32)>
  %t2 = velkir.make_tile() : <(2, 32)>
  // expected-remark @+1 {{rank 2; mode compact=1 full_slot=1}}
  %n = velkir.local_slice %f, %t2 {test.resolve = {stride_mode}} : !w, <(2, 32)>
  // expected-remark @+1 {{rank 2; mode compact=0 full_slot=0}}
  %x = velkir.local_slice %l, %t {test.resolve = {stride_mode}} : !l1, <(4, 32)>
  // expected-error @+1 {{cannot resolve requested storage provenance for}}
  %q = velkir.tensor_select %s, %a, %d {test.resolve = {stride_mode}} : !w
  // expected-remark @-1 {{invalid}}
  // expected-error @+1 {{reason: select branches use different compact/full-slot stride modes}}
  %e = arith.select %b, %a, %d {test.resolve = {stride_mode}} : !w
  // expected-remark @-1 {{invalid}}
  // expected-remark @+1 {{rank 2; mode compact=1 full_slot=0}}
  %same = arith.select %b, %a, %a {test.resolve = {stride_mode}} : !w
  %k = arith.constant 256 : i64
  %p = velkir.make_pointer %k : <ub, f16>
  // expected-remark @+1 {{rank 2; mode compact=1 full_slot=0}}
  %m = velkir.make_memref %p, %lay {velkir.buffer.carried_compact, test.resolve = {stride_mode}} : <ub, f16>, !lay -> !ub
  return
}

// -----

!ui8 = !velkir.tensor<<ub, i8>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!w8 = !velkir.tensor<<ub, i8>, <<(4, 32)>, <(32, 1)>>, <<(4, 32)>, <(32, 1)>>, identity>

// Residual offsets count elements of the resolver's width: byte offsets that
// are not whole elements fail, nested slices add up, selections select.
func.func @residuals(%u: !ui8, %s: i64, %b: i1, %n: i64) {
  %t = velkir.make_tile() : <(4, 32)>
  // expected-remark @+1 {{rank 2; residual 3}}
  %a = velkir.local_slice %u, %t {offset_bytes = 6 : i64, test.resolve = {residual, width = 16}} : !ui8, <(4, 32)>
  // expected-error-re @+1 {{cannot resolve requested residual offset for {{.*}}; reason: local_slice byte offset is not element aligned{{$}}}}
  %bad = velkir.local_slice %u, %t {offset_bytes = 5 : i64, test.resolve = {residual, width = 16}} : !ui8, <(4, 32)>
  // expected-remark @-1 {{invalid}}
  %t2 = velkir.make_tile() : <(2, 32)>
  // expected-remark @+1 {{rank 2; offset 5; residual 5}}
  %in = velkir.local_slice %a, %t2 {offset_bytes = 4 : i64, test.resolve = {offset, residual, width = 16}} : !w8, <(2, 32)>
  // expected-error @+1 {{reason: local_slice element type has zero bit width}}
  %zero = velkir.local_slice %u, %t {offset_bytes = 6 : i64, test.resolve = {residual, width = 0}} : !ui8, <(4, 32)>
  // expected-remark @-1 {{invalid}}
  %a2 = velkir.local_slice %u, %t : !ui8, <(4, 32)>
  // expected-remark @+1 {{rank 2; residual select(eq(arg1, 0), 3, 0)}}
  %sel = velkir.tensor_select %s, %a, %a2 {test.resolve = {residual, width = 16}} : !w8
  // expected-remark @+1 {{rank 2; residual select(arg2, 3, 0)}}
  %pick = arith.select %b, %a, %a2 {test.resolve = {residual, width = 16}} : !w8
  // A run-time byte offset is converted exactly, in whole elements: one
  // shown to be a multiple of the element size divides, another is refused.
  %np = velkir.assume_positive %n {test.name = "n"} : i64
  // expected-error @+1 {{reason: local_slice run-time byte offset is not shown to be a multiple of the element size (2 bytes); compute it from a whole number of elements, e.g. arith.muli %k, %c2}}
  %dyn = velkir.local_slice %u, %t offset(%np) {test.resolve = {residual, width = 16}} : !ui8, <(4, 32)>
  // expected-remark @-1 {{invalid}}
  %c6k = arith.constant 6 : i64
  %n6 = arith.muli %n, %c6k : i64
  %c4k = arith.constant 4 : i64
  %n6p4 = arith.addi %n6, %c4k : i64
  %even = velkir.assume_positive %n6p4 : i64
  // expected-remark @+1 {{rank 2; residual divu(}}
  %whole = velkir.local_slice %u, %t offset(%even) {test.resolve = {residual, width = 16}} : !ui8, <(4, 32)>
  %c3k = arith.constant 3 : i64
  %n6p3 = arith.addi %n6, %c3k : i64
  %odd3 = velkir.assume_positive %n6p3 : i64
  // expected-error @+1 {{reason: local_slice run-time byte offset is not shown to be a multiple}}
  %part = velkir.local_slice %u, %t offset(%odd3) {test.resolve = {residual, width = 16}} : !ui8, <(4, 32)>
  // expected-remark @-1 {{invalid}}
  %c40k = arith.constant 40 : i64
  %c40 = velkir.assume_positive %c40k : i64
  // expected-remark @+1 {{rank 2; residual 20}}
  %c = velkir.local_slice %u, %t offset(%c40) {test.resolve = {residual, width = 16}} : !ui8, <(4, 32)>
  %c41k = arith.constant 41 : i64
  %c41 = velkir.assume_positive %c41k : i64
  // expected-error @+1 {{reason: local_slice byte offset is not element aligned}}
  %odd = velkir.local_slice %u, %t offset(%c41) {test.resolve = {residual, width = 16}} : !ui8, <(4, 32)>
  // expected-remark @-1 {{invalid}}
  // Sub-byte elements: two 4-bit elements per byte.
  // expected-remark @+1 {{rank 2; residual mul(n, 2)}}
  %nib = velkir.local_slice %u, %t offset(%np) {test.resolve = {residual, width = 4}} : !ui8, <(4, 32)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(4, 8, 32)>, <(256, 32, 1)>>, <<(4, 8, 32)>, <(256, 32, 1)>>, identity>
!ub2 = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>

// Leaf queries: dynamic tile leaves take the make_tile operands, rounded
// down to a declared alignment of 2 or more; coordinates take the make_coord
// operands; a dynamic leaf without an operand has no source.
func.func @leaves(%u: !ub2, %k: i64, %g: !velkir.tensor<<gm, f16>, <<(64, 64)>, <(64, 1)>>, <<(64, 64)>, <(64, 1)>>, identity>, %coord: !velkir.coord<(0, -1)>) {
  %t = velkir.make_tile(%k) : <(4, -1)>
  // expected-remark @+1 {{rank 2; extents [0: 4, 1: arg1]}}
  %a = velkir.local_slice %u, %t {test.resolve = {extents = [0, 1]}} : !ub2, <(4, -1)>
  %ta = velkir.make_tile(%k) : <(4, -1), align = [1, 16]>
  // expected-remark @+1 {{rank 2; extents [1: mul(divu(arg1, 16), 16)]}}
  %b = velkir.local_slice %u, %ta {test.resolve = {extents = [1]}} : !ub2, <(4, -1), align = [1, 16]>
  %t1 = velkir.make_tile(%k) : <(4, -1), align = [1, 1]>
  // expected-remark @+1 {{rank 2; extents [1: arg1]}}
  %c = velkir.local_slice %u, %t1 {test.resolve = {extents = [1]}} : !ub2, <(4, -1), align = [1, 1]>
  %tt = velkir.make_tile() : <(16, 32)>
  // A coordinate that is not built by make_coord has no SSA source for its
  // dynamic leaf.
  // expected-error-re @+1 {{cannot resolve requested coord leaf 1 for <block argument> of type '!velkir.coord<(0, -1)>' at index: 3; reason: dynamic leaf has no explicit SSA source{{$}}}}
  %d = velkir.tile_slice %g, %tt, %coord {test.resolve = {offset}} : !velkir.tensor<<gm, f16>, <<(64, 64)>, <(64, 1)>>, <<(64, 64)>, <(64, 1)>>, identity>, <(16, 32)>, <(0, -1)>
  // expected-remark @-1 {{invalid}}
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// A local slice that changes the layout map kind is a root for the root and
// axis walks, not for the stride mode and residual offset walks.
func.func @remap(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  %n = velkir.local_slice %u, %t {layout_map = 1, offset_bytes = 64 : i64} : !ub, <(16, 16)>
  %n0 = velkir.make_tile() : <(8, 16)>
  // expected-remark-re @+1 {{rank 2; root velkir.local_slice; root rank 2; offset 32; residual 32; origins [0: 0, 1: 0]; mode compact=1 full_slot=0; axes [0: 0, 1: 1]{{$}}}}
  %v = velkir.local_slice %n, %n0 {test.resolve = {root, offset, residual, origins = [0, 1], stride_mode, axes = [0, 1]}} : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, <(8, 16)>
  return
}
