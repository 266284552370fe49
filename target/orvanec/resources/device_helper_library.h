/*
 * Wraps single device intrinsics, or short fixed sequences of them, behind plain functions for one
 * NPU architecture. Most wrappers hold no state of their own: the caller passes registers,
 * pointers and sizes, the wrapper adds the fixed mode arguments, and overloads or name suffixes
 * choose the element type. The setters are different, because they leave their values in the core,
 * so they have to run before the operation they configure. The squeeze stores are different too: a
 * run is started by clearing AR, continues with one store per source register, and ends with a
 * finalize call that takes the same cursor. Families that differ only in type or mode are stamped
 * out by macros that are undefined right after use.
 */
#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// TolvernDSL device helper library: small device functions that the emitted
// kernels call as tolverndsl_92::<name>(...). Cube-unit settings and copies
// act on cube cores only (ORV_IS_AIC), vector-unit operations and GM-UB
// copies on vector cores only (ORV_IS_AIV); elsewhere a call does nothing and
// a value-returning wrapper returns a value-initialised result.
namespace tolverndsl_92 {

//===------------------------------------------------------------------===//
// Device-coherent loads
//===------------------------------------------------------------------===//

__aicore__ inline uint8_t tolverndsl_load_dev(__gm__ uint8_t* addr) {
    // The second argument is the offset from addr. It stays 0 in these overloads, so callers do
    // their own pointer arithmetic before the call.
    return ld_dev(addr, 0);
}
// The pointer type alone picks the access width. Casting the pointer at the call site therefore
// changes how many bytes are read, not just how the result is typed.
__aicore__ inline uint16_t tolverndsl_load_dev(__gm__ uint16_t* addr) {
    return ld_dev(addr, 0);
}
__aicore__ inline uint32_t tolverndsl_load_dev(__gm__ uint32_t* addr) {
    return ld_dev(addr, 0);
}
// A 64-bit location is read by one load rather than two 32-bit ones, so a caller does not have to
// join two halves read at different moments.
__aicore__ inline uint64_t tolverndsl_load_dev(__gm__ uint64_t* addr) {
    return ld_dev(addr, 0);
}
// Signed locations load through the unsigned pointer of the same width.
__aicore__ inline int8_t tolverndsl_load_dev(__gm__ int8_t* addr) {
    // The cast back keeps the bit pattern and only changes how it is read: a stored byte 0xFF
    // loads as 255 and is returned as -1.
    return static_cast<int8_t>(ld_dev(reinterpret_cast<__gm__ uint8_t*>(addr), 0));
}
__aicore__ inline int16_t tolverndsl_load_dev(__gm__ int16_t* addr) {
    // The result goes back to int16_t before it is returned, so the sign survives a later
    // widening: 0xFFFE loads as 65534 and becomes -2, not 65534, in an int.
    return static_cast<int16_t>(ld_dev(reinterpret_cast<__gm__ uint16_t*>(addr), 0));
}
__aicore__ inline int32_t tolverndsl_load_dev(__gm__ int32_t* addr) {
    return static_cast<int32_t>(ld_dev(reinterpret_cast<__gm__ uint32_t*>(addr), 0));
}
__aicore__ inline int64_t tolverndsl_load_dev(__gm__ int64_t* addr) {
    // Here the unsigned and signed types have the same width as the return type, so no bits are
    // lost; a stored pattern of all ones comes back as -1.
    return static_cast<int64_t>(ld_dev(reinterpret_cast<__gm__ uint64_t*>(addr), 0));
}

//===------------------------------------------------------------------===//
// Core kind and status queries
//===------------------------------------------------------------------===//

__aicore__ inline int64_t tolverndsl_get_squeeze_status() {
    // Reads AR, the register that tolverndsl_squeeze_store_init clears and that the squeezing
    // stores work through. Read it before the next init, which wipes it. No core test surrounds
    // this read, so it is issued on whichever core makes the call.
    return static_cast<int64_t>(get_ar());
}

// Turns the core test into an ordinary bool. ORV_IS_AIC follows the if without parentheses, so the
// macro has to supply its own; the branch with two returns works even when its expansion cannot
// stand as an expression by itself.
__aicore__ inline bool tolverndsl_is_aic() {
    if ORV_IS_AIC {
        return true;
    }
    return false;
}

// Counterpart of tolverndsl_is_aic for vector cores. It tests its own macro instead of negating
// the other one, so neither function assumes that exactly one of the two conditions holds.
__aicore__ inline bool tolverndsl_is_aiv() {
    if ORV_IS_AIV {
        return true;
    }
    return false;
}

//===------------------------------------------------------------------===//
// Global-memory atomics and cube-unit configuration
//===------------------------------------------------------------------===//

__aicore__ inline void tolverndsl_set_atomic_add_int32() {
    // Two settings are needed together: this call selects addition as the atomic operation and the
    // next one selects int32 as the element type. Neither is undone here, so the mode outlives the
    // call and a caller that wants plain writes again has to switch it off itself.
    set_atomic_add();
    set_atomic_s32();
}

// Packs three fields into one 64-bit word: matrix_num in bits 0 to 15, the source stride in bits
// 16 to 31 and the destination stride in bits 32 to 63. For example, 2 matrices with strides 4 and
// 256 give 0x0000010000040002. Each parameter type is exactly as wide as its field, so no value
// can spill into a neighbour.
__aicore__ inline void tolverndsl_set_l0c_copy_nz_para(uint16_t matrix_num,
                                                      uint16_t src_nz_matrix_stride,
                                                      uint32_t dst_matrix_stride) {
    // Each value is widened to 64 bits before its shift. Without that, shifting the 32-bit stride
    // by 32 would be undefined, and a source stride of 0x8000 or more would run into the sign bit
    // of int when shifted by 16.
    if ORV_IS_AIC {
        uint64_t config = (static_cast<uint64_t>(dst_matrix_stride) << 32) |
                          (static_cast<uint64_t>(src_nz_matrix_stride) << 16) |
                          static_cast<uint64_t>(matrix_num);
        set_loop3_para(config);
    }
}

// Only the top 16 bits of the word carry the stride; a stride of 3 gives 0x0003000000000000. The
// lower 48 bits are written as zero on each call, so this also overwrites whatever another setter
// had put in them.
__aicore__ inline void tolverndsl_set_l0c_copy_channel_para(uint16_t src_nz_fractal_stride) {
    if ORV_IS_AIC {
        set_channel_para(static_cast<uint64_t>(src_nz_fractal_stride) << 48);
    }
}

// The word is passed on as it is, without packing or range checks, so the caller has to build it
// in the layout that set_padding expects. The two setters above, in contrast, assemble their words
// from separate fields.
__aicore__ inline void tolverndsl_set_l12l0a_3d_padding(uint64_t config) {
    if ORV_IS_AIC {
        set_padding(config);
    }
}

//===------------------------------------------------------------------===//
// Address registers
//===------------------------------------------------------------------===//

#define TOLVERNDSL_DEFINE_UPDATE_ADDR_REG(BITS)                                   \
    __simd_callee__ inline vector_address tolverndsl_update_addr_reg_##BITS(      \
        uint32_t offset0) {                                                       \
        vector_address reg{};                                                     \
        if ORV_IS_AIV {                                                           \
            reg = vag_##BITS(offset0);                                            \
        }                                                                         \
        return reg;                                                               \
    }                                                                             \
    __simd_callee__ inline vector_address tolverndsl_update_addr_reg_##BITS(      \
        uint32_t offset0, uint32_t offset1) {                                     \
        vector_address reg{};                                                     \
        if ORV_IS_AIV {                                                           \
            reg = vag_##BITS(offset0, offset1);                                   \
        }                                                                         \
        return reg;                                                               \
    }                                                                             \
    __simd_callee__ inline vector_address tolverndsl_update_addr_reg_##BITS(      \
        uint32_t offset0, uint32_t offset1, uint32_t offset2) {                   \
        vector_address reg{};                                                     \
        if ORV_IS_AIV {                                                           \
            reg = vag_##BITS(offset0, offset1, offset2);                          \
        }                                                                         \
        return reg;                                                               \
    }                                                                             \
    __simd_callee__ inline vector_address tolverndsl_update_addr_reg_##BITS(      \
        uint32_t offset0, uint32_t offset1, uint32_t offset2, uint32_t offset3) { \
        vector_address reg{};                                                     \
        if ORV_IS_AIV {                                                           \
            reg = vag_##BITS(offset0, offset1, offset2, offset3);                 \
        }                                                                         \
        return reg;                                                               \
    }

