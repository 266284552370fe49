// Test-only stand-in: the vector-unit intrinsics of the division,
// multiply-accumulate, compare, mask, pack, carry, unary, reduction,
// duplicate, scalar-operand, cast, interleave, arange and histogram
// printers, and the division and cast parts of the register-compute
// interface. Included by c_api/orv_simd.h after c_api/orv_vector_api.h.
// Exact arities, as there: each template stands for the overloads of one
// intrinsic over the register and element types. Only conversion names the
// cast table can produce are declared, so a name outside it fails.

#ifndef TOLVERNDSL_STANDIN_ORV_VECTOR_COMPUTE_API_H
#define TOLVERNDSL_STANDIN_ORV_VECTOR_COMPUTE_API_H

#include <cstdint>

//===------------------------------------------------------------------===//
// Multiply-accumulate in place
//===------------------------------------------------------------------===//

template <class D, class S>
void orv_madd(D& acc, const S& lhs, const S& rhs, vector_bool mask);
// Has the same shape as orv_madd, so only the name separates the two. The accumulator has its own
// type D, which lets it differ from the operand type S.
template <class D, class S>
void orv_mula(D& acc, const S& lhs, const S& rhs, vector_bool mask);
// The scalar is taken by value with its own type T, so it is not checked against the element type
// of src. It stands where the other two forms take a second register.
template <class D, class S, class T>
void orv_axpy(D& acc, const S& src, T scalar, vector_bool mask);

//===------------------------------------------------------------------===//
// Compares into masks (mask logic uses the binary forms of orv_and,
// orv_or and orv_xor, and the unary form of orv_not)
//===------------------------------------------------------------------===//

#define TOLVERNDSL_STANDIN_COMPARE(NAME)                                     \
  template <class S>                                                         \
  void NAME(vector_bool& dst, const S& lhs, const S& rhs, vector_bool mask);
// The result is fixed as vector_bool&, so a data register cannot receive a compare. Both operands
// share S and must have the same type. The scalar forms have names of their own ending in _scalar,
// and there the scalar's type is deduced apart from the register's.
TOLVERNDSL_STANDIN_COMPARE(orv_gt)
TOLVERNDSL_STANDIN_COMPARE(orv_ge)
TOLVERNDSL_STANDIN_COMPARE(orv_eq)
TOLVERNDSL_STANDIN_COMPARE(orv_le)
TOLVERNDSL_STANDIN_COMPARE(orv_lt)
TOLVERNDSL_STANDIN_COMPARE(orv_ne)
#undef TOLVERNDSL_STANDIN_COMPARE

#define TOLVERNDSL_STANDIN_COMPARE_SCALAR(NAME)                              \
  template <class S, class T>                                                \
  void NAME(vector_bool& dst, const S& src, T scalar, vector_bool mask);
TOLVERNDSL_STANDIN_COMPARE_SCALAR(orv_gt_scalar)
TOLVERNDSL_STANDIN_COMPARE_SCALAR(orv_ge_scalar)
TOLVERNDSL_STANDIN_COMPARE_SCALAR(orv_eq_scalar)
TOLVERNDSL_STANDIN_COMPARE_SCALAR(orv_le_scalar)
TOLVERNDSL_STANDIN_COMPARE_SCALAR(orv_lt_scalar)
TOLVERNDSL_STANDIN_COMPARE_SCALAR(orv_ne_scalar)
#undef TOLVERNDSL_STANDIN_COMPARE_SCALAR

//===------------------------------------------------------------------===//
// Unpack, unsqueeze, carry arithmetic and the two-result multiply
//===------------------------------------------------------------------===//

template <class D, class S> void orv_unpack_upper(D& dst, const S& src);
// D and S are separate, so the destination can have wider elements than the source. There is no
// mask parameter: a call that passes one has three arguments and fails.
template <class D, class S> void orv_unpack_lower(D& dst, const S& src);
// The source is a mask and not a register, so D is the only type to deduce, and it comes from the
// destination.
template <class D> void orv_unsqueeze(D& dst, vector_bool src);
// An overload of the masked four-argument orv_add from c_api/orv_vector_api.h. The fifth argument,
// the leading carry mask, selects this form. That carry is written through a non-const reference,
// so it must be a named vector_bool.
template <class D, class S>
void orv_add(vector_bool& carry, D& dst, const S& lhs, const S& rhs,
             vector_bool mask);
