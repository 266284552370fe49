// Test-only stand-in of the few device names that the scalar body of an
// emitted kernel uses, for compiling it as plain host C++ and running it:
// the kernel keywords and the GM qualifier expand to nothing, `half` and
// `bfloat16_t` compute in float and round to nearest even when a value is
// stored (as the device's 16-bit float types do), `vector_bool` is an empty
// register. The kernels' prologues of device settings are not compiled.

#ifndef TOLVERNDSL_TEST_SCALAR_HOST_STANDIN_H
#define TOLVERNDSL_TEST_SCALAR_HOST_STANDIN_H

#include <cstdint>
#include <cstring>

#define __global__
#define __aicore__
#define __vector__
#define __gm__

struct vector_bool {};

struct half {
  _Float16 value;
  half() = default;
  template <class T> half(T x) : value(static_cast<_Float16>(x)) {}
  operator float() const { return static_cast<float>(value); }
};

struct bfloat16_t {
  uint16_t bits;
  bfloat16_t() = default;
  bfloat16_t(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof(u));
    if ((u & 0x7FFFFFFFu) > 0x7F800000u)
      bits = static_cast<uint16_t>((u >> 16) | 0x40u);
    else
      bits = static_cast<uint16_t>((u + 0x7FFFu + ((u >> 16) & 1u)) >> 16);
  }
  operator float() const {
    uint32_t u = static_cast<uint32_t>(bits) << 16;
    float x;
    std::memcpy(&x, &u, sizeof(x));
    return x;
  }
};

/// A value of `T` with the given bits.
template <class T> T from_bits(unsigned long long bits) {
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

#endif // TOLVERNDSL_TEST_SCALAR_HOST_STANDIN_H
