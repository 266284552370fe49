// RUN: velkir-opt %s --split-input-file --velkir-plan-onchip-memory --mlir-print-op-on-diagnostic=false -verify-diagnostics

// Placement: capacity, alignment and the overlap of fixed addresses.

!l0a = !velkir.tensor<<l0a, i8>, <<(65537)>, <(1)>>, <<(65537)>, <(1)>>, identity>
!l = !velkir.layout<<(65537)>, <(1)>>

func.func @over_capacity(%l: !l) {
  // expected-error @+1 {{'velkir.onchip_alloc' op L0A allocation exceeds the 65536-byte capacity (end=65537)}}
  %a = "velkir.onchip_alloc"(%l) : (!l) -> !l0a
  return
}

// -----

!ss = !velkir.tensor<<ssbuf, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!l = !velkir.layout<<(16)>, <(1)>>

func.func @misaligned_fixed(%l: !l) {
  // expected-error @+1 {{'velkir.onchip_alloc' op SSBUF fixed_addr must be 32-byte aligned}}
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 100 : i64}> : (!l) -> !ss
  return
}

// -----

// The second slot of a BIAS allocation ends beyond the capacity: slots lie a
// whole pitch apart.
!bias = !velkir.tensor<<bias, f32>, <<(1000)>, <(1)>>, <<(1000)>, <(1)>>, identity>
!l = !velkir.layout<<(1000)>, <(1)>>

