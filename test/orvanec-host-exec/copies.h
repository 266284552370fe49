// Test-only executable stand-in of the GM<->UB copies that emitted device
// kernels call, for running their bodies on the host (with
// test/target/orvanec/Inputs/scalar-host-standin.h for the device's scalar
// types). Each memory is a host array: UB at its capacity, GM as one arena
// the test driver places its tensors in. Every copy moves the bytes its
// parameters name and nothing else:
//
//   tolverndsl_copy_gm2ub_align(dst, src, count, len, lp, rp, pad, l2,
//                               src_stride, dst_stride)
//     for each burst b < count: in UB, from dst + b * dst_stride, `lp`
//     elements of the copy pad value, the `len` bytes at GM
//     src + b * src_stride, then `rp` elements of the pad value;
//   tolverndsl_copy_ub2gm_align(dst, src, count, len, l2, dst_stride,
//                               src_stride)
//     for each burst b < count: the `len` bytes at UB src + b * src_stride
//     to GM dst + b * dst_stride.
//
//   tolverndsl_ndim_copy_gm2ub(dst, src, size0..size4, lp0, rp0,
//                              padding_mode, cache)
//     the NDDMA copy, with the per-loop strides (elements; UB then GM) of
//     orv_set_ndim_loop<i>_stride, the pad counts of loops 1 to 4 of
//     orv_set_ndim_pad_count (loop 0's are arguments) and the pad value of
//     orv_set_ndim_pad_value: loop i (0 innermost) covers lp_i + size_i +
//     rp_i UB positions, position j of each loop at dst + sum j_i *
//     ub_stride_i; a position inside every loop's data takes the GM element
//     at src + sum (j_i - lp_i) * gm_stride_i, any other the pad value
//     (padding_mode true) or the nearest data element (false).
//
//   orv_copy_gm2l1_nd2nz(dst, src, src_pitch, l2, rows, cols,
//                        src_matrix_stride, small_c0)
//     with set_mte2_nz_para's fields (bits 48-63 destination matrix stride,
//     32-47 destination fractal-column stride, 16-31 row stride, all in
//     32-byte blocks; 0-15 the matrix count): element (r, c) of matrix k,
//     at GM src + k * src_matrix_stride + r * src_pitch + c elements' bytes,
//     lands in L1 at block k * matrix stride + (c / C0) * column stride +
//     r * row stride, element c % C0 (C0 = 32 bytes / element size);
//   orv_copy_gm2l1_align(dst, src, count, len, lp, rp, pad, l2, src_stride,
//                        dst_stride)
//     GM->L1 bursts as the GM->UB ones, padding with orv_set_gm2l1_pad's
//     value.
//   orv_copy_ub2l1(dst, src, bytes)
//     one contiguous run of `bytes` from UB to L1;
//   orv_copy_ub2l1(dst, src, count, len, src_gap, dst_gap)
//     `count` bursts of `len` 32-byte blocks, each `src_gap` blocks after
//     the end of the previous one in UB and `dst_gap` blocks in L1.
//
// A mixed kernel runs its vector side (ORVANE_IS_AIV) and then its cube side
// (ORVANE_IS_AIC), as `copies_core` says.
//
// Burst strides are the distances between the starts of consecutive bursts
// in bytes; paddings count elements. A byte outside its memory, a loop
// register other than one repeat, and an instruction issued with a count, a
// length or an extent of 0 (fields the engines do not define as "nothing")
// are reported on stderr (the test fails on any report) and move nothing.

#ifndef TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_COPIES_H
#define TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_COPIES_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#define __ubuf__
#define __cbuf__
#define __cube__
#define KERNEL_TASK_TYPE_DEFAULT(type)
#define ORVANE_IS_AIC (copies_core == 1)
#define ORVANE_IS_AIV (copies_core == 2)

enum { PIPE_MTE2 = 2, PIPE_MTE3 = 3 };

/// UB capacity (bytes) and the GM arena.
constexpr uint64_t kCopiesUbBytes = 256 * 1024;
alignas(64) inline uint8_t copies_ub[kCopiesUbBytes];
constexpr uint64_t kCopiesL1Bytes = 512 * 1024;
alignas(64) inline uint8_t copies_l1[kCopiesL1Bytes];
inline uint8_t *copies_gm = nullptr;
inline uint64_t copies_gm_bytes = 0;
inline uint32_t copies_pad_value = 0;
/// The core a mixed kernel runs as: 1 cube, 2 vector.
inline int copies_core = 2;
inline unsigned copies_reports = 0;

