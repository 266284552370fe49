// RUN: velkir-opt %s --split-input-file --pass-pipeline='%velkir_pipeline' -o - | FileCheck %s

// Cube operands whose every element some write of the function covers
// compile: a K tail loaded into and multiplied on L0 views of its own K, the
// int8 advice followed (64-column L1 and L0 tensors, 32-column views loaded
// and multiplied), a loop that loads the K windows after the first at a
// run-time coordinate (its box is not static, so it covers the whole slot),
// and double-buffered L0 tiles chosen at run time, one of them also loaded
// in part before the loop. The mmad operands name M, K and N.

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

// CHECK-LABEL: func.func @k_tail_views
// CHECK:         orvcube.mmad {{.*}}, %c16_i32, %c16_i32, %c16_i32,
func.func @k_tail_views(%a: !gm, %b: !gm, %c: !gmc) attributes {velkir.device} {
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
  velkir.matmul %l0c, %av, %bv : !l0c, !l0av, !l0bv
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}

// -----

!gm = !velkir.tensor<<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmc = !velkir.tensor<<gm, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, i8>, <<(16, 64)>, <(64, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l1v = !velkir.tensor<<l1, i8>, <<(16, 32)>, <(64, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, i8>, <<(16, 64)>, <(64, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0av = !velkir.tensor<<l0a, i8>, <<(16, 32)>, <(64, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, i8>, <<(16, 64)>, <(64, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0bv = !velkir.tensor<<l0b, i8>, <<(16, 32)>, <(64, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!lay64 = !velkir.layout<<(16, 64)>, <(64, 1)>>
!lay16 = !velkir.layout<<(16, 16)>, <(16, 1)>>

// CHECK-LABEL: func.func @int8_advice
// CHECK:         orvcube.mmad {{.*}}, %c16_i32, %c32_i32, %c16_i32,
func.func @int8_advice(%a: !gm, %b: !gm, %c: !gmc) attributes {velkir.device} {
  %s64 = velkir.make_shape() : <(16, 64)>
  %t64 = velkir.make_stride() : <(64, 1)>
  %l64 = velkir.make_layout %s64, %t64 : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %s16 = velkir.make_shape() : <(16, 16)>
  %t16 = velkir.make_stride() : <(16, 1)>
  %l16 = velkir.make_layout %s16, %t16 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l64) : (!lay64) -> !l1
  %l1b = "velkir.onchip_alloc"(%l64) : (!lay64) -> !l1
  %l0a = "velkir.onchip_alloc"(%l64) : (!lay64) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l64) : (!lay64) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l16) : (!lay16) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(16, 32)>
  %o = velkir.make_coord() : <(0, 0)>
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  %va = velkir.tile_slice %l1a, %t, %o : !l1, <(16, 32)>, <(0, 0)>
  %vb = velkir.tile_slice %l1b, %t, %o : !l1, <(16, 32)>, <(0, 0)>
  %av = velkir.tile_slice %l0a, %t, %o : !l0a, <(16, 32)>, <(0, 0)>
  %bv = velkir.tile_slice %l0b, %t, %o : !l0b, <(16, 32)>, <(0, 0)>
  velkir.cube_load_a %av, %va : !l0av, !l1v
  velkir.cube_load_b %bv, %vb : !l0bv, !l1v
  velkir.matmul %l0c, %av, %bv : !l0c, !l0av, !l0bv
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}

// -----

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

// CHECK-LABEL: func.func @k_windows_loop
// CHECK:         orvcube.mmad {{.*}}, %c16_i32, %c32_i32, %c16_i32,
func.func @k_windows_loop(%a: !gm, %b: !gm, %c: !gmc) attributes {velkir.device} {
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
  %l0a = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l16) : (!lay16) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  %tv = velkir.make_tile() : <(16, 16)>
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %o = velkir.make_coord() : <(0, 0)>
  %va0 = velkir.tile_slice %l1a, %tv, %o : !l1, <(16, 16)>, <(0, 0)>
  %vb0 = velkir.tile_slice %l1b, %tv, %o : !l1, <(16, 16)>, <(0, 0)>
  %av0 = velkir.tile_slice %l0a, %tv, %o : !l0a, <(16, 16)>, <(0, 0)>
  %bv0 = velkir.tile_slice %l0b, %tv, %o : !l0b, <(16, 16)>, <(0, 0)>
  velkir.cube_load_a %av0, %va0 : !l0av, !l1t
  velkir.cube_load_b %bv0, %vb0 : !l0bv, !l1t
  scf.for %k = %c1 to %c2 step %c1 {
    %ki = arith.index_cast %k : index to i64
    %co = velkir.make_coord(%ki) : <(0, -1)>
    %va = velkir.tile_slice %l1a, %tv, %co : !l1, <(16, 16)>, <(0, -1)>
    %vb = velkir.tile_slice %l1b, %tv, %co : !l1, <(16, 16)>, <(0, -1)>
    %av = velkir.tile_slice %l0a, %tv, %co : !l0a, <(16, 16)>, <(0, -1)>
    %bv = velkir.tile_slice %l0b, %tv, %co : !l0b, <(16, 16)>, <(0, -1)>
    velkir.cube_load_a %av, %va : !l0av, !l1t
    velkir.cube_load_b %bv, %vb : !l0bv, !l1t
  }
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0av = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1v = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!lay32 = !velkir.layout<<(16, 32)>, <(32, 1)>>
!lay16 = !velkir.layout<<(16, 16)>, <(16, 1)>>

// CHECK-LABEL: func.func @double_buffered_l0
// CHECK:         orvcube.mmad {{.*}}, %c16_i32, %c32_i32, %c16_i32,
func.func @double_buffered_l0(%a: !gm, %b: !gm, %c: !gmc, %n: index) attributes {velkir.device} {
  %s32 = velkir.make_shape() : <(16, 32)>
  %t32 = velkir.make_stride() : <(32, 1)>
  %l32 = velkir.make_layout %s32, %t32 : <(16, 32)>, <(32, 1)> -> <<(16, 32)>, <(32, 1)>>
  %s16 = velkir.make_shape() : <(16, 16)>
  %t16 = velkir.make_stride() : <(16, 1)>
  %l16 = velkir.make_layout %s16, %t16 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l1
  %l1b = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l1
  %a0 = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0a
  %a1 = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0a
  %b0 = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0b
  %b1 = "velkir.onchip_alloc"(%l32) : (!lay32) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l16) : (!lay16) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm
  %tv = velkir.make_tile() : <(16, 16)>
  %o = velkir.make_coord() : <(0, 0)>
  %a0v = velkir.tile_slice %a0, %tv, %o : !l0a, <(16, 16)>, <(0, 0)>
  %l1v = velkir.tile_slice %l1a, %tv, %o : !l1, <(16, 16)>, <(0, 0)>
  velkir.cube_load_a %a0v, %l1v : !l0av, !l1v
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %p64 = arith.index_cast %p : index to i64
    %sa = velkir.tensor_select %p64, %a0, %a1 : !l0a
    %sb = velkir.tensor_select %p64, %b0, %b1 : !l0b
    velkir.cube_load_a %sa, %l1a : !l0a, !l1
    velkir.cube_load_b %sb, %l1b : !l0b, !l1
    velkir.matmul %l0c, %sa, %sb : !l0c, !l0a, !l0b
    velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  }
  return
}