// Each line creates four overloads taking one to four offsets, and the number of arguments decides
// which form of the intrinsic is used. The token is pasted into both names, so b8 gives
// tolverndsl_update_addr_reg_b8 calling vag_b8; it must therefore stay a bare suffix for which
// such an intrinsic exists. The offsets are forwarded in the order given.
TOLVERNDSL_DEFINE_UPDATE_ADDR_REG(b8)
TOLVERNDSL_DEFINE_UPDATE_ADDR_REG(b16)
TOLVERNDSL_DEFINE_UPDATE_ADDR_REG(b32)
#undef TOLVERNDSL_DEFINE_UPDATE_ADDR_REG

//===------------------------------------------------------------------===//
// Duplication
//===------------------------------------------------------------------===//

#define TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(VT)                                             \
    __simd_callee__ inline void tolverndsl_duplicate_highest(VT& dst, VT src,              \
                                                             vector_bool mask) {           \
        if ORV_IS_AIV {                                                                    \
            vdup(dst, src, mask, POS_HIGHEST, MODE_ZEROING);                               \
        }                                                                                  \
    }                                                                                      \
    __simd_callee__ inline void tolverndsl_duplicate_merge(VT& dst, VT src,                \
                                                           vector_bool mask) {             \
        if ORV_IS_AIV {                                                                    \
            vdup(dst, src, mask, POS_LOWEST, MODE_MERGING);                                \
        }                                                                                  \
    }                                                                                      \
    __simd_callee__ inline void tolverndsl_duplicate_highest_merge(VT& dst, VT src,        \
                                                                   vector_bool mask) {     \
        if ORV_IS_AIV {                                                                    \
            vdup(dst, src, mask, POS_HIGHEST, MODE_MERGING);                               \
        }                                                                                  \
    }