// Joins the four-argument orv_sub in the same way, with the carry output in front of the
// destination.
template <class D, class S>
void orv_sub(vector_bool& carry, D& dst, const S& lhs, const S& rhs,
             vector_bool mask);
// The last two parameters are both vector_bool: carry_in comes first, then the mask. The compiler
// accepts them in either order, so a printer has to keep to this one. A chained addition passes
// the carry output of one step as carry_in of the next.
template <class D, class S>
void orv_addc(vector_bool& carry, D& dst, const S& lhs, const S& rhs,
              vector_bool carry_in, vector_bool mask);
// Takes carry_in before the mask, as orv_addc does.
template <class D, class S>
void orv_subc(vector_bool& carry, D& dst, const S& lhs, const S& rhs,
              vector_bool carry_in, vector_bool mask);
// Returns its result in two registers that share D. The operands share a separate S, so the result
// type may differ from theirs.
template <class D, class S>
void orv_mull(D& dst0, D& dst1, const S& lhs, const S& rhs, vector_bool mask);

//===------------------------------------------------------------------===//
// Unary operations, reductions and the squeeze
//===------------------------------------------------------------------===//

#define TOLVERNDSL_STANDIN_UNARY(NAME)                                       \
  template <class D, class S> void NAME(D& dst, const S& src, vector_bool mask);
// One shape of destination, source and mask serves the whole group. The reductions fit it because
// they also deliver their result through a destination register and return nothing. With D and S
// both vector_bool, orv_not works on masks. A call with a second source operand has four arguments
// and is rejected.
TOLVERNDSL_STANDIN_UNARY(orv_exp)
TOLVERNDSL_STANDIN_UNARY(orv_ln)
TOLVERNDSL_STANDIN_UNARY(orv_sqrt)
TOLVERNDSL_STANDIN_UNARY(orv_relu)
TOLVERNDSL_STANDIN_UNARY(orv_abs)
TOLVERNDSL_STANDIN_UNARY(orv_neg)
TOLVERNDSL_STANDIN_UNARY(orv_not)
TOLVERNDSL_STANDIN_UNARY(orv_copy)
TOLVERNDSL_STANDIN_UNARY(orv_ceil)
TOLVERNDSL_STANDIN_UNARY(orv_floor)
TOLVERNDSL_STANDIN_UNARY(orv_trunc)
TOLVERNDSL_STANDIN_UNARY(orv_round)
TOLVERNDSL_STANDIN_UNARY(orv_rint)
TOLVERNDSL_STANDIN_UNARY(orv_reduce_max)
TOLVERNDSL_STANDIN_UNARY(orv_reduce_sum)
TOLVERNDSL_STANDIN_UNARY(orv_reduce_min)
TOLVERNDSL_STANDIN_UNARY(orv_reduce_max_datablock)
TOLVERNDSL_STANDIN_UNARY(orv_reduce_sum_datablock)
TOLVERNDSL_STANDIN_UNARY(orv_reduce_min_datablock)
TOLVERNDSL_STANDIN_UNARY(orv_pair_reduce_sum)
TOLVERNDSL_STANDIN_UNARY(orv_squeeze)
TOLVERNDSL_STANDIN_UNARY(orv_frequency_histogram_bin0)
TOLVERNDSL_STANDIN_UNARY(orv_frequency_histogram_bin1)
TOLVERNDSL_STANDIN_UNARY(orv_cumulative_histogram_bin0)
TOLVERNDSL_STANDIN_UNARY(orv_cumulative_histogram_bin1)
#undef TOLVERNDSL_STANDIN_UNARY

//===------------------------------------------------------------------===//
// Broadcasts, operations with a scalar, arange and interleaves
//===------------------------------------------------------------------===//

