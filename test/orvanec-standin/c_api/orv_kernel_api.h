// Test-only stand-in: the kernel control, synchronization and mask names
// that device kernels and their control forms write. Included by
// c_api/orv_simd.h; like it, a curated list with exact parameter types
// wherever the text passes enumerators or does arithmetic on a result.

#ifndef TOLVERNDSL_STANDIN_ORV_KERNEL_API_H
#define TOLVERNDSL_STANDIN_ORV_KERNEL_API_H

#include <cstdint>

enum pipe_t {
  PIPE_NULL,
  P_NULL,
  PIPE_S,
  PIPE_V,
  PIPE_M,
  PIPE_MTE1,
  PIPE_MTE2,
  PIPE_MTE3,
  PIPE_MTE4,
  PIPE_MTE5,
  PIPE_V2,
  PIPE_ALL,
  PIPE_FIX,
  PIPE_VLD,
  PIPE_VST,
  PIPE_LD,
  PIPE_ST,
  PIPE_LD_ST,
  PIPE_VEXE,
  PIPE_AIV_MTE2,
  PIPE_AIC_MTE3,
  PIPE_AIC_MTE1,
};
enum event_t {
  EVENT_ID0,
  EVENT_ID1,
  EVENT_ID2,
  EVENT_ID3,
  EVENT_ID4,
  EVENT_ID5,
  EVENT_ID6,
  EVENT_ID7,
};
enum mem_bar_t { VST_VLD, VLD_VST, VV_ALL };
enum class orv_zf32_round_mode { NEAREST_AWAY, NEAREST_EVEN };
enum pat_t {
  PAT_ALL,
  PAT_ALLF,
  PAT_H,
  PAT_Q,
  PAT_M3,
  PAT_M4,
  PAT_VL1,
  PAT_VL2,
  PAT_VL3,
  PAT_VL4,
  PAT_VL8,
  PAT_VL16,
  PAT_VL32,
  PAT_VL64,
  PAT_VL128,
};

// The running block and the control register.
extern const int64_t block_num;
extern const int64_t block_idx;
int64_t orv_get_sub_block_id();
uint64_t orv_get_ctrl();
void orv_set_ctrl(uint64_t value);

// The kernel prologue.
void orv_init();
void orv_set_gm2l1_loop_size(uint64_t loop1, uint64_t loop2);
void orv_set_gm2ub_loop_size(uint64_t loop1, uint64_t loop2);
void orv_set_ub2gm_loop_size(uint64_t loop1, uint64_t loop2);
void orv_set_l0c2gm_config(uint64_t config0, uint64_t config1, bool flag);
void orv_set_l0c2gm_nz2nd(uint64_t para0, uint64_t para1, uint64_t para2);
void orv_set_l0c_copy_prequant(uint64_t config);
void orv_set_l0c2gm_quant_post(uint64_t config);
void orv_set_l0c2gm_relu_alpha(uint64_t alpha);
void orv_set_l0c2gm_lrelu_alpha(float alpha);
void orv_set_l0c2gm_channel_para(uint64_t config);
void orv_set_copy_pad_val(uint32_t value);
void orv_set_ndim_pad_value(uint32_t value);
void orv_set_gm2l1_pad(uint32_t value);
void orv_set_l13d_padding(uint64_t value);
void orv_set_l12l0_padding_val(uint64_t value);

// Barriers, synchronization and cube modes.
void orv_mem_bar(mem_bar_t mode);
void orv_sync();
void orv_sync_notify(pipe_t src, pipe_t dst, event_t event);
void orv_sync_wait(pipe_t src, pipe_t dst, event_t event);
void orv_sync_pipe(pipe_t pipe);
void orv_enable_zf32();
void orv_set_zf32_round_mode(orv_zf32_round_mode mode);
void orv_set_fp32_mode();
void orv_enable_zuf8();
void orv_enable_fp8();
void orv_set_mmad_direction_m();
void orv_set_mmad_direction_n();

// Intra-block and cross-core flags, buffer locks.
enum orv_lock_mode_t { ORV_LOCK_NON_BLOCK };
void orv_sync_intra_arrive(pipe_t pipe, int64_t flag);
void orv_sync_intra_wait(pipe_t pipe, int64_t flag);
void orv_lock(pipe_t pipe, int64_t buffer);
void orv_lock(pipe_t pipe, int64_t buffer, orv_lock_mode_t mode);
void orv_unlock(pipe_t pipe, int64_t buffer);
void orv_unlock(pipe_t pipe, int64_t buffer, orv_lock_mode_t mode);
void ffts_cross_core_sync(pipe_t pipe, uint64_t config);
void orv_sync_block_wait(pipe_t pipe, int64_t flag);

// The device-coherent read of one GM word of a busy wait.
template <class T> T orv_load_dev(__gm__ T* addr);

// Masks from patterns.
vector_bool orv_create_mask_b8(pat_t pattern);
vector_bool orv_create_mask_b16(pat_t pattern);
vector_bool orv_create_mask_b32(pat_t pattern);

// The launch of a SIMT VF function.
template <auto F, class... A> void orv_vf_call(dim3 threads, A&&... args);

#endif // TOLVERNDSL_STANDIN_ORV_KERNEL_API_H
