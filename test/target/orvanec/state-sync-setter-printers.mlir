// Data-struct access, busy waits, unaligned loads and squeeze stores, mask
// updates, gathers and scatters, synchronization and buffer locks, and the
// cube setters: a vector kernel launched by a host function and a cube
// kernel, translated and checked against the stand-in toolkit at both check
// levels.
//
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

!ref = !velkir.datastruct_ref<gm, readwrite, <"T", ["a", "s"], [!velkir.array<2xi32>, f32], [0, 8], 12, 4>>
!inner = !velkir.datastruct<"Inner", ["x"], [f32], [0], 4, 4>
!outer = !velkir.datastruct<"Outer", ["inner", "n"], [!inner, i32], [0, 4], 8, 4>
!flags = !velkir.tensor<<gm, i32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
!hflags = !velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>

// CHECK-NOT: unsupported device op
// CHECK-LABEL: __simd_vf__ inline void k_vf0(
// CHECK-NEXT: {
// CHECK-NEXT: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^    }}vector_store_unalign [[CURSOR:_sua_[A-Za-z0-9_]+]];
// CHECK-NEXT: {{^    }}__ubuf__ uint32_t* [[STS:_sqsts_[A-Za-z0-9_]+]] = (__ubuf__ uint32_t*)([[BUF:[a-z0-9_]+]]);
// CHECK:      {{^    }}vector_load_unalign [[UL:_ul_[A-Za-z0-9_]+_o[A-Za-z0-9_]+]];
// CHECK-NEXT: {{^    }}orv_loadunalign_pre([[UL]], (__ubuf__ uint8_t*)([[BUF]] + [[OFF:[a-z0-9_]+]]));
// CHECK-NEXT: {{^    }}vector_float [[V:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_loadunalign([[V]], [[UL]], (__ubuf__ float*)([[BUF]] + [[OFF]]));
// CHECK-NEXT: {{^    }}orv_loadunalign_pre([[UL]], (__ubuf__ uint8_t*)([[BUF]] + [[OFF]]));
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_squeeze_store_init();
// CHECK-NEXT: {{^    }}vector_float [[Q:v[0-9]+]];
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_squeeze_store([[BUF]] + [[OFF]], [[Q]], [[CURSOR]], [[V]], [[M:mask[0-9]+]]);
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_squeeze_store_finalize([[BUF]] + [[OFF]], [[CURSOR]]);
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_storealign_squeeze_status_postupdate([[STS]], ([[OFF]]) * 4);
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_storealign_squeeze_status_postupdate([[STS]], ([[OFF]]) * 4);
// CHECK-NEXT: {{^    }}sprsts(SPR_AR, (__ubuf__ uint32_t*)([[BUF]] + [[OFF]]), 0);
// CHECK-NEXT: {{^    }}uint32_t [[REM:rem[0-9]+]] = [[N:[a-z0-9_]+]];
// CHECK-NEXT: {{^    }}vector_bool [[M1:mask[0-9]+]] = orv_update_mask_b32([[REM]]);
// CHECK-NEXT: {{^    }}vector_bool [[M2:mask[0-9]+]] = orv_ext::orv_update_mask_b64([[REM]]);
// CHECK-NEXT: {{^    }}vector_int32_t [[IX:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_loadalign([[IX]], {{.*}});
// CHECK-NEXT: {{^    }}vector_float [[G:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_gather([[G]], (__ubuf__ float*)([[BUF]] + [[OFF]]), [[IX]], [[M1]]);
// CHECK-NEXT: {{^    }}vector_float [[GR:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_gather([[GR]], [[G]], [[IX]]);
// CHECK-NEXT: {{^    }}vector_float [[GD:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_gather_datablock([[GD]], (__ubuf__ float*)([[BUF]] + [[OFF]]), [[IX]]);
// CHECK-NEXT: {{^    }}orv_scatter((__ubuf__ float*)([[BUF]] + [[OFF]]), [[GD]], [[IX]], [[M2]]);
// CHECK-NEXT: }