#define TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(VT, ST)                                         \
    __simd_callee__ inline void tolverndsl_duplicate_scalar_merge(VT& dst, ST value,       \
                                                                  vector_bool mask) {      \
        if ORV_IS_AIV {                                                                    \
            vdup(dst, value, mask, MODE_MERGING);                                          \
        }                                                                                  \
    }
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_uint8_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_int8_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_fp8_e4m3fn_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_fp8_e5m2_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_fp8_e8m0_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_uint16_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_int16_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_half)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_bfloat16_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_uint32_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_int32_t)
TOLVERNDSL_DEFINE_DUPLICATE_VECTOR(vector_float)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_uint8_t, uint8_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_int8_t, int8_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_fp8_e4m3fn_t, fp8_e4m3fn_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_fp8_e5m2_t, fp8_e5m2_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_fp8_e8m0_t, fp8_e8m0_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_uint16_t, uint16_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_int16_t, int16_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_half, half)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_bfloat16_t, bfloat16_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_uint32_t, uint32_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_int32_t, int32_t)
TOLVERNDSL_DEFINE_DUPLICATE_SCALAR(vector_float, float)
#undef TOLVERNDSL_DEFINE_DUPLICATE_SCALAR
#undef TOLVERNDSL_DEFINE_DUPLICATE_VECTOR

//===------------------------------------------------------------------===//
// Position-tagged conversions
//===------------------------------------------------------------------===//

// The position-tagged conversions have different public names in different
// releases of the device toolkit. Emitted kernels call these compatibility
// entry points instead of either public form.
// The wrappers lower to the same kev-3510 primitives in both releases.

