// Test-only stand-in: the vector-unit intrinsics that the scalar, vector
// memory, element-wise binary and data-movement printers write, the scalar
// builtins of the device compiler, and the register-compute interface.
// Included by c_api/orv_simd.h. Exact arities: each template stands for the
// overloads of one intrinsic over the register and element types, and a
// wrong argument count or an argument of the wrong kind (a register where a
// pointer belongs, an address register where a mask belongs) fails.

#ifndef TOLVERNDSL_STANDIN_ORV_VECTOR_API_H
#define TOLVERNDSL_STANDIN_ORV_VECTOR_API_H

#include <cstdint>

//===------------------------------------------------------------------===//
// Scalar builtins of the device compiler
//===------------------------------------------------------------------===//

float __builtin_qzt_fminf(float a, float b);
// Plain functions and not templates, so an argument that converts to the parameter type, such as
// an int passed for a float, is accepted here. The deduced pointer and register parameters further
// down need an exact match.
float __builtin_qzt_fmaxf(float a, float b);
// The half forms have their own names, so the element type picks the builtin by name and not by
// overload. The type half, like vector_bool and vector_address, must be known before this header
// is read, since only cstdint is included here.
half __builtin_qzt_fminf16(half a, half b);
half __builtin_qzt_fmaxf16(half a, half b);

//===------------------------------------------------------------------===//
// Aligned loads
//===------------------------------------------------------------------===//

// Plain, up- and downsampling loads: base pointer, or base and address
// register; the post-update forms advance the pointer by the stride.
#define TOLVERNDSL_STANDIN_LOAD(NAME)                                        \
  template <class D, class T> void NAME(D& dst, __ubuf__ T* src);           \
  template <class D, class T>                                                \
  void NAME(D& dst, __ubuf__ T* base, vector_address offset);               \
  template <class D, class T>                                                \
  void NAME##_postupdate(D& dst, __ubuf__ T*& src, int32_t stride);
// Each line declares NAME with two or three arguments plus NAME_postupdate. The post-update
// pointer is a non-const reference, so it must be a named pointer variable: passing p + 64 does
// not bind. D and T are deduced separately, so the register type is not checked against the
// pointer's element type.
TOLVERNDSL_STANDIN_LOAD(orv_loadalign)
TOLVERNDSL_STANDIN_LOAD(orv_loadalign_upsample)
TOLVERNDSL_STANDIN_LOAD(orv_loadalign_downsample)
TOLVERNDSL_STANDIN_LOAD(orv_loadalign_brc)
TOLVERNDSL_STANDIN_LOAD(orv_loadalign_unpack)
#undef TOLVERNDSL_STANDIN_LOAD

// The strided load.
template <class D, class T>
void orv_loadalign(D& dst, __ubuf__ T* src, uint16_t stride0, uint16_t stride1,
                   vector_bool mask);

// Both results share D, so two destinations of different register types make deduction fail.
template <class D, class T>
void orv_loadalign_deintlv(D& dst0, D& dst1, __ubuf__ T* src);
template <class D, class T>
void orv_loadalign_deintlv(D& dst0, D& dst1, __ubuf__ T* base,
                           vector_address offset);
// One stride moves the single source pointer, although two registers are filled. The pointer is
// taken by reference so the caller sees the new position.
template <class D, class T>
void orv_loadalign_deintlv_postupdate(D& dst0, D& dst1, __ubuf__ T*& src,
                                      int32_t stride);

// The raw broadcast load with its element-to-block modes.
enum __orv_e2b_mode { E2B_B16, E2B_B32 };
#if !(defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510))
// Declared unless __NPU_ARCH__ is defined as 3510, so code printed for that architecture fails to
// compile if it still calls vlds. With the macro undefined the test is true and vlds is available.
// The mode enum stays visible in both cases.
template <class D, class T>
void vlds(D& dst, __ubuf__ T* src, int32_t offset, __orv_e2b_mode mode);
#endif

//===------------------------------------------------------------------===//
// Aligned stores
//===------------------------------------------------------------------===//

template <class T, class V>
void orv_storealign(__ubuf__ T* dst, V value, vector_bool mask);
// The orv_storealign overloads take two, three, four or five arguments, so the count alone picks
// the form. Here the value comes before the offset and the mask is last.
template <class T, class V>
void orv_storealign(__ubuf__ T* base, V value, vector_address offset,
                    vector_bool mask);
