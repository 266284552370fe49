// RUN: velkir-opt %s --split-input-file --test-velkir-view-resolver --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Per-leaf resolution: base offsets, strides, extents, origins, root strides
// and compact producer leaves. Static leaves come from the value's type;
// dynamic ones through its producer.

!g64 = !velkir.tensor<<gm, f16>, <<(64, 64)>, <(64, 1)>>, <<(64, 64)>, <(64, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10)>, <(1)>>, <<(10)>, <(1)>>, identity>
!u3 = !velkir.tensor<<ub, f16>, <<(4, 8, 32)>, <(256, 32, 1)>>, <<(4, 8, 32)>, <(256, 32, 1)>>, identity>
!gd = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(-1, 1)>>, <<(4, 8)>, <(-1, 1)>>, identity>

// A tile slice's offset sums coordinate * tile * source stride over the
// axes whose coordinate is not a static 0; its origin is coordinate * tile.
func.func @tile_offset(%g: !g64, %k: i64) {
  %t = velkir.make_tile() : <(16, 32)>
  %c = velkir.make_coord(%k) : <(0, -1)>
  // expected-remark @+1 {{rank 2; root arg0; root rank 2; offset mul(arg1, 32); origins [0: 0, 1: mul(arg1, 32)]}}
  %s = velkir.tile_slice %g, %t, %c {test.resolve = {offset, origins = [0, 1]}} : !g64, <(16, 32)>, <(0, -1)>
  return
}

// The extent of a tile at a coordinate: short at the tail, 0 beyond it.
func.func @tile_extent(%g: !g10) {
  %t = velkir.make_tile() : <(4)>
  %c2 = arith.constant 2 : i64
  %c = velkir.make_coord(%c2) : <(-1)>
  // expected-remark @+1 {{rank 1; extents [0: 2]}}
  %s = velkir.tile_slice %g, %t, %c {test.resolve = {extents = [0]}} : !g10, <(4)>, <(-1)>
  %c3 = arith.constant 3 : i64
  %d = velkir.make_coord(%c3) : <(-1)>
  // expected-remark @+1 {{rank 1; extents [0: 0]}}
  %s3 = velkir.tile_slice %g, %t, %d {test.resolve = {extents = [0]}} : !g10, <(4)>, <(-1)>
  return
}

// Packed strides of an identity local slice: the innermost tile extent is
// padded to 32 bytes, the outer strides are the products of the inner
// extents.
func.func @packed_strides(%u: !u3, %k: i64) {
  %t = velkir.make_tile(%k) : <(4, 8, -1)>
  // expected-remark @+1 {{rank 3; extents [2: arg1]; strides [0: mul(mul(divu(add(arg1, 15), 16), 16), 8), 1: mul(divu(add(arg1, 15), 16), 16), 2: 1]}}
  %s = velkir.local_slice %u, %t {test.resolve = {strides = [0, 1, 2], extents = [2]}} : !u3, <(4, 8, -1)>
  return
}

// A dynamic leaf of an argument that forwards nothing is read at run time.
func.func @argument_leaves(%g: !gd) {
  // expected-remark @+1 {{rank 2; extents [0: 4]; strides [0: stride(arg0, 0)]}}
  %l = velkir.extract_layout %g {test.resolve = {operand = 0, strides = [0], extents = [0]}} : !gd
  return
}

// -----

!gd = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(-1, -1)>>, <<(4, 8)>, <(-1, -1)>>, identity>
!gd2 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(-1, 1)>>, <<(4, 8)>, <(-1, 1)>>, identity>
!g32 = !velkir.tensor<<gm, f32>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!gdyn = !velkir.tensor<<gm, f32>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>
!sq = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(-1, -1)>>, <<(8, 8)>, <(-1, -1)>>, identity>

