// RUN: velkir-opt %s --split-input-file --verify-diagnostics --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync))'

// The refusals of automatic Buffer synchronization: one diagnostic each,
// on the offending operation or on the function.

!l0anz = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @unexpanded(%l0a: !l0anz, %l1: !l1a, %i: index) attributes {velkir.device} {
  // expected-error @below {{'velkir.conv_load3d' op requires velkir-expand-buffer-accesses before Buffer synchronization}}
  velkir.conv_load3d %l0a, %l1, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 1 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !l0anz, !l1a
  // expected-error @below {{'velkir.conv_load3d' op requires velkir-expand-buffer-accesses before Buffer synchronization}}
  velkir.conv_load3d %l0a, %l1, %i, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 1 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !l0anz, !l1a
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>
func.func @manual_locks(%l: !lay, %id: i64) attributes {velkir.device} {
  %u = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  // expected-error @below {{physical bufid/manual lock has no proven isolation from automatic Buffer resources; use declaration-bound resources, or explicitly disable automatic synchronization for a fully manual kernel}}
  %b = velkir.make_buf %u, %id : !ub
  // expected-error @below {{physical bufid/manual lock has no proven isolation from automatic Buffer resources; use declaration-bound resources, or explicitly disable automatic synchronization for a fully manual kernel}}
  orvvec.get_buf v, %id, 0
  orvvec.release_buf v, %id, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// expected-error @below {{Buffer synchronization has already been materialized; recompile from the pre-synchronization IR after changing accesses}}
func.func @again() attributes {velkir.device, velkir.buffer.sync_analyzed} {
  return
}


// -----

// Roots in the two branches of an `scf.if` placed over the same bytes
// inside a loop, each built from a layout of its own branch: neither
// definition dominates the other and no copy of a root can be placed above
// the `scf.if`, so the roots keep an identity each, and the final proof
// refuses what the two locks leave unordered (a later iteration's other
// branch may reuse the bytes).

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @shared_bytes_in_branches(%x: !gm, %y: !gm, %n: index, %cond: i1) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %a0 = arith.constant 0 : i64
  scf.for %i = %c0 to %n step %c1 {
    scf.if %cond {
      %s = velkir.make_shape() : <(64)>
      %st = velkir.make_stride() : <(1)>
      %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
      %p = velkir.make_pointer %a0 : <ub, f32>
      %a = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
      // expected-error @below {{uncovered Buffer access: no actual completion path through structured control flow}}
      velkir.dma_gm2ub %a, %x l2_cache_ctl %c : !ub, !gm
      velkir.dma_ub2gm %y, %a l2_cache_ctl %c : !gm, !ub
    } else {
      %s = velkir.make_shape() : <(64)>
      %st = velkir.make_stride() : <(1)>
      %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
      %p = velkir.make_pointer %a0 : <ub, f32>
      %b = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
      velkir.dma_gm2ub %b, %y l2_cache_ctl %c : !ub, !gm
      velkir.dma_ub2gm %x, %b l2_cache_ctl %c : !gm, !ub
    }
  }
  return
}
