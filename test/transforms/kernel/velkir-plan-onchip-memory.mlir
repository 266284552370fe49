// RUN: velkir-opt %s --velkir-plan-onchip-memory | FileCheck %s
// RUN: velkir-opt %s --velkir-plan-onchip-memory | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --velkir-plan-onchip-memory --emit-bytecode | velkir-opt | FileCheck %s --check-prefix=BYTECODE
// RUN: velkir-opt %s --velkir-plan-onchip-memory | FileCheck %s --check-prefix=GONE

// After a successful run no allocation and no rewind is left anywhere.
// GONE-NOT: onchip_alloc
// GONE-NOT: onchip_rewind

// Planned slots: each slot becomes its byte address, a pointer and a tensor
// over it, in slot order where the allocation stood; the output verifies and
// reads back from text and bytecode.

!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l16 = !velkir.layout<<(16, 16)>, <(16, 1)>>

// CHECK-LABEL: func.func @materialize
// CHECK-NEXT:  %[[A0:.*]] = arith.constant 0 : i64
// CHECK-NEXT:  %[[P0:.*]] = velkir.make_pointer %[[A0]] : <ub, f16>
// CHECK-NEXT:  %[[S0:.*]] = velkir.make_memref %[[P0]], %arg0 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>}
// CHECK-NEXT:  %[[A1:.*]] = arith.constant 512 : i64
// CHECK-NEXT:  %[[P1:.*]] = velkir.make_pointer %[[A1]] : <ub, f16>
// CHECK-NEXT:  %[[S1:.*]] = velkir.make_memref %[[P1]], %arg0 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[1]<>}
// CHECK-NEXT:  velkir.ub_copy %[[S0]], %[[S1]]
// BYTECODE-LABEL: func.func @materialize
// BYTECODE:       velkir.make_memref {{.*}}velkir.buffer.allocation = distinct[0]<>
// BYTECODE:       velkir.make_memref {{.*}}velkir.buffer.allocation = distinct[1]<>
func.func @materialize(%l: !l16) {
  %s:2 = "velkir.onchip_alloc"(%l) : (!l16) -> (!ub16, !ub16)
  velkir.ub_copy %s#0, %s#1 : !ub16, !ub16
  return
}

// A function without allocations and rewinds is left as it is.
// CHECK-LABEL: func.func @untouched
// CHECK-NEXT:  %[[C:.*]] = arith.constant 7 : i64
// CHECK-NEXT:  return
func.func @untouched() {
  %c = arith.constant 7 : i64
  return
}

// Bump placement: slots a pitch (the footprint rounded up to the space's
// alignment) apart, the next allocation after the last slot's end; a
// fixed_addr is used as it stands and copied onto every slot; an allocation
// is placed by its storage type; one that ends exactly at the capacity fits.

!ub50 = !velkir.tensor<<ub, f16>, <<(50)>, <(1)>>, <<(50)>, <(1)>>, identity>
!ub64 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l50 = !velkir.layout<<(50)>, <(1)>>
!l0a = !velkir.tensor<<l0a, i8>, <<(65536)>, <(1)>>, <<(65536)>, <(1)>>, identity>
!l64k = !velkir.layout<<(65536)>, <(1)>>

// CHECK-LABEL: func.func @bump
// CHECK:         arith.constant 0 : i64
// CHECK:         arith.constant 128 : i64
// CHECK:         arith.constant 256 : i64
// CHECK:         arith.constant 384 : i64
// CHECK:         arith.constant 4096 : i64
// CHECK:         fixed_addr = 4096 : i64
// CHECK:         arith.constant 4224 : i64
// CHECK:         fixed_addr = 4096 : i64
// CHECK:         arith.constant 4352 : i64
// CHECK:         fixed_addr = 4096 : i64
// The cursor stood at 4452 after the fixed slots; the storage type's 128
// bytes, not the slot's 100, set the pitch.
// CHECK:         arith.constant 4480 : i64
// CHECK:         storage_size_bytes = 128 : i64
// CHECK:         arith.constant 4608 : i64
// CHECK:         arith.constant 0 : i64
// CHECK-NEXT:    velkir.make_pointer {{.*}} : <l0a, i8>
// CHECK:         storage_size_bytes = 65536 : i64
func.func @bump(%l: !l50, %l0: !l64k) {
  %a:3 = "velkir.onchip_alloc"(%l) : (!l50) -> (!ub50, !ub50, !ub50)
  %b = "velkir.onchip_alloc"(%l) : (!l50) -> !ub50
  %d:3 = "velkir.onchip_alloc"(%l) <{fixed_addr = 4096 : i64}> : (!l50) -> (!ub50, !ub50, !ub50)
  %e:2 = "velkir.onchip_alloc"(%l) <{storage_type = !ub64}> : (!l50) -> (!ub50, !ub50)
  %f = "velkir.onchip_alloc"(%l0) : (!l64k) -> !l0a
  return
}

