// Test-only stand-in: the cube unit's multiply, L0C, GM to L1 and L1
// copy intrinsics and their set-up calls. Included by c_api/orv_simd.h.
// Every name has its exact arity; the quantization mode and the flags
// whose position the text fixes have their exact types, the rest accept
// any argument.

#ifndef TOLVERNDSL_STANDIN_ORV_CUBE_API_H
#define TOLVERNDSL_STANDIN_ORV_CUBE_API_H

#include <cstdint>

// Multiply-accumulate: destination, left, right, M, K, N, unit flag, GEMV
// off, accumulate from the bias table, initialise the destination.
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6>
void orv_mmad(T0, T1, T2, T3, T4, T5, T6, bool, bool, bool);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6>
void orv_mmad_mx(T0, T1, T2, T3, T4, T5, T6, bool, bool, bool);

// L0C output copies.
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7, class T8, class T10, class T11, class T12, class T13, class T14, class T15, class T16, class T17, class T18, class T19, class T20>
void orv_copy_l0c2gm(T0, T1, T2, T3, T4, T5, T6, T7, T8, QuantMode_t, T10, T11, T12, T13, T14, T15, T16, T17, T18, T19, T20);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T8, class T9, class T11, class T12, class T13, class T14, class T15, class T16, class T17, class T18, class T19, class T20, class T21>
void orv_copy_l0c2ub(T0, T1, T2, T3, T4, T5, T6, bool, T8, T9, QuantMode_t, T11, T12, T13, T14, T15, T16, T17, T18, T19, T20, T21);

// L1 to the fixpipe buffer and the GM to L1 loop registers.
template <class T0, class T1, class T2, class T3, class T4, class T5>
void orv_copy_l12fb(T0, T1, T2, T3, T4, T5);
void orv_set_gm2l1_loop1_stride(uint64_t src_stride, uint64_t dst_stride);
void orv_set_gm2l1_loop2_stride(uint64_t src_stride, uint64_t dst_stride);

// GM to L1.
void set_mte2_nz_para(uint64_t config);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6>
void orv_copy_gm2l1_nd2nz(T0, T1, T2, T3, T4, T5, T6, bool);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6>
void orv_copy_gm2l1_dn2nz(T0, T1, T2, T3, T4, T5, T6, bool);
// The plain copy and the high-dimensional copy.
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7, class T8>
void orv_copy_gm2l1(T0, T1, T2, T3, T4, T5, T6, T7, T8);
template <class T2, class T3, class T4, class T5, class T6>
void orv_copy_gm2l1(__cbuf__ void*, __gm__ void*, T2, T3, T4, T5, T6);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T7, class T8, class T9>
void orv_copy_gm2l1_align(T0, T1, T2, T3, T4, T5, bool, T7, T8, T9);

// L1 fills.
struct orv_fill_value_config {
  uint64_t config;
};
template <class T0, class T1>
void orv_fill_l1(T0, T1, orv_fill_value_config);
template <class T0, class T1>
void orv_fill_l1_sync(T0, T1, orv_fill_value_config);

// L1 outbound.
template <class T0, class T1, class T2, class T3, class T4, class T5>
void orv_copy_l12gm(T0, T1, T2, T3, T4, T5);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7>
void orv_copy_l12l0a(T0, T1, T2, T3, T4, T5, T6, T7);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7>
void orv_copy_l12l0a_transpose(T0, T1, T2, T3, T4, T5, T6, T7);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7>
void orv_copy_l12l0a_mx(T0, T1, T2, T3, T4, T5, T6, T7);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7>
void orv_copy_l12l0b(T0, T1, T2, T3, T4, T5, T6, T7);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7>
void orv_copy_l12l0b_transpose(T0, T1, T2, T3, T4, T5, T6, T7);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7>
void orv_copy_l12l0b_mx(T0, T1, T2, T3, T4, T5, T6, T7);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7>
void orv_copy_l12l0b_trans(T0, T1, T2, T3, T4, T5, T6, T7);
// The image-to-column load.
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, class T7, class T8, class T9, class T10, class T11, class T16>
void orv_copy_l12l0a(T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, bool, bool, bool, bool, T16);
template <class T0, class T1, class T2, class T3, class T4, class T5, class T6>
void orv_copy_l12bt(T0, T1, T2, T3, T4, T5, T6);
template <class T0, class T1, class T2>
void orv_copy_l12bt(T0, T1, T2);
template <class T0, class T1, class T3, class T4, class T5, class T6>
void orv_copy_l12ub(T0, T1, bool, T3, T4, T5, T6);

// Configuration setters of the data movers and the fixpipe.
void orv_set_gm2l1_nz_para(uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3);
void orv_set_l0c_copy_params(uint16_t p0, uint16_t p1, uint16_t p2);
void orv_set_l0c_copy_prequant(float scale, uint16_t offset, bool sign);
void orv_set_l0c2gm_lrelu_alpha(half alpha);
void orv_set_l13d_size(uint64_t value);
void orv_set_l3d_rpt_b(uint64_t value);
struct orv_l13d_fmatrix_config {
  uint64_t config;
};
struct orv_load3d_v2_config {
  uint64_t config;
};
void orv_set_l13d_fmatrix(orv_l13d_fmatrix_config config);
void orv_set_l13d_fmatrix_b(orv_l13d_fmatrix_config config);
void orv_set_l13d_rpt(orv_load3d_v2_config config);

namespace OrvaneC {
void Load3DSetFMatrixCal(uint16_t width, uint16_t height, const uint8_t* pads);
struct LoadDataRepeatParamWithStride {
  LoadDataRepeatParamWithStride(uint16_t repeat_time, uint16_t repeat_stride,
                                uint16_t repeat_mode, uint16_t dst_stride);
};
void SetLoadDataRepeatWithStride(const LoadDataRepeatParamWithStride& param);
} // namespace OrvaneC

#endif // TOLVERNDSL_STANDIN_ORV_CUBE_API_H
