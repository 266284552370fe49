// Test-only executable stand-in of the SIMT names that emitted SIMT code
// uses, for running it on the host. Included after the scalar host
// stand-in (test/target/orvanec/Inputs/scalar-host-standin.h: the kernel
// keywords, `half` and `bfloat16_t`).
//
// A launch runs every block of the grid and, in each, every thread of the
// block one after the other, with the built-in variables set for it:
// `threadIdx`, `blockIdx`, `blockDim`, `gridDim`, `laneid()` (the thread's
// linear index in its block modulo the warp size) and `warpSize`. A SIMT VF
// call (`orv_vf_call<F>(dim3(n), ...)`) runs F once per thread of its
// `dim3` in the same way. Threads run to completion one at a time, so the
// warp operations (votes, shuffles, reductions) and barriers, which need
// the threads of a warp in lockstep, are not provided: a text using them
// does not compile here.
#ifndef TOLVERNDSL_TEST_SIMT_EXEC_H
#define TOLVERNDSL_TEST_SIMT_EXEC_H

#include <cstdint>

#define __simt_vf__
#define __launch_bounds__(...)
#define __ubuf__

struct dim3 {
  unsigned x, y, z;
  dim3(unsigned x = 1, unsigned y = 1, unsigned z = 1) : x(x), y(y), z(z) {}
};

struct __orv_simt_dim {
  uint32_t x, y, z;
};
inline __orv_simt_dim threadIdx, blockIdx, blockDim, gridDim;
inline const uint32_t warpSize = 32;

inline uint32_t laneid() {
  uint32_t linear =
      (threadIdx.z * blockDim.y + threadIdx.y) * blockDim.x + threadIdx.x;
  return linear % warpSize;
}

namespace simt_exec {
/// Calls `body` once per thread of a block of `threads`, with `threadIdx`
/// and `blockDim` set for it.
template <class Body> void forEachThread(dim3 threads, Body body) {
  __orv_simt_dim saved = blockDim;
  blockDim = {threads.x, threads.y, threads.z};
  for (uint32_t z = 0; z < threads.z; ++z)
    for (uint32_t y = 0; y < threads.y; ++y)
      for (uint32_t x = 0; x < threads.x; ++x) {
        threadIdx = {x, y, z};
        body();
      }
  blockDim = saved;
}

/// Runs the SIMT kernel `kernel` over a grid of `blocks`, each of
/// `threads`, with `args`.
template <class... Params, class... Args>
void launch(void (*kernel)(Params...), dim3 blocks, dim3 threads,
            Args... args) {
  gridDim = {blocks.x, blocks.y, blocks.z};
  for (uint32_t z = 0; z < blocks.z; ++z)
    for (uint32_t y = 0; y < blocks.y; ++y)
      for (uint32_t x = 0; x < blocks.x; ++x) {
        blockIdx = {x, y, z};
        forEachThread(threads, [&] { kernel(args...); });
      }
}
} // namespace simt_exec

/// A SIMT VF call from a kernel: F runs once per thread of `threads`.
template <auto F, class... A> void orv_vf_call(dim3 threads, A &&...args) {
  simt_exec::forEachThread(threads, [&] { F(args...); });
}

// Integer to half conversions, rounded to nearest even. Every integer below
// 2^24 is exact in float, and one at 2^24 or beyond overflows half from its
// float as from itself, so the float step does not round twice.
inline half __int2half_rn(int32_t x) { return half(static_cast<float>(x)); }
inline half __uint2half_rn(uint32_t x) { return half(static_cast<float>(x)); }
inline half __ll2half_rn(int64_t x) { return half(static_cast<float>(x)); }
inline half __ull2half_rn(uint64_t x) { return half(static_cast<float>(x)); }

#endif // TOLVERNDSL_TEST_SIMT_EXEC_H