template <class D, class S>
void orv_duplicate(D& dst, const S& src, vector_bool mask);
// The scalar has its own type T, so an int literal is accepted for a float register. The broadcast
// from a register goes by the separate name orv_duplicate.
template <class D, class T>
void orv_duplicate_scalar(D& dst, T scalar, vector_bool mask);
// The same broadcast without a mask, chosen by its two arguments.
template <class D, class T> void orv_duplicate_scalar(D& dst, T scalar);

// T is deduced apart from D and S, so orv_add_scalar(dst, src, 1, mask) compiles for a float
// register too. The scalar is always the second operand; no form takes it on the left.
#define TOLVERNDSL_STANDIN_SCALAR_OPERAND(NAME)                              \
  template <class D, class S, class T>                                       \
  void NAME(D& dst, const S& src, T scalar, vector_bool mask);
// The group has no subtraction or division, so a printer that writes orv_sub_scalar finds nothing
// here to match.
TOLVERNDSL_STANDIN_SCALAR_OPERAND(orv_mul_scalar)
TOLVERNDSL_STANDIN_SCALAR_OPERAND(orv_add_scalar)
TOLVERNDSL_STANDIN_SCALAR_OPERAND(orv_max_scalar)
TOLVERNDSL_STANDIN_SCALAR_OPERAND(orv_min_scalar)
TOLVERNDSL_STANDIN_SCALAR_OPERAND(orv_leakyrelu)
#undef TOLVERNDSL_STANDIN_SCALAR_OPERAND

template <class D, class T> void orv_arange(D& dst, T start);
// The direction is in the name and not in an argument. Like orv_arange it takes no mask.
template <class D, class T> void orv_arange_descend(D& dst, T start);

// Both destinations share D and both sources share S, so a pair of unlike registers fails in
// deduction. No mask is taken.
template <class D, class S>
void orv_intlv(D& dst0, D& dst1, const S& src0, const S& src1);
template <class D, class S>
void orv_deintlv(D& dst0, D& dst1, const S& src0, const S& src1);
// Masks of every element width have the one type vector_bool, so the width has to be part of the
// name. The register forms above need no such suffix because overloads can tell register types
// apart. Results are references and sources are passed by value, so one variable may serve as
// both.
#define TOLVERNDSL_STANDIN_MASK_SHUFFLE(NAME)                                \
  void NAME(vector_bool& dst0, vector_bool& dst1, vector_bool src0,          \
            vector_bool src1);
TOLVERNDSL_STANDIN_MASK_SHUFFLE(orv_intlv_b8)
TOLVERNDSL_STANDIN_MASK_SHUFFLE(orv_intlv_b16)
TOLVERNDSL_STANDIN_MASK_SHUFFLE(orv_intlv_b32)
TOLVERNDSL_STANDIN_MASK_SHUFFLE(orv_deintlv_b8)
TOLVERNDSL_STANDIN_MASK_SHUFFLE(orv_deintlv_b16)
TOLVERNDSL_STANDIN_MASK_SHUFFLE(orv_deintlv_b32)
#undef TOLVERNDSL_STANDIN_MASK_SHUFFLE

//===------------------------------------------------------------------===//
// Conversions: the names of the cast table, each with its optional
// rounding (R), saturation (SAT) and register-layout (LAY) suffixes
//===------------------------------------------------------------------===//

#define TOLVERNDSL_STANDIN_CONVERT(NAME)                                     \
  template <class D, class S> void NAME(D& dst, const S& src, vector_bool mask);