func.func @pitch_past_capacity(%l: !l) {
  // expected-error @+1 {{'velkir.onchip_alloc' op BIAS allocation exceeds the 4096-byte capacity (end=8096)}}
  %a:2 = "velkir.onchip_alloc"(%l) : (!l) -> (!bias, !bias)
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!l = !velkir.layout<<(256)>, <(1)>>

func.func @fixed_overlap(%l: !l) {
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> : (!l) -> !ub
  // expected-error @+1 {{'velkir.onchip_alloc' op UB fixed_addr range [256, 768) overlaps the live UB range [0, 512)}}
  %b = "velkir.onchip_alloc"(%l) <{fixed_addr = 256 : i64}> : (!l) -> !ub
  return
}

// -----

// A fixed address below the cursor meets the bump allocations before it; an
// allocation made in a branch stays live after the scf.if.
!ub = !velkir.tensor<<ub, f16>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!l = !velkir.layout<<(256)>, <(1)>>

func.func @fixed_over_branch(%l: !l, %c: i1) {
  scf.if %c {
    %a = "velkir.onchip_alloc"(%l) : (!l) -> !ub
  }
  // expected-error @+1 {{'velkir.onchip_alloc' op UB fixed_addr range [480, 992) overlaps the live UB range [0, 512)}}
  %b = "velkir.onchip_alloc"(%l) <{fixed_addr = 480 : i64}> : (!l) -> !ub
  return
}

// -----

// The regions of an scf.while are live together: a fixed address in the
// after region meets the before region's allocation.
!ub = !velkir.tensor<<ub, f16>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!l = !velkir.layout<<(256)>, <(1)>>

func.func @fixed_over_while(%l: !l, %c: i1) {
  scf.while : () -> () {
    %a = "velkir.onchip_alloc"(%l) : (!l) -> !ub
    scf.condition(%c)
  } do {
    // expected-error @+1 {{'velkir.onchip_alloc' op UB fixed_addr range [0, 512) overlaps the live UB range [0, 512)}}
    %b = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> : (!l) -> !ub
    scf.yield
  }
  return
}

// -----

// A SIMD dump (a velkir.dump_tensor in a SIMD velkir.vf) keeps 8192 bytes of
// UB free.
!big = !velkir.tensor<<ub, i8>, <<(253953)>, <(1)>>, <<(253953)>, <(1)>>, identity>
!lbig = !velkir.layout<<(253953)>, <(1)>>
!ub = !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @simd_dump(%l: !lbig, %u: !ub, %x: index, %d: i64) {
  // expected-error @+1 {{'velkir.onchip_alloc' op UB allocation exceeds the 253952-byte capacity (end=253953)}}
  %a = "velkir.onchip_alloc"(%l) : (!lbig) -> !big
  velkir.vf(%u, %x, %d : !ub, index, i64) {
  ^bb0(%vu: !ub, %vx: index, %vd: i64):
    velkir.dump_tensor %vu[%vx] %vd, %vd {dump_dtype = f16, shape = array<i64>} : !ub
  } {velkir.vf_mode = "simd"}
  return
}

// -----

// The same dump in a lexical SIMD scope, which becomes a velkir.vf region
// only later, keeps the same reserve.
!big = !velkir.tensor<<ub, i8>, <<(253953)>, <(1)>>, <<(253953)>, <(1)>>, identity>
!lbig = !velkir.layout<<(253953)>, <(1)>>
!ub = !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @simd_dump_in_scope(%l: !lbig, %u: !ub, %x: index, %d: i64) {
  // expected-error @+1 {{'velkir.onchip_alloc' op UB allocation exceeds the 253952-byte capacity (end=253953)}}
  %a = "velkir.onchip_alloc"(%l) : (!lbig) -> !big
  velkir.vf_scope_begin {group = 0 : i64, mode = "simd"}
  scf.execute_region {
    velkir.dump_tensor %u[%x] %d, %d {dump_dtype = f16, shape = array<i64>} : !ub
    scf.yield
  }
  velkir.vf_scope_end {group = 0 : i64}
  return
}

// -----

// Likewise a register dump anywhere in the function, with or without a
// VF mode.
!big = !velkir.tensor<<ub, i8>, <<(253953)>, <(1)>>, <<(253953)>, <(1)>>, identity>
!lbig = !velkir.layout<<(253953)>, <(1)>>

func.func @register_dump(%l: !lbig, %r: !orvvec.vreg<f32>, %d: i64) {
  // expected-error @+1 {{'velkir.onchip_alloc' op UB allocation exceeds the 253952-byte capacity (end=253953)}}
  %a = "velkir.onchip_alloc"(%l) : (!lbig) -> !big
  orvvec.dump_reg %r %d, %d {dump_dtype = f32} : <f32>
  return
}

// -----

// Space roots.
!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>

func.func @two_roots(%l: !lroot) {
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  // expected-error @+1 {{'velkir.onchip_alloc' op only one UB space root is allowed per function}}
  %b = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  return
}

// -----

!root = !velkir.tensor<<ub, i8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>

func.func @signless_root(%l: !lroot) {
  // expected-error @+1 {{'velkir.onchip_alloc' op UB space root must cover its complete capacity as uint8 at address zero in the function entry block}}
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>

func.func @root_in_loop(%l: !lroot, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-error @+1 {{'velkir.onchip_alloc' op UB space root must cover its complete capacity as uint8 at address zero in the function entry block}}
    %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  }
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>

func.func @two_slot_root(%l: !lroot) {
  // expected-error @+1 {{'velkir.onchip_alloc' op UB space root must cover its complete capacity as uint8 at address zero in the function entry block}}
  %a:2 = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> (!root, !root)
  return
}

// -----

// A root must cover the whole space and be fixed at zero.
!half = !velkir.tensor<<ub, ui8>, <<(131072)>, <(1)>>, <<(131072)>, <(1)>>, identity>
!lhalf = !velkir.layout<<(131072)>, <(1)>>

func.func @partial_root(%l: !lhalf) {
  // expected-error @+1 {{'velkir.onchip_alloc' op UB space root must cover its complete capacity as uint8 at address zero in the function entry block}}
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lhalf) -> !half
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>

func.func @unfixed_root(%l: !lroot) {
  // expected-error @+1 {{'velkir.onchip_alloc' op UB space root must cover its complete capacity as uint8 at address zero in the function entry block}}
  %a = "velkir.onchip_alloc"(%l) {velkir.onchip_space_root} : (!lroot) -> !root
  return
}

// -----

// Roots are checked in the order of their spaces, and the first failing one
// ends the run: the failing L1 root is not reported.
!ub = !velkir.tensor<<ub, i8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, i8>, <<(524288)>, <(1)>>, <<(524288)>, <(1)>>, identity>
!lub = !velkir.layout<<(262144)>, <(1)>>
!ll1 = !velkir.layout<<(524288)>, <(1)>>

func.func @first_failing_root(%lu: !lub, %ll: !ll1) {
  %b = "velkir.onchip_alloc"(%ll) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!ll1) -> !l1
  // expected-error @+1 {{'velkir.onchip_alloc' op UB space root must cover its complete capacity as uint8 at address zero in the function entry block}}
  %a = "velkir.onchip_alloc"(%lu) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lub) -> !ub
  return
}

