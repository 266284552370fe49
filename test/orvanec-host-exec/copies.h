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
// Strides are the distances between the starts of consecutive bursts in
// bytes; paddings count elements. A count or length of 0 moves nothing. A
// byte outside its memory or a loop register other than one repeat is
// reported on stderr (the test fails on any report) and moves nothing.

#ifndef TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_COPIES_H
#define TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_COPIES_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#define __ubuf__

enum { PIPE_MTE2 = 2, PIPE_MTE3 = 3 };

/// UB capacity (bytes) and the GM arena.
constexpr uint64_t kCopiesUbBytes = 256 * 1024;
alignas(64) inline uint8_t copies_ub[kCopiesUbBytes];
inline uint8_t *copies_gm = nullptr;
inline uint64_t copies_gm_bytes = 0;
inline uint32_t copies_pad_value = 0;
inline unsigned copies_reports = 0;

/// The host address of UB byte `offset` (emitted UB addresses are offsets).
inline uintptr_t copies_ub_address(uint64_t offset) {
  return reinterpret_cast<uintptr_t>(copies_ub) + offset;
}

inline void copies_report(const char *what, uint64_t a, uint64_t b) {
  ++copies_reports;
  std::fprintf(stderr, "copy error: %s (%llu, %llu)\n", what,
               static_cast<unsigned long long>(a),
               static_cast<unsigned long long>(b));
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

namespace tolverndsl_92 {

template <typename T>
void tolverndsl_copy_gm2ub_align(T *dst, T *src, uint32_t burst_count,
                                 uint32_t burst_len, uint8_t left_padding_num,
                                 uint8_t right_padding_num, bool,
                                 uint8_t, uint64_t src_stride,
                                 uint32_t dst_stride) {
  if (burst_count == 0 || burst_len == 0)
    return;
  const uint64_t eb = sizeof(T);
  const uint64_t lp = left_padding_num * eb, rp = right_padding_num * eb;
  for (uint64_t b = 0; b < burst_count; ++b) {
    uint8_t *to = reinterpret_cast<uint8_t *>(dst) + b * dst_stride;
    const uint8_t *from = reinterpret_cast<const uint8_t *>(src) + b * src_stride;
    if (!copies_inside(from, burst_len, copies_gm, copies_gm_bytes,
                       "GM->UB source outside GM") ||
        !copies_inside(to, lp + burst_len + rp, copies_ub, kCopiesUbBytes,
                       "GM->UB destination outside UB"))
      return;
    for (uint64_t i = 0; i < lp; ++i)
      to[i] = static_cast<uint8_t>(copies_pad_value >> (8 * (i % eb % 4)));
    std::memmove(to + lp, from, burst_len);
    for (uint64_t i = 0; i < rp; ++i)
      to[lp + burst_len + i] =
          static_cast<uint8_t>(copies_pad_value >> (8 * (i % eb % 4)));
  }
}

template <typename T>
void tolverndsl_copy_ub2gm_align(T *dst, T *src, uint32_t burst_count,
                                 uint32_t burst_len, uint8_t,
                                 uint64_t dst_stride, uint32_t src_stride) {
  if (burst_count == 0 || burst_len == 0)
    return;
  for (uint64_t b = 0; b < burst_count; ++b) {
    uint8_t *to = reinterpret_cast<uint8_t *>(dst) + b * dst_stride;
    const uint8_t *from = reinterpret_cast<const uint8_t *>(src) + b * src_stride;
    if (!copies_inside(from, burst_len, copies_ub, kCopiesUbBytes,
                       "UB->GM source outside UB") ||
        !copies_inside(to, burst_len, copies_gm, copies_gm_bytes,
                       "UB->GM destination outside GM"))
      return;
    std::memmove(to, from, burst_len);
  }
}

} // namespace tolverndsl_92

#endif // TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_COPIES_H