// Through views: a permutation reads the permuted source axis; a reshape
// with dynamic entries has packed row-major strides and its own dynamic
// extents; a dtype view to a narrower element doubles the outer strides and
// the innermost extent; selections chain one select per candidate, folded
// for a constant selector.
func.func @through_views(%g2: !gd2, %g: !gd, %g1: !g32, %n: i64, %gdyn: !gdyn, %s: i64, %sq: !sq) {
  // expected-remark @+1 {{rank 2; strides [0: stride(arg1, 1), 1: stride(arg1, 0)]}}
  %p = velkir.permute_view %g dims = [1, 0] {test.resolve = {strides = [0, 1]}} : !gd
  // expected-remark @+1 {{rank 3; extents [1: arg3]; strides [0: mul(arg3, 8)]}}
  %r = velkir.reshape_view %g1 new_shape = [4, -1, 8](%n) {test.resolve = {strides = [0], extents = [1]}} : !g32
  // expected-remark @+1 {{rank 2; strides [0: mul(stride(arg0, 0), 2), 1: 1]}}
  %h = velkir.dtype_view %g2 {dtype = f16, test.resolve = {strides = [0, 1]}} : !gd2
  // expected-remark @+1 {{rank 2; extents [1: mul(extent(arg4, 1), 2)]}}
  %w = velkir.dtype_view %gdyn {dtype = f16, test.resolve = {extents = [1]}} : !gdyn
  %sp = velkir.permute_view %sq dims = [1, 0] : !sq
  // expected-remark @+1 {{rank 2; strides [0: select(eq(arg5, 0), stride(arg6, 0), select(eq(arg5, 1), stride(arg6, 1), stride(arg6, 0)))]}}
  %sel = velkir.tensor_select %s, %sq, %sp, %sq {test.resolve = {strides = [0]}} : !sq
  %c1 = arith.constant 1 : i64
  // expected-remark @+1 {{rank 2; strides [0: stride(arg6, 1)]}}
  %sel1 = velkir.tensor_select %c1, %sq, %sp, %sq {test.resolve = {strides = [0]}} : !sq
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(-1, 1)>>, <<(4, 8)>, <(-1, 1)>>, identity>
!lay = !velkir.layout<<(4, -1)>, <(-1, 1)>>
!um = !velkir.tensor<<ub, f32>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>

// Memref slices add coordinate * stride (as a stride product) for the
// coordinates that are neither 0 nor kept; their sizes give the extents of
// point axes. Allocations built from make_layout read their dynamic leaves
// from make_shape and make_stride; buffer handles pass them through.
func.func @sources(%g: !gm, %k: i64, %m: i64, %id: i64) {
  %i = velkir.make_coord(%k) : <(-1, 2)>
  // expected-remark @+1 {{rank 2; root arg0; root rank 2; offset add(smul(arg1, stride(arg0, 0)), 2); origins [0: arg1, 1: 2]; extents [0: 1, 1: 1]}}
  %ms = velkir.memref_slice %g, %i {test.resolve = {offset, extents = [0, 1], origins = [0, 1]}} : !gm, <(-1, 2)>
  %z = velkir.make_coord(%k) : <(-1, -2)>
  %mp = velkir.assume_positive %m {test.name = "m"} : i64
  %sz = velkir.make_shape(%mp) : <(-1, 1)>
  // expected-remark @+1 {{rank 2; offset smul(arg1, stride(arg0, 0)); extents [0: m, 1: 8]}}
  %ms2 = velkir.memref_slice %g, %z, %sz {test.resolve = {offset, extents = [0, 1]}} : !gm, <(-1, -2)>, !velkir.shape<(-1, 1)>
  %c = arith.constant 256 : i64
  %p = velkir.make_pointer %c : <ub, f32>
  %shape = velkir.make_shape(%m) : <(4, -1)>
  %stride = velkir.make_stride(%k) : <(-1, 1)>
  %lay = velkir.make_layout %shape, %stride : !velkir.shape<(4, -1)>, !velkir.stride<(-1, 1)> -> !lay
  // expected-remark @+1 {{rank 2; extents [1: arg2]; strides [0: arg1]}}
  %mm = velkir.make_memref %p, %lay {test.resolve = {extents = [1], strides = [0]}} : <ub, f32>, !lay -> !um
  %mm2 = velkir.make_memref %p, %lay {test.name = "alloc"} : <ub, f32>, !lay -> !um
  // expected-remark @+1 {{rank 2; root alloc; root rank 2; offset 0; extents [1: arg2]; strides [0: arg1]}}
  %buf = velkir.make_buf %mm2, %id {test.resolve = {extents = [1], strides = [0], root, offset}} : !um
  return
}

// -----

!um = !velkir.tensor<<ub, f32>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>
!lay = !velkir.layout<<(4, -1)>, <(-1, 1)>>

// Allocations whose layout has no make_shape or make_stride producer fail
// with a reason of their own.
func.func @missing_sources(%lay: !lay) {
  %c = arith.constant 256 : i64
  %p = velkir.make_pointer %c : <ub, f32>
  // expected-error-re @+1 {{cannot resolve requested extent leaf 1 for {{.*}}; reason: dynamic root extent has no make_shape source{{$}}}}
  %mm = velkir.make_memref %p, %lay {test.resolve = {extents = [1]}} : <ub, f32>, !lay -> !um
  // expected-remark @-1 {{invalid}}
  // expected-error-re @+1 {{cannot resolve requested stride leaf 0 for {{.*}}; reason: dynamic root stride has no make_stride source{{$}}}}
  %mn = velkir.make_memref %p, %lay {test.resolve = {strides = [0]}} : <ub, f32>, !lay -> !um
  // expected-remark @-1 {{invalid}}
  return
}
