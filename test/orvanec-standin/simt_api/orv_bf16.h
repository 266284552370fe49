// Test-only stand-in for the toolkit's bfloat16 SIMT header:
// `bfloat16x2_t` and the bfloat16 conversion, lane and reinterpretation
// names. The half-precision math names serve both 16-bit float kinds, so
// the half-precision header comes along.
#ifndef TOLVERNDSL_STANDIN_ORV_BF16_H
#define TOLVERNDSL_STANDIN_ORV_BF16_H

#include "simt_api/orv_fp16.h"

struct bfloat16x2_t {
  bfloat16_t x, y;
};

TOLVERNDSL_STANDIN_ROUNDED_SAT(__float2bfloat16_)
TOLVERNDSL_STANDIN_SIMT_1(__bfloat162float)
TOLVERNDSL_STANDIN_ROUNDED(__half2bfloat16_)
TOLVERNDSL_STANDIN_ROUNDED_SAT(__bfloat162half_)
TOLVERNDSL_STANDIN_ROUNDED(__bfloat162bfloat16_)
TOLVERNDSL_STANDIN_FROM_HALF(__bfloat162)
TOLVERNDSL_STANDIN_TO_HALF(2bfloat16_)
TOLVERNDSL_STANDIN_ROUNDED_SAT(__float22bfloat162_)
TOLVERNDSL_STANDIN_SIMT_1(__bfloat1622float2)
TOLVERNDSL_STANDIN_SIMT_1(__low2bfloat16)
TOLVERNDSL_STANDIN_SIMT_1(__high2bfloat16)
TOLVERNDSL_STANDIN_SIMT_1(__high2bfloat162)
TOLVERNDSL_STANDIN_SIMT_1(__low2bfloat162)
TOLVERNDSL_STANDIN_SIMT_2(__halves2bfloat162)
TOLVERNDSL_STANDIN_SIMT_2(__highs2bfloat162)
TOLVERNDSL_STANDIN_SIMT_2(__lows2bfloat162)
int16_t __bfloat16_as_short(bfloat16_t value);
uint16_t __bfloat16_as_ushort(bfloat16_t value);
bfloat16_t __short_as_bfloat16(int16_t value);
bfloat16_t __ushort_as_bfloat16(uint16_t value);

#endif // TOLVERNDSL_STANDIN_ORV_BF16_H
