// Test-only executable stand-in of the cube-side copies that emitted device
// kernels call: GM -> L1 DN2NZ, L1 -> L0A / L0B (plain and transposing),
// L0C -> GM, UB and L1 through the fixpipe, L1 -> UB and L1 -> BIAS. Included by
// copies.h, whose memories (GM arena, UB, L1), reports and bounds checks it
// shares; L0A, L0B, L0C and the bias table are host arrays at their
// capacities (64 KiB, 64 KiB, 256 KiB, 4 KiB). Every copy moves the bytes
// its parameters name and nothing else.
//
// Fractals. An L1, L0A or L0B fractal is 16 rows of one 32-byte block each
// (C0 = 32 / element size elements a row, F = 16 * C0 elements); the fractal
// (i, j) of a window (row fractal i, column fractal j) of a source whose
// fractal columns lie `stride` fractals apart starts at fractal
// j * stride + i. An L0C fractal is 16 x 16 accumulators (C0 = 16 for 32-bit
// accumulators), its fractal columns `pitch` rows apart.
//
//   orv_copy_l12l0a(dst, src, row_start, col_start, rows, cols, src_stride,
//                   dst_stride), orv_copy_l12l0b(...)
//     the rows x cols fractals of the source from fractal (row_start,
//     col_start) on, each unchanged, fractal (i, j) of the window to
//     destination fractal j * dst_stride + i (destination fractal columns
//     dst_stride fractals apart, the window's origin at dst);
//   orv_copy_l12l0a_transpose(...), orv_copy_l12l0b_transpose(...)
//     the same window, transposed as one matrix: window element (r, c)
//     lands at row c, column r of an NZ destination with the source's C0,
//     whose fractal columns are dst_stride 16-row fractals apart, that is
//     at element (r / C0) * dst_stride * F + c * C0 + r % C0. For 16-bit
//     elements this transposes each 16 x 16 fractal in place of its mirror;
//     for 8-bit elements the rows come in pairs of fractals (a 32 x 32
//     block) that turn into two destination fractals. This reading of the
//     destination stride (in 16-row fractals along the transposed rows) is
//     the one taken where the definitions only name it a stride.
//
//   orv_copy_l0c2gm(dst, src, n, m, dst_row_stride, src_m_pitch, l2, 0,
//                   unit_flag, quant, relu, _, nz2nd, ...)
//   orv_copy_l0c2ub(dst, src, n, m, dst_row_stride, src_m_pitch, dual,
//                   sub_block, 0, unit_flag, quant, relu, _, nz2nd, ...)
//     with nz2nd: accumulator (row r < m, column c < n), at L0C element
//     (c / 16) * src_m_pitch * 16 + r * 16 + c % 16 from src, to the ND
//     destination element r * dst_row_stride + c. The destination takes the
//     accumulator's bytes unchanged (NoQuant with equal element sizes); any
//     conversion, ReLU, dual destination or an NZ destination (nz2nd false)
//     is reported as not modelled and moves nothing.
//
//   tolverndsl_92::tolverndsl_copy_l0c2l1(dst, src, n, m, dst_column_stride,
//                                         src_m_pitch, 0, unit_flag, quant,
//                                         relu, ...)
//     accumulator (r, c) as above to L1 element (c / C0) * dst_column_stride
//     + r * C0 + c % C0, C0 being 32 bytes of the destination's elements: NZ
//     fractals of L1. The stride is read in destination elements (the unit
//     of the copy's offsets), where the definitions only name it the
//     destination fractal-column stride.
//
//   orv_copy_gm2l1_dn2nz(dst, src, src_pitch, l2, rows, cols,
//                        src_matrix_stride, small_c0)
//     as copies.h's orv_copy_gm2l1_nd2nz, except that GM holds the rows x
//     cols matrix column by column (DN): element (r, c) is read at src +
//     c * src_pitch bytes + r elements. (A row-major R x C GM tensor copied
//     into a dn2nz L1 tensor is thus the C x R matrix of its columns.)
//
//   orv_copy_l12bt(dst, src, conv, count, len, src_gap, dst_gap)
//     `count` bursts of `len` 32-byte blocks of L1 into the bias table at
//     byte address dst; with conv each f16 of the source becomes an f32 (the
//     burst's destination bytes double). The gaps are read as blocks of
//     each side between bursts (the emitted copies pass 0).
//   orv_copy_l12ub(dst, src, sub_block, count, len, src_gap, dst_gap)
//     `count` bursts of `len` 32-byte blocks, each `src_gap` blocks after the
//     end of the previous one in L1 and `dst_gap` blocks in UB.
//
// A fractal's bytes outside its memory, and a copy issued with a count, a
// length or an extent of 0, are reported and move nothing.
// Elements are whole bytes: packed 4-bit pairs (C0 = 64) are not modelled.

