// RUN: velkir-opt %s --split-input-file --pass-pipeline='%velkir_pipeline' -verify-diagnostics --mlir-print-op-on-diagnostic=false -o /dev/null

// Roots sharing bytes across the cores. The cube hands a Buffer over to the
// vector core; cross-core handoffs order the accesses of that one root, and
// nothing would order a second root placed over the same bytes after a
// rewind. Automatic synchronization refuses the kernel, naming both roots,
// instead of leaving the reuse unordered.

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmb = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gmv = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1b = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ubw = !velkir.tensor<<ub, f32>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!ubv = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The cube stores C into the upper half of a storage twice the size of its
// type (UB 4096..8191), the vector core copies it out; after the rewind the
// vector core places a new root at UB 4096 and copies into it.
func.func @vector_reuses_handed_over_bytes(%a: !gma, %b: !gmb, %v: !gmv, %c: !gmc, %w: !gmv) attributes {velkir.device} {
  %sa = velkir.make_shape() : <(16, 16)>
  %sta = velkir.make_stride() : <(16, 1)>
  %la = velkir.make_layout %sa, %sta : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %sb = velkir.make_shape() : <(16, 64)>
  %stb = velkir.make_stride() : <(64, 1)>
  %lb = velkir.make_layout %sb, %stb : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %sbt = velkir.make_shape() : <(64, 16)>
  %lbt = velkir.make_layout %sbt, %sta : <(64, 16)>, <(16, 1)> -> <<(64, 16)>, <(16, 1)>>
  %sv = velkir.make_shape() : <(64)>
  %stv = velkir.make_stride() : <(1)>
  %lv = velkir.make_layout %sv, %stv : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %at0 = arith.constant 0 : i64
  %l1a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%lbt) : (!velkir.layout<<(64, 16)>, <(16, 1)>>) -> !l1b
  %l0a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%lbt) : (!velkir.layout<<(64, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l0c
  // expected-note @below {{the root it shares bytes with: }}
  %ubc = "velkir.onchip_alloc"(%lb) <{storage_type = !ubw}> : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !ubc
  %hi = velkir.storage_cast %ubc {dtype = f32, offset_bytes = 4096} : !ubc -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1b, !gmb
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1b
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %hi, %l0c unit_flag %z : !ubc, !l0c
  %sub = velkir.get_subblock_id
  %first = arith.cmpi eq, %sub, %at0 : i64
  scf.if %first {
    velkir.dma_ub2gm %c, %hi l2_cache_ctl %z : !gmc, !ubc
  }
  velkir.onchip_rewind
  // expected-error @below {{on-chip roots that share bytes cannot be synchronized across the cube and vector cores: this root shares bytes with another root of a cross-core Buffer}}
  %u = "velkir.onchip_alloc"(%lv) <{fixed_addr = 4096 : i64}> : (!velkir.layout<<(64)>, <(1)>>) -> !ubv
  scf.if %first {
    velkir.dma_gm2ub %u, %v l2_cache_ctl %z : !ubv, !gmv
    velkir.dma_ub2gm %w, %u l2_cache_ctl %z : !gmv, !ubv
  }
  return
}

// -----

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmb = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gmv = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1b = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ubw = !velkir.tensor<<ub, f32>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!ubv = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The cube hands the same bytes over a second time, through a second root
// placed over them after the rewind.
func.func @cube_hands_over_the_same_bytes_again(%a: !gma, %b: !gmb, %v: !gmv, %c: !gmc, %w: !gmv) attributes {velkir.device} {
  %sa = velkir.make_shape() : <(16, 16)>
  %sta = velkir.make_stride() : <(16, 1)>
  %la = velkir.make_layout %sa, %sta : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %sb = velkir.make_shape() : <(16, 64)>
  %stb = velkir.make_stride() : <(64, 1)>
  %lb = velkir.make_layout %sb, %stb : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %sbt = velkir.make_shape() : <(64, 16)>
  %lbt = velkir.make_layout %sbt, %sta : <(64, 16)>, <(16, 1)> -> <<(64, 16)>, <(16, 1)>>
  %sv = velkir.make_shape() : <(64)>
  %stv = velkir.make_stride() : <(1)>
  %lv = velkir.make_layout %sv, %stv : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %at0 = arith.constant 0 : i64
  %l1a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%lbt) : (!velkir.layout<<(64, 16)>, <(16, 1)>>) -> !l1b
  %l0a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%lbt) : (!velkir.layout<<(64, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l0c
  // expected-note @below {{the root it shares bytes with: }}
  %ubc = "velkir.onchip_alloc"(%lb) <{storage_type = !ubw}> : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !ubc
  %hi = velkir.storage_cast %ubc {dtype = f32, offset_bytes = 4096} : !ubc -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1b, !gmb
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1b
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %hi, %l0c unit_flag %z : !ubc, !l0c
  %sub = velkir.get_subblock_id
  %first = arith.cmpi eq, %sub, %at0 : i64
  scf.if %first {
    velkir.dma_ub2gm %c, %hi l2_cache_ctl %z : !gmc, !ubc
  }
  velkir.onchip_rewind
  // expected-error @below {{on-chip roots that share bytes cannot be synchronized across the cube and vector cores: this root shares bytes with another root of a cross-core Buffer}}
  %u = "velkir.onchip_alloc"(%lb) <{fixed_addr = 4096 : i64}> : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !ubc
  %m0c = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l0c
  velkir.matmul %m0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %u, %m0c unit_flag %z : !ubc, !l0c
  scf.if %first {
    velkir.dma_ub2gm %c, %u l2_cache_ctl %z : !gmc, !ubc
  }
  return
}
