// Test-only stand-in for the device toolkit's SIMD C API header, used with
// clang's GPU-language host-only syntax check of emitted OrvaneC text:
//
//   clang++-19 -x cuda --cuda-host-only -nocudainc -nocudalib
//     -Wno-unknown-cuda-version -fsyntax-only -I test/orvanec-standin <file>
//
// It declares only names the emitter's text uses (a curated list, never a
// catch-all), so a misspelt name fails the check. What the names do on the
// device is not modelled. Two levels:
//   - __NPU_ARCH__ undefined: the arch-guarded fixed texts drop out, and
//     this file declares the tolverndsl_92 helpers itself, with their exact
//     parameter lists;
//   - -D__NPU_ARCH__=3510: the fixed texts are parsed too, and this file
//     declares the device primitives they call.
// The other headers of this tree are empty: the emitted include lines only
// need them to exist.

#ifndef TOLVERNDSL_STANDIN_ORV_SIMD_H
#define TOLVERNDSL_STANDIN_ORV_SIMD_H

// Everything below (and the emitted text after it) is callable from
// __global__ functions.
#pragma clang force_cuda_host_device begin

#include <cstddef>
#include <cstdint>

//===------------------------------------------------------------------===//
// Keywords and memory qualifiers
//===------------------------------------------------------------------===//

#define __global__ __attribute__((global))
#define __aicore__
#define __vector__
#define __cube__
#define __simd_vf__
#define __simt_vf__
#define __simd_callee__
// The variadic form swallows the whole bounds list, whether it has one expression or several, so
// nothing written inside the parentheses reaches the parser and a name used only there is not
// checked.
#define __launch_bounds__(...)

// Plain macros, not address spaces: emitted code declares qualified local
// arrays, which C++ forbids for address spaces.
#define __gm__
#define __ubuf__
#define __cbuf__
#define __ca__
#define __cb__
#define __cc__
#define __biasbuf__
#define __ssbuf__
// At the 3510 level the dump texts overload one entry point on the bias
// table and the fixpipe buffer; a distinct qualification keeps the two
// apart here.
#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
#define __fbuf__ volatile
#else
#define __fbuf__
#endif

namespace __orv_standin {
// Declared without a body or a constant value, so the compiler cannot fold the condition and both
// branches of a core-type test are checked. A program that links and uses the queries has to get
// their definitions elsewhere.
bool core_is_aic();
bool core_is_aiv();
} // namespace __orv_standin

// Written as `if ORV_IS_AIC { ... }`, hence the parentheses.
#define ORV_IS_AIC (::__orv_standin::core_is_aic())
// The leading :: starts the lookup at the global scope, so the macro also works inside the emitted
// text's own namespaces, even if one of them nests a namespace of the same name.
#define ORV_IS_AIV (::__orv_standin::core_is_aiv())
// The ORVANE_ spelling expands to the same call as ORV_IS_AIC, so text that mixes the two
// spellings gets one answer.
#define ORVANE_IS_AIC (::__orv_standin::core_is_aic())
#define ORVANE_IS_AIV (::__orv_standin::core_is_aiv())

//===------------------------------------------------------------------===//
// Scalar element types
//===------------------------------------------------------------------===//

struct half {
  // The only data member, so sizeof(half) is 2 and pointer steps, array sizes and sizeof
  // arithmetic in the text come out as for a 16-bit element.
  uint16_t bits;
  // The constructors below would suppress the implicit default constructor. Defaulting it keeps
  // `half buf[64];` legal and trivial, with the elements left uninitialised.
  half() = default;
  // One constructor for each common literal type: 1.0f, 1.0 and 1 each find an exact match. An
  // argument of another arithmetic type that does not promote to one of these, such as uint32_t or
  // int64_t, converts equally well to all three and is ambiguous, so it needs a cast first.
  half(float);
  half(double);
  half(int);
  // Arithmetic and comparison on half go through this conversion. The sum of two halves is
  // therefore a float, and assigning it back to a half goes through half(float).
  operator float() const;
};
// A struct of its own rather than an alias of half, because overload sets such as
// tolverndsl_squeeze_store_finalize list both types and an alias would turn two overloads into
// one. A half does not convert implicitly to bfloat16_t, since that would chain two user-defined
// conversions; an explicit bfloat16_t(h) goes through float.
struct bfloat16_t {
  uint16_t bits;
  bfloat16_t() = default;
  bfloat16_t(float);
  bfloat16_t(double);
  bfloat16_t(int);
  operator float() const;
};