#ifndef TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_CUBE_COPIES_H
#define TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_CUBE_COPIES_H

#include <cstdint>
#include <cstring>

#define __ca__
#define __cb__
#define __cc__

enum class QuantMode_t { NoQuant, F322F16, F322BF16, DEQF16, REQ8 };

constexpr uint64_t kCopiesL0ABytes = 64 * 1024;
constexpr uint64_t kCopiesL0BBytes = 64 * 1024;
constexpr uint64_t kCopiesL0CBytes = 256 * 1024;
alignas(64) inline uint8_t copies_l0a[kCopiesL0ABytes];
alignas(64) inline uint8_t copies_l0b[kCopiesL0BBytes];
alignas(64) inline uint8_t copies_l0c[kCopiesL0CBytes];

inline uintptr_t copies_l0a_address(uint64_t offset) {
  return reinterpret_cast<uintptr_t>(copies_l0a) + offset;
}
inline uintptr_t copies_l0b_address(uint64_t offset) {
  return reinterpret_cast<uintptr_t>(copies_l0b) + offset;
}
inline uintptr_t copies_l0c_address(uint64_t offset) {
  return reinterpret_cast<uintptr_t>(copies_l0c) + offset;
}

enum { PIPE_M = 1, PIPE_MTE1 = 4, PIPE_FIX = 11 };
inline void orv_sync_pipe(int) {}
inline void orv_set_l0c2gm_nz2nd(uint64_t, uint64_t, uint64_t) {}

/// The multiply is not modelled: kernels that fill L0C for a store keep it
/// behind a run-time condition the harness never meets, and fill L0C
/// themselves.
template <typename... Args> void orv_mmad(Args...) {
  copies_report("mmad not modelled", 0, 0);
}

/// One element of `eb` bytes from `from` (inside `srcBase`) to `to` (inside
/// `dstBase`); false (and a report) when either lies outside its memory.
inline bool copies_move_element(uint8_t *to, const uint8_t *from, uint64_t eb,
                                const uint8_t *srcBase, uint64_t srcBytes,
                                const char *srcMemory, const uint8_t *dstBase,
                                uint64_t dstBytes, const char *dstMemory) {
  if (!copies_inside(from, eb, srcBase, srcBytes, srcMemory) ||
      !copies_inside(to, eb, dstBase, dstBytes, dstMemory))
    return false;
  std::memmove(to, from, eb);
  return true;
}

/// The L1 -> L0 load of the rows x cols source fractals from (rowStart,
/// colStart), plain or transposed (see above).
template <typename T>
void copies_l12l0(T *dst, T *src, uint64_t rowStart, uint64_t colStart,
                  uint64_t rows, uint64_t cols, uint64_t srcStride,
                  uint64_t dstStride, bool transpose, uint8_t *l0,
                  uint64_t l0Bytes, const char *l0Memory) {
  const uint64_t eb = sizeof(T), c0 = 32 / eb, f = 16 * c0;
  if (copies_zero("L1->L0 load of 0 fractals", rows, cols))
    return;
  for (uint64_t r = 0; r < 16 * rows; ++r)
    for (uint64_t c = 0; c < c0 * cols; ++c) {
      uint64_t from = ((colStart + c / c0) * srcStride + rowStart + r / 16) * f +
                      (r % 16) * c0 + c % c0;
      uint64_t to = transpose
                        ? (r / c0) * dstStride * f + c * c0 + r % c0
                        : (c / c0) * dstStride * f + r * c0 + c % c0;
      if (!copies_move_element(reinterpret_cast<uint8_t *>(dst) + to * eb,
                               reinterpret_cast<const uint8_t *>(src) +
                                   from * eb,
                               eb, copies_l1, kCopiesL1Bytes,
                               "L1->L0 source outside L1", l0, l0Bytes,
                               l0Memory))
        return;
    }
}

#define COPIES_L12L0(NAME, TRANSPOSE, MEMORY, BYTES, WHAT)                     \
  template <typename T, typename... Rest>                                      \
  void NAME(T *dst, T *src, uint64_t rowStart, uint64_t colStart,              \
            uint64_t rows, uint64_t cols, uint64_t srcStride,                  \
            uint64_t dstStride) {                                              \
    copies_l12l0(dst, src, rowStart, colStart, rows, cols, srcStride,          \
                 dstStride, TRANSPOSE, MEMORY, BYTES, WHAT);                   \
  }
