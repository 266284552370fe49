// Test-only stand-in for the toolkit's SIMT header. A pure-SIMT text
// includes no SIMD header, yet uses the same keywords, memory qualifiers and
// scalar types; the stand-in keeps them in one place.
#ifndef TOLVERNDSL_STANDIN_ORV_SIMT_H
#define TOLVERNDSL_STANDIN_ORV_SIMT_H

#include "c_api/orv_simd.h"

#endif // TOLVERNDSL_STANDIN_ORV_SIMT_H