__simd_callee__ inline void tolverndsl_e2m1x22bfloat16_p0(vector_bfloat16_t& dst,
                                                          vector_fp4x2_e2m1_t src,
                                                          vector_bool mask) {
    // A 4-bit value widens to 16 bits, so one source register holds four times as many values as a
    // bfloat16 register can take. Converting all of it needs the four functions p0 to p3, which
    // differ only in the part they select. MODE_ZEROING clears the lanes that mask leaves off, so
    // old content of dst does not survive.
    if ORV_IS_AIV {
        vcvt(dst, src, mask, PART_P0, MODE_ZEROING);
    }
}
// Needs a destination other than the one given to p0: each part writes a whole register, so
// reusing dst would lose the earlier quarter.
__simd_callee__ inline void tolverndsl_e2m1x22bfloat16_p1(vector_bfloat16_t& dst,
                                                          vector_fp4x2_e2m1_t src,
                                                          vector_bool mask) {
    if ORV_IS_AIV {
        vcvt(dst, src, mask, PART_P1, MODE_ZEROING);
    }
}
__simd_callee__ inline void tolverndsl_e2m1x22bfloat16_p2(vector_bfloat16_t& dst,
                                                          vector_fp4x2_e2m1_t src,
                                                          vector_bool mask) {
    if ORV_IS_AIV {
        vcvt(dst, src, mask, PART_P2, MODE_ZEROING);
    }
}
// The part is a fixed argument of the intrinsic, which is why the choice sits in the function name
// and not in a runtime parameter. A caller that loops over the parts has to write out the four
// calls.
__simd_callee__ inline void tolverndsl_e2m1x22bfloat16_p3(vector_bfloat16_t& dst,
                                                          vector_fp4x2_e2m1_t src,
                                                          vector_bool mask) {
    if ORV_IS_AIV {
        vcvt(dst, src, mask, PART_P3, MODE_ZEROING);
    }
}

// Defines one conversion. Lowercase arguments become pieces of the function name and uppercase
// ones are the modes handed to vcvt, so the two must be kept in step by hand. An int64 lane is
// twice as wide as a float lane, so one result register covers half of the source, and a full
// conversion takes both the even and the odd variant.
#define TOLVERNDSL_DEFINE_FLOAT2INT64(ROUND, ROUND_MODE, SAT, SAT_MODE, PART, PART_MODE) \
    __simd_callee__ inline void tolverndsl_float2int64_##ROUND##_##SAT##_##PART(       \
        vector_int64_t& dst, vector_float src, vector_bool mask) {                    \
        if ORV_IS_AIV {                                                               \
            vcvt(dst, src, mask, ROUND_MODE, SAT_MODE, PART_MODE, MODE_ZEROING);      \
        }                                                                             \
    }

// Expands one rounding mode into four functions: saturation off or on, times even or odd part.
#define TOLVERNDSL_DEFINE_FLOAT2INT64_ROUND(ROUND, ROUND_MODE)                          \
    TOLVERNDSL_DEFINE_FLOAT2INT64(ROUND, ROUND_MODE, nosat, RS_DISABLE, even, PART_EVEN) \
    TOLVERNDSL_DEFINE_FLOAT2INT64(ROUND, ROUND_MODE, nosat, RS_DISABLE, odd, PART_ODD)   \
    TOLVERNDSL_DEFINE_FLOAT2INT64(ROUND, ROUND_MODE, sat, RS_ENABLE, even, PART_EVEN)    \
    TOLVERNDSL_DEFINE_FLOAT2INT64(ROUND, ROUND_MODE, sat, RS_ENABLE, odd, PART_ODD)

