// Test-only stand-in: the 64-bit-element forms of the vector intrinsics.
#ifndef TOLVERNDSL_STANDIN_ORV_EXT_B64_H
#define TOLVERNDSL_STANDIN_ORV_EXT_B64_H

#include <cstdint>

namespace orv_ext {
// Declares the vector operations for 64-bit elements without giving them bodies, so that text
// using them can be type-checked. A mask made here from a lane count, or written by one of the
// comparisons, is what the other operations take as their last argument.
vector_bool orv_create_mask_b64(uint32_t lanes);
template <class T, class V>
void orv_storealign(__ubuf__ T* dst, V value, vector_bool mask);
// Taking the pointer by reference lets the call move the caller's own pointer, so the argument
// must be a pointer variable; a temporary such as p + 8 would not bind.
template <class T, class V>
void orv_storealign_postupdate(__ubuf__ T*& dst, V value, int32_t stride,
                               vector_bool mask);
// Both operands share S, so two different operand types fail deduction, while D is deduced
// separately and may differ from S.
#define TOLVERNDSL_STANDIN_B64_BINARY(NAME)                                  \
  template <class D, class S>                                                \
  void NAME(D& dst, const S& lhs, const S& rhs, vector_bool mask);
TOLVERNDSL_STANDIN_B64_BINARY(orv_add)
TOLVERNDSL_STANDIN_B64_BINARY(orv_sub)
TOLVERNDSL_STANDIN_B64_BINARY(orv_mul)
TOLVERNDSL_STANDIN_B64_BINARY(orv_div)
TOLVERNDSL_STANDIN_B64_BINARY(orv_max)
TOLVERNDSL_STANDIN_B64_BINARY(orv_min)
TOLVERNDSL_STANDIN_B64_BINARY(orv_and)
TOLVERNDSL_STANDIN_B64_BINARY(orv_or)
TOLVERNDSL_STANDIN_B64_BINARY(orv_xor)
TOLVERNDSL_STANDIN_B64_BINARY(orv_select)
#undef TOLVERNDSL_STANDIN_B64_BINARY
template <class D, class S>
void orv_shiftleft_scalar(D& dst, const S& src, int32_t bits, vector_bool mask);
template <class D, class S>
void orv_shiftright_scalar(D& dst, const S& src, int32_t bits,
                           vector_bool mask);
// The result type is fixed, so dst must be an existing vector_bool, which can then be the mask of
// a later operation.
#define TOLVERNDSL_STANDIN_B64_COMPARE(NAME)                                 \
  template <class S>                                                         \
  void NAME(vector_bool& dst, const S& lhs, const S& rhs, vector_bool mask);
TOLVERNDSL_STANDIN_B64_COMPARE(orv_gt)
TOLVERNDSL_STANDIN_B64_COMPARE(orv_ge)
TOLVERNDSL_STANDIN_B64_COMPARE(orv_eq)
TOLVERNDSL_STANDIN_B64_COMPARE(orv_le)
TOLVERNDSL_STANDIN_B64_COMPARE(orv_lt)
TOLVERNDSL_STANDIN_B64_COMPARE(orv_ne)
#undef TOLVERNDSL_STANDIN_B64_COMPARE
#define TOLVERNDSL_STANDIN_B64_UNARY(NAME)                                   \
  template <class D, class S> void NAME(D& dst, const S& src, vector_bool mask);
TOLVERNDSL_STANDIN_B64_UNARY(orv_abs)
TOLVERNDSL_STANDIN_B64_UNARY(orv_neg)
TOLVERNDSL_STANDIN_B64_UNARY(orv_not)
TOLVERNDSL_STANDIN_B64_UNARY(orv_copy)
TOLVERNDSL_STANDIN_B64_UNARY(orv_squeeze)
#undef TOLVERNDSL_STANDIN_B64_UNARY
} // namespace orv_ext

#endif // TOLVERNDSL_STANDIN_ORV_EXT_B64_H
