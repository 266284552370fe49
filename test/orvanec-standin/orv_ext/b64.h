// Test-only stand-in: the 64-bit-element forms of the vector intrinsics.
#ifndef TOLVERNDSL_STANDIN_ORV_EXT_B64_H
#define TOLVERNDSL_STANDIN_ORV_EXT_B64_H

#include <cstdint>

namespace orv_ext {
vector_bool orv_create_mask_b64(uint32_t lanes);
} // namespace orv_ext

#endif // TOLVERNDSL_STANDIN_ORV_EXT_B64_H