/// The host address of UB byte `offset` (emitted UB addresses are offsets).
inline uintptr_t copies_ub_address(uint64_t offset) {
  return reinterpret_cast<uintptr_t>(copies_ub) + offset;
}

/// The host address of L1 byte `offset`.
inline uintptr_t copies_l1_address(uint64_t offset) {
  return reinterpret_cast<uintptr_t>(copies_l1) + offset;
}

inline void copies_report(const char *what, uint64_t a, uint64_t b) {
  ++copies_reports;
  std::fprintf(stderr, "copy error: %s (%llu, %llu)\n", what,
               static_cast<unsigned long long>(a),
               static_cast<unsigned long long>(b));
}

/// Reports `what` and answers true when `a` or `b` is 0: an instruction
/// issued with a zero count, length or extent, which the kernel must not
/// issue at all.
inline bool copies_zero(const char *what, uint64_t a, uint64_t b) {
  if (a != 0 && b != 0)
    return false;
  copies_report(what, a, b);
  return true;
}

/// The byte range [p, p + n) lies in the memory [base, base + size).
inline bool copies_inside(const void *p, uint64_t n, const uint8_t *base,
                          uint64_t size, const char *memory) {
  uintptr_t at = reinterpret_cast<uintptr_t>(p);
  uintptr_t lo = reinterpret_cast<uintptr_t>(base);
  if (at < lo || at - lo > size || n > size - (at - lo)) {
    copies_report(memory, at - lo, n);
    return false;
  }
  return true;
}

/// `count` bursts of `len` bytes, each from src + b * src_stride in the
/// source memory to dst + b * dst_stride in the destination memory, with
/// `lp` and `rp` elements of `pad` before and after it.
inline void copies_move_bursts(void *dst, const void *src, uint64_t count,
                               uint64_t len, uint64_t eb, uint64_t lp,
                               uint64_t rp, uint32_t pad, uint64_t src_stride,
                               uint64_t dst_stride, const uint8_t *srcBase,
                               uint64_t srcBytes, const char *srcMemory,
                               const uint8_t *dstBase, uint64_t dstBytes,
                               const char *dstMemory) {
  if (copies_zero(count == 0 ? "burst count 0" : "burst length 0", count,
                  len))
    return;
  lp *= eb;
  rp *= eb;
  for (uint64_t b = 0; b < count; ++b) {
    uint8_t *to = static_cast<uint8_t *>(dst) + b * dst_stride;
    const uint8_t *from = static_cast<const uint8_t *>(src) + b * src_stride;
    if (!copies_inside(from, len, srcBase, srcBytes, srcMemory) ||
        !copies_inside(to, lp + len + rp, dstBase, dstBytes, dstMemory))
      return;
    for (uint64_t i = 0; i < lp; ++i)
      to[i] = static_cast<uint8_t>(pad >> (8 * (i % eb % 4)));
    std::memmove(to + lp, from, len);
    for (uint64_t i = 0; i < rp; ++i)
      to[lp + len + i] = static_cast<uint8_t>(pad >> (8 * (i % eb % 4)));
  }
}

inline void orv_lock(int, int) {}
inline void orv_unlock(int, int) {}
inline void orv_set_copy_pad_val(uint32_t value) { copies_pad_value = value; }
inline void orv_set_gm2ub_loop_size(uint64_t outer, uint64_t inner) {
  if (outer != 1 || inner != 1)
    copies_report("GM->UB loop registers", outer, inner);
}
inline void orv_set_ub2gm_loop_size(uint64_t outer, uint64_t inner) {
  if (outer != 1 || inner != 1)
    copies_report("UB->GM loop registers", outer, inner);
}
inline void orv_set_gm2l1_loop_size(uint64_t outer, uint64_t inner) {
  if (outer != 1 || inner != 1)
    copies_report("GM->L1 loop registers", outer, inner);
}
inline uint64_t copies_nz_para = 0;
inline uint32_t copies_gm2l1_pad = 0;
inline void set_mte2_nz_para(uint64_t value) { copies_nz_para = value; }
inline void orv_set_gm2l1_pad(uint32_t value) { copies_gm2l1_pad = value; }