// An i1 takes a byte of its own, as the generated code addresses it: 64
// of them take 64 bytes, and the next allocation starts after the last.
!ubi1 = !velkir.tensor<<ub, i1>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l64 = !velkir.layout<<(64)>, <(1)>>
// CHECK-LABEL: func.func @bools
// CHECK:       arith.constant 0 : i64
// CHECK:       velkir.make_memref {{.*}}storage_size_bytes = 64 : i64
// CHECK:       arith.constant 64 : i64
// CHECK-NEXT:  velkir.make_pointer {{.*}} : <ub, f16>
func.func @bools(%l: !l64) {
  %b = "velkir.onchip_alloc"(%l) : (!l64) -> !ubi1
  %h = "velkir.onchip_alloc"(%l) : (!l64) -> !ub64
  return
}

// No alignment is asked of a UB fixed_addr; the pitch is still rounded.
// CHECK-LABEL: func.func @unaligned_fixed
// CHECK:       arith.constant 100 : i64
// CHECK:       fixed_addr = 100 : i64
// CHECK:       arith.constant 228 : i64
// CHECK:       fixed_addr = 100 : i64
func.func @unaligned_fixed(%l: !l50) {
  %c:2 = "velkir.onchip_alloc"(%l) <{fixed_addr = 100 : i64}> : (!l50) -> (!ub50, !ub50)
  return
}

// Structure: a loop body is placed once; the branches of an scf.if start
// from the same point and may share bytes, the cursor after it being the
// larger branch end; a rewind restarts every space (in a branch, only that
// branch's copy). The regions of an scf.while are live together and are
// placed one after the other.

!ub32 = !velkir.tensor<<ub, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!ub256 = !velkir.tensor<<ub, f16>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!l32 = !velkir.layout<<(32)>, <(1)>>
!l256 = !velkir.layout<<(256)>, <(1)>>

// CHECK-LABEL: func.func @loop
// CHECK:       scf.for
// CHECK-NEXT:    arith.constant 0 : i64
// CHECK:       arith.constant 64 : i64
func.func @loop(%l: !l32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    %a = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
    velkir.ub_copy %a, %a : !ub32, !ub32
  }
  %b = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  return
}

// CHECK-LABEL: func.func @branches
// CHECK:       arith.constant 0 : i64
// CHECK:       scf.if
// CHECK-NEXT:    arith.constant 64 : i64
// CHECK:       } else {
// CHECK-NEXT:    arith.constant 64 : i64
// CHECK:         arith.constant 576 : i64
// CHECK:       }
// CHECK:       arith.constant 640 : i64
// A rewind in one branch resets that branch only.
// CHECK:       scf.if
// CHECK-NEXT:    velkir.resource_boundary
// CHECK-NEXT:    arith.constant 0 : i64
// CHECK:       } else {
// CHECK-NEXT:    arith.constant 704 : i64
// CHECK:       }
// CHECK:       arith.constant 768 : i64
// When both branches rewind, the cursor after them is their larger end,
// lower than it stood before.
// CHECK:       scf.if
// CHECK:       } else {
// CHECK:       }
// CHECK:       arith.constant 512 : i64
func.func @branches(%l: !l32, %l2: !l256, %c: i1) {
  %a = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  scf.if %c {
    %b = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  } else {
    %b = "velkir.onchip_alloc"(%l2) : (!l256) -> !ub256
    %d = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  }
  %e = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  scf.if %c {
    velkir.onchip_rewind
    %f = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  } else {
    %f = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  }
  %g = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  scf.if %c {
    velkir.onchip_rewind
    %h = "velkir.onchip_alloc"(%l2) : (!l256) -> !ub256
  } else {
    velkir.onchip_rewind
  }
  %k = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  return
}

// The cases of an scf.index_switch are alternatives too.
// CHECK-LABEL: func.func @switch_cases
// CHECK:       scf.index_switch
// CHECK:       case 1 {
// CHECK-NEXT:    arith.constant 0 : i64
// CHECK:       default {
// CHECK-NEXT:    arith.constant 0 : i64
// CHECK:       arith.constant 512 : i64
func.func @switch_cases(%l: !l32, %l2: !l256, %i: index) {
  scf.index_switch %i
  case 1 {
    %a = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
    scf.yield
  }
  default {
    %b = "velkir.onchip_alloc"(%l2) : (!l256) -> !ub256
  }
  %c = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  return
}