// CHECK-LABEL: __vector__ __global__ __aicore__ void k(
// CHECK-SAME: __gm__ uint8_t* [[R:arg[0-9]+]], int64_t [[I:arg[0-9]+]], int32_t [[NN:arg[0-9]+]]
// CHECK:      {{^    }}float [[X:fld[0-9]+]] = [[S:[a-z0-9_]+]].inner.x;
// CHECK-NEXT: {{^    }}[[S]].n = [[NN]];
// CHECK-NEXT: {{^    }}float [[L:ref_load[0-9]+]] = *reinterpret_cast<__gm__ float *>([[R]] + 8);
// CHECK-NEXT: {{^    }}int64_t [[IDX:t[0-9]+]] = [[I]];
// CHECK-NEXT: {{^    }}*reinterpret_cast<__gm__ int32_t *>([[R]] + 0 + [[IDX]] * sizeof(int32_t)) = [[NN]];
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}__gm__ int32_t* [[P:wait_ptr[0-9]+]] = (__gm__ int32_t*)([[FLAG:[a-z0-9_]+]] + 0);
// CHECK-NEXT: {{^        }}while (true) {
// CHECK-NEXT: {{^            }}int32_t [[W:wait_val[0-9]+]] = orv_load_dev([[P]]);
// CHECK-NEXT: {{^            }}if ([[W]] > [[NN]]) break;
// CHECK-NEXT: {{^            }}for (int64_t pause_idx = 0; pause_idx < 2147483648; ++pause_idx) { __asm__ __volatile__("nop"); }
// CHECK-NEXT: {{^        }}}
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}int64_t [[ID:t[0-9]+]] = (int64_t)[[NN]];
// CHECK-NEXT: {{^    }}orv_lock(PIPE_MTE2, [[ID]], ORV_LOCK_NON_BLOCK);
// CHECK-NEXT: {{^    }}orv_unlock(PIPE_MTE2, [[ID]]);
// CHECK-NEXT: {{^    }}orv_sync_intra_arrive(PIPE_V, [[ID]]);
// CHECK-NEXT: {{^    }}orv_sync_intra_wait(PIPE_V, [[ID]]);
// CHECK-NEXT: {{^    }}ffts_cross_core_sync(PIPE_MTE3, tolverndsl_get_ffts_config([[ID]], 2));
// CHECK-NEXT: {{^    }}orv_sync_block_wait(PIPE_MTE3, [[ID]]);
// A load register primed inside a loop body lives in its scope; a second
// begin in one scope writes only its call.
// CHECK-NEXT: {{^    }}for (
// CHECK-NEXT: {{^        }}vector_load_unalign [[ULL:_ul_[A-Za-z0-9_]+]];
// CHECK-NEXT: {{^        }}orv_loadunalign_pre([[ULL]],
// CHECK-NEXT: {{^        }}vector_float v{{[0-9]+}};
// CHECK-NEXT: {{^        }}orv_loadunalign(v{{[0-9]+}}, [[ULL]],
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_squeeze_store_init();
// CHECK-NEXT: {{^    }}vector_store_unalign [[SUA:_sua_[A-Za-z0-9_]+]];
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_squeeze_store_init();
// CHECK-NEXT: {{^    }}__ubuf__ uint32_t* [[ST2:_sqsts_[A-Za-z0-9_]+]] = (__ubuf__ uint32_t*)(
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_storealign_squeeze_status_postupdate([[ST2]],

// CHECK-LABEL: __cube__ __global__ __aicore__ void c(
// CHECK:      {{^    }}ffts_cross_core_sync(P_NULL, tolverndsl_get_ffts_config([[CID:[a-z0-9_]+]], 2));
// CHECK-NEXT: {{^    }}orv_sync_block_wait(PIPE_MTE3, [[CID]]);
// CHECK-NEXT: {{^    }}orv_lock(PIPE_MTE2, [[CID]], ORV_LOCK_NON_BLOCK);
// CHECK-NEXT: {{^    }}orv_unlock(PIPE_MTE2, [[CID]]);
// CHECK-NEXT: {{^    }}orv_sync_intra_arrive(PIPE_FIX, [[CID]]);
// CHECK-NEXT: {{^    }}orv_sync_intra_wait(PIPE_FIX, [[CID]]);
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}__gm__ half* wait_ptr{{[0-9]+}} = (__gm__ half*)(
// CHECK-NEXT: {{^        }}while (true) {
// CHECK-NEXT: {{^            }}half wait_val{{[0-9]+}} = orv_load_dev(wait_ptr{{[0-9]+}});
// CHECK-NEXT: {{^            }}if (wait_val{{[0-9]+}} != {{.*}}) break;
// CHECK-NEXT: {{^        }}}
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}orv_set_gm2l1_loop1_stride(static_cast<uint64_t>([[A:[a-z0-9_]+]]), static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_gm2l1_loop2_stride(static_cast<uint64_t>([[A]]), static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_gm2l1_loop_size(static_cast<uint64_t>([[A]]), static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_gm2l1_nz_para(static_cast<uint16_t>([[B:[a-z0-9_]+]]), static_cast<uint16_t>([[B]]), static_cast<uint16_t>([[B]]), static_cast<uint16_t>([[B]]));
// CHECK-NEXT: {{^    }}orv_set_gm2l1_pad(static_cast<uint32_t>([[B]]));
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_channel_para(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_config(static_cast<uint64_t>([[A]]), static_cast<uint64_t>([[A]]), static_cast<bool>([[T:[a-z0-9_]+]]));
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}half [[CF:cube_cfg[0-9]+]] = static_cast<half>([[H:[a-z0-9_]+]]);
// CHECK-NEXT: {{^        }}orv_set_l0c2gm_lrelu_alpha([[CF]]);
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}float [[CF2:cube_cfg[0-9]+]] = static_cast<float>([[F:[a-z0-9_]+]]);
// CHECK-NEXT: {{^        }}orv_set_l0c2gm_lrelu_alpha([[CF2]]);
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_nz2nd(static_cast<uint64_t>([[A]]), static_cast<uint64_t>([[A]]), static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_quant_post(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_l0c2gm_relu_alpha(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_set_l0c_copy_channel_para(static_cast<uint16_t>([[B]]));
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_set_l0c_copy_nz_para(static_cast<uint16_t>([[B]]), static_cast<uint16_t>([[B]]), static_cast<uint32_t>([[B]]));
// CHECK-NEXT: {{^    }}orv_set_l0c_copy_params(static_cast<uint16_t>([[B]]), static_cast<uint16_t>([[B]]), static_cast<uint16_t>([[B]]));
// CHECK-NEXT: {{^    }}orv_set_l0c_copy_prequant(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_l0c_copy_prequant(static_cast<float>([[F]]), static_cast<uint16_t>([[B]]), static_cast<bool>([[T]]));
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_set_l12l0a_3d_padding(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_l12l0_padding_val(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}orv_l13d_fmatrix_config [[FM:cube_cfg[0-9]+]]{};
// CHECK-NEXT: {{^        }}[[FM]].config = static_cast<uint64_t>([[A]]);
// CHECK-NEXT: {{^        }}orv_set_l13d_fmatrix([[FM]]);
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}orv_l13d_fmatrix_config [[FB:cube_cfg[0-9]+]]{};
// CHECK-NEXT: {{^        }}[[FB]].config = static_cast<uint64_t>([[A]]);
// CHECK-NEXT: {{^        }}orv_set_l13d_fmatrix_b([[FB]]);
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}orv_set_l13d_padding(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}orv_load3d_v2_config [[RP:cube_cfg[0-9]+]]{};
// CHECK-NEXT: {{^        }}[[RP]].config = static_cast<uint64_t>([[A]]);
// CHECK-NEXT: {{^        }}orv_set_l13d_rpt([[RP]]);
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}orv_set_l13d_size(static_cast<uint64_t>([[A]]));
// CHECK-NEXT: {{^    }}orv_set_l3d_rpt_b(static_cast<uint64_t>([[A]]));

module {
  func.func @k(%r: !ref, %i64: i64, %n: i32, %fl: !flags) attributes {velkir.core = "aiv", velkir.device} {
    %s = velkir.datastruct_alloc : !outer
    %in = velkir.datastruct_get %s["inner"] : !outer
    %x = velkir.datastruct_get %in["x"] : !inner
    velkir.datastruct_set %n, %s["n"] : i32, !outer
    %l = velkir.datastruct_ref_load %r[["s"]] : !ref
    %i = arith.index_cast %i64 : i64 to index
    velkir.datastruct_ref_store %n, %r[["a"], %i] : i32, !ref
    %flag = memref.alloc() {velkir.arg_index = 3 : i64} : memref<8xi32>
    %c0 = arith.constant 0 : index
    orvscalar.vec_busy_wait %flag[%c0], %n {cmp = 4 : i32, pause_nops = 2147483648 : i64} : memref<8xi32>, i32
    %id = arith.extsi %n : i32 to i64
    orvvec.get_buf mte2, %id, 1
    orvvec.release_buf mte2, %id, 0
    orvvec.sync_intra_arrive v, %id
    orvvec.sync_intra_wait v, %id
    orvvec.sync_block_arrive mte3, %id
    orvvec.sync_block_wait mte3, %id {mode = 5 : i32}
    %ub = memref.alloc() : memref<256xf32, 1>
    %ix = memref.alloc() : memref<256xi32, 1>
    %c1 = arith.constant 1 : index
    %c4 = arith.constant 4 : index
    scf.for %j = %c0 to %c4 step %c1 {
      orvvec.loadunalign_init %ub[%j] : memref<256xf32, 1>
      %u = orvvec.loadunalign %ub[%j] : memref<256xf32, 1> -> <f32>
    }
    orvvec.store_unalign_begin %ub : memref<256xf32, 1>
    orvvec.store_unalign_begin %ub : memref<256xf32, 1>
    orvvec.storealign_squeeze_status %ub[%c0] {post_update = true} : memref<256xf32, 1>
    orvvec.vf(%ub, %ix, %i, %n : memref<256xf32, 1>, memref<256xi32, 1>, index, i32) {
    ^bb0(%bf: memref<256xf32, 1>, %bi: memref<256xi32, 1>, %o: index, %cnt: i32):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      orvvec.loadunalign_init %bf[%o] : memref<256xf32, 1>
      %v = orvvec.loadunalign %bf[%o] : memref<256xf32, 1> -> <f32>
      orvvec.loadunalign_init %bf[%o] : memref<256xf32, 1>
      orvvec.store_unalign_begin %bf : memref<256xf32, 1>
      %q = orvvec.squeeze_store_reg %v, %m : <f32>, !orvvec.mask -> <f32>
      orvvec.store_unalign %bf[%o], %q : memref<256xf32, 1>, <f32>
      orvvec.store_unalign_post %bf[%o] : memref<256xf32, 1>
      orvvec.storealign_squeeze_status %bf[%o] {post_update = true} : memref<256xf32, 1>
      orvvec.storealign_squeeze_status %bf[%o] {post_update = true} : memref<256xf32, 1>
      orvvec.storealign_squeeze_status %bf[%o] : memref<256xf32, 1>
      %m1:2 = orvvec.update_mask %cnt : !orvvec.mask
      %m2:2 = orvvec.update_mask %m1#1 elem_bits 64 : !orvvec.mask
      %idx = orvvec.loadalign %bi[%o] : memref<256xi32, 1>, index -> <i32>
      %g = orvvec.gather %bf[%o], %idx, %m1#0 : memref<256xf32, 1>, <i32>, !orvvec.mask -> <f32>
      %gr = orvvec.gather_reg %g, %idx : <f32>, <i32> -> <f32>
      %gd = orvvec.gather_datablock %bf[%o], %idx : memref<256xf32, 1>, <i32> -> <f32>
      orvvec.scatter %bf[%o], %gd, %idx, %m2#0 : memref<256xf32, 1>, <f32>, <i32>, !orvvec.mask
      orvvec.vf_yield
    }
    return
  }

  func.func @c(%id: i64, %a: i64, %b: i32, %t: i1, %h: f16, %f: f32, %hf: !hflags) attributes {velkir.core = "aic", velkir.device} {
    orvcube.sync_block_arrive p_null, %id
    orvcube.sync_block_wait mte3, %id {mode = 5 : i32}
    orvcube.get_buf mte2, %id, 1
    orvcube.release_buf mte2, %id, 0
    orvcube.sync_intra_arrive fixpipe, %id
    orvcube.sync_intra_wait fixpipe, %id
    %w = memref.alloc() {velkir.arg_index = 6 : i64} : memref<8xf16>
    %c0 = arith.constant 0 : index
    orvscalar.cube_busy_wait %w[%c0], %h {cmp = 0 : i32, pause_nops = -1 : i64} : memref<8xf16>, f16
    orvcube.set_gm2l1_loop1_stride %a, %a
    orvcube.set_gm2l1_loop2_stride %a, %a
    orvcube.set_gm2l1_loop_size %a, %a
    orvcube.set_gm2l1_nz_para %b, %b, %b, %b
    orvcube.set_gm2l1_pad %b
    orvcube.set_l0c2gm_channel_para %a
    orvcube.set_l0c2gm_config %a, %a, %t
    orvcube.set_l0c2gm_lrelu_alpha %h : f16
    orvcube.set_l0c2gm_lrelu_alpha %f : f32
    orvcube.set_l0c2gm_nz2nd %a, %a, %a
    orvcube.set_l0c2gm_quant_post %a
    orvcube.set_l0c2gm_relu_alpha %a
    orvcube.set_l0c_copy_channel_para %b
    orvcube.set_l0c_copy_nz_para %b, %b, %b
    orvcube.set_l0c_copy_params %b, %b, %b
    orvcube.set_l0c_copy_prequant %a
    orvcube.set_l0c_copy_prequant_scale %f, %b, %t
    orvcube.set_l12l0a_3d_padding %a
    orvcube.set_l12l0_padding_val %a
    orvcube.set_l13d_fmatrix %a
    orvcube.set_l13d_fmatrix_b %a
    orvcube.set_l13d_padding %a
    orvcube.set_l13d_rpt %a
    orvcube.set_l13d_size %a
    orvcube.set_l3d_rpt_b %a
    return
  }

  func.func @host(%r: !ref, %i: i64, %n: i32, %blocks: i64, %t: i1, %h: f16, %f: f32, %fl: !flags, %hf: !hflags) attributes {velkir.host} {
    velkir.kernel_launch @k(%blocks) [%r, %i, %n, %fl] : !ref, i64, i32, !flags
    velkir.kernel_launch @c(%blocks) [%i, %i, %n, %t, %h, %f, %hf] : i64, i64, i32, i1, f16, f32, !hflags
    return
  }
}