COPIES_L12L0(orv_copy_l12l0a, false, copies_l0a, kCopiesL0ABytes,
             "L1->L0A destination outside L0A")
COPIES_L12L0(orv_copy_l12l0a_transpose, true, copies_l0a, kCopiesL0ABytes,
             "L1->L0A destination outside L0A")
COPIES_L12L0(orv_copy_l12l0b, false, copies_l0b, kCopiesL0BBytes,
             "L1->L0B destination outside L0B")
COPIES_L12L0(orv_copy_l12l0b_transpose, true, copies_l0b, kCopiesL0BBytes,
             "L1->L0B destination outside L0B")
#undef COPIES_L12L0

/// The fixpipe store of the m x n accumulators at src into ND rows at dst.
template <typename D, typename S>
void copies_l0c_store(D *dst, S *src, uint64_t n, uint64_t m,
                      uint64_t dstRowStride, uint64_t srcMPitch,
                      QuantMode_t quant, bool relu, bool nz2nd, bool other,
                      const uint8_t *dstBase, uint64_t dstBytes,
                      const char *dstMemory) {
  if (quant != QuantMode_t::NoQuant || sizeof(D) != sizeof(S) || relu ||
      !nz2nd || other) {
    copies_report("L0C store mode not modelled", unsigned(quant), nz2nd);
    return;
  }
  if (copies_zero("L0C store of 0 rows or columns", n, m))
    return;
  const uint64_t eb = sizeof(S);
  for (uint64_t r = 0; r < m; ++r)
    for (uint64_t c = 0; c < n; ++c) {
      uint64_t from = (c / 16) * srcMPitch * 16 + r * 16 + c % 16;
      uint64_t to = r * dstRowStride + c;
      if (!copies_move_element(reinterpret_cast<uint8_t *>(dst) + to * eb,
                               reinterpret_cast<const uint8_t *>(src) +
                                   from * eb,
                               eb, copies_l0c, kCopiesL0CBytes,
                               "L0C store source outside L0C", dstBase,
                               dstBytes, dstMemory))
        return;
    }
}

template <typename D, typename S, typename... Rest>
void orv_copy_l0c2gm(D *dst, S *src, uint64_t n, uint64_t m,
                     uint64_t dstRowStride, uint64_t srcMPitch, uint64_t,
                     uint64_t, uint64_t, QuantMode_t quant, uint64_t relu,
                     bool, bool nz2nd, Rest...) {
  copies_l0c_store(dst, src, n, m, dstRowStride, srcMPitch, quant, relu != 0,
                   nz2nd, false, copies_gm, copies_gm_bytes,
                   "L0C->GM destination outside GM");
}

template <typename D, typename S, typename... Rest>
void orv_copy_l0c2ub(D *dst, S *src, uint64_t n, uint64_t m,
                     uint64_t dstRowStride, uint64_t srcMPitch, int64_t dual,
                     bool, uint64_t, uint64_t, QuantMode_t quant,
                     uint64_t relu, bool, bool nz2nd, Rest...) {
  copies_l0c_store(dst, src, n, m, dstRowStride, srcMPitch, quant, relu != 0,
                   nz2nd, dual != 0, copies_ub, kCopiesUbBytes,
                   "L0C->UB destination outside UB");
}

/// GM->L1 DN2NZ: the rows x cols matrix lies column by column in GM
/// (element (r, c) at src + c * src_pitch bytes + r elements) and lands in
/// L1 as orv_copy_gm2l1_nd2nz places element (r, c).
template <typename T>
void orv_copy_gm2l1_dn2nz(T *dst, T *src, uint64_t src_pitch, uint8_t,
                          uint32_t rows, uint32_t cols,
                          uint64_t src_matrix_stride, bool small_c0) {
  copies_gm2l1_into_nz(dst, src, sizeof(T), src_pitch, rows, cols,
                       src_matrix_stride, small_c0,
                       "DN2NZ small C0 not modelled",
                       "DN2NZ source outside GM",
                       "DN2NZ destination outside L1");
}

