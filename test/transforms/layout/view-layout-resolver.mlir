// RUN: velkir-opt %s --split-input-file --test-velkir-view-resolver --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The resolver entry: only what is requested is computed, every requested
// index is present in a valid result, a failure ends the resolution after
// one report in the fixed sentence.

!ub = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gd = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(-1, 1)>>, <<(4, 8)>, <(-1, 1)>>, identity>
!lay = !velkir.layout<<(8, 64)>, <(64, 1)>>

func.func @requests(%u: !ub, %a: !gd, %b: !gd, %s: i64, %k: i64) {
  %t = velkir.make_tile(%k) : <(4, -1)>
  // Nothing requested: the rank alone, no root.
  // expected-remark-re @+1 {{rank 2{{$}}}}
  %v = velkir.local_slice %u, %t {test.resolve = {}} : !ub, <(4, -1)>
  // Root strides alone still find the root.
  // expected-remark @+1 {{rank 2; root arg0; root rank 2; root strides [0: 64]}}
  %w = velkir.local_slice %u, %t {test.resolve = {root_strides = [0]}} : !ub, <(4, -1)>
  // expected-remark @+1 {{rank 2; root arg0; root rank 2; map kind 0; physical !velkir.layout<<(8, 64)>, <(64, 1)>>}}
  %x = velkir.local_slice %u, %t {test.resolve = {map_kind, physical}} : !ub, <(4, -1)>
  // An extent bit beyond the rank fails the whole call.
  // expected-error-re @+1 {{cannot resolve requested extent leaf 5 for {{.*}}; reason: axis is out of range{{$}}}}
  %y = velkir.local_slice %u, %t {test.resolve = {extents = [0, 5]}} : !ub, <(4, -1)>
  // expected-remark @-1 {{invalid}}
  // Compact leaves need the stride mode and compact storage.
  // expected-remark @+1 {{rank 2; compact extents []}}
  %c1 = velkir.local_slice %u, %t {test.resolve = {compact_extents = [1]}} : !ub, <(4, -1)>
  // expected-remark @+1 {{rank 2; compact extents [0: 4, 1: arg4]; compact origins [0: 0, 1: 0]; mode compact=1 full_slot=0}}
  %c2 = velkir.local_slice %u, %t {test.resolve = {stride_mode, compact_extents = [0, 1], compact_origins = [0, 1]}} : !ub, <(4, -1)>
  // expected-remark @+1 {{rank 2; compact extents []; mode compact=0 full_slot=0}}
  %c3 = velkir.local_slice %u, %t {velkir.declared_slot_layout, test.resolve = {stride_mode, compact_extents = [1]}} : !ub, <(4, -1)>
  // A selection between two allocations of one type is its own root; its
  // root strides are resolved per candidate.
  // expected-remark @+1 {{rank 2; root velkir.tensor_select; root rank 2; strides [0: select(eq(arg3, 0), stride(arg1, 0), stride(arg2, 0))]; root strides [0: select(eq(arg3, 0), stride(arg1, 0), stride(arg2, 0))]}}
  %sel = velkir.tensor_select %s, %a, %b {test.resolve = {root, root_strides = [0], strides = [0]}} : !gd
  %c = arith.constant 256 : i64
  %p = velkir.make_pointer %c : <ub, f16>
  %sh = velkir.make_shape() : <(8, 64)>
  %st = velkir.make_stride() : <(64, 1)>
  %lay = velkir.make_layout %sh, %st : !velkir.shape<(8, 64)>, !velkir.stride<(64, 1)> -> !lay
  // A carried compact allocation is its own packing boundary.
  // expected-remark @+1 {{rank 2; compact extents [1: 64]; compact origins [1: 0]; mode compact=1 full_slot=0}}
  %m = velkir.make_memref %p, %lay {velkir.buffer.carried_compact, test.resolve = {stride_mode, compact_extents = [1], compact_origins = [1]}} : <ub, f16>, !lay -> !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(4, 32)>, <(32, 1)>>, <<(4, 32)>, <(32, 1)>>, identity>

// Compact candidates of a selection must sit at offset and origin 0.
func.func @compact_selection(%u: !ub, %v: !ub, %s: i64) {
  %t = velkir.make_tile() : <(4, 32)>
  %a = velkir.local_slice %u, %t : !ub, <(4, 32)>
  %b = velkir.local_slice %v, %t : !ub, <(4, 32)>
  // expected-remark @+1 {{rank 2; compact extents [1: 32]; mode compact=1 full_slot=0}}
  %ok = velkir.tensor_select %s, %a, %b {test.resolve = {stride_mode, compact_extents = [1]}} : !w
  %o = velkir.local_slice %v, %t {offset_bytes = 64 : i64} : !ub, <(4, 32)>
  // expected-error-re @+1 {{cannot resolve requested compact producer extent leaf 1 for {{.*}}; reason: tensor_select compact candidates require zero view offsets{{$}}}}
  %off = velkir.tensor_select %s, %a, %o {test.resolve = {stride_mode, compact_extents = [1], width = 16}} : !w
  // expected-remark @-1 {{invalid}}
  return
}
