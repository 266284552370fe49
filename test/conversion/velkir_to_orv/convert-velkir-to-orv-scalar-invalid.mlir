// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv -verify-diagnostics

// Two accesses through a view the resolver cannot follow: the kernel
// reports its first error only (the driver visits the later access first).

!a = !velkir.tensor<<gm, f32>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!v = !velkir.tensor<<gm, f32>, <<(4, 16)>, <(64, 1)>>, <<(4, 16)>, <(64, 1)>>, identity>
func.func @one_report(%x: !a, %y: !b, %k: i64) -> (f32, f32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(4, 16)>
  %o = velkir.make_coord() : <(0, 0)>
  %vx = velkir.tile_slice %x, %t, %o : !a, <(4, 16)>, <(0, 0)>
  %vy = velkir.tile_slice %y, %t, %o : !b, <(4, 16)>, <(0, 0)>
  %s = velkir.tensor_select %k, %vx, %vy : !v
  %c = velkir.make_coord() : <(1, 2)>
  %e = velkir.memref_load %s, %c : !v, !velkir.coord<(1, 2)>
  // expected-error-re @+1 {{{{^}}cannot resolve requested storage for {{.*}}; requested by: memref_load address{{$}}}}
  %f = velkir.memref_load %s, %o : !v, !velkir.coord<(0, 0)>
  return %e, %f : f32, f32
}

// -----

// A tiler passed in cannot be materialized: one report per kernel.

!tiler = !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
func.func @span_of_argument(%t: !tiler, %i: i64) -> (i64, i64) attributes {velkir.device} {
  %a = velkir.partition_valid %t, %i : !tiler
  // expected-error @+1 {{'velkir.partition_span' op could not materialize the partition span from its tiler}}
  %b = velkir.partition_span %t : !tiler
  return %a, %b : i64, i64
}

// -----

// A tensor of unknown provenance has no typed address: no placeholder is
// made up for it. An access reports it; a copy declines and is a survivor.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @opaque_access() -> f32 attributes {velkir.device} {
  %u = "test.make"() : () -> !ub
  %k = velkir.make_coord() : <(3)>
  // expected-error @+1 {{could not materialize the scalar access root buffer}}
  %e = velkir.memref_load %u, %k : !ub, !velkir.coord<(3)>
  return %e : f32
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @opaque_copy(%g: !gm, %c: i32) attributes {velkir.device} {
  %u = "test.make"() : () -> !ub
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// Device accesses, atomics and address extraction through a pointer no
// `velkir.scalar_ptr` made wait for one, and are reported as survivors.

func.func @pointer_argument(%p: !velkir.ptr<gm, i32>, %v: i32) -> (i32, i64) attributes {velkir.device} {
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  %x = velkir.scalar_load_dev %p : <gm, i32> -> i32
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  velkir.scalar_store_dev %v, %p core aiv : i32, <gm, i32>
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  %y = velkir.scalar_atomic_add %p, %v : <gm, i32>, i32 -> i32
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  %a = velkir.extract_address %p : <gm, i32> -> i64
  return %x, %a : i32, i64
}

// -----

// A raw SIMD body may not hold an scf.while: it is refused whole, before
// anything is built, and the orvvec.vf verifier never sees it.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @while_in_simd(%n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p = velkir.make_pointer %a0 : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.vf(%u, %n : !ub, index) {
  ^bb0(%a: !ub, %m: index):
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %mask = orvvec.create_mask : !orvvec.mask
    // expected-error @+1 {{'scf.while' op cannot be lowered into orvvec.vf: a vector function body may hold scf.for and scf.if only}}
    %r = scf.while (%i = %c0) : (index) -> index {
      %go = arith.cmpi ult, %i, %m : index
      scf.condition(%go) %i : index
    } do {
    ^bb1(%j: index):
      %v = velkir.raw_reg.load %a[%j] : !ub, index -> <f32>
      velkir.raw_reg.store %a[%j], %v, %mask : !ub, index, <f32>, !orvvec.mask
      %next = arith.addi %j, %c1 : index
      scf.yield %next : index
    }
  } {velkir.vf_mode = "simd"}
  return
}

// -----

// A dynamic coordinate leaf needs the `velkir.make_coord` operand that
// holds it.

!gm = !velkir.tensor<<gm, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
func.func @coordinate_argument(%g: !gm, %c: !velkir.coord<(-1)>) -> i32 attributes {velkir.device} {
  // expected-error @+1 {{could not materialize the scalar access coordinate leaves}}
  %e = velkir.memref_load %g, %c : !gm, !velkir.coord<(-1)>
  return %e : i32
}

// -----

// A velkir operation that is no raw-register operation has no form in a raw
// SIMD body (here the size of a layout passed in, which the body may hold
// but the translation cannot express): the diagnostic says what the body
// may hold.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @size_in_simd() attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p = velkir.make_pointer %a0 : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.vf(%u, %l : !ub, !velkir.layout<<(64)>, <(1)>>) {
  ^bb0(%a: !ub, %m: !velkir.layout<<(64)>, <(1)>>):
    %c0 = arith.constant 0 : index
    %mask = orvvec.create_mask : !orvvec.mask
    // expected-error @+1 {{'velkir.size' op velkir operation has no form in a raw SIMD vector function: its body may hold raw-register operations, tensor dumps, layout leaves of its arguments, scf.for/scf.if and what an orvvec.vf body admits}}
    %n = velkir.size %m : <<(64)>, <(1)>>
    %i = arith.index_cast %n : i64 to index
    %v = velkir.raw_reg.load %a[%i] : !ub, index -> <f32>
    velkir.raw_reg.store %a[%c0], %v, %mask : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_mode = "simd"}
  return
}

// -----

// An element of a fractal (NZ) tensor is not at its row-major offset: a
// store or a load by coordinate is refused, in a SIMT VF as anywhere.

!nz = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
func.func @nz_store(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>, %x: f16) attributes {velkir.device} {
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !nz
  velkir.vf(%u, %x : !nz, f16) {
  ^bb0(%v: !nz, %y: f16):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %m = arith.extui %t : i32 to i64
    %at = velkir.make_coord(%m, %m) : <(-1, -1)>
    // expected-error @+1 {{memref_store address of a tensor with the nd2nz layout would address the element row-major, where the fractal layout places it elsewhere; access a tensor with the identity layout instead (its bytes reach a fractal L1 tensor through GM and the GM->L1 copy with the nd2nz engine)}}
    velkir.memref_store %y, %v, %at : f16, !nz, <(-1, -1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 16 : i64}
  return
}

// -----

!nz = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
func.func @nz_load(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) -> f16 attributes {velkir.device} {
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !nz
  %at = velkir.make_coord() : <(3, 17)>
  // expected-error @+1 {{memref_load address of a tensor with the nd2nz layout would address the element row-major}}
  %e = velkir.memref_load %u, %at : !nz, !velkir.coord<(3, 17)>
  return %e : f16
}
