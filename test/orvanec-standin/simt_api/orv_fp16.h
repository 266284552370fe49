// Test-only stand-in for the toolkit's half-precision SIMT header: `half2`
// and the half-precision names the SIMT math and conversion forms write
// (the paired-half "x2" forms, the renamed float functions, the conversion
// intrinsics with their rounding and saturation suffixes). Each name takes
// exactly the number of arguments the text passes.
#ifndef TOLVERNDSL_STANDIN_ORV_FP16_H
#define TOLVERNDSL_STANDIN_ORV_FP16_H

#include "simt_api/orv_simt.h"

// Gives the half-precision names something to resolve to by running lists of them through macros
// that end in the SIMT_1, SIMT_2 or SIMT_3 macro for the name's operand count. Conversion names
// are built in layers: ROUNDED adds the rounding suffixes, ROUNDED_SAT repeats them with
// saturation, and FROM_HALF and TO_HALF spread those over the integer kinds. The include of
// simt_api/orv_simt.h must stay ahead of the first expansion. The layer macros are left defined at
// the end because simt_api/orv_bf16.h reuses them for bfloat16; undefining them here would break
// that header.
struct half2 {
  // The order of the members matters: half2{a, b} fills x from a and y from b. bfloat16x2_t in
  // simt_api/orv_bf16.h is laid out the same way, with bfloat16_t members.
  half x, y;
};

// A conversion name with every rounding suffix ("rn" ... "rh", or none),
// without and with "_sat".
#define TOLVERNDSL_STANDIN_ROUNDED(NAME)                                     \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rn)                                        \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rna)                                       \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rd)                                        \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##ru)                                        \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rz)                                        \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##ro)                                        \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rh)                                        \
  TOLVERNDSL_STANDIN_SIMT_1(NAME)