// The strides are uint16_t, so a larger integer is reduced modulo 65536 on the way in: 65537 would
// arrive as 1.
template <class T, class V>
void orv_storealign(__ubuf__ T* dst, V value, uint16_t stride0,
                    uint16_t stride1, vector_bool mask);
// Stores a mask itself, not a register under a mask; T comes from the pointer alone.
template <class T>
void orv_storealign(__ubuf__ T* dst, vector_bool mask);
template <class T, class V>
void orv_storealign_postupdate(__ubuf__ T*& dst, V value, int32_t stride,
                               vector_bool mask);

template <class T, class V> void orv_storealign_1st(__ubuf__ T* dst, V value);
// The offset comes before the value here, the reverse of the four-argument orv_storealign. There
// is no mask parameter in the orv_storealign_1st family.
template <class T, class V>
void orv_storealign_1st(__ubuf__ T* base, vector_address offset, V value);
template <class T, class V>
void orv_storealign_1st_postupdate(__ubuf__ T*& dst, V value, int32_t stride);

template <class T, class V>
void orv_storealign_pack(__ubuf__ T* dst, V value, vector_bool mask);
// Follows the orv_storealign order of value, offset, mask, and not the order of
// orv_storealign_1st.
template <class T, class V>
void orv_storealign_pack(__ubuf__ T* base, V value, vector_address offset,
                         vector_bool mask);
template <class T>
void orv_storealign_pack(__ubuf__ T* dst, vector_bool mask);

// Both values share V, so they must have the same type. A call that passes one register and a mask
// fails because V would be deduced twice, differently.
template <class T, class V>
void orv_storealign_intlv(__ubuf__ T* dst, V value0, V value1);
template <class T, class V>
void orv_storealign_intlv(__ubuf__ T* base, vector_address offset, V value0,
                          V value1);

//===------------------------------------------------------------------===//
// Element-wise binary operations
//===------------------------------------------------------------------===//

#define TOLVERNDSL_STANDIN_BINARY(NAME)                                      \
  template <class D, class S>                                                \
  void NAME(D& dst, const S& lhs, const S& rhs, vector_bool mask);
// Both operands share S while the destination has its own D, so the result type may differ from
// the operand type. With D and S both vector_bool the same template serves mask logic, as in
// orv_and(dst, a, b, mask).
TOLVERNDSL_STANDIN_BINARY(orv_add)
TOLVERNDSL_STANDIN_BINARY(orv_sub)
TOLVERNDSL_STANDIN_BINARY(orv_mul)
TOLVERNDSL_STANDIN_BINARY(orv_div)
TOLVERNDSL_STANDIN_BINARY(orv_max)
TOLVERNDSL_STANDIN_BINARY(orv_min)
TOLVERNDSL_STANDIN_BINARY(orv_abs_sub)
TOLVERNDSL_STANDIN_BINARY(orv_prelu)
TOLVERNDSL_STANDIN_BINARY(orv_exp_sub)
TOLVERNDSL_STANDIN_BINARY(orv_and)
TOLVERNDSL_STANDIN_BINARY(orv_or)
TOLVERNDSL_STANDIN_BINARY(orv_xor)
TOLVERNDSL_STANDIN_BINARY(orv_select)
#undef TOLVERNDSL_STANDIN_BINARY

template <class D, class S>
void orv_shiftleft_scalar(D& dst, const S& src, int32_t bits, vector_bool mask);
template <class D, class S>
void orv_shiftright_scalar(D& dst, const S& src, int32_t bits,
                           vector_bool mask);

//===------------------------------------------------------------------===//
// Register-compute interface
//===------------------------------------------------------------------===//

namespace OrvaneC {
namespace Reg {
// The storage is 256 bytes whatever T is, which is room for 64 float or 128 uint16_t elements. T
// only makes the types distinct: RegTensor<float> and RegTensor<int32_t> do not convert to each
// other, so mixing them is a compile error.
template <class T> struct RegTensor {
  uint8_t bytes[256];
};
template <class T>
void Or(RegTensor<T>& dst, const RegTensor<T>& lhs, const RegTensor<T>& rhs,
        vector_bool mask);
enum class StoreDist { DIST_PACK_B16 };
// Dist appears in no parameter, so it cannot be deduced, and because it follows T the caller must
// spell out both, as in StoreAlign<uint16_t, StoreDist::DIST_PACK_B16>(dst, value, mask).
template <class T, StoreDist Dist>
void StoreAlign(__ubuf__ T* dst, const RegTensor<T>& value, vector_bool mask);
} // namespace Reg
} // namespace OrvaneC