// CHECK-LABEL: func.func @while_regions
// CHECK:       scf.while
// CHECK-NEXT:    arith.constant 0 : i64
// CHECK:         scf.condition
// CHECK:       } do {
// CHECK-NEXT:    arith.constant 64 : i64
func.func @while_regions(%l: !l32, %c: i1) {
  scf.while : () -> () {
    %a = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
    scf.condition(%c)
  } do {
    %b = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
    scf.yield
  }
  return
}

// A forwarded slot: the before region's allocation is alive in the after
// region, next to the after region's own.
// CHECK-LABEL: func.func @while_forwarded
// CHECK:       scf.while
// CHECK-NEXT:    arith.constant 0 : i64
// CHECK:       } do {
// CHECK-NEXT:  ^bb0(
// CHECK-NEXT:    arith.constant 64 : i64
func.func @while_forwarded(%l: !l32, %c: i1) {
  %r = scf.while : () -> !ub32 {
    %a = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
    scf.condition(%c) %a : !ub32
  } do {
  ^bb0(%x: !ub32):
    %b = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
    velkir.ub_copy %b, %x : !ub32, !ub32
    scf.yield
  }
  return
}

// Fixed addresses in the two branches of one scf.if may share bytes, and
// ranges that only touch do not overlap.
// CHECK-LABEL: func.func @fixed_ranges
// CHECK:       scf.if
// CHECK:         fixed_addr = 0 : i64
// CHECK:       } else {
// CHECK:         fixed_addr = 256 : i64
// CHECK:       }
// CHECK:       fixed_addr = 1024 : i64
// CHECK:       fixed_addr = 1536 : i64
func.func @fixed_ranges(%l: !l256, %c: i1) {
  scf.if %c {
    %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> : (!l256) -> !ub256
  } else {
    %b = "velkir.onchip_alloc"(%l) <{fixed_addr = 256 : i64}> : (!l256) -> !ub256
  }
  %d = "velkir.onchip_alloc"(%l) <{fixed_addr = 1024 : i64}> : (!l256) -> !ub256
  %e = "velkir.onchip_alloc"(%l) <{fixed_addr = 1536 : i64}> : (!l256) -> !ub256
  return
}

// CHECK-LABEL: func.func @fixed_in_sequence
// CHECK:       fixed_addr = 0 : i64
// CHECK:       fixed_addr = 512 : i64
func.func @fixed_in_sequence(%l: !l256) {
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> : (!l256) -> !ub256
  %b = "velkir.onchip_alloc"(%l) <{fixed_addr = 512 : i64}> : (!l256) -> !ub256
  return
}

// Rewinds become resource boundaries that keep reset_sync_id; placement
// starts over after them.

// CHECK-LABEL: func.func @rewinds
// CHECK:       arith.constant 0 : i64
// CHECK:       velkir.resource_boundary {reset_sync_id = false}
// CHECK-NEXT:  arith.constant 0 : i64
// CHECK:       velkir.resource_boundary{{$}}
// CHECK-NEXT:  arith.constant 0 : i64
// CHECK-NOT:   onchip_rewind
func.func @rewinds(%l: !l32) {
  %a = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  velkir.onchip_rewind {reset_sync_id = false}
  %b = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  velkir.onchip_rewind
  %c = "velkir.onchip_alloc"(%l) : (!l32) -> !ub32
  return
}

// Without a SIMD dump the whole UB may be planned; a dump in the function
// body does not count even where the function carries velkir.vf_mode.

!big = !velkir.tensor<<ub, i8>, <<(253953)>, <(1)>>, <<(253953)>, <(1)>>, identity>
!lbig = !velkir.layout<<(253953)>, <(1)>>

// CHECK-LABEL: func.func @no_simd_dump
// CHECK:       storage_size_bytes = 253953 : i64
func.func @no_simd_dump(%l: !lbig, %x: index, %d: i64) attributes {velkir.vf_mode = "simd"} {
  %a = "velkir.onchip_alloc"(%l) : (!lbig) -> !big
  velkir.dump_tensor %a[%x] %d, %d {dump_dtype = i8, shape = array<i64>} : !big
  return
}

// A dump after the end of a lexical SIMD scope is not in it.

// CHECK-LABEL: func.func @dump_after_simd_scope
// CHECK:       storage_size_bytes = 253953 : i64
func.func @dump_after_simd_scope(%l: !lbig, %x: index, %d: i64) {
  %a = "velkir.onchip_alloc"(%l) : (!lbig) -> !big
  velkir.vf_scope_begin {group = 0 : i64, mode = "simd"}
  velkir.vf_scope_end {group = 0 : i64}
  velkir.dump_tensor %a[%x] %d, %d {dump_dtype = i8, shape = array<i64>} : !big
  return
}

