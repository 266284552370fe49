// Test-only stand-in for the toolkit's SIMT header. A pure-SIMT text
// includes no SIMD header, yet uses the same keywords, memory qualifiers and
// scalar types; the stand-in keeps them in one place.
//
// Below them: the built-in variables and the intrinsics of SIMT code, the
// short vector types of the C interface with their `make_` constructors,
// and the single-precision math functions the SIMT forms write. A curated
// list with exact arities, so that a misspelt name or a wrong argument
// count fails; what the names do on the device is not modelled.
#ifndef TOLVERNDSL_STANDIN_ORV_SIMT_H
#define TOLVERNDSL_STANDIN_ORV_SIMT_H

#include "c_api/orv_simd.h"

// The result of an intrinsic whose exact overloads the stand-in does not
// model: it converts to whatever the text declares.
struct __orv_any {
  template <class T> operator T() const;
};

// A name callable with exactly one, two, three or four arguments.
#define TOLVERNDSL_STANDIN_SIMT_1(NAME)                                      \
  template <class A> __orv_any NAME(A);
#define TOLVERNDSL_STANDIN_SIMT_2(NAME)                                      \
  template <class A, class B> __orv_any NAME(A, B);
#define TOLVERNDSL_STANDIN_SIMT_3(NAME)                                      \
  template <class A, class B, class C> __orv_any NAME(A, B, C);

//===------------------------------------------------------------------===//
// Built-in variables and lane queries
//===------------------------------------------------------------------===//

struct __orv_simt_dim {
  uint32_t x, y, z;
};
extern const __orv_simt_dim threadIdx;
extern const __orv_simt_dim blockIdx;
extern const __orv_simt_dim blockDim;
extern const __orv_simt_dim gridDim;
extern const uint32_t warpSize;

uint32_t laneid();
uint32_t lanemask_eq();
uint32_t lanemask_le();
uint32_t lanemask_lt();
uint32_t lanemask_ge();
uint32_t lanemask_gt();

//===------------------------------------------------------------------===//
// Intrinsics
//===------------------------------------------------------------------===//

void orv_syncthreads();
void orv_threadfence();
void orv_threadfence_block();
void orv_nop();
void orv_dcci_single(__gm__ void* address);
uint32_t orv_activemask();

template <class T> T orv_reduce_add(T value);
template <class T> T orv_reduce_max(T value);
template <class T> T orv_reduce_min(T value);
int32_t orv_all(int32_t predicate);
int32_t orv_any(int32_t predicate);
uint32_t orv_ballot(int32_t predicate);
template <class T> T orv_shfl(T value, int32_t lane, int32_t width);
template <class T> T orv_shfl_up(T value, uint32_t delta, int32_t width);
template <class T> T orv_shfl_down(T value, uint32_t delta, int32_t width);
template <class T> T orv_shfl_xor(T value, int32_t mask, int32_t width);

// L2-cache loads and stores.
template <class T> T orv_ldcg(__gm__ T* address);
template <class T> void orv_stcg(__gm__ T* address, T value);

// Atomics, named by the text after "orv_".
template <class T, class V> __orv_any orv_atomicAdd(T* address, V value);

//===------------------------------------------------------------------===//
// Short vectors
//===------------------------------------------------------------------===//

#define TOLVERNDSL_STANDIN_SIMT_VECTORS(NAME, T)                             \
  struct NAME##2 {                                                           \
    T x, y;                                                                  \
  };                                                                         \
  struct NAME##3 {                                                           \
    T x, y, z;                                                                 \
  };                                                                         \
  struct NAME##4 {                                                           \
    T x, y, z, w;                                                            \
  };                                                                         \
  NAME##2 make_##NAME##2(T x, T y);                                          \
  NAME##3 make_##NAME##3(T x, T y, T z);                                     \
  NAME##4 make_##NAME##4(T x, T y, T z, T w);
TOLVERNDSL_STANDIN_SIMT_VECTORS(char, signed char)
TOLVERNDSL_STANDIN_SIMT_VECTORS(uchar, unsigned char)
TOLVERNDSL_STANDIN_SIMT_VECTORS(short, short)
TOLVERNDSL_STANDIN_SIMT_VECTORS(ushort, unsigned short)
TOLVERNDSL_STANDIN_SIMT_VECTORS(int, int)
TOLVERNDSL_STANDIN_SIMT_VECTORS(uint, unsigned int)
TOLVERNDSL_STANDIN_SIMT_VECTORS(float, float)
TOLVERNDSL_STANDIN_SIMT_VECTORS(long, long)
TOLVERNDSL_STANDIN_SIMT_VECTORS(ulong, unsigned long)
TOLVERNDSL_STANDIN_SIMT_VECTORS(longlong, long long)
TOLVERNDSL_STANDIN_SIMT_VECTORS(ulonglong, unsigned long long)
#undef TOLVERNDSL_STANDIN_SIMT_VECTORS

//===------------------------------------------------------------------===//
// Single-precision and integer math
//===------------------------------------------------------------------===//

float sqrtf(float x);
float rsqrtf(float x);
float expf(float x);
float logf(float x);
float fabsf(float x);
float sinf(float x);
float cosf(float x);
float tanf(float x);
float tanhf(float x);
float floorf(float x);
float ceilf(float x);
float truncf(float x);
float exp2f(float x);
float exp10f(float x);
float log2f(float x);
float log10f(float x);
float powf(float x, float y);
float atan2f(float y, float x);
float fminf(float x, float y);
float fmaxf(float x, float y);
float fmodf(float x, float y);
float fmaf(float x, float y, float z);
float fdividef(float x, float y);
float nanf(const char* tag);
float __saturatef(float x);
float normf(int dim, const float* values);
float rnormf(int dim, const float* values);
float frexpf(float x, int* exponent);
float modff(float x, float* integral);
float remquof(float x, float y, int* quotient);
float ldexpf(float x, int exponent);
void sincosf(float x, float* s, float* c);
void sincospif(float x, float* s, float* c);

uint32_t __brev(uint32_t x);
int32_t __clz(int32_t x);
int32_t __ffs(int32_t x);
int32_t __popc(uint32_t x);
int32_t __mulhi(int32_t x, int32_t y);
uint32_t __umulhi(uint32_t x, uint32_t y);
int64_t __mul64hi(int64_t x, int64_t y);
uint64_t __umul64hi(uint64_t x, uint64_t y);
int32_t __rhadd(int32_t x, int32_t y);
int32_t __mul24(int32_t x, int32_t y);
// The byte permutation is called with two operands (`math_binary`) and
// with three (`math_ternary`).
uint32_t __byte_perm(uint32_t x, uint32_t y);
uint32_t __byte_perm(uint32_t x, uint32_t y, uint32_t selector);
uint32_t __sad(int32_t x, int32_t y, uint32_t z);

#endif // TOLVERNDSL_STANDIN_ORV_SIMT_H
