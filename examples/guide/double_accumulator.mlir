// Matmuls into an accumulator chosen at run time: iteration i multiplies
// into L0C tile i mod 2 and stores it into UB tile i mod 2 with
// `cube_store_ub`, both tiles picked by `velkir.tensor_select`; the first
// vector sub-block copies each UB tile out. The multiply takes the Buffer
// lock of the L0C tile it selects, the fixpipe store waits for the
// cross-core counter of the UB tile it selects.

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @double_accumulator(%a: !gma, %c: !gmc, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %c0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %c0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ub0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ub1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %zero = arith.constant 0 : i64
  %lb = arith.constant 0 : index
  %one = arith.constant 1 : index
  %two = arith.constant 2 : index
  velkir.dma_gm2l1 %l1, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gma
  velkir.cube_load_a %l0a, %l1 : !l0a, !l1
  velkir.cube_load_b %l0b, %l1 : !l0b, !l1
  %sub = velkir.get_subblock_id
  %first = arith.cmpi eq, %sub, %zero : i64
  scf.for %i = %lb to %n step %one {
    %p = arith.remui %i, %two : index
    %p64 = arith.index_cast %p : index to i64
    %acc = velkir.tensor_select %p64, %c0a, %c0b : !l0c
    %t = velkir.tensor_select %p64, %ub0, %ub1 : !ubc
    velkir.matmul %acc, %l0a, %l0b : !l0c, !l0a, !l0b
    velkir.cube_store_ub %t, %acc unit_flag %z : !ubc, !l0c
    scf.if %first {
      velkir.dma_ub2gm %c, %t l2_cache_ctl %z : !gmc, !ubc
    }
  }
  return
}

func.func @double_accumulator_host(%a: !gma, %c: !gmc, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @double_accumulator(%blocks) [%a, %c, %n] : !gma, !gmc, index
  return
}