// A slot allocated in a loop body may leave the loop as its result, and
// may be selected within its own iteration: no iteration receives it.

!ubf64 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: func.func @loop_result
// CHECK:       arith.constant 0 : i64
// CHECK:       scf.for
// CHECK-NEXT:    arith.constant 256 : i64
func.func @loop_result(%l: !l64, %n: index, %b: i1) -> !ubf64 {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %p = "velkir.onchip_alloc"(%l) : (!l64) -> !ubf64
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%unused = %p) -> (!ubf64) {
    %t = "velkir.onchip_alloc"(%l) : (!l64) -> !ubf64
    %s = arith.select %b, %t, %p : !ubf64
    velkir.ub_copy %s, %t : !ubf64, !ubf64
    scf.yield %t : !ubf64
  }
  return %r : !ubf64
}

// Manual space roots: the root keeps the whole space (even with a SIMD dump
// in the function) and records the end of its explicit bindings; views are
// bound through storage casts and local slices; a slice of the root may be
// taken unbound; a binding in another space is not this root's business,
// nor is an ordinary allocation in another space.

!root = !velkir.tensor<<ub, ui8>, <<(262144)>, <(1)>>, <<(262144)>, <(1)>>, identity>
!lroot = !velkir.layout<<(262144)>, <(1)>>
!v16 = !velkir.tensor<<ub, f16>, <<(4, 4)>, <(4, 1)>>, <<(4, 4)>, <(4, 1)>>, identity>
!b1024 = !velkir.tensor<<ub, ui8>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ll1 = !velkir.layout<<(64)>, <(1)>>

// CHECK-LABEL: func.func @manual_root
// CHECK:       %[[ROOT:.*]] = velkir.make_memref {{.*}} {fixed_addr = 0 : i64, storage_size_bytes = 262144 : i64, velkir.buffer.allocation = distinct[{{[0-9]+}}]<>, velkir.manual_storage_end = 4096 : i64, velkir.onchip_space_root}
// CHECK:       velkir.storage_cast %[[ROOT]]
// CHECK:       arith.constant 0 : i64
// CHECK-NEXT:  velkir.make_pointer {{.*}} : <l1, f16>
func.func @manual_root(%lr: !lroot, %ll1: !ll1, %id: i64, %x: index) {
  %r = "velkir.onchip_alloc"(%lr) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = f16, offset_bytes = 4064} : !root -> !v16
  %a = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !v16
  %t = velkir.make_tile() : <(1024)>
  %z = velkir.make_coord() : <(0)>
  %w = velkir.local_slice %r, %t : !root, <(1024)>
  %b = velkir.make_buf %w, %id {velkir.buffer.explicit_binding} : !b1024
  velkir.ub_copy %a, %a : !v16, !v16
  %s = velkir.tile_slice %r, %t, %z : !root, <(1024)>, <(0)>
  %m = "velkir.onchip_alloc"(%ll1) : (!ll1) -> !l1
  %c = velkir.make_buf %m, %id {velkir.buffer.explicit_binding} : !l1
  velkir.vf(%a, %x, %id : !v16, index, i64) {
  ^bb0(%va: !v16, %vx: index, %vd: i64):
    velkir.dump_tensor %va[%vx] %vd, %vd {dump_dtype = f16, shape = array<i64>} : !v16
  } {velkir.vf_mode = "simd"}
  return
}

// Without a dump a binding may end past the dump reserve.
!b1025 = !velkir.tensor<<ub, ui8>, <<(1025)>, <(1)>>, <<(1025)>, <(1)>>, identity>

// CHECK-LABEL: func.func @binding_without_dump
// CHECK:       velkir.manual_storage_end = 253953 : i64
func.func @binding_without_dump(%l: !lroot, %id: i64) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = ui8, offset_bytes = 252928} : !root -> !b1025
  %b = velkir.make_buf %v, %id {velkir.buffer.explicit_binding} : !b1025
  return
}

// A channel slot binds explicitly as well: computing on it is allowed and
// its end counts.
!c64 = !velkir.tensor<<ub, f16>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

// CHECK-LABEL: func.func @channel_slot_binding
// CHECK:       velkir.manual_storage_end = 8256 : i64
func.func @channel_slot_binding(%l: !lroot) {
  %r = "velkir.onchip_alloc"(%l) <{fixed_addr = 0 : i64}> {velkir.onchip_space_root} : (!lroot) -> !root
  %v = velkir.storage_cast %r {dtype = f16, offset_bytes = 8192} : !root -> !c64
  %res = velkir.channel_resource
  %s = velkir.channel_slot %v, %res {slot = 0 : i64, velkir.buffer.explicit_binding} : !c64
  velkir.ub_copy %s, %s : !c64, !c64
  return
}
