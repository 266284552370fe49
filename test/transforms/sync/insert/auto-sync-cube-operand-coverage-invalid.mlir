// RUN: velkir-opt %s --split-input-file --pass-pipeline='%velkir_pipeline' --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// A cube operand that reads elements no write of the function covers is
// refused by automatic Buffer synchronization, whatever the order of the
// writes: the boxes the copies and loads write into each L0 and L1 buffer
// are united over the function, and the L0 view a matmul multiplies or the
// L1 view a load reads must lie inside them.

!gm = !velkir.tensor<<gm, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(3, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(48, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0av = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0bv = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!lay48 = !velkir.layout<<(16, 48)>, <(48, 1)>>
!lay32 = !velkir.layout<<(16, 32)>, <(32, 1)>>
!lay16 = !velkir.layout<<(16, 16)>, <(16, 1)>>

// A K tail loaded as the load refusal advises, into a 16-column view of
// each L0 slot, and then multiplied over the whole 32-column slot: columns
// 16-31 of L0A are B's old bytes or nothing.
func.func @k_tail_full_slot(%a: !gm, %b: !gm, %c: !gmc) attributes {velkir.device} {
  %s48 = velkir.make_shape() : <(16, 48)>
  %t48 = velkir.make_stride() : <(48, 1)>
  %l48 = velkir.make_layout %s48, %t48 : <(16, 48)>, <(48, 1)> -> <<(16, 48)>, <(48, 1)>>
  %s32 = velkir.make_shape() : <(16, 32)>
  %t32 = velkir.make_stride() : <(32, 1)>
  %l32 = velkir.make_layout %s32, %t32 : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
  %s16 = velkir.make_shape() : <(16, 16)>
  %t16 = velkir.make_stride() : <(16, 1)>
  %l16 = velkir.make_layout %s16, %t16 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l48) : (!lay48) -> !l1
  %l1b = "velkir.onchip_alloc"(%l48) : (!lay48) -> !l1
  // expected-note @below {{resource whose writes do not cover the read: }}
  %l0a = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l16) : (!lay16) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  %t = velkir.make_tile() : <(16, 32)>
  %co = velkir.make_coord() : <(0, 1)>
  %va = velkir.tile_slice %l1a, %t, %co : !l1, <(16, 32)>, <(0, 1)>
  %vb = velkir.tile_slice %l1b, %t, %co : !l1, <(16, 32)>, <(0, 1)>
  %tv = velkir.make_tile() : <(16, 16)>
  %o = velkir.make_coord() : <(0, 0)>
  %av = velkir.tile_slice %l0a, %tv, %o : !l0a, <(16, 16)>, <(0, 0)>
  %bv = velkir.tile_slice %l0b, %tv, %o : !l0b, <(16, 16)>, <(0, 0)>
  velkir.cube_load_a %av, %va : !l0av, !l1t
  velkir.cube_load_b %bv, %vb : !l0bv, !l1t
  // expected-error @below {{provably uninitialized local Tensor read: no write of the function covers rows 0-15, columns 16-31 of this buffer}}
  // expected-note @below {{load those columns, or run the matmul on tile_slice views of the loaded K}}
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}

// -----