// Defines a one-byte element type. Unlike half it has no constructor from double, so 1.0f and 1
// convert but the literal 1.0 is ambiguous between float and int. Each use creates a distinct
// type, which the helper overloads rely on to tell the formats apart.
#define TOLVERNDSL_STANDIN_BYTE_TYPE(NAME)                                   \
  struct NAME {                                                              \
    uint8_t bits;                                                            \
    NAME() = default;                                                        \
    NAME(float);                                                             \
    NAME(int);                                                               \
    operator float() const;                                                  \
  };
// All of these have a size of 1, including the fp4x2 and int4x2 types, so a pointer step on any of
// them moves one byte. The macro is undefined after the list to keep its name out of the emitted
// text.
TOLVERNDSL_STANDIN_BYTE_TYPE(fp8_e4m3fn_t)
TOLVERNDSL_STANDIN_BYTE_TYPE(fp8_e5m2_t)
TOLVERNDSL_STANDIN_BYTE_TYPE(fp8_e8m0_t)
TOLVERNDSL_STANDIN_BYTE_TYPE(zufloat8_t)
TOLVERNDSL_STANDIN_BYTE_TYPE(fp4x2_e2m1_t)
TOLVERNDSL_STANDIN_BYTE_TYPE(fp4x2_e1m2_t)
TOLVERNDSL_STANDIN_BYTE_TYPE(int4x2_t)
#undef TOLVERNDSL_STANDIN_BYTE_TYPE

//===------------------------------------------------------------------===//
// Register types
//===------------------------------------------------------------------===//

#define TOLVERNDSL_STANDIN_VECTOR_TYPE(NAME)                                 \
  struct NAME {                                                              \
    uint8_t bytes[256];                                                      \
  };
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_float)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_half)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_bfloat16_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_uint8_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_uint16_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_uint32_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_int8_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_int16_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_int32_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_uint64_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_int64_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_fp8_e4m3fn_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_fp8_e5m2_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_fp8_e8m0_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_zufloat8_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_fp4x2_e2m1_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_fp4x2_e1m2_t)
TOLVERNDSL_STANDIN_VECTOR_TYPE(vector_int4x2_t)
#undef TOLVERNDSL_STANDIN_VECTOR_TYPE

struct vector_bool {
  // 32 bytes are 256 bits, one for each byte of a 256-byte register. The masks of all element
  // widths share this type: orv_create_mask_b8, _b16 and _b32 all return it, so a mask built for
  // the wrong width still passes the check.
  uint8_t bits[32];
};
// Same layout as vector_store_unalign but a separate type, so passing a load state where a store
// cursor is expected is an error.
struct vector_load_unalign {
  uint8_t bytes[32];
};
// The cursor type of the tolverndsl_squeeze_store family, which takes it by reference while
// storing and by value when finalizing.
struct vector_store_unalign {
  uint8_t bytes[32];
};
// The result type of the address helpers below. As an aggregate it has no implicit conversion from
// an integer, so a plain offset cannot stand in for a generated address.
struct vector_address {
  uint32_t value;
};

//===------------------------------------------------------------------===//
// Enumerations
//===------------------------------------------------------------------===//

// Named, so that they can be template arguments. The quantization modes are
// written qualified and also passed where the helper library takes a 64-bit
// mode word, so they convert to integers.
enum QuantMode_t : uint64_t {
  // The enumerators take their values from their position: NoQuant is 0, F322F16 is 1, F322BF16 is
  // 2. Inserting a name in the middle renumbers those after it. Conversion goes one way only: a
  // mode converts to uint64_t, but a bare integer is rejected where a QuantMode_t parameter is
  // declared, as in orv_copy_l0c2gm.
  NoQuant,
  F322F16,
  F322BF16,
  QF322F16_PRE,
  VQF322F16_PRE,
  QF322F32_PRE,
  VQF322F32_PRE,
  QF322BF16_PRE,
  VQF322BF16_PRE,
  QF322ZUF8_PRE,
  VQF322ZUF8_PRE,
  QF322FP8_PRE,
  VQF322FP8_PRE,
  QF322B8_PRE,
  VQF322B8_PRE,
  QF322S4_PRE,
  VQF322S4_PRE,
  DEQF16,
  VDEQF16,
  QS322BF16_PRE,
  VQS322BF16_PRE,
  REQ8,
  VREQ8,
  REQ4,
  VREQ4,
};
// Has to be scoped, because QuantMode_t already puts NoQuant into the global scope and a second
// unscoped one would clash. The price is that it does not convert to an integer implicitly, so
// passing it as a uint64_t argument takes a static_cast.
enum class QuantMode_post : uint64_t { NoQuant, NoConv };