#define TOLVERNDSL_STANDIN_LAY(NAME)                                         \
  TOLVERNDSL_STANDIN_CONVERT(NAME)                                           \
  TOLVERNDSL_STANDIN_CONVERT(NAME##_v2)                                      \
  TOLVERNDSL_STANDIN_CONVERT(NAME##_v3)                                      \
  TOLVERNDSL_STANDIN_CONVERT(NAME##_v4)
#define TOLVERNDSL_STANDIN_SAT(NAME)                                         \
  TOLVERNDSL_STANDIN_CONVERT(NAME) TOLVERNDSL_STANDIN_CONVERT(NAME##_sat)
#define TOLVERNDSL_STANDIN_SAT_LAY(NAME)                                     \
  TOLVERNDSL_STANDIN_LAY(NAME) TOLVERNDSL_STANDIN_LAY(NAME##_sat)
// NAME ends in "_"; the empty rounding (na) keeps it.
#define TOLVERNDSL_STANDIN_R(NAME, FORM)                                     \
  FORM(NAME##rn) FORM(NAME##rna) FORM(NAME##rd) FORM(NAME##ru)               \
  FORM(NAME##rz) FORM(NAME##ro) FORM(NAME##rh) FORM(NAME)

TOLVERNDSL_STANDIN_R(orv_float2half_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_R(orv_float2bfloat16_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_LAY(orv_half2float)
TOLVERNDSL_STANDIN_LAY(orv_bfloat162float)
TOLVERNDSL_STANDIN_R(orv_float2int32_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_R(orv_half2int8_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_R(orv_bfloat162half_, TOLVERNDSL_STANDIN_SAT)
TOLVERNDSL_STANDIN_R(orv_bfloat162int32_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_R(orv_float2int16_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_R(orv_half2bfloat16_, TOLVERNDSL_STANDIN_CONVERT)
TOLVERNDSL_STANDIN_R(orv_half2int16_, TOLVERNDSL_STANDIN_SAT)
TOLVERNDSL_STANDIN_R(orv_half2int32_, TOLVERNDSL_STANDIN_LAY)
TOLVERNDSL_STANDIN_R(orv_half2uint8_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_LAY(orv_int162float)
TOLVERNDSL_STANDIN_R(orv_int162half_, TOLVERNDSL_STANDIN_CONVERT)
TOLVERNDSL_STANDIN_SAT_LAY(orv_int162uint8)
TOLVERNDSL_STANDIN_LAY(orv_int162uint32)
TOLVERNDSL_STANDIN_SAT_LAY(orv_int322int16)
TOLVERNDSL_STANDIN_SAT_LAY(orv_int322uint16)
TOLVERNDSL_STANDIN_SAT_LAY(orv_int322uint8)
TOLVERNDSL_STANDIN_LAY(orv_int82half)
TOLVERNDSL_STANDIN_LAY(orv_int82int16)
TOLVERNDSL_STANDIN_LAY(orv_int82int32)
TOLVERNDSL_STANDIN_SAT_LAY(orv_uint322int16)
TOLVERNDSL_STANDIN_SAT_LAY(orv_uint322uint16)
TOLVERNDSL_STANDIN_LAY(orv_uint82half)
TOLVERNDSL_STANDIN_LAY(orv_uint82uint16)
TOLVERNDSL_STANDIN_LAY(orv_uint82uint32)
TOLVERNDSL_STANDIN_R(orv_int322float_, TOLVERNDSL_STANDIN_LAY)
TOLVERNDSL_STANDIN_SAT_LAY(orv_float2e4m3_rn)
TOLVERNDSL_STANDIN_SAT_LAY(orv_float2e5m2_rn)
TOLVERNDSL_STANDIN_LAY(orv_e4m32float)
TOLVERNDSL_STANDIN_LAY(orv_e5m22float)
TOLVERNDSL_STANDIN_R(orv_bfloat162e2m1x2_, TOLVERNDSL_STANDIN_LAY)
TOLVERNDSL_STANDIN_R(orv_bfloat162e1m2x2_, TOLVERNDSL_STANDIN_LAY)
TOLVERNDSL_STANDIN_LAY(orv_e1m2x22bfloat16)
TOLVERNDSL_STANDIN_LAY(orv_int4x22bfloat16)
TOLVERNDSL_STANDIN_LAY(orv_int4x22half)
TOLVERNDSL_STANDIN_LAY(orv_int4x22int16)
TOLVERNDSL_STANDIN_R(orv_half2int4x2_, TOLVERNDSL_STANDIN_SAT_LAY)
TOLVERNDSL_STANDIN_SAT_LAY(orv_half2zuf8_rh)
TOLVERNDSL_STANDIN_SAT_LAY(orv_half2zuf8_rna)
TOLVERNDSL_STANDIN_SAT_LAY(orv_float2zuf8_rh)
TOLVERNDSL_STANDIN_SAT_LAY(orv_float2zuf8_rna)
TOLVERNDSL_STANDIN_LAY(orv_zuf82half)
TOLVERNDSL_STANDIN_LAY(orv_zuf82float)
TOLVERNDSL_STANDIN_R(orv_int642float_, TOLVERNDSL_STANDIN_LAY)
TOLVERNDSL_STANDIN_LAY(orv_int322int64)
TOLVERNDSL_STANDIN_SAT_LAY(orv_int642int32)
TOLVERNDSL_STANDIN_LAY(orv_uint162uint32)
TOLVERNDSL_STANDIN_LAY(orv_int162int32)
TOLVERNDSL_STANDIN_SAT_LAY(orv_uint322uint8)
TOLVERNDSL_STANDIN_SAT_LAY(orv_uint162uint8)
#undef TOLVERNDSL_STANDIN_R
#undef TOLVERNDSL_STANDIN_SAT_LAY
#undef TOLVERNDSL_STANDIN_SAT
#undef TOLVERNDSL_STANDIN_LAY
#undef TOLVERNDSL_STANDIN_CONVERT

//===------------------------------------------------------------------===//
// Register-compute interface: division with a mode, casts with a trait
//===------------------------------------------------------------------===//

// Division and cast are defined (empty): their mode and trait arguments are
// local constants, which would make an undefined specialisation internal.

namespace OrvaneC {
// This enum and RoundMode sit in OrvaneC, while the other mode enums sit in OrvaneC::Reg. Printed
// code has to qualify them accordingly. Code inside Reg finds both without a qualifier.
enum class DivAlgo { PRECISION_0ULP_FTZ_TRUE };
enum class RoundMode { CAST_NONE, CAST_RINT };
namespace Reg {
// The enums here are scoped: their values must be written with the enum name and do not convert to
// integers or to one another. An enumerator that is not listed is a compile error.
enum class MaskMergeMode { ZEROING };
enum class RegLayout { ZERO, ONE };
enum class SatMode { UNKNOWN, NO_SAT };
// Must stay an aggregate with this member order, since it can then be filled by position, for
// example {MaskMergeMode::ZEROING, true, DivAlgo::PRECISION_0ULP_FTZ_TRUE}. Reordering the members
// would break such lists, because a scoped enum does not convert to bool.
struct DivSpecificMode {
  MaskMergeMode merge;
  bool precise;
  DivAlgo algorithm;
};
// T appears in no parameter and Mode follows it, so both must be written out; R comes last and is
// deduced from the registers. In Div<float, &mode>(dst, a, b, mask), R may be RegTensor<float>. T
// is not compared with R. The mode is passed by address, so it needs static storage duration, and
// C++17 if it is declared inside a function.
template <class T, const DivSpecificMode* Mode, class R>
void Div(R& dst, const R& lhs, const R& rhs, vector_bool mask) {}
// The four members have four different scoped enum types, so initialisers given in the wrong order
// do not compile. The order is layout, saturation, merge, rounding.
struct CastTrait {
  RegLayout layout;
  SatMode saturation;
  MaskMergeMode merge;
  RoundMode rounding;
};
// Trait cannot be deduced and comes after D and S, so all three are written, destination type
// first: Cast<int32_t, float, trait>(dst, src, mask) needs a RegTensor<int32_t> and a
// RegTensor<float>. The trait is bound by reference, so it is named without the ampersand that Div
// needs. RegTensor is defined in c_api/orv_vector_api.h, which is why that header must come first.
template <class D, class S, const CastTrait& Trait>
void Cast(RegTensor<D>& dst, const RegTensor<S>& src, vector_bool mask) {}
} // namespace Reg
} // namespace OrvaneC

#endif // TOLVERNDSL_STANDIN_ORV_VECTOR_COMPUTE_API_H