!gma = !velkir.tensor<<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmb = !velkir.tensor<<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, i8>, <<(16, 64)>, <(64, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l1b = !velkir.tensor<<l1, i8>, <<(16, 64)>, <(64, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, i8>, <<(16, 64)>, <(64, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, i8>, <<(16, 64)>, <(64, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
// Half of the int8 advice: the L1 and L0 tensors declared at a 64-column
// window for K = 32 and loaded whole. The copies write columns 0-31 of L1;
// each load would bring columns 32-63, which nothing wrote, into a matmul
// at K = 64.
func.func @int8_window_without_views(%a: !gma, %b: !gmb, %c: !gm32) attributes {velkir.device} {
  %sa = velkir.make_shape() : <(16, 64)>
  %sta = velkir.make_stride() : <(64, 1)>
  %la = velkir.make_layout %sa, %sta : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %sb = velkir.make_shape() : <(64, 16)>
  %stb = velkir.make_stride() : <(16, 1)>
  %lb = velkir.make_layout %sb, %stb : <(64, 16)>, <(16, 1)> -> <<(64, 16)>, <(16, 1)>>
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  // expected-note @below {{resource whose writes do not cover the read: }}
  %l1a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l1a
  // expected-note @below {{resource whose writes do not cover the read: }}
  %l1b = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l1b
  %l0a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1b, !gmb
  // expected-error @below {{provably uninitialized local Tensor read: no write of the function covers rows 0-15, columns 32-63 of this buffer}}
  // expected-note @below {{write those columns into L1, or load a tile_slice view of the columns written}}
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  // expected-error @below {{provably uninitialized local Tensor read: no write of the function covers rows 0-15, columns 32-63 of this buffer}}
  // expected-note @below {{write those columns into L1, or load a tile_slice view of the columns written}}
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1b
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(16, 24)>, <(24, 1)>>, <<(16, 24)>, <(24, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 24)>, <(24, 1)>>, <<(3, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f32>, <<(16, 8)>, <(24, 1)>>, <<(1, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0av = !velkir.tensor<<l0a, f32>, <<(16, 8)>, <(16, 1)>>, <<(1, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0bv = !velkir.tensor<<l0b, f32>, <<(16, 8)>, <(16, 1)>>, <<(1, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!lay48 = !velkir.layout<<(16, 24)>, <(24, 1)>>
!lay32 = !velkir.layout<<(16, 16)>, <(16, 1)>>
!lay16 = !velkir.layout<<(16, 16)>, <(16, 1)>>

// f32 alike: 8 columns to a fractal; the 8-column tail loaded into views of
// the 16-column slots, then the whole slots multiplied.
func.func @k_tail_full_slot_f32(%a: !gm, %b: !gm, %c: !gmc) attributes {velkir.device} {
  %s48 = velkir.make_shape() : <(16, 24)>
  %t48 = velkir.make_stride() : <(24, 1)>
  %l48 = velkir.make_layout %s48, %t48 : <(16, 24)>, <(24, 1)> -> <<(16, 24)>, <(24, 1)>>
  %s32 = velkir.make_shape() : <(16, 16)>
  %t32 = velkir.make_stride() : <(16, 1)>
  %l32 = velkir.make_layout %s32, %t32 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %s16 = velkir.make_shape() : <(16, 16)>
  %t16 = velkir.make_stride() : <(16, 1)>
  %l16 = velkir.make_layout %s16, %t16 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l48) : (!lay48) -> !l1
  %l1b = "velkir.onchip_alloc"(%l48) : (!lay48) -> !l1
  // expected-note @below {{resource whose writes do not cover the read: }}
  %l0a = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l16) : (!lay16) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  %t = velkir.make_tile() : <(16, 16)>
  %co = velkir.make_coord() : <(0, 1)>
  %va = velkir.tile_slice %l1a, %t, %co : !l1, <(16, 16)>, <(0, 1)>
  %vb = velkir.tile_slice %l1b, %t, %co : !l1, <(16, 16)>, <(0, 1)>
  %tv = velkir.make_tile() : <(16, 8)>
  %o = velkir.make_coord() : <(0, 0)>
  %av = velkir.tile_slice %l0a, %tv, %o : !l0a, <(16, 8)>, <(0, 0)>
  %bv = velkir.tile_slice %l0b, %tv, %o : !l0b, <(16, 8)>, <(0, 0)>
  velkir.cube_load_a %av, %va : !l0av, !l1t
  velkir.cube_load_b %bv, %vb : !l0bv, !l1t
  // expected-error @below {{provably uninitialized local Tensor read: no write of the function covers rows 0-15, columns 8-15 of this buffer}}
  // expected-note @below {{load those columns, or run the matmul on tile_slice views of the loaded K}}
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(3, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f16>, <<(16, -1)>, <(48, 1)>>, <<(-1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0av = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0bv = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!lay48 = !velkir.layout<<(16, 48)>, <(48, 1)>>
!lay32 = !velkir.layout<<(16, 32)>, <(32, 1)>>
!lay16 = !velkir.layout<<(16, 16)>, <(16, 1)>>

// The tail at a run-time column of L1: the L1 view's box is not static,
// but the L0 views it fills are, and the whole slots are multiplied.
func.func @k_tail_full_slot_runtime(%a: !gm, %b: !gm, %c: !gmc, %k: i64) attributes {velkir.device} {
  %s48 = velkir.make_shape() : <(16, 48)>
  %t48 = velkir.make_stride() : <(48, 1)>
  %l48 = velkir.make_layout %s48, %t48 : <(16, 48)>, <(48, 1)> -> <<(16, 48)>, <(48, 1)>>
  %s32 = velkir.make_shape() : <(16, 32)>
  %t32 = velkir.make_stride() : <(32, 1)>
  %l32 = velkir.make_layout %s32, %t32 : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
  %s16 = velkir.make_shape() : <(16, 16)>
  %t16 = velkir.make_stride() : <(16, 1)>
  %l16 = velkir.make_layout %s16, %t16 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l48) : (!lay48) -> !l1
  %l1b = "velkir.onchip_alloc"(%l48) : (!lay48) -> !l1
  // expected-note @below {{resource whose writes do not cover the read: }}
  %l0a = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l16) : (!lay16) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  %t = velkir.make_tile() : <(16, 32)>
  %co = velkir.make_coord(%k) : <(0, -1)>
  %va = velkir.tile_slice %l1a, %t, %co : !l1, <(16, 32)>, <(0, -1)>
  %vb = velkir.tile_slice %l1b, %t, %co : !l1, <(16, 32)>, <(0, -1)>
  %tv = velkir.make_tile() : <(16, 16)>
  %o = velkir.make_coord() : <(0, 0)>
  %av = velkir.tile_slice %l0a, %tv, %o : !l0a, <(16, 16)>, <(0, 0)>
  %bv = velkir.tile_slice %l0b, %tv, %o : !l0b, <(16, 16)>, <(0, 0)>
  velkir.cube_load_a %av, %va : !l0av, !l1t
  velkir.cube_load_b %bv, %vb : !l0bv, !l1t
  // expected-error @below {{provably uninitialized local Tensor read: no write of the function covers rows 0-15, columns 16-31 of this buffer}}
  // expected-note @below {{load those columns}}
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}