// Five rounding modes times four variants make 20 functions. This first line yields, among others,
// tolverndsl_float2int64_rd_nosat_even, which passes ROUND_F, RS_DISABLE and PART_EVEN. A suffix
// paired with the wrong mode would still compile and would show only in the converted values.
TOLVERNDSL_DEFINE_FLOAT2INT64_ROUND(rd, ROUND_F)
TOLVERNDSL_DEFINE_FLOAT2INT64_ROUND(rn, ROUND_R)
TOLVERNDSL_DEFINE_FLOAT2INT64_ROUND(rna, ROUND_A)
TOLVERNDSL_DEFINE_FLOAT2INT64_ROUND(ru, ROUND_C)
TOLVERNDSL_DEFINE_FLOAT2INT64_ROUND(rz, ROUND_Z)
#undef TOLVERNDSL_DEFINE_FLOAT2INT64_ROUND
#undef TOLVERNDSL_DEFINE_FLOAT2INT64

//===------------------------------------------------------------------===//
// Narrowing packs
//===------------------------------------------------------------------===//

__simd_callee__ inline void tolverndsl_pack_to_low(vector_uint8_t& dst, vector_uint16_t src) {
    // Elements shrink to half their width, so the packed result needs just half of dst; LOWER puts
    // it in the low half and HIGHER, in the functions further down, in the high half.
    if ORV_IS_AIV {
        vpack(dst, src, LOWER);
    }
}
// The destination type is unsigned even for a signed source. A caller that wants int8_t lanes has
// to reinterpret the result register itself.
__simd_callee__ inline void tolverndsl_pack_to_low(vector_uint8_t& dst, vector_int16_t src) {
    if ORV_IS_AIV {
        vpack(dst, src, LOWER);
    }
}
__simd_callee__ inline void tolverndsl_pack_to_low(vector_uint16_t& dst, vector_uint32_t src) {
    if ORV_IS_AIV {
        vpack(dst, src, LOWER);
    }
}
__simd_callee__ inline void tolverndsl_pack_to_low(vector_uint16_t& dst, vector_int32_t src) {
    if ORV_IS_AIV {
        vpack(dst, src, LOWER);
    }
}
// Masks need ppack instead of vpack. Both parameters have the same type here, so swapped arguments
// would compile, whereas the vector overloads reject them through their types.
__simd_callee__ inline void tolverndsl_pack_to_low(vector_bool& dst, vector_bool src) {
    if ORV_IS_AIV {
        ppack(dst, src, LOWER);
    }
}
// The element types match those of the low variant, so only the function name tells the two apart;
// overload resolution cannot catch a call to the wrong one.
__simd_callee__ inline void tolverndsl_pack_to_high(vector_uint8_t& dst, vector_uint16_t src) {
    if ORV_IS_AIV {
        vpack(dst, src, HIGHER);
    }
}
__simd_callee__ inline void tolverndsl_pack_to_high(vector_uint8_t& dst, vector_int16_t src) {
    if ORV_IS_AIV {
        vpack(dst, src, HIGHER);
    }
}
__simd_callee__ inline void tolverndsl_pack_to_high(vector_uint16_t& dst, vector_uint32_t src) {
    if ORV_IS_AIV {
        vpack(dst, src, HIGHER);
    }
}
__simd_callee__ inline void tolverndsl_pack_to_high(vector_uint16_t& dst, vector_int32_t src) {
    if ORV_IS_AIV {
        vpack(dst, src, HIGHER);
    }
}
// Mask version of the high pack. A mask that accompanies packed data has to go through the same
// half as the data, or its bits no longer line up with the lanes.
__simd_callee__ inline void tolverndsl_pack_to_high(vector_bool& dst, vector_bool src) {
    if ORV_IS_AIV {
        ppack(dst, src, HIGHER);
    }
}

//===------------------------------------------------------------------===//
// Packing and unpacking aligned UB accesses
//===------------------------------------------------------------------===//

__simd_callee__ inline void tolverndsl_loadalign_unpack4(vector_uint8_t& dst,
                                                         __ubuf__ uint8_t* src) {
    // UNPK4_B8 spreads the loaded bytes so that each one gets a four-byte slot, which means that
    // one call uses up only a quarter of a register's worth of bytes from src. The offset is 0 and
    // src is a by-value pointer, so the caller advances it.
    if ORV_IS_AIV {
        vlds(dst, src, 0, UNPK4_B8);
    }
}

