// Test-only host implementation of the copy intrinsics that the NDDMA
// GM->UB copy and the GM->L1 burst copy of emitted kernels call, for
// running their device code on the host. UB and L1 are host arrays: an
// on-chip pointer's value is its byte address in that memory. GM pointers
// are host pointers into the tensors the driver registers. Every move is
// checked before it is made: a read outside the registered GM bytes, or a
// write past an on-chip memory, is reported and not made. Only the
// parameters these copies take are modelled: padding counts other than 0
// are reported as unmodelled rather than guessed.
//
// Parameters, as the emitted calls pass them:
//   orv_set_ndim_loopI_stride(dst, src): the element distance between two
//     steps of loop I (0 innermost) in UB and in GM.
//   tolverndsl_ndim_copy_gm2ub(dst, src, size0 .. size4, lp0, rp0, mode,
//     cache): element (i0 .. i4) of the loops goes from
//     src + sum(i_k * src_stride_k) to dst + sum(i_k * dst_stride_k).
//   orv_copy_gm2l1_align(dst, src, count, length, lp, rp, constant_pad,
//     cache, src_stride, dst_stride): `count` bursts of `length` bytes,
//     burst k from src + k * src_stride bytes to dst + k * dst_stride bytes.

#ifndef TOLVERNDSL_TEST_NDDMA_GM2L1_RUN_STANDIN_H
#define TOLVERNDSL_TEST_NDDMA_GM2L1_RUN_STANDIN_H

#include "scalar-host-standin.h"

#include <cstdio>
#include <cstring>

#define __cube__
#define __ubuf__
#define __cbuf__

namespace copy_standin {
constexpr uint64_t kMemoryBytes = 1 << 16;
inline unsigned char ub[kMemoryBytes];
inline unsigned char l1[kMemoryBytes];
struct Range {
  const unsigned char *begin;
  uint64_t bytes;
};
inline Range gm[4];
inline int gmCount = 0;
inline int errors = 0;
inline uint64_t loopDst[5], loopSrc[5];

inline void report(const char *what, uint64_t a, uint64_t b) {
  if (errors++ < 4)
    std::printf("  error: %s (%llu, %llu)\n", what, (unsigned long long)a,
                (unsigned long long)b);
}
/// The bytes [address, address + bytes) lie in one registered GM tensor.
inline bool gmHolds(uintptr_t address, uint64_t bytes) {
  for (int i = 0; i < gmCount; ++i) {
    uintptr_t begin = reinterpret_cast<uintptr_t>(gm[i].begin);
    if (address >= begin && bytes <= gm[i].bytes &&
        address - begin <= gm[i].bytes - bytes)
      return true;
  }
  return false;
}
/// Moves `bytes` from GM address `src` to on-chip byte address `dst` of
/// `memory`. Addresses are integers: a wrong step must be reported, not
/// formed as a pointer.
inline void move(unsigned char *memory, uint64_t dst, uintptr_t src,
                 uint64_t bytes) {
  if (!bytes)
    return;
  if (!gmHolds(src, bytes))
    return report("GM read outside the tensors", src, bytes);
  if (dst > kMemoryBytes || bytes > kMemoryBytes - dst)
    return report("on-chip write past the memory", dst, bytes);
  std::memcpy(memory + dst, reinterpret_cast<const void *>(src), bytes);
}
/// The integer address of a pointer.
template <class T> uintptr_t address(T *p) {
  return reinterpret_cast<uintptr_t>(p);
}
} // namespace copy_standin

inline void orv_set_copy_pad_val(uint32_t) {}
inline void orv_ndim_copy_dci() {}
inline void orv_set_ndim_pad_value(uint32_t) {}
template <class T> inline void orv_set_ndim_pad_value(T) {}
inline void orv_set_gm2l1_pad(uint32_t) {}
#define TOLVERNDSL_STANDIN_LOOP_STRIDE(I)                                      \
  inline void orv_set_ndim_loop##I##_stride(uint64_t dst, uint64_t src) {      \
    copy_standin::loopDst[I] = dst;                                            \
    copy_standin::loopSrc[I] = src;                                            \
  }
TOLVERNDSL_STANDIN_LOOP_STRIDE(0)
TOLVERNDSL_STANDIN_LOOP_STRIDE(1)
TOLVERNDSL_STANDIN_LOOP_STRIDE(2)
TOLVERNDSL_STANDIN_LOOP_STRIDE(3)
TOLVERNDSL_STANDIN_LOOP_STRIDE(4)
#undef TOLVERNDSL_STANDIN_LOOP_STRIDE

struct orv_ndim_pad_count_config {
  uint8_t loop1_lp_count, loop1_rp_count, loop2_lp_count, loop2_rp_count,
      loop3_lp_count, loop3_rp_count, loop4_lp_count, loop4_rp_count;
};
inline void orv_set_ndim_pad_count(orv_ndim_pad_count_config c) {
  if (c.loop1_lp_count || c.loop1_rp_count || c.loop2_lp_count ||
      c.loop2_rp_count || c.loop3_lp_count || c.loop3_rp_count ||
      c.loop4_lp_count || c.loop4_rp_count)
    copy_standin::report("NDDMA outer padding is not modelled", 0, 0);
}

namespace tolverndsl_92 {
template <class T>
void tolverndsl_ndim_copy_gm2ub(T *dst, T *src, uint32_t s0, uint32_t s1,
                                uint32_t s2, uint32_t s3, uint32_t s4,
                                uint8_t lp, uint8_t rp, bool, uint8_t) {
  using namespace copy_standin;
  if (lp || rp)
    return report("NDDMA padding is not modelled", lp, rp);
  uint64_t total = uint64_t(s0) * s1 * s2 * s3 * s4;
  if (total > kMemoryBytes)
    return report("NDDMA moves more elements than UB holds", total, 0);
  uint32_t size[5] = {s0, s1, s2, s3, s4};
  uint64_t i[5] = {};
  for (uint64_t n = 0; n < total; ++n) {
    uint64_t d = 0, s = 0, rest = n;
    for (int k = 0; k < 5; ++k) {
      i[k] = rest % size[k];
      rest /= size[k];
      d += i[k] * loopDst[k];
      s += i[k] * loopSrc[k];
    }
    move(ub, address(dst) + d * sizeof(T), address(src) + s * sizeof(T),
         sizeof(T));
  }
}
} // namespace tolverndsl_92

template <class D, class S>
void orv_copy_gm2l1_align(D *dst, S *src, uint32_t count, uint32_t length,
                          uint32_t lp, uint32_t rp, bool, int,
                          uint64_t srcStride, uint64_t dstStride) {
  using namespace copy_standin;
  if (lp || rp)
    return report("GM->L1 padding is not modelled", lp, rp);
  if (uint64_t(count) * length > kMemoryBytes)
    return report("GM->L1 moves more bytes than L1 holds", count, length);
  for (uint64_t k = 0; k < count; ++k)
    move(l1, address(dst) + k * dstStride, address(src) + k * srcStride,
         length);
}

#endif // TOLVERNDSL_TEST_NDDMA_GM2L1_RUN_STANDIN_H