// -----

// Uses of a manual root.
!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!ov = !velkir.tensor<<ub, f16>, <<(4, 4)>, <(1, 1)>>, <<(4, 4)>, <(1, 1)>>, identity>

func.func @overlapping_binding(%l: !lroot, %id: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = f16} : !root -> !ov
  // expected-error @+1 {{'velkir.make_buf' op UB resource layout overlaps itself}}
  %b = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !ov
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!s = !velkir.tensor<<ub, ui8>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

func.func @unbound_view(%l: !lroot) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %t = velkir.make_tile() : <(1024)>
  %z = velkir.make_coord() : <(0)>
  %s = velkir.tile_slice %r, %t, %z : !root, <(1024)>, <(0)>
  // expected-error @+1 {{'velkir.ub_copy' op unbound UB view cannot be used for computation; call make_buffer or make_channel first}}
  velkir.ub_copy %s, %s : !s, !s
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>

func.func @root_used_directly(%l: !lroot) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  // expected-error @+1 {{'velkir.ub_copy' op unbound UB view cannot be used for computation; call make_buffer or make_channel first}}
  velkir.ub_copy %r, %r : !root, !root
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!ub = !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @argument_binding(%l: !lroot, %u: !ub, %id: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  // expected-error @+1 {{'velkir.make_buf' op UB binding requires a static, in-bounds view of its space root}}
  %b = velkir.make_buf %u, %id {velkir.buffer.explicit_binding} : !ub
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!ub = !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!l = !velkir.layout<<(16)>, <(1)>>

func.func @ordinary_allocation(%lr: !lroot, %l: !l) {
  %r = "velkir.onchip_alloc"(%lr) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  // expected-error @+1 {{'velkir.onchip_alloc' op ordinary UB allocation cannot mix with a manual space root in the same kernel}}
  %a = "velkir.onchip_alloc"(%l) : (!l) -> !ub
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!l = !velkir.layout<<(16)>, <(1)>>

func.func @fixed_tensor(%lr: !lroot, %l: !l) {
  %r = "velkir.onchip_alloc"(%lr) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %k = arith.constant 4096 : i64
  %p = velkir.make_pointer %k : <ub, f16>
  // expected-error @+1 {{'velkir.make_memref' op ordinary UB allocation cannot mix with a manual space root in the same kernel}}
  %t = velkir.make_memref %p, %l : <ub, f16>, !l -> !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
}

// -----

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>

func.func @rewind_with_root(%l: !lroot) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  // expected-error @+1 {{'velkir.onchip_rewind' op channel_rewind is not supported in kernels with manual storage roots}}
  velkir.onchip_rewind
  return
}

// -----

// With a SIMD dump the bindings must leave the dump reserve free; the root
// itself still covers the whole space.
!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!b = !velkir.tensor<<ub, ui8>, <<(1025)>, <(1)>>, <<(1025)>, <(1)>>, identity>

func.func @binding_in_dump_reserve(%l: !lroot, %id: i64, %reg: !orvvec.vreg<f32>, %d: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = ui8, offset_bytes = 252928} : !root -> !b
  // expected-error @+1 {{'velkir.make_buf' op UB resource footprint exceeds the UB root}}
  %b = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !b
  orvvec.dump_reg %reg %d, %d {dump_dtype = f32} : <f32>
  return
}

// -----