/// The GM->L1 ND2NZ and DN2NZ loops: element (r, c) of matrix k read at
/// src + k * src_matrix_stride + r * rowStep + c * colStep bytes lands in the
/// NZ fractals set_mte2_nz_para describes; the three texts are its reports.
template <typename T>
void copies_gm2l1_into_nz(T *dst, T *src, uint64_t rowStep, uint64_t colStep,
                          uint32_t rows, uint32_t cols,
                          uint64_t src_matrix_stride, bool small_c0,
                          const char *smallC0, const char *srcOutside,
                          const char *dstOutside) {
  const uint64_t eb = sizeof(T), c0 = 32 / sizeof(T);
  const uint64_t matrices = copies_nz_para & 0xFFFF;
  const uint64_t rowStride = (copies_nz_para >> 16) & 0xFFFF;
  const uint64_t columnStride = (copies_nz_para >> 32) & 0xFFFF;
  const uint64_t matrixStride = copies_nz_para >> 48;
  if (small_c0) {
    copies_report(smallC0, rows, cols);
    return;
  }
  if (copies_zero("NZ copy with 0 rows or columns", rows, cols) ||
      copies_zero("NZ copy with 0 matrices", matrices, 1))
    return;
  for (uint64_t k = 0; k < matrices; ++k)
    for (uint64_t r = 0; r < rows; ++r)
      for (uint64_t c = 0; c < cols; ++c) {
        const uint8_t *from = reinterpret_cast<const uint8_t *>(src) +
                              k * src_matrix_stride + r * rowStep +
                              c * colStep;
        uint8_t *to = reinterpret_cast<uint8_t *>(dst) +
                      32 * (k * matrixStride + (c / c0) * columnStride +
                            r * rowStride) +
                      (c % c0) * eb;
        if (!copies_inside(from, eb, copies_gm, copies_gm_bytes,
                           srcOutside) ||
            !copies_inside(to, eb, copies_l1, kCopiesL1Bytes, dstOutside))
          return;
        std::memmove(to, from, eb);
      }
}

/// GM->L1 ND2NZ: the rows x cols matrix lies row by row in GM, rows
/// src_pitch bytes apart.
template <typename T>
void orv_copy_gm2l1_nd2nz(T *dst, T *src, uint64_t src_pitch, uint8_t,
                          uint32_t rows, uint32_t cols,
                          uint64_t src_matrix_stride, bool small_c0) {
  copies_gm2l1_into_nz(dst, src, src_pitch, sizeof(T), rows, cols,
                       src_matrix_stride, small_c0,
                       "ND2NZ small C0 not modelled",
                       "ND2NZ source outside GM",
                       "ND2NZ destination outside L1");
}

/// GM->UB or GM->L1 bursts, padded with that copy's pad value.
template <typename T>
void copies_gm_bursts(T *dst, T *src, uint32_t count, uint32_t len,
                      uint8_t lp, uint8_t rp, uint64_t src_stride,
                      uint64_t dst_stride, bool l1) {
  copies_move_bursts(dst, src, count, len, sizeof(T), lp, rp,
                     l1 ? copies_gm2l1_pad : copies_pad_value, src_stride,
                     dst_stride, copies_gm, copies_gm_bytes,
                     "GM source outside GM", l1 ? copies_l1 : copies_ub,
                     l1 ? kCopiesL1Bytes : kCopiesUbBytes,
                     l1 ? "GM->L1 destination outside L1"
                        : "GM->UB destination outside UB");
}

template <typename T>
void orv_copy_gm2l1_align(T *dst, T *src, uint32_t count, uint32_t len,
                          uint8_t lp, uint8_t rp, bool, uint8_t,
                          uint64_t src_stride, uint64_t dst_stride) {
  copies_gm_bursts(dst, src, count, len, lp, rp, src_stride, dst_stride, true);
}

template <typename T> void orv_copy_ub2l1(T *dst, T *src, uint32_t bytes) {
  copies_move_bursts(dst, src, 1, bytes, 1, 0, 0, 0, 0, 0, copies_ub,
                     kCopiesUbBytes, "UB->L1 source outside UB", copies_l1,
                     kCopiesL1Bytes, "UB->L1 destination outside L1");
}
template <typename T>
void orv_copy_ub2l1(T *dst, T *src, uint32_t count, uint32_t len,
                    uint32_t src_gap, uint32_t dst_gap) {
  copies_move_bursts(dst, src, count, 32 * uint64_t(len), 1, 0, 0, 0,
                     32 * (uint64_t(len) + src_gap),
                     32 * (uint64_t(len) + dst_gap), copies_ub, kCopiesUbBytes,
                     "UB->L1 source outside UB", copies_l1, kCopiesL1Bytes,
                     "UB->L1 destination outside L1");
}

/// The NDDMA engine's registers.
struct orv_ndim_pad_count_config {
  uint8_t loop1_lp_count, loop1_rp_count, loop2_lp_count, loop2_rp_count,
      loop3_lp_count, loop3_rp_count, loop4_lp_count, loop4_rp_count;
};
inline uint64_t copies_ndim_ub_stride[5], copies_ndim_gm_stride[5];
inline orv_ndim_pad_count_config copies_ndim_pads;
inline uint8_t copies_ndim_pad_value[8];