// Only one byte of each 32-bit lane is stored, packed together, although dst is typed as float. If
// a register holds 64 floats, a full store writes 64 bytes, which is 16 float positions, so a
// caller stepping through memory must advance dst by 16 and not by 64.
__simd_callee__ inline void tolverndsl_storealign_pack_quarter(__ubuf__ float* dst,
                                                               vector_float src,
                                                               vector_bool mask) {
    // vsts takes the register first and the address second, the reverse of this wrapper's own
    // parameter order.
    if ORV_IS_AIV {
        vsts(src, dst, 0, PK4_B32, mask);
    }
}

//===------------------------------------------------------------------===//
// Squeeze stores
//===------------------------------------------------------------------===//

__simd_callee__ inline void tolverndsl_storealign_squeeze_status_postupdate(
    __ubuf__ uint32_t*& dst, int32_t offset) {
    // dst is a reference to the caller's pointer, so with POST_UPDATE the caller sees it moved on
    // after the store. It must be a named pointer variable; a temporary such as p + 1 does not
    // bind.
    if ORV_IS_AIV {
        sprsts(dst, offset, POST_UPDATE);
    }
}

// Starts a squeeze-store run by clearing AR. Call it once before the first
// tolverndsl_squeeze_store of a run: a value left over from an earlier run would otherwise be
// carried into this one. Calling it between stores of the same run would drop the progress kept
// there.
__simd_callee__ inline void tolverndsl_squeeze_store_init() {
    if ORV_IS_AIV {
        sprclr(SPR_AR);
    }
}

// The store first moves the lanes selected by mask to the front of dst: 5, 6, 7, 8 with only the
// first and third selected becomes 5, 7. MODE_STORED records the amount in AR, which vstur then
// uses, so the order of the two calls matters. The cursor is a reference because it carries bytes
// not yet written from one call to the next; finalize flushes them, and without it the tail of the
// output can be missing. The caller's dst_addr does not move.
#define TOLVERNDSL_DEFINE_SQUEEZE_STORE(S, V)                                        \
    __simd_callee__ inline void tolverndsl_squeeze_store(                            \
        __ubuf__ S* dst_addr, V& dst, vector_store_unalign& cursor, V src,           \
        vector_bool mask) {                                                          \
        if ORV_IS_AIV {                                                              \
            vsqz(dst, src, mask, MODE_STORED);                                       \
            vstur(cursor, dst, dst_addr, POST_UPDATE);                               \
        }                                                                            \
    }                                                                                \
    __simd_callee__ inline void tolverndsl_squeeze_store_finalize(                   \
        __ubuf__ S* dst, vector_store_unalign cursor) {                              \
        if ORV_IS_AIV {                                                              \
            vstar(cursor, dst);                                                      \
        }                                                                            \
    }

