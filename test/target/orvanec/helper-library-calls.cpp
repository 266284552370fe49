// Calls every function of the device helper library with its parameter
// list, against the emitted text of an empty module: at the default level
// the stand-in's declarations answer, at the 3510 level the helper text
// itself (and the templates are instantiated).
//
// REQUIRES: orvanec-syntax-check
// RUN: echo 'module {}' | velkir-translate --mlir-to-orvanec > %t.h
// RUN: %orvanec-syntax-check -include %t.h %s
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 -include %t.h %s

#define H tolverndsl_92::

// Type-checks the helper library by naming each call with concrete argument types; the RUN lines
// only syntax-check it, so no call executes and argument values matter less than their types and
// count. The four pointer parameters supply the address spaces, and casts on gm and ub derive the
// typed pointers the calls need, while l1 and l0c serve just the final copy. The H macro qualifies
// each call, so lookup starts in tolverndsl_92 and argument-dependent lookup plays no part. Each
// braced block redeclares the same short names with other register types. A changed name,
// parameter list or operand type shows up as a compile error here.
__global__ void call_every_helper(__gm__ uint8_t* gm, __ubuf__ uint8_t* ub,
                                  __cbuf__ half* l1, __cc__ float* l0c) {
    // Typed device loads.
    int8_t load_int8_t = H tolverndsl_load_dev((__gm__ int8_t*)gm);
    // The pointee type selects the load: the same gm is cast to signed and unsigned integers of 8,
    // 16, 32 and 64 bits. Here the cast changes nothing, since gm already points to uint8_t, but
    // it keeps the lines uniform. Each result initialises a variable of the loaded type, so the
    // helper's return type must at least convert to it.
    uint8_t load_uint8_t = H tolverndsl_load_dev((__gm__ uint8_t*)gm);
    int16_t load_int16_t = H tolverndsl_load_dev((__gm__ int16_t*)gm);
    uint16_t load_uint16_t = H tolverndsl_load_dev((__gm__ uint16_t*)gm);
    int32_t load_int32_t = H tolverndsl_load_dev((__gm__ int32_t*)gm);
    uint32_t load_uint32_t = H tolverndsl_load_dev((__gm__ uint32_t*)gm);
    int64_t load_int64_t = H tolverndsl_load_dev((__gm__ int64_t*)gm);
    // The widest load, and the last of the eight integer types; there is no floating-point load
    // among these calls.
    uint64_t load_uint64_t = H tolverndsl_load_dev((__gm__ uint64_t*)gm);

    // Queries and scalar-side settings.
    int64_t status = H tolverndsl_get_squeeze_status();
    // The two core queries are called for their signatures alone. Their results guard nothing
    // below, so the later calls are checked unconditionally rather than under a branch per core.
    bool on_aic = H tolverndsl_is_aic();
    bool on_aiv = H tolverndsl_is_aiv();
    H tolverndsl_set_atomic_add_int32();
    // An unadorned 1 or 3 would be an int. The casts pass the exact widths, two 16-bit values
    // followed by a 32-bit one, so the call does not lean on converting a literal.
    H tolverndsl_set_l0c_copy_nz_para((uint16_t)1, (uint16_t)2, (uint32_t)3);
    H tolverndsl_set_l0c_copy_channel_para((uint16_t)4);
    // This setting takes its argument as a single 64-bit value, unlike the 16-bit one of the call
    // before it.
    H tolverndsl_set_l12l0a_3d_padding((uint64_t)5);

    // Address registers with one to four offsets.
    auto addr1_b8 = H tolverndsl_update_addr_reg_b8(1u);
    // The number of arguments is what varies here: b8, b16 and b32 are each called with one, two,
    // three and four unsigned offsets, twelve calls in all. With the macro expanded this line
    // calls tolverndsl_92::tolverndsl_update_addr_reg_b8(1u, 2u). Using auto leaves the result
    // type open but still requires a value, because a variable cannot be deduced as void.
    auto addr2_b8 = H tolverndsl_update_addr_reg_b8(1u, 2u);
    auto addr3_b8 = H tolverndsl_update_addr_reg_b8(1u, 2u, 3u);
    auto addr4_b8 = H tolverndsl_update_addr_reg_b8(1u, 2u, 3u, 4u);
    auto addr1_b16 = H tolverndsl_update_addr_reg_b16(1u);
    auto addr2_b16 = H tolverndsl_update_addr_reg_b16(1u, 2u);
    auto addr3_b16 = H tolverndsl_update_addr_reg_b16(1u, 2u, 3u);
    auto addr4_b16 = H tolverndsl_update_addr_reg_b16(1u, 2u, 3u, 4u);
    // The element width is part of the function name, not an argument, so b32 needs its own four
    // calls even though the offsets match those of b8 and b16.
    auto addr1_b32 = H tolverndsl_update_addr_reg_b32(1u);
    auto addr2_b32 = H tolverndsl_update_addr_reg_b32(1u, 2u);
    auto addr3_b32 = H tolverndsl_update_addr_reg_b32(1u, 2u, 3u);
    auto addr4_b32 = H tolverndsl_update_addr_reg_b32(1u, 2u, 3u, 4u);

    // Declared at function scope because the blocks below share it as their predicate operand; it
    // stays one type while dst, src and value change from block to block.
    vector_bool mask;
    // Duplication, for the twelve register types.
    {
        vector_uint8_t dst, src;
        // The scalar has the element type of the registers beside it. Three of the four duplicate
        // forms read a source register; the scalar_merge form takes this value in its place, so it
        // checks a different operand type.
        uint8_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_int8_t dst, src;
        int8_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        // The 8-bit float formats are distinct types from the integers and from each other, so
        // passing the uint8_t or int8_t block does not show that these calls resolve.
        vector_fp8_e4m3fn_t dst, src;
        fp8_e4m3fn_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_fp8_e5m2_t dst, src;
        fp8_e5m2_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_fp8_e8m0_t dst, src;
        fp8_e8m0_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_uint16_t dst, src;
        uint16_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_int16_t dst, src;
        int16_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        // From here a type that is added to or dropped from the library's duplicate set needs its
        // block added or dropped too; nothing in this function generates the list.
        vector_half dst, src;
        half value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_bfloat16_t dst, src;
        bfloat16_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_uint32_t dst, src;
        uint32_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        vector_int32_t dst, src;
        int32_t value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }
    {
        // Last of the twelve. The set has no 64-bit register and no fp4x2 one; those types first
        // appear in the conversions below.
        vector_float dst, src;
        float value;
        H tolverndsl_duplicate_highest(dst, src, mask);
        H tolverndsl_duplicate_merge(dst, src, mask);
        H tolverndsl_duplicate_highest_merge(dst, src, mask);
        H tolverndsl_duplicate_scalar_merge(dst, value, mask);
    }

    // Conversions.
    {
        vector_bfloat16_t dst;
        vector_fp4x2_e2m1_t src;
        // The four calls have identical operands and differ only in the p0 to p3 suffix. Since the
        // variant is fixed by name, a missing one can be noticed only by calling all four.
        H tolverndsl_e2m1x22bfloat16_p0(dst, src, mask);
        H tolverndsl_e2m1x22bfloat16_p1(dst, src, mask);
        H tolverndsl_e2m1x22bfloat16_p2(dst, src, mask);
        H tolverndsl_e2m1x22bfloat16_p3(dst, src, mask);
    }
    {
        vector_int64_t dst;
        vector_float src;
        // The names combine five rounding tags (rd, rn, rna, ru, rz) with nosat or sat and with
        // even or odd, which gives 5 x 2 x 2 = 20 functions and the twenty calls here. Keep that
        // order when editing, as it makes a gap easy to spot.
        H tolverndsl_float2int64_rd_nosat_even(dst, src, mask);
        H tolverndsl_float2int64_rd_nosat_odd(dst, src, mask);
        H tolverndsl_float2int64_rd_sat_even(dst, src, mask);
        H tolverndsl_float2int64_rd_sat_odd(dst, src, mask);
        H tolverndsl_float2int64_rn_nosat_even(dst, src, mask);
        H tolverndsl_float2int64_rn_nosat_odd(dst, src, mask);
        H tolverndsl_float2int64_rn_sat_even(dst, src, mask);
        H tolverndsl_float2int64_rn_sat_odd(dst, src, mask);
        H tolverndsl_float2int64_rna_nosat_even(dst, src, mask);
        H tolverndsl_float2int64_rna_nosat_odd(dst, src, mask);
        H tolverndsl_float2int64_rna_sat_even(dst, src, mask);
        H tolverndsl_float2int64_rna_sat_odd(dst, src, mask);
        H tolverndsl_float2int64_ru_nosat_even(dst, src, mask);
        H tolverndsl_float2int64_ru_nosat_odd(dst, src, mask);
        H tolverndsl_float2int64_ru_sat_even(dst, src, mask);
        H tolverndsl_float2int64_ru_sat_odd(dst, src, mask);
        H tolverndsl_float2int64_rz_nosat_even(dst, src, mask);
        H tolverndsl_float2int64_rz_nosat_odd(dst, src, mask);
        H tolverndsl_float2int64_rz_sat_even(dst, src, mask);
        H tolverndsl_float2int64_rz_sat_odd(dst, src, mask);
    }

    // Packs into the lower and upper halves.
    {
        // Each integer pack halves the element width: 16-bit sources go to b8 and 32-bit sources
        // to u16. The destination is unsigned even for the signed sources s16 and s32, so the
        // source operand is what tells the two overloads apart.
        vector_uint8_t b8;
        vector_uint16_t u16;
        vector_int16_t s16;
        vector_uint32_t u32;
        vector_int32_t s32;
        // A second predicate register serves as the destination of the mask packs, leaving the
        // shared mask as their source.
        vector_bool m;
        H tolverndsl_pack_to_low(b8, u16);
        H tolverndsl_pack_to_low(b8, s16);
        H tolverndsl_pack_to_low(u16, u32);
        H tolverndsl_pack_to_low(u16, s32);
        H tolverndsl_pack_to_low(m, mask);
        // The same five operand pairs as for the low half, so the two halves must accept the same
        // types.
        H tolverndsl_pack_to_high(b8, u16);
        H tolverndsl_pack_to_high(b8, s16);
        H tolverndsl_pack_to_high(u16, u32);
        H tolverndsl_pack_to_high(u16, s32);
        H tolverndsl_pack_to_high(m, mask);
    }

    // Aligned packing and unpacking UB accesses; squeeze stores.
    {
        vector_uint8_t bytes;
        // No cast is needed, as ub already points to uint8_t, the element type of the register
        // being loaded.
        H tolverndsl_loadalign_unpack4(bytes, ub);
        vector_float floats;
        H tolverndsl_storealign_pack_quarter((__ubuf__ float*)ub, floats, mask);
        // A named pointer is an lvalue, so it can also bind to a parameter taken by non-const
        // reference, which a cast expression like the one in the store above could not.
        __ubuf__ uint32_t* status_ptr = (__ubuf__ uint32_t*)ub;
        H tolverndsl_storealign_squeeze_status_postupdate(status_ptr, (int32_t)8);
        // Takes no operands and comes ahead of the first squeeze store in this function.
        H tolverndsl_squeeze_store_init();
    }
    {
        vector_int8_t dst, src;
        // One cursor links the two calls of a block: it is passed to the squeeze store and then to
        // the finalize for the same element type and the same ub address. Each block declares its
        // own, so no cursor is shared between element types.
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ int8_t*)ub, dst, cursor, src, mask);
        // Finalize takes neither a register nor the mask, just the destination pointer and the
        // cursor, so the pointer's type is what carries the element type.
        H tolverndsl_squeeze_store_finalize((__ubuf__ int8_t*)ub, cursor);
    }
    {
        vector_uint8_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ uint8_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ uint8_t*)ub, cursor);
    }
    {
        vector_int16_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ int16_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ int16_t*)ub, cursor);
    }
    {
        vector_uint16_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ uint16_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ uint16_t*)ub, cursor);
    }
    {
        vector_int32_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ int32_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ int32_t*)ub, cursor);
    }
    {
        vector_uint32_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ uint32_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ uint32_t*)ub, cursor);
    }
    {
        vector_half dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ half*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ half*)ub, cursor);
    }
    {
        vector_float dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ float*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ float*)ub, cursor);
    }
    {
        vector_bfloat16_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ bfloat16_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ bfloat16_t*)ub, cursor);
    }
    {
        vector_fp8_e4m3fn_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ fp8_e4m3fn_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ fp8_e4m3fn_t*)ub, cursor);
    }
    {
        vector_fp8_e5m2_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ fp8_e5m2_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ fp8_e5m2_t*)ub, cursor);
    }
    {
        vector_fp8_e8m0_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ fp8_e8m0_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ fp8_e8m0_t*)ub, cursor);
    }
    {
        // The thirteenth squeeze type and the one that the duplicate list does not have; the other
        // twelve are the same in both lists.
        vector_fp4x2_e2m1_t dst, src;
        vector_store_unalign cursor;
        H tolverndsl_squeeze_store((__ubuf__ fp4x2_e2m1_t*)ub, dst, cursor, src, mask);
        H tolverndsl_squeeze_store_finalize((__ubuf__ fp4x2_e2m1_t*)ub, cursor);
    }

    // Aligned burst copies, including the 8-byte element path.
    H tolverndsl_copy_gm2ub_align((__ubuf__ float*)ub, (__gm__ float*)gm, 1u, 32u,
                                  (uint8_t)0, (uint8_t)0, false, (uint8_t)0, (uint64_t)0, 0u);
    // Besides the 8-byte element, this call differs from the float one in passing 1, 2 and true
    // where that passes 0, 0 and false. The parameter types are the same, so both calls check one
    // signature.
    H tolverndsl_copy_gm2ub_align((__ubuf__ int64_t*)ub, (__gm__ int64_t*)gm, 1u, 32u,
                                  (uint8_t)1, (uint8_t)2, true, (uint8_t)0, (uint64_t)0, 0u);
    // The destination comes first, so the pointers swap spaces with the direction. This form takes
    // seven arguments against ten for the load: two of the uint8_t values and the bool have no
    // counterpart.
    H tolverndsl_copy_ub2gm_align((__gm__ half*)gm, (__ubuf__ half*)ub, 1u, 32u, (uint8_t)0,
                                  (uint64_t)0, 0u);

    // Multi-dimensional DMA, every element type.
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ int8_t*)ub, (__gm__ int8_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    // Source and destination share one element type in each of the fourteen calls, and the
    // remaining arguments are identical: five unsigned values, two uint8_t, a bool and a uint8_t.
    // Only the pointer types vary, so a failure on one line points at that element type.
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ uint8_t*)ub, (__gm__ uint8_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ fp4x2_e2m1_t*)ub, (__gm__ fp4x2_e2m1_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    // The one use of fp4x2_e1m2_t in this function; no register of that type is declared above.
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ fp4x2_e1m2_t*)ub, (__gm__ fp4x2_e1m2_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ fp8_e8m0_t*)ub, (__gm__ fp8_e8m0_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ fp8_e5m2_t*)ub, (__gm__ fp8_e5m2_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ fp8_e4m3fn_t*)ub, (__gm__ fp8_e4m3fn_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ int16_t*)ub, (__gm__ int16_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ uint16_t*)ub, (__gm__ uint16_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ half*)ub, (__gm__ half*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ bfloat16_t*)ub, (__gm__ bfloat16_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ int32_t*)ub, (__gm__ int32_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ uint32_t*)ub, (__gm__ uint32_t*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);
    // Ends the list at 32-bit elements. The 64-bit case is exercised by the aligned copy above,
    // with int64_t.
    H tolverndsl_ndim_copy_gm2ub((__ubuf__ float*)ub, (__gm__ float*)gm, 1u, 2u, 3u, 4u, 5u, (uint8_t)0, (uint8_t)0, false, (uint8_t)0);

    // L0C to L1.
    H tolverndsl_copy_l0c2l1(l1, l0c, (uint16_t)16, (uint16_t)16, 16u, (uint16_t)16,
                             (uint8_t)0, (uint8_t)0, (uint64_t)0, (uint8_t)0, false, false,
                             (uint64_t)0, (uint8_t)0, false, (uint8_t)0, (uint8_t)0, false);
}