inline void orv_ndim_copy_dci() {}
#define COPIES_NDIM_STRIDE(I)                                                  \
  inline void orv_set_ndim_loop##I##_stride(uint64_t ub, uint64_t gm) {        \
    copies_ndim_ub_stride[I] = ub;                                             \
    copies_ndim_gm_stride[I] = gm;                                             \
  }
COPIES_NDIM_STRIDE(0)
COPIES_NDIM_STRIDE(1)
COPIES_NDIM_STRIDE(2)
COPIES_NDIM_STRIDE(3)
COPIES_NDIM_STRIDE(4)
#undef COPIES_NDIM_STRIDE
inline void orv_set_ndim_pad_count(orv_ndim_pad_count_config config) {
  copies_ndim_pads = config;
}
template <typename T> void orv_set_ndim_pad_value(T value) {
  static_assert(sizeof(T) <= sizeof(copies_ndim_pad_value), "pad value");
  std::memset(copies_ndim_pad_value, 0, sizeof(copies_ndim_pad_value));
  std::memcpy(copies_ndim_pad_value, &value, sizeof(T));
}

namespace tolverndsl_92 {

template <typename T>
void tolverndsl_ndim_copy_gm2ub(T *dst, T *src, uint32_t size0, uint32_t size1,
                                uint32_t size2, uint32_t size3, uint32_t size4,
                                uint8_t lp0, uint8_t rp0, bool padding_mode,
                                uint8_t) {
  const uint64_t eb = sizeof(T);
  const orv_ndim_pad_count_config &p = copies_ndim_pads;
  const uint64_t size[5] = {size0, size1, size2, size3, size4};
  const uint64_t lp[5] = {lp0, p.loop1_lp_count, p.loop2_lp_count,
                          p.loop3_lp_count, p.loop4_lp_count};
  const uint64_t rp[5] = {rp0, p.loop1_rp_count, p.loop2_rp_count,
                          p.loop3_rp_count, p.loop4_rp_count};
  uint64_t span[5];
  for (int i = 0; i < 5; ++i) {
    if (copies_zero("NDDMA loop size 0", size[i], i + 1))
      return;
    span[i] = lp[i] + size[i] + rp[i];
  }
  uint64_t j[5] = {0, 0, 0, 0, 0};
  for (;;) {
    uint64_t ub = 0, gm = 0;
    bool data = true;
    for (int i = 0; i < 5; ++i) {
      ub += j[i] * copies_ndim_ub_stride[i];
      // The nearest data position on this loop.
      uint64_t d = j[i] < lp[i] ? 0
                   : j[i] - lp[i] >= size[i] ? size[i] - 1
                                             : j[i] - lp[i];
      data = data && j[i] >= lp[i] && j[i] - lp[i] < size[i];
      gm += d * copies_ndim_gm_stride[i];
    }
    uint8_t *to = reinterpret_cast<uint8_t *>(dst) + ub * eb;
    const uint8_t *from = reinterpret_cast<const uint8_t *>(src) + gm * eb;
    if (!copies_inside(to, eb, copies_ub, kCopiesUbBytes,
                       "NDDMA destination outside UB"))
      return;
    if (data || !padding_mode) {
      if (!copies_inside(from, eb, copies_gm, copies_gm_bytes,
                         "NDDMA source outside GM"))
        return;
      std::memmove(to, from, eb);
    } else {
      std::memcpy(to, copies_ndim_pad_value, eb);
    }
    int i = 0;
    while (i < 5 && ++j[i] == span[i])
      j[i++] = 0;
    if (i == 5)
      return;
  }
}

template <typename T>
void tolverndsl_copy_gm2ub_align(T *dst, T *src, uint32_t count, uint32_t len,
                                 uint8_t lp, uint8_t rp, bool, uint8_t,
                                 uint64_t src_stride, uint32_t dst_stride) {
  copies_gm_bursts(dst, src, count, len, lp, rp, src_stride, dst_stride, false);
}

template <typename T>
void tolverndsl_copy_ub2gm_align(T *dst, T *src, uint32_t burst_count,
                                 uint32_t burst_len, uint8_t,
                                 uint64_t dst_stride, uint32_t src_stride) {
  copies_move_bursts(dst, src, burst_count, burst_len, sizeof(T), 0, 0, 0,
                     src_stride, dst_stride, copies_ub, kCopiesUbBytes,
                     "UB->GM source outside UB", copies_gm, copies_gm_bytes,
                     "UB->GM destination outside GM");
}

} // namespace tolverndsl_92

#include "cube_copies.h"

#endif // TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_COPIES_H