//===------------------------------------------------------------------===//
// Kernel launch (host side of `kernel<<<blocks, ...>>>(...)`)
//===------------------------------------------------------------------===//

struct dim3 {
  unsigned x, y, z;
  // Not explicit, and the omitted extents default to 1, so a launch written with plain integers
  // converts: 8 becomes {8, 1, 1}. A zero is kept as given. In x(x) the outer name is the member
  // and the inner one the parameter.
  dim3(unsigned x = 1, unsigned y = 1, unsigned z = 1) : x(x), y(y), z(z) {}
};
// Left incomplete, so text can pass a stream around as a pointer but cannot create, copy or
// dereference the object itself.
struct qdlrtStreamImpl;
typedef qdlrtStreamImpl *qdlrtStream;
namespace __orv_standin {
// The dynamic buffer size and stream arguments of a launch configuration:
// an integer or the stream, kept as its bits so that a hook library can
// report them.
// One constructor per integer literal type, so that a literal 0 is not
// ambiguous with the stream's null pointer.
struct LaunchArg {
  // Wide enough for every integer type accepted below and for a 64-bit pointer. No tag records
  // which kind was stored, so an integer 0 and a null stream look the same to a hook that reads
  // it.
  unsigned long long bits;
  // A negative value is converted modulo 2^64: -1 is kept as 18446744073709551615. Casting bits
  // back to a signed type of the original width recovers it on the usual two's-complement targets.
  LaunchArg(int value) : bits(static_cast<unsigned long long>(value)) {}
  // long and long long are distinct types even where both have 64 bits, so both constructors are
  // needed. With one missing, an argument of that type would convert equally well to several of
  // the others and be ambiguous.
  LaunchArg(long value) : bits(static_cast<unsigned long long>(value)) {}
  LaunchArg(long long value) : bits(static_cast<unsigned long long>(value)) {}
  // Unsigned values are zero-extended, so 4294967295 stays 4294967295 instead of turning into the
  // pattern of -1.
  LaunchArg(unsigned value) : bits(value) {}
  LaunchArg(unsigned long value) : bits(value) {}
  // The exact match for the 0ULL default arguments of __cudaPushCallConfiguration, so an omitted
  // size or stream is stored as 0.
  LaunchArg(unsigned long long value) : bits(value) {}
  // Goes through uintptr_t because a pointer cannot be static_cast to an integer. Only the address
  // is kept; the stream is neither owned nor touched, and a hook can cast the bits back to
  // qdlrtStream.
  LaunchArg(qdlrtStream stream)
      : bits(static_cast<unsigned long long>(
            reinterpret_cast<uintptr_t>(stream))) {}
};
} // namespace __orv_standin
// The hooks clang's GPU-language host mode calls for a triple-chevron
// launch: push the configuration, pop it in the kernel's host stub, launch.
// launch_hooks.cpp defines them for compile-and-run tests.
extern "C" unsigned __cudaPushCallConfiguration(
    dim3, dim3, __orv_standin::LaunchArg = 0ULL,
    __orv_standin::LaunchArg = 0ULL);
// The stub passes the addresses of its own temporaries, and the hook fills them from the most
// recent push: the two dim3 values, then the size, then the stream through the untyped last
// pointer. The C linkage matters, since the compiler refers to these hooks by their plain names.
extern "C" int __cudaPopCallConfiguration(dim3 *, dim3 *, size_t *, void *);
// The compiler builds this call itself in the kernel stub, so the order of the parameters is
// fixed: stub address, the two dim3 values, the array of pointers to the kernel arguments, the
// size and the stream. Reordering them breaks launches that no source line spells out.
extern "C" int cudaLaunchKernel(const void *, dim3, dim3, void **, size_t,
                                qdlrtStream);

// Special registers, named by the emitted text at both levels.
enum __orv_spr { SPR_AR };