// Origins of BIAS and FBUF bindings are 128-byte aligned; BIAS bindings are
// rank-1 32-bit storage.
!root = !velkir.tensor<<fbuf, ui8>, <<(4096)>, <(1)>>, <<(4096)>, <(1)>>, identity>
!lroot = !velkir.layout<<(4096)>, <(1)>>
!b = !velkir.tensor<<fbuf, ui8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @fbuf_origin(%l: !lroot, %id: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = ui8, offset_bytes = 64} : !root -> !b
  // expected-error @+1 {{'velkir.make_buf' op FBUF binding origin must be 128-byte aligned}}
  %b = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !b
  return
}

// -----

!root = !velkir.tensor<<bias, ui8>, <<(4096)>, <(1)>>, <<(4096)>, <(1)>>, identity>
!lroot = !velkir.layout<<(4096)>, <(1)>>
!b2 = !velkir.tensor<<bias, i32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
!b1 = !velkir.tensor<<bias, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @bias_rank(%l: !lroot, %id: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = i32} : !root -> !b1
  %a = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !b1
  %w = velkir.storage_cast %r {dtype = i32, offset_bytes = 256} : !root -> !b2
  // expected-error @+1 {{'velkir.make_buf' op BIAS binding requires rank-1 32-bit storage}}
  %b = velkir.make_buf %w, %id {velkir.buffer.explicit_binding} : !b2
  return
}

// -----

// SSBUF, BIAS and FBUF bindings must be ND (identity) storage.
!root = !velkir.tensor<<ssbuf, ui8>, <<(3072)>, <(1)>>, <<(3072)>, <(1)>>, identity>
!lroot = !velkir.layout<<(3072)>, <(1)>>
!nz = !velkir.tensor<<ssbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @ssbuf_nz(%l: !lroot, %id: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = f16} : !root -> !nz
  // expected-error @+1 {{'velkir.make_buf' op SSBUF binding requires ND storage}}
  %b = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !nz
  return
}

// -----

// A slot allocated in a loop body and carried into the next iteration
// would share its bytes with the slot that iteration allocates (the
// allocation has one address for every iteration), so the fill of the new
// slot would overwrite the carried one before its copy-out: refused, also
// when the slot reaches the yield through an scf.if or a view, and when an
// scf.while hands it from its after region back to its before region.
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

func.func @carried_for(%l: !lay, %x: !gm, %z: !gm) {
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %p = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  %r = scf.for %i = %c0 to %c2 step %c1 iter_args(%cur = %p) -> (!ub) {
    // expected-error @+1 {{'velkir.onchip_alloc' op slot is carried into the next iteration of its loop, where this allocation places the next slot at the same bytes; allocate it before the loop or pass the slots through a Channel}}
    %t = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
    velkir.dma_gm2ub %t, %x l2_cache_ctl %c : !ub, !gm
    velkir.dma_ub2gm %z, %cur l2_cache_ctl %c : !gm, !ub
    // expected-note @+1 {{carried to the next iteration here}}
    scf.yield %t : !ub
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

func.func @carried_through_if(%l: !lay, %n: index, %b: i1) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %p = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%cur = %p) -> (!ub) {
    velkir.ub_copy %cur, %cur : !ub, !ub
    %next = scf.if %b -> (!ub) {
      // expected-error @+1 {{slot is carried into the next iteration of its loop}}
      %t = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
      %v = velkir.storage_cast %t {dtype = f32} : !ub -> !ub
      scf.yield %v : !ub
    } else {
      scf.yield %cur : !ub
    }
    // expected-note @+1 {{carried to the next iteration here}}
    scf.yield %next : !ub
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

func.func @carried_while(%l: !lay, %b: i1) {
  %p = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  %r = scf.while (%cur = %p) : (!ub) -> !ub {
    velkir.ub_copy %cur, %cur : !ub, !ub
    scf.condition(%b) %cur : !ub
  } do {
  ^bb0(%arg: !ub):
    // expected-error @+1 {{slot is carried into the next iteration of its loop}}
    %t = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
    // expected-note @+1 {{carried to the next iteration here}}
    scf.yield %t : !ub
  }
  return
}