namespace tolverndsl_92 {

/// The fixpipe store of the m x n accumulators at src into NZ fractals of
/// L1 with the destination's own C0 (32 bytes of its elements), fractal
/// columns `dst_column_stride` destination elements apart.
template <typename D, typename S, typename... Rest>
void tolverndsl_copy_l0c2l1(D *dst, S *src, uint64_t n, uint64_t m,
                            uint64_t dst_column_stride, uint64_t srcMPitch,
                            uint64_t, uint64_t, QuantMode_t quant,
                            uint64_t relu, Rest...) {
  if (quant != QuantMode_t::NoQuant || sizeof(D) != sizeof(S) || relu) {
    copies_report("L0C->L1 store mode not modelled", unsigned(quant), relu);
    return;
  }
  if (copies_zero("L0C->L1 store of 0 rows or columns", n, m))
    return;
  const uint64_t eb = sizeof(S), c0 = 32 / sizeof(D);
  for (uint64_t r = 0; r < m; ++r)
    for (uint64_t c = 0; c < n; ++c) {
      uint64_t from = (c / 16) * srcMPitch * 16 + r * 16 + c % 16;
      uint64_t to = (c / c0) * dst_column_stride + r * c0 + c % c0;
      if (!copies_move_element(reinterpret_cast<uint8_t *>(dst) + to * eb,
                               reinterpret_cast<const uint8_t *>(src) +
                                   from * eb,
                               eb, copies_l0c, kCopiesL0CBytes,
                               "L0C->L1 source outside L0C", copies_l1,
                               kCopiesL1Bytes, "L0C->L1 destination outside L1"))
        return;
    }
}

} // namespace tolverndsl_92

template <typename T>
void orv_copy_l12ub(T *dst, T *src, bool, uint32_t count, uint32_t len,
                    uint32_t src_gap, uint32_t dst_gap) {
  copies_move_bursts(dst, src, count, 32 * uint64_t(len), 1, 0, 0, 0,
                     32 * (uint64_t(len) + src_gap),
                     32 * (uint64_t(len) + dst_gap), copies_l1, kCopiesL1Bytes,
                     "L1->UB source outside L1", copies_ub, kCopiesUbBytes,
                     "L1->UB destination outside UB");
}

/// The bias table, addressed by byte.
constexpr uint64_t kCopiesBiasBytes = 4 * 1024;
alignas(64) inline uint8_t copies_bias[kCopiesBiasBytes];

/// The f32 bit pattern of the f16 value with bit pattern `h`.
inline uint32_t copies_widen_f16(uint16_t h) {
  uint32_t sign = uint32_t(h >> 15) << 31, exponent = (h >> 10) & 0x1F,
           mantissa = h & 0x3FF;
  if (exponent == 0x1F)
    return sign | 0x7F800000u | (mantissa << 13);
  if (exponent == 0) {
    if (mantissa == 0)
      return sign;
    // A subnormal: normalise it.
    exponent = 113;
    while (!(mantissa & 0x400)) {
      mantissa <<= 1;
      --exponent;
    }
    return sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
  }
  return sign | ((exponent + 112) << 23) | (mantissa << 13);
}

template <typename T>
void orv_copy_l12bt(uint64_t dst, T *src, uint64_t conv, uint64_t count,
                    uint64_t len, uint64_t src_gap, uint64_t dst_gap) {
  // A converting copy widens each f16 of the source to an f32.
  const uint64_t widen = conv ? 2 : 1;
  if (conv && sizeof(T) != 2) {
    copies_report("L1->BIAS conversion of a non-16-bit source", sizeof(T), 0);
    return;
  }
  if (copies_zero(count == 0 ? "burst count 0" : "burst length 0", count,
                  len))
    return;
  for (uint64_t b = 0; b < count; ++b) {
    const uint8_t *from = reinterpret_cast<const uint8_t *>(src) +
                          b * 32 * (len + src_gap);
    uint8_t *to = copies_bias + dst + b * 32 * (widen * len + dst_gap);
    if (!copies_inside(from, 32 * len, copies_l1, kCopiesL1Bytes,
                       "L1->BIAS source outside L1") ||
        !copies_inside(to, 32 * len * widen, copies_bias, kCopiesBiasBytes,
                       "L1->BIAS destination outside BIAS"))
      return;
    if (!conv) {
      std::memmove(to, from, 32 * len);
      continue;
    }
    for (uint64_t i = 0; i < 16 * len; ++i) {
      uint16_t h;
      std::memcpy(&h, from + 2 * i, 2);
      uint32_t f = copies_widen_f16(h);
      std::memcpy(to + 4 * i, &f, 4);
    }
  }
}

#endif // TOLVERNDSL_TEST_ORVANEC_HOST_EXEC_CUBE_COPIES_H