#if !(defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510))
//===------------------------------------------------------------------===//
// Device helper library (its text is compiled only at the 3510 level)
//===------------------------------------------------------------------===//

namespace tolverndsl_92 {
// One overload per integer type, so the result has exactly the type of the pointee. Being plain
// functions rather than a template, they reject a float or half pointer, which has to be cast to
// the integer type of its width. __gm__ expands to nothing here, so a pointer to another memory is
// not caught.
int8_t tolverndsl_load_dev(__gm__ int8_t* addr);
uint8_t tolverndsl_load_dev(__gm__ uint8_t* addr);
int16_t tolverndsl_load_dev(__gm__ int16_t* addr);
uint16_t tolverndsl_load_dev(__gm__ uint16_t* addr);
int32_t tolverndsl_load_dev(__gm__ int32_t* addr);
uint32_t tolverndsl_load_dev(__gm__ uint32_t* addr);
int64_t tolverndsl_load_dev(__gm__ int64_t* addr);
uint64_t tolverndsl_load_dev(__gm__ uint64_t* addr);
int64_t tolverndsl_get_squeeze_status();
// Separate from __orv_standin::core_is_aic; nothing in this header ties the two together, so a
// program that links against both needs a definition for each.
bool tolverndsl_is_aic();
bool tolverndsl_is_aiv();
void tolverndsl_set_atomic_add_int32();
// The first two parameters have 16 bits and the last has 32. An integer that is too large still
// converts implicitly, with at most a warning: a matrix_num of 65536 arrives as 0.
void tolverndsl_set_l0c_copy_nz_para(uint16_t matrix_num, uint16_t src_nz_matrix_stride,
                                     uint32_t dst_matrix_stride);
void tolverndsl_set_l0c_copy_channel_para(uint16_t src_nz_fractal_stride);
void tolverndsl_set_l12l0a_3d_padding(uint64_t config);
// Four overloads take one to four offsets; a call with none or with five fails to match. The
// offsets are unsigned, so a negative one wraps to a large value instead of being rejected.
vector_address tolverndsl_update_addr_reg_b8(uint32_t offset0);
vector_address tolverndsl_update_addr_reg_b8(uint32_t offset0, uint32_t offset1);
vector_address tolverndsl_update_addr_reg_b8(uint32_t offset0, uint32_t offset1, uint32_t offset2);
vector_address tolverndsl_update_addr_reg_b8(uint32_t offset0, uint32_t offset1, uint32_t offset2,
                                          uint32_t offset3);
// The element width has to be part of the name: the b8, b16 and b32 functions have the same
// parameters and the same result type, so overloading could not separate them, and the check
// cannot tell when the wrong width is called.
vector_address tolverndsl_update_addr_reg_b16(uint32_t offset0);
vector_address tolverndsl_update_addr_reg_b16(uint32_t offset0, uint32_t offset1);
vector_address tolverndsl_update_addr_reg_b16(uint32_t offset0, uint32_t offset1, uint32_t offset2);
vector_address tolverndsl_update_addr_reg_b16(uint32_t offset0, uint32_t offset1, uint32_t offset2,
                                          uint32_t offset3);
vector_address tolverndsl_update_addr_reg_b32(uint32_t offset0);
vector_address tolverndsl_update_addr_reg_b32(uint32_t offset0, uint32_t offset1);
vector_address tolverndsl_update_addr_reg_b32(uint32_t offset0, uint32_t offset1, uint32_t offset2);
vector_address tolverndsl_update_addr_reg_b32(uint32_t offset0, uint32_t offset1, uint32_t offset2,
                                          uint32_t offset3);
// dst is a non-const reference, so it needs a named register of exactly this type, and src must
// have the same element type; a mixed pair matches no overload. The set repeats for twelve element
// types. Registers of 64-bit integers, zufloat8_t and the 4-bit formats are left out, so using
// them here is an error.
void tolverndsl_duplicate_highest(vector_uint8_t& dst, vector_uint8_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_uint8_t& dst, vector_uint8_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_uint8_t& dst, vector_uint8_t src, vector_bool mask);
// dst alone selects the overload, because the reference binds only to its own register type while
// the scalar may convert. A literal 0 therefore becomes a uint8_t here and an fp8_e4m3fn_t in the
// overload for that type.
void tolverndsl_duplicate_scalar_merge(vector_uint8_t& dst, uint8_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_int8_t& dst, vector_int8_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_int8_t& dst, vector_int8_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_int8_t& dst, vector_int8_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_int8_t& dst, int8_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_fp8_e4m3fn_t& dst, vector_fp8_e4m3fn_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_fp8_e4m3fn_t& dst, vector_fp8_e4m3fn_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_fp8_e4m3fn_t& dst, vector_fp8_e4m3fn_t src, vector_bool mask);
// The scalar converts through the byte type's constructors, so 1.0f and 1 are accepted but the
// double literal 1.0 is ambiguous. The half and bfloat16_t forms further down accept all three.
void tolverndsl_duplicate_scalar_merge(vector_fp8_e4m3fn_t& dst, fp8_e4m3fn_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_fp8_e5m2_t& dst, vector_fp8_e5m2_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_fp8_e5m2_t& dst, vector_fp8_e5m2_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_fp8_e5m2_t& dst, vector_fp8_e5m2_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_fp8_e5m2_t& dst, fp8_e5m2_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_fp8_e8m0_t& dst, vector_fp8_e8m0_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_fp8_e8m0_t& dst, vector_fp8_e8m0_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_fp8_e8m0_t& dst, vector_fp8_e8m0_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_fp8_e8m0_t& dst, fp8_e8m0_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_uint16_t& dst, vector_uint16_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_uint16_t& dst, vector_uint16_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_uint16_t& dst, vector_uint16_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_uint16_t& dst, uint16_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_int16_t& dst, vector_int16_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_int16_t& dst, vector_int16_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_int16_t& dst, vector_int16_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_int16_t& dst, int16_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_half& dst, vector_half src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_half& dst, vector_half src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_half& dst, vector_half src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_half& dst, half value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_bfloat16_t& dst, vector_bfloat16_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_bfloat16_t& dst, vector_bfloat16_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_bfloat16_t& dst, vector_bfloat16_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_bfloat16_t& dst, bfloat16_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_uint32_t& dst, vector_uint32_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_uint32_t& dst, vector_uint32_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_uint32_t& dst, vector_uint32_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_uint32_t& dst, uint32_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_int32_t& dst, vector_int32_t src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_int32_t& dst, vector_int32_t src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_int32_t& dst, vector_int32_t src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_int32_t& dst, int32_t value, vector_bool mask);
void tolverndsl_duplicate_highest(vector_float& dst, vector_float src, vector_bool mask);
void tolverndsl_duplicate_merge(vector_float& dst, vector_float src, vector_bool mask);
void tolverndsl_duplicate_highest_merge(vector_float& dst, vector_float src, vector_bool mask);
void tolverndsl_duplicate_scalar_merge(vector_float& dst, float value, vector_bool mask);
// The four parts share one parameter list, so the part is chosen by name and cannot be passed as
// an argument.
void tolverndsl_e2m1x22bfloat16_p0(vector_bfloat16_t& dst, vector_fp4x2_e2m1_t src, vector_bool mask);
void tolverndsl_e2m1x22bfloat16_p1(vector_bfloat16_t& dst, vector_fp4x2_e2m1_t src, vector_bool mask);
void tolverndsl_e2m1x22bfloat16_p2(vector_bfloat16_t& dst, vector_fp4x2_e2m1_t src, vector_bool mask);
void tolverndsl_e2m1x22bfloat16_p3(vector_bfloat16_t& dst, vector_fp4x2_e2m1_t src, vector_bool mask);
// The names combine five rounding suffixes, two saturation suffixes and two halves, 5 * 2 * 2 = 20
// functions with identical parameters. The even and odd forms come in pairs because a 256-byte
// register holds 64 floats but only 32 int64_t results, so one destination cannot take a whole
// source.
void tolverndsl_float2int64_rd_nosat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rd_nosat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rd_sat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rd_sat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rn_nosat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rn_nosat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rn_sat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rn_sat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rna_nosat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rna_nosat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rna_sat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rna_sat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_ru_nosat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_ru_nosat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_ru_sat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_ru_sat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rz_nosat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rz_nosat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rz_sat_even(vector_int64_t& dst, vector_float src, vector_bool mask);
void tolverndsl_float2int64_rz_sat_odd(vector_int64_t& dst, vector_float src, vector_bool mask);
// The source elements are twice as wide as the destination's: 128 16-bit values pack into 128
// bytes, half of a 256-byte register, hence one function for each half. The destination is
// unsigned for signed sources too, so a signed result needs a reinterpretation by the caller.
void tolverndsl_pack_to_low(vector_uint8_t& dst, vector_uint16_t src);
void tolverndsl_pack_to_low(vector_uint8_t& dst, vector_int16_t src);
void tolverndsl_pack_to_low(vector_uint16_t& dst, vector_uint32_t src);
void tolverndsl_pack_to_low(vector_uint16_t& dst, vector_int32_t src);
// The mask form has one type on both sides, since vector_bool does not record an element width.
void tolverndsl_pack_to_low(vector_bool& dst, vector_bool src);
void tolverndsl_pack_to_high(vector_uint8_t& dst, vector_uint16_t src);
void tolverndsl_pack_to_high(vector_uint8_t& dst, vector_int16_t src);
void tolverndsl_pack_to_high(vector_uint16_t& dst, vector_uint32_t src);
void tolverndsl_pack_to_high(vector_uint16_t& dst, vector_int32_t src);
void tolverndsl_pack_to_high(vector_bool& dst, vector_bool src);
// The pointer is passed by value, so the caller's pointer is not advanced, and only uint8_t data
// is accepted; a pointer to another element type has to be cast.
void tolverndsl_loadalign_unpack4(vector_uint8_t& dst, __ubuf__ uint8_t* src);
void tolverndsl_storealign_pack_quarter(__ubuf__ float* dst, vector_float src, vector_bool mask);
// The one helper here that takes a reference to the pointer, so it can advance the caller's copy.
// The argument must be a modifiable uint32_t* variable; an expression such as buf + 8 does not
// bind.
void tolverndsl_storealign_squeeze_status_postupdate(__ubuf__ uint32_t*& dst, int32_t offset);
void tolverndsl_squeeze_store_init();
// dst and cursor are references and carry state back to the caller, so both must be named
// variables that outlive the call, and a sequence of stores has to keep passing the same cursor.
// dst_addr is a copy and does not move in the caller.
void tolverndsl_squeeze_store(__ubuf__ int8_t* dst_addr, vector_int8_t& dst, vector_store_unalign& cursor,
                              vector_int8_t src, vector_bool mask);
// Takes no register, so the pointer type alone selects the overload and must match the element
// type of the stores before it. The cursor comes in by value: it is read here, and the caller's
// copy stays unchanged.
void tolverndsl_squeeze_store_finalize(__ubuf__ int8_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ uint8_t* dst_addr, vector_uint8_t& dst, vector_store_unalign& cursor,
                              vector_uint8_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ uint8_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ int16_t* dst_addr, vector_int16_t& dst, vector_store_unalign& cursor,
                              vector_int16_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ int16_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ uint16_t* dst_addr, vector_uint16_t& dst, vector_store_unalign& cursor,
                              vector_uint16_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ uint16_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ int32_t* dst_addr, vector_int32_t& dst, vector_store_unalign& cursor,
                              vector_int32_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ int32_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ uint32_t* dst_addr, vector_uint32_t& dst, vector_store_unalign& cursor,
                              vector_uint32_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ uint32_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ half* dst_addr, vector_half& dst, vector_store_unalign& cursor,
                              vector_half src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ half* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ float* dst_addr, vector_float& dst, vector_store_unalign& cursor,
                              vector_float src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ float* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ bfloat16_t* dst_addr, vector_bfloat16_t& dst, vector_store_unalign& cursor,
                              vector_bfloat16_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ bfloat16_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ fp8_e4m3fn_t* dst_addr, vector_fp8_e4m3fn_t& dst, vector_store_unalign& cursor,
                              vector_fp8_e4m3fn_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ fp8_e4m3fn_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ fp8_e5m2_t* dst_addr, vector_fp8_e5m2_t& dst, vector_store_unalign& cursor,
                              vector_fp8_e5m2_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ fp8_e5m2_t* dst, vector_store_unalign cursor);
void tolverndsl_squeeze_store(__ubuf__ fp8_e8m0_t* dst_addr, vector_fp8_e8m0_t& dst, vector_store_unalign& cursor,
                              vector_fp8_e8m0_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ fp8_e8m0_t* dst, vector_store_unalign cursor);
// Of the 4-bit formats only this one has a squeeze store. fp4x2_e1m2_t and int4x2_t match no
// overload, although the N-dimensional copy below does accept fp4x2_e1m2_t.
void tolverndsl_squeeze_store(__ubuf__ fp4x2_e2m1_t* dst_addr, vector_fp4x2_e2m1_t& dst, vector_store_unalign& cursor,
                              vector_fp4x2_e2m1_t src, vector_bool mask);
void tolverndsl_squeeze_store_finalize(__ubuf__ fp4x2_e2m1_t* dst, vector_store_unalign cursor);
// T is deduced from both pointers and has to agree, so a const source with a non-const destination
// fails to deduce. The GM stride has 64 bits and the UB stride 32, and the GM stride comes first.
template <typename T>
void tolverndsl_copy_gm2ub_align(__ubuf__ T* dst, __gm__ T* src, uint32_t burst_count,
                                 uint32_t burst_len, uint8_t left_padding_num,
                                 uint8_t right_padding_num, bool enable_constant_pad,
                                 uint8_t l2_cache_mode, uint64_t src_stride, uint32_t dst_stride);
// The strides again start with the GM side, which is now the destination, so the order is dst then
// src, the reverse of the copy above. Swapped integers would still compile. This direction takes
// no padding arguments.
template <typename T>
void tolverndsl_copy_ub2gm_align(__gm__ T* dst, __ubuf__ T* src, uint32_t burst_count,
                                 uint32_t burst_len, uint8_t l2_cache_mode, uint64_t dst_stride,
                                 uint32_t src_stride);
// One overload for each of fourteen element types instead of a template, so 64-bit elements are
// rejected here although the aligned copies accept any type. The list carries five loop sizes,
// loop0 first, but no strides. The padding counts have 8 bits, so 256 would arrive as 0. Any
// integer converts to the bool padding_mode, so swapping it with cache_mode is not caught.
void tolverndsl_ndim_copy_gm2ub(__ubuf__ int8_t* dst, __gm__ int8_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ uint8_t* dst, __gm__ uint8_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ fp4x2_e2m1_t* dst, __gm__ fp4x2_e2m1_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ fp4x2_e1m2_t* dst, __gm__ fp4x2_e1m2_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ fp8_e8m0_t* dst, __gm__ fp8_e8m0_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ fp8_e5m2_t* dst, __gm__ fp8_e5m2_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ fp8_e4m3fn_t* dst, __gm__ fp8_e4m3fn_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ int16_t* dst, __gm__ int16_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ uint16_t* dst, __gm__ uint16_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ half* dst, __gm__ half* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ bfloat16_t* dst, __gm__ bfloat16_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ int32_t* dst, __gm__ int32_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ uint32_t* dst, __gm__ uint32_t* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
void tolverndsl_ndim_copy_gm2ub(__ubuf__ float* dst, __gm__ float* src, uint32_t loop0_size,
                               uint32_t loop1_size, uint32_t loop2_size, uint32_t loop3_size,
                               uint32_t loop4_size, uint8_t loop0_lp_count,
                               uint8_t loop0_rp_count, bool padding_mode, uint8_t cache_mode);
// The two element types are deduced separately, which allows a copy that changes the format.
// n_size comes before m_size, and since both are uint16_t a swap compiles. quant_pre_mode accepts
// a QuantMode_t directly through its conversion to uint64_t, while a QuantMode_post for quant_post
// has to be cast.
template <typename DstT, typename SrcT>
void tolverndsl_copy_l0c2l1(__cbuf__ DstT* dst, __cc__ SrcT* src, uint16_t n_size, uint16_t m_size,
                            uint32_t dst_stride, uint16_t src_stride,
                            uint8_t enable_clip_relu_pre, uint8_t unit_flag_mode,
                            uint64_t quant_pre_mode, uint8_t relu_pre_mode,
                            bool enable_channel_split, bool enable_nz2nd, uint64_t quant_post,
                            uint8_t relu_post, bool clip_relu_post, uint8_t eltwise_op,
                            uint8_t eltwise_antq_en, bool c0_pad_en);
} // namespace tolverndsl_92

#else // __NPU_ARCH__ == 3510
//===------------------------------------------------------------------===//
// Device primitives the fixed texts call (3510 level only)
//===------------------------------------------------------------------===//

// Device-coherent loads, exact: the text converts their results.
uint8_t ld_dev(__gm__ uint8_t* addr, int64_t offset);
// Only the unsigned widths exist at this level, so a signed load has to cast the pointer and
// convert the result back. The offset is always passed, with no default, unlike the helper
// tolverndsl_load_dev, which takes the address alone.
uint16_t ld_dev(__gm__ uint16_t* addr, int64_t offset);
uint32_t ld_dev(__gm__ uint32_t* addr, int64_t offset);
uint64_t ld_dev(__gm__ uint64_t* addr, int64_t offset);

// Special registers and control settings.
uint64_t get_ar();
// The operation and the element type are selected by two separate calls without arguments, so text
// that needs both has to make both. set_atomic_none in orv_scalar_api.h completes the set.
void set_atomic_add();
void set_atomic_s32();
// These take one packed 64-bit word, so the check sees an integer and not the fields within it;
// their positions and widths are up to the text that does the shifting.
void set_loop3_para(uint64_t config);
void set_channel_para(uint64_t config);
void set_padding(uint64_t config);
// An unscoped enum accepts no bare integer, so the register must be named. __orv_spr is declared
// above the level switch because the emitted text names SPR_AR at both levels.
void sprclr(__orv_spr reg);

// Address generation.
template <class... A> vector_address vag_b8(A... offsets);
// Accepts any number of offsets of any type, so the limit of one to four is enforced only by the
// tolverndsl_update_addr_reg overloads that the other level declares.
template <class... A> vector_address vag_b16(A... offsets);
template <class... A> vector_address vag_b32(A... offsets);

// Mode operands of the vector instructions.
enum __orv_pos_mode { POS_LOWEST, POS_HIGHEST };
// All these enums are unscoped, so the text writes the modes unqualified and every enumerator must
// be unique in the global scope. The vector calls below take any type, so using a mode from the
// wrong enum is not an error, but a misspelt mode name is.
enum __orv_merge_mode { MODE_ZEROING, MODE_MERGING, MODE_STORED };
enum __orv_round_mode { ROUND_R, ROUND_A, ROUND_F, ROUND_C, ROUND_Z };
enum __orv_sat_mode { RS_DISABLE, RS_ENABLE };
// One enum covers both ways of splitting a register: PART_EVEN and PART_ODD for two parts, PART_P0
// to PART_P3 for four.
enum __orv_part_mode { PART_EVEN, PART_ODD, PART_P0, PART_P1, PART_P2, PART_P3 };
enum __orv_half_mode { LOWER, HIGHER };
enum __orv_dist_mode { UNPK4_B8, PK4_B32 };
enum __orv_post_mode { POST_UPDATE };

// Vector instructions; only their names and arity are checked.
template <class... A> void vdup(A&&... args);
// The parameter pack binds to any number of operands of any type, by reference and without copying
// registers. What gets checked is that the function name exists and that each operand is itself a
// valid expression.
template <class... A> void vcvt(A&&... args);
template <class... A> void vpack(A&&... args);
template <class... A> void ppack(A&&... args);
template <class... A> void vlds(A&&... args);
template <class... A> void vsts(A&&... args);
template <class... A> void vsqz(A&&... args);
template <class... A> void vstur(A&&... args);
template <class... A> void vstar(A&&... args);
template <class... A> void sprsts(A&&... args);

// DMA.
template <class... A> void copy_gm_to_ubuf_align_v2(A&&... args);
template <class... A> void copy_ubuf_to_gm_align_v2(A&&... args);
// The element width is in the name because the pack hides the pointer type, so the calling text
// has to pick the variant that fits its element size.
template <class... A> void nddma_out_to_ub_b8(A&&... args);
template <class... A> void nddma_out_to_ub_b16(A&&... args);
template <class... A> void nddma_out_to_ub_b32(A&&... args);
// Its counterpart for GM, copy_matrix_cc_to_gm, is declared with the other dump primitives in
// orv_scalar_api.h, also at the 3510 level only.
template <class... A> void copy_matrix_cc_to_cbuf(A&&... args);
#endif // __NPU_ARCH__ == 3510

#include "c_api/orv_kernel_api.h"
#include "c_api/orv_vector_api.h"
#include "c_api/orv_vector_compute_api.h"
#include "c_api/orv_cube_api.h"
#include "c_api/orv_scalar_api.h"

#endif // TOLVERNDSL_STANDIN_ORV_SIMD_H