//===------------------------------------------------------------------===//
// Data movement
//===------------------------------------------------------------------===//

void orv_set_gm2ub_loop1_stride(uint64_t src_stride, uint64_t dst_stride);
// The gm2ub setters take the source stride first.
void orv_set_gm2ub_loop2_stride(uint64_t src_stride, uint64_t dst_stride);
void orv_ndim_copy_dci();
// The ndim setters take the destination stride first, the opposite of the gm2ub setters above.
// Both parameters are uint64_t, so the compiler cannot notice a swapped pair.
void orv_set_ndim_loop0_stride(uint64_t dst_stride, uint64_t src_stride);
void orv_set_ndim_loop1_stride(uint64_t dst_stride, uint64_t src_stride);
void orv_set_ndim_loop2_stride(uint64_t dst_stride, uint64_t src_stride);
void orv_set_ndim_loop3_stride(uint64_t dst_stride, uint64_t src_stride);
void orv_set_ndim_loop4_stride(uint64_t dst_stride, uint64_t src_stride);
// An aggregate filled by position, with the lp and rp counts of one loop side by side. It covers
// loops 1 to 4, while the stride setters also have a loop 0. Counts are uint8_t, so 255 is the
// largest; members left out of a braced list become zero.
struct orv_ndim_pad_count_config {
  uint8_t loop1_lp_count, loop1_rp_count;
  uint8_t loop2_lp_count, loop2_rp_count;
  uint8_t loop3_lp_count, loop3_rp_count;
  uint8_t loop4_lp_count, loop4_rp_count;
};
void orv_set_ndim_pad_count(orv_ndim_pad_count_config config);
// The element type is part of the name, so the printer has to choose the setter itself. This group
// has no int32_t form.
void orv_set_atomic_add_float();
void orv_set_atomic_add_float16();
void orv_set_atomic_add_bfloat();
void orv_set_atomic_add_int8();
void orv_set_atomic_add_int16();
void orv_set_atomic_none();
template <class D, class S>
void orv_copy_ub2l1(__cbuf__ D* dst, __ubuf__ S* src, uint32_t length);
// Chosen over the form above by its six arguments. The last four share one type, so only their
// position tells them apart.
template <class D, class S>
void orv_copy_ub2l1(__cbuf__ D* dst, __ubuf__ S* src, uint32_t p4, uint32_t p5,
                    uint32_t p6, uint32_t p7);

//===------------------------------------------------------------------===//
// Unaligned loads, the squeeze status, mask updates, gathers and scatters
//===------------------------------------------------------------------===//

void orv_loadunalign_pre(vector_load_unalign& state, __ubuf__ uint8_t* src);
// The state is a non-const reference and must be a named variable. The source pointer is passed by
// value, so this call does not move the caller's pointer. T is deduced here, whereas
// orv_loadunalign_pre accepts only a uint8_t pointer.
template <class D, class T>
void orv_loadunalign(D& dst, vector_load_unalign& state, __ubuf__ T* src);
void sprsts(__orv_spr reg, __ubuf__ uint32_t* dst, int32_t offset);
// The counter is a non-const uint32_t reference, so the call can change it between loop
// iterations. A literal or an int32_t variable does not bind. The element width is in the name
// because vector_bool does not carry it.
vector_bool orv_update_mask_b8(uint32_t& remaining);
vector_bool orv_update_mask_b16(uint32_t& remaining);
vector_bool orv_update_mask_b32(uint32_t& remaining);
template <class D, class T, class I>
void orv_gather(D& dst, __ubuf__ T* base, const I& indices, vector_bool mask);
// The form with a register source takes three arguments and no mask; the form with a memory source
// needs the mask as a fourth.
template <class D, class S, class I>
void orv_gather(D& dst, const S& src, const I& indices);
template <class D, class T, class I>
void orv_gather_datablock(D& dst, __ubuf__ T* base, const I& indices);
template <class D, class T, class I>
void orv_gather_datablock(D& dst, __ubuf__ T* base, const I& indices,
                          vector_bool mask);
// The memory pointer comes first because it is the destination, while in the gathers it is the
// second argument.
template <class T, class V, class I>
void orv_scatter(__ubuf__ T* dst, const V& src, const I& indices,
                 vector_bool mask);

#endif // TOLVERNDSL_STANDIN_ORV_VECTOR_API_H