// Expands ROUNDED for the eight plain names, then adds the eight saturating ones, sixteen from one
// use. With __float2half_ as NAME the results include __float2half_rn and __float2half_rn_sat. The
// saturating name without a rounding suffix is pasted straight on, so a NAME that ends in an
// underscore gets a double one: __float2half__sat. A new rounding suffix must be added both here
// and in ROUNDED, or only one of its two forms would exist.
#define TOLVERNDSL_STANDIN_ROUNDED_SAT(NAME)                                 \
  TOLVERNDSL_STANDIN_ROUNDED(NAME)                                           \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rn_sat)                                    \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rna_sat)                                   \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rd_sat)                                    \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##ru_sat)                                    \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rz_sat)                                    \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##ro_sat)                                    \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##rh_sat)                                    \
  TOLVERNDSL_STANDIN_SIMT_1(NAME##_sat)
// The integer short names inside conversion names: 8-bit integers are
// converted to with "rz" only.
#define TOLVERNDSL_STANDIN_FROM_HALF(PREFIX)                                 \
  TOLVERNDSL_STANDIN_SIMT_1(PREFIX##char_rz)                                 \
  TOLVERNDSL_STANDIN_SIMT_1(PREFIX##uchar_rz)                                \
  TOLVERNDSL_STANDIN_ROUNDED(PREFIX##short_)                                 \
  TOLVERNDSL_STANDIN_ROUNDED(PREFIX##ushort_)                                \
  TOLVERNDSL_STANDIN_ROUNDED(PREFIX##int_)                                   \
  TOLVERNDSL_STANDIN_ROUNDED(PREFIX##uint_)                                  \
  TOLVERNDSL_STANDIN_ROUNDED(PREFIX##ll_)                                    \
  TOLVERNDSL_STANDIN_ROUNDED(PREFIX##ull_)
// Here the integer name is fixed and the caller passes the tail, the reverse of FROM_HALF. A tail
// such as 2half_ starts with a digit and is no identifier, but it is still a single preprocessing
// token, so pasting it after __char gives the valid name __char2half_. Eight integer kinds go
// through ROUNDED_SAT, which makes 8 x 16 = 128 names per use, __uint2half_rz_sat among them.
// FROM_HALF makes 2 + 6 x 8 = 50 and none with _sat, because it goes through ROUNDED alone.
#define TOLVERNDSL_STANDIN_TO_HALF(SUFFIX)                                   \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__char##SUFFIX)                             \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__uchar##SUFFIX)                            \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__short##SUFFIX)                            \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__ushort##SUFFIX)                           \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__int##SUFFIX)                              \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__uint##SUFFIX)                             \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__ll##SUFFIX)                               \
  TOLVERNDSL_STANDIN_ROUNDED_SAT(__ull##SUFFIX)

//===------------------------------------------------------------------===//
// Math
//===------------------------------------------------------------------===//

// Named operations on half-precision values.
TOLVERNDSL_STANDIN_SIMT_1(hsqrt)
TOLVERNDSL_STANDIN_SIMT_1(hrsqrt)
TOLVERNDSL_STANDIN_SIMT_1(hexp)
TOLVERNDSL_STANDIN_SIMT_1(hlog)
TOLVERNDSL_STANDIN_SIMT_1(__habs)
TOLVERNDSL_STANDIN_SIMT_1(hsin)
TOLVERNDSL_STANDIN_SIMT_1(hcos)
TOLVERNDSL_STANDIN_SIMT_1(htan)
TOLVERNDSL_STANDIN_SIMT_1(htanh)
TOLVERNDSL_STANDIN_SIMT_1(hfloor)
TOLVERNDSL_STANDIN_SIMT_1(hceil)
TOLVERNDSL_STANDIN_SIMT_1(htrunc)
TOLVERNDSL_STANDIN_SIMT_1(hexp2)
TOLVERNDSL_STANDIN_SIMT_1(hexp10)
TOLVERNDSL_STANDIN_SIMT_1(hlog2)
TOLVERNDSL_STANDIN_SIMT_1(hlog10)
TOLVERNDSL_STANDIN_SIMT_2(hpow)
TOLVERNDSL_STANDIN_SIMT_2(hatan2)
TOLVERNDSL_STANDIN_SIMT_2(hfmin)
TOLVERNDSL_STANDIN_SIMT_2(hfmax)
TOLVERNDSL_STANDIN_SIMT_2(hfmod)

// One-operand functions on short vectors and their renamings.
TOLVERNDSL_STANDIN_SIMT_1(h2sqrt)
TOLVERNDSL_STANDIN_SIMT_1(h2rsqrt)
TOLVERNDSL_STANDIN_SIMT_1(h2exp)
TOLVERNDSL_STANDIN_SIMT_1(h2log)
TOLVERNDSL_STANDIN_SIMT_1(__habsx2)
TOLVERNDSL_STANDIN_SIMT_1(h2sin)
TOLVERNDSL_STANDIN_SIMT_1(h2cos)
TOLVERNDSL_STANDIN_SIMT_1(h2tan)
TOLVERNDSL_STANDIN_SIMT_1(h2tanh)
TOLVERNDSL_STANDIN_SIMT_1(__isnanx2)
TOLVERNDSL_STANDIN_SIMT_1(h2floor)
TOLVERNDSL_STANDIN_SIMT_1(h2ceil)
TOLVERNDSL_STANDIN_SIMT_1(h2trunc)
TOLVERNDSL_STANDIN_SIMT_1(h2exp2)
TOLVERNDSL_STANDIN_SIMT_1(h2exp10)
TOLVERNDSL_STANDIN_SIMT_1(h2log2)
TOLVERNDSL_STANDIN_SIMT_1(h2log10)
TOLVERNDSL_STANDIN_SIMT_1(h2rcp)
TOLVERNDSL_STANDIN_SIMT_1(h2rint)
TOLVERNDSL_STANDIN_SIMT_1(__hnegx2)
TOLVERNDSL_STANDIN_SIMT_1(__high2half2)
TOLVERNDSL_STANDIN_SIMT_1(__low2half2)
TOLVERNDSL_STANDIN_SIMT_1(__high2float)
TOLVERNDSL_STANDIN_SIMT_2(__high2float)
TOLVERNDSL_STANDIN_SIMT_1(__hisnan)
TOLVERNDSL_STANDIN_SIMT_1(__hisinf)
TOLVERNDSL_STANDIN_SIMT_1(hrint)
TOLVERNDSL_STANDIN_SIMT_1(__hneg)
TOLVERNDSL_STANDIN_SIMT_1(hrcp)

// Two-operand functions on short vectors, their mask comparisons and the
// renamed half-precision functions.
TOLVERNDSL_STANDIN_SIMT_2(__haddx2)
TOLVERNDSL_STANDIN_SIMT_2(__hsubx2)
TOLVERNDSL_STANDIN_SIMT_2(__hmulx2)
TOLVERNDSL_STANDIN_SIMT_2(__hdivx2)
TOLVERNDSL_STANDIN_SIMT_2(__hminx2)
TOLVERNDSL_STANDIN_SIMT_2(__hmaxx2)
TOLVERNDSL_STANDIN_SIMT_2(__heqx2)
TOLVERNDSL_STANDIN_SIMT_2(__hnex2)
TOLVERNDSL_STANDIN_SIMT_2(__hlex2)
TOLVERNDSL_STANDIN_SIMT_2(__hgex2)
TOLVERNDSL_STANDIN_SIMT_2(__hltx2)
TOLVERNDSL_STANDIN_SIMT_2(__hgtx2)
TOLVERNDSL_STANDIN_SIMT_2(__hequx2)
TOLVERNDSL_STANDIN_SIMT_2(__hneux2)
TOLVERNDSL_STANDIN_SIMT_2(__hleux2)
TOLVERNDSL_STANDIN_SIMT_2(__hgeux2)
TOLVERNDSL_STANDIN_SIMT_2(__hltux2)
TOLVERNDSL_STANDIN_SIMT_2(__hgtux2)
TOLVERNDSL_STANDIN_SIMT_2(__hmaxx2_nan)
TOLVERNDSL_STANDIN_SIMT_2(__hminx2_nan)
TOLVERNDSL_STANDIN_SIMT_2(__hbeqx2)
TOLVERNDSL_STANDIN_SIMT_2(__hbnex2)
TOLVERNDSL_STANDIN_SIMT_2(__hblex2)
TOLVERNDSL_STANDIN_SIMT_2(__hbgex2)
TOLVERNDSL_STANDIN_SIMT_2(__hbltx2)
TOLVERNDSL_STANDIN_SIMT_2(__hbgtx2)
TOLVERNDSL_STANDIN_SIMT_2(__heqx2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hnex2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hlex2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hgeux2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hltux2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hgtux2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hequx2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hneux2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__hleux2_mask)
TOLVERNDSL_STANDIN_SIMT_2(__highs2half2)
TOLVERNDSL_STANDIN_SIMT_2(__lows2half2)
TOLVERNDSL_STANDIN_SIMT_2(__hadd)
TOLVERNDSL_STANDIN_SIMT_2(__hsub)
TOLVERNDSL_STANDIN_SIMT_2(__hmul)
TOLVERNDSL_STANDIN_SIMT_2(__hdiv)
TOLVERNDSL_STANDIN_SIMT_2(__heq)
TOLVERNDSL_STANDIN_SIMT_2(__hne)
TOLVERNDSL_STANDIN_SIMT_2(__hle)
TOLVERNDSL_STANDIN_SIMT_2(__hge)
TOLVERNDSL_STANDIN_SIMT_2(__hlt)
TOLVERNDSL_STANDIN_SIMT_2(__hgt)
TOLVERNDSL_STANDIN_SIMT_2(__hmax)
TOLVERNDSL_STANDIN_SIMT_2(__hmin)

// Three-operand functions.
TOLVERNDSL_STANDIN_SIMT_3(__hfma)
TOLVERNDSL_STANDIN_SIMT_3(__hfma_relu)
TOLVERNDSL_STANDIN_SIMT_3(__hfmax2)
TOLVERNDSL_STANDIN_SIMT_3(__hfmax2_relu)
TOLVERNDSL_STANDIN_SIMT_3(__hcmadd)

//===------------------------------------------------------------------===//
// Conversions, lanes and reinterpretation
//===------------------------------------------------------------------===//

TOLVERNDSL_STANDIN_ROUNDED_SAT(__float2half_)
TOLVERNDSL_STANDIN_SIMT_1(__half2float)
TOLVERNDSL_STANDIN_ROUNDED(__half2half_)
TOLVERNDSL_STANDIN_FROM_HALF(__half2)
TOLVERNDSL_STANDIN_TO_HALF(2half_)
TOLVERNDSL_STANDIN_ROUNDED_SAT(__float22half2_)
TOLVERNDSL_STANDIN_SIMT_1(__half22float2)
TOLVERNDSL_STANDIN_SIMT_1(__low2half)
TOLVERNDSL_STANDIN_SIMT_1(__high2half)
TOLVERNDSL_STANDIN_SIMT_2(__halves2half2)
int16_t __half_as_short(half value);
// Signedness is part of the name and of the result type: the bits 0xBC00 are 48128 as uint16_t but
// -17408 as the int16_t that __half_as_short returns.
uint16_t __half_as_ushort(half value);
// The parameter type is fixed, so a wider integer is narrowed before the call: an int holding
// 40000 arrives as -25536, with the same low sixteen bits.
half __short_as_half(int16_t value);
// An int holding 40000 arrives unchanged here, but 70000 wraps to 70000 - 65536 = 4464 before the
// call. Having a separate name instead of an overload means the calling text picks the signedness,
// not the argument's type.
half __ushort_as_half(uint16_t value);

#endif // TOLVERNDSL_STANDIN_ORV_FP16_H
