// Kernels the default pipeline refuses, for test/python/compile_kernel.py.

//--- function-pass.mlir
// The road's vector kernel without the copy that fills %u1, after a device
// function that compiles: velkir-auto-buffer-sync refuses @vadd, the
// function that reads %u1 before anything writes it.
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @copy(%x: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %u l2_cache_ctl %c : !gm, !ub
  return
}

func.func @vadd(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
  ^bb0(%va: !ub, %vb: !ub, %vc: !ub):
    %i = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
    %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
    %sum = orvvec.add %ra, %rb, %all : <f32>
    velkir.raw_reg.store %vc[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  return
}

func.func @vadd_host(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @vadd(%blocks) [%x, %y, %z] : !gm, !gm, !gm
  return
}

//--- order.mlir
// Two kernels refused by different passes: @vadd (the kernel of
// function-pass.mlir) by velkir-auto-buffer-sync, and after it @tagged, a
// copy with a VF tag it cannot carry, by velkir-form-vf-regions, which runs
// earlier. On one thread the pass manager stops at @vadd, and names its
// pass, although @tagged's pass comes first in the pipeline.
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @vadd(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
  ^bb0(%va: !ub, %vb: !ub, %vc: !ub):
    %i = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
    %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
    %sum = orvvec.add %ra, %rb, %all : <f32>
    velkir.raw_reg.store %vc[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  return
}

func.func @vadd_host(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @vadd(%blocks) [%x, %y, %z] : !gm, !gm, !gm
  return
}

!ubbig = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!l1big = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>

func.func @tagged(%d: !ubbig, %s: !l1big) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z {velkir.vf_group = 3 : i64} : !ubbig, !l1big
  return
}

//--- module-pass.mlir
// An int8 L1 -> L0A load of one fractal column that would move two:
// convert-velkir-to-orv, a pass on the whole module, refuses it.
!gm8 = !velkir.tensor<<gm, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, i8>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, i8>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, i8>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
func.func @mm8(%a: !gm8, %b: !gm8, %c: !gm32) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm8
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm8
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  return
}