// S is the element type in UB and V the register type holding it; both must describe the same
// element, since vstur receives a pointer to S and a register of V. No 64-bit type is
// instantiated, so a call with one fails to compile.
TOLVERNDSL_DEFINE_SQUEEZE_STORE(int8_t, vector_int8_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(uint8_t, vector_uint8_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(int16_t, vector_int16_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(uint16_t, vector_uint16_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(int32_t, vector_int32_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(uint32_t, vector_uint32_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(half, vector_half)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(float, vector_float)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(bfloat16_t, vector_bfloat16_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(fp8_e4m3fn_t, vector_fp8_e4m3fn_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(fp8_e5m2_t, vector_fp8_e5m2_t)
TOLVERNDSL_DEFINE_SQUEEZE_STORE(fp8_e8m0_t, vector_fp8_e8m0_t)
#undef TOLVERNDSL_DEFINE_SQUEEZE_STORE

// Packed 4-bit floats have no squeeze of their own: the register is
// squeezed as bytes.
__simd_callee__ inline void tolverndsl_squeeze_store(__ubuf__ fp4x2_e2m1_t* dst_addr,
                                                     vector_fp4x2_e2m1_t& dst,
                                                     vector_store_unalign& cursor,
                                                     vector_fp4x2_e2m1_t src,
                                                     vector_bool mask) {
    // Each byte holds two 4-bit values and the mask works on bytes, so a pair is kept or dropped
    // as a whole; single 4-bit values cannot be squeezed out. The casts reinterpret the registers
    // in place and convert nothing.
    if ORV_IS_AIV {
        vsqz(*(vector_int8_t*)&dst, *(vector_int8_t*)&src, mask, MODE_STORED);
        vstur(cursor, *(vector_int8_t*)&dst, (__ubuf__ int8_t*)dst_addr, POST_UPDATE);
    }
}
__simd_callee__ inline void tolverndsl_squeeze_store_finalize(__ubuf__ fp4x2_e2m1_t* dst,
                                                              vector_store_unalign cursor) {
    // The pointer is cast to the same int8_t type that the store used, so the flush treats the
    // leftover data in the cursor as the store wrote it.
    if ORV_IS_AIV {
        vstar(cursor, (__ubuf__ int8_t*)dst);
    }
}

//===------------------------------------------------------------------===//
// Aligned burst copies between GM and UB
//===------------------------------------------------------------------===//

template <typename T>
__aicore__ inline void tolverndsl_copy_gm2ub_align(__ubuf__ T* dst, __gm__ T* src,
                                                   uint32_t burst_count, uint32_t burst_len,
                                                   uint8_t left_padding_num,
                                                   uint8_t right_padding_num,
                                                   bool enable_constant_pad,
                                                   uint8_t l2_cache_mode, uint64_t src_stride,
                                                   uint32_t dst_stride) {
    // burst_len and both strides pass through unscaled in the two branches, although the 8-byte
    // branch changes the element type to uint8_t; they must not be given as counts of 8-byte
    // elements. Only the padding is converted: 1 element becomes 8 bytes. The product is cut to
    // uint8_t, so for 8-byte types each padding count has to stay at 31 or below, as 32 * 8 = 256
    // would turn into 0.
    if ORV_IS_AIV {
        if constexpr (sizeof(T) == 8) {
            // 8-byte elements move as bytes; the padding counts follow.
            copy_gm_to_ubuf_align_v2((__ubuf__ uint8_t*)dst, (__gm__ uint8_t*)src, 0,
                                     burst_count, burst_len,
                                     static_cast<uint8_t>(left_padding_num * 8),
                                     static_cast<uint8_t>(right_padding_num * 8),
                                     enable_constant_pad, l2_cache_mode, src_stride,
                                     dst_stride);
        } else {
            // For the other element sizes the pointer type is kept and the padding counts are
            // passed on in elements of T.
            copy_gm_to_ubuf_align_v2(dst, src, 0, burst_count, burst_len, left_padding_num,
                                     right_padding_num, enable_constant_pad, l2_cache_mode,
                                     src_stride, dst_stride);
        }
    }
}

// There are no padding parameters in this direction. The stride order is also the reverse of
// tolverndsl_copy_gm2ub_align: in both functions the 64-bit GM stride comes first and the 32-bit
// UB stride second, which makes it the destination stride here. Swapped strides would compile
// through implicit conversion.
template <typename T>
__aicore__ inline void tolverndsl_copy_ub2gm_align(__gm__ T* dst, __ubuf__ T* src,
                                                   uint32_t burst_count, uint32_t burst_len,
                                                   uint8_t l2_cache_mode, uint64_t dst_stride,
                                                   uint32_t src_stride) {
    // Casting to void drops T, so the element type has no influence on the copy, and the same call
    // serves 8-byte types without a separate branch.
    if ORV_IS_AIV {
        copy_ubuf_to_gm_align_v2((__gm__ void*)dst, (__ubuf__ void*)src, 0, burst_count,
                                 burst_len, l2_cache_mode, dst_stride, src_stride);
    }
}

//===------------------------------------------------------------------===//
// Multi-dimensional DMA from GM to UB
//===------------------------------------------------------------------===//

#define TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(T, DMA)                                    \
    __aicore__ inline void tolverndsl_ndim_copy_gm2ub(                               \
        __ubuf__ T* dst, __gm__ T* src, uint32_t loop0_size, uint32_t loop1_size,    \
        uint32_t loop2_size, uint32_t loop3_size, uint32_t loop4_size,               \
        uint8_t loop0_lp_count, uint8_t loop0_rp_count, bool padding_mode,           \
        uint8_t cache_mode) {                                                        \
        if ORV_IS_AIV {                                                              \
            DMA((__ubuf__ void*)dst, (__gm__ void*)src, 0, loop0_size, loop1_size,   \
                loop2_size, loop3_size, loop4_size, loop0_lp_count, loop0_rp_count,  \
                padding_mode, cache_mode);                                           \
        }                                                                            \
    }

// The pointers are cast to void before the call, so the chosen DMA intrinsic is the only thing
// that conveys the element width; a type paired with the wrong one would compile and move the
// wrong amount. The packed 4-bit types use the byte version, so a loop0_size of 16 covers 16
// bytes, or 32 values. The wrapper takes sizes but no strides.
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(int8_t, nddma_out_to_ub_b8)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(uint8_t, nddma_out_to_ub_b8)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(fp4x2_e2m1_t, nddma_out_to_ub_b8)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(fp4x2_e1m2_t, nddma_out_to_ub_b8)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(fp8_e8m0_t, nddma_out_to_ub_b8)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(fp8_e5m2_t, nddma_out_to_ub_b8)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(fp8_e4m3fn_t, nddma_out_to_ub_b8)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(int16_t, nddma_out_to_ub_b16)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(uint16_t, nddma_out_to_ub_b16)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(half, nddma_out_to_ub_b16)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(bfloat16_t, nddma_out_to_ub_b16)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(int32_t, nddma_out_to_ub_b32)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(uint32_t, nddma_out_to_ub_b32)
TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB(float, nddma_out_to_ub_b32)
#undef TOLVERNDSL_DEFINE_NDIM_COPY_GM2UB

//===------------------------------------------------------------------===//
// Matrix copy from L0C to L1
//===------------------------------------------------------------------===//

template <typename DstT, typename SrcT>
__aicore__ inline void tolverndsl_copy_l0c2l1(__cbuf__ DstT* dst, __cc__ SrcT* src,
                                              uint16_t n_size, uint16_t m_size,
                                              uint32_t dst_stride, uint16_t src_stride,
                                              uint8_t enable_clip_relu_pre,
                                              uint8_t unit_flag_mode,
                                              uint64_t quant_pre_mode, uint8_t relu_pre_mode,
                                              bool enable_channel_split, bool enable_nz2nd,
                                              uint64_t quant_post, uint8_t relu_post,
                                              bool clip_relu_post, uint8_t eltwise_op,
                                              uint8_t eltwise_antq_en, bool c0_pad_en) {
    // The two quantization modes arrive as plain integers and are cast to the enum types without a
    // check, so the caller must pass values those enums define. Note that n_size comes before
    // m_size; both are uint16_t, so the compiler would not notice a swap.
    if ORV_IS_AIC {
        // The device arguments not exposed here (the stream id, the
        // dual-destination and loop-enhance controls) stay 0 and false.
        copy_matrix_cc_to_cbuf(dst, src, 0, n_size, m_size, dst_stride, src_stride,
                               enable_clip_relu_pre, unit_flag_mode,
                               static_cast<QuantMode_t>(quant_pre_mode), relu_pre_mode,
                               enable_channel_split, enable_nz2nd,
                               static_cast<QuantMode_post>(quant_post), relu_post,
                               clip_relu_post, eltwise_op, eltwise_antq_en, c0_pad_en,
                               false, 0, false);
    }
}

} // namespace tolverndsl_92
#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
