// Test-only stand-in for the toolkit's 8-bit float SIMT header: the pairs
// of 8-bit floats, their conversions to and from `float2` and `half2`, and
// the storage form of the saturating pair conversion.
#ifndef TOLVERNDSL_STANDIN_ORV_FP8_H
#define TOLVERNDSL_STANDIN_ORV_FP8_H

#include "simt_api/orv_bf16.h"

struct float8_e4m3x2_t {
  fp8_e4m3fn_t x, y;
};
struct float8_e5m2x2_t {
  fp8_e5m2_t x, y;
};
struct zufloat8x2_t {
  zufloat8_t x, y;
};
typedef uint16_t __orv_fp8x2_storage_t;

enum __orv_fp8_saturation { __ORV_NOSAT, __ORV_SATFINITE };
enum __orv_fp8_kind { __ORV_E4M3, __ORV_E5M2 };

__orv_fp8x2_storage_t __orv_cvt_float2_to_fp8x2(float2 value,
                                                __orv_fp8_saturation saturation,
                                                __orv_fp8_kind kind);
uint8_t __orv_cvt_float_to_fp8(float value, __orv_fp8_saturation saturation,
                               __orv_fp8_kind kind);

TOLVERNDSL_STANDIN_SIMT_1(__e4m3x22float2)
TOLVERNDSL_STANDIN_SIMT_1(__e5m2x22float2)
TOLVERNDSL_STANDIN_SIMT_1(__zuf822float2)
TOLVERNDSL_STANDIN_SIMT_1(__zuf822half2)
TOLVERNDSL_STANDIN_SIMT_1(__float22zuf82_rna)
TOLVERNDSL_STANDIN_SIMT_1(__float22zuf82_rh)
TOLVERNDSL_STANDIN_SIMT_1(__float22zuf82_rna_sat)
TOLVERNDSL_STANDIN_SIMT_1(__float22zuf82_rh_sat)
TOLVERNDSL_STANDIN_SIMT_1(__half22zuf82_rna)
TOLVERNDSL_STANDIN_SIMT_1(__half22zuf82_rh)
TOLVERNDSL_STANDIN_SIMT_1(__half22zuf82_rna_sat)
TOLVERNDSL_STANDIN_SIMT_1(__half22zuf82_rh_sat)

#endif // TOLVERNDSL_STANDIN_ORV_FP8_H
