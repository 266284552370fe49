/*
 * Writes one tensor dump per call: a DumpTensorTlv record followed by the data, padded to whole
 * data blocks. An entry point made by the macro forwards to tolverndsl_orv_dump_local, which saves
 * the control register, sets up the dump state and calls tolverndsl_orv_dump_impl. That function
 * reserves room, fills in the record, adds the shape and copies the data, and it advances the ring
 * buffer's write information only when the copy reports success. The memory kind travels as a
 * template argument, so the copy routine is picked at compile time.
 */
#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// Native dumps of the scalar unit, with an optional display shape: one
// record of the toolkit's dump format, written into the block's debug ring
// buffer, followed by the dumped data. The data are copied from GM and UB
// directly and from the other memories through the debug bus.
namespace __orv_aicore {

// A rank outside 1 to 8 or a null shape leaves the record as set_dump_tlv_info made it, which is
// how the overloads without a shape work. Unused extents become 1: shape {4, 16} gives dim 2 and
// extents 4, 16, 1, 1, 1, 1, 1, 1. The extents are not compared with dump_size and do not change
// how much is copied.
__aicore__ inline void tolverndsl_set_dump_shape_info(__gm__ DumpTensorTlv* dump_tlv, uint32_t shape_dim,
                                                      const uint32_t* shape)
{
    if (shape_dim < 1 || shape_dim > 8 || shape == nullptr) {
        return;
    }
    dump_tlv->dim = shape_dim;
    for (uint32_t i = 0; i < 8; ++i) {
        dump_tlv->shape[i] = i < shape_dim ? shape[i] : 1;
    }
    orv_entire_dcci(reinterpret_cast<__gm__ uint8_t*>(dump_tlv));
}

// Copies the data behind the record. Returns 0, or non-zero when nothing
// was copied.
template <OrvaneC::Hardware hardware, typename T, typename U>
__aicore__ inline uint32_t tolverndsl_set_dump_tlv_data(U src, __gm__ DumpTensorTlv* dump_tlv,
                                                        uint32_t align_dump_len, uint32_t dump_size)
{
    // The data start right behind the record, matching tlv_len in the caller, which adds
    // sizeof(DumpTensorTlv) and the aligned data length.
    __gm__ T* dst = reinterpret_cast<__gm__ T*>(reinterpret_cast<__gm__ uint8_t*>(dump_tlv) + sizeof(DumpTensorTlv));
    if (dst == nullptr) {
        return 1;
    }
    // Only a GM source is tested for null; pointers into the other memories go to their copy
    // routine as given.
    if constexpr (hardware == OrvaneC::Hardware::GM) {
        if (src == nullptr) {
            return 1;
        }
    }
    uint32_t result = 0;
    sync_all();
    // The length argument changes unit by branch: GM takes the exact byte count, UB the number of
    // data blocks, and the rest the padded byte count. For GM the padding at the end of the record
    // is therefore not written by this copy.
    if constexpr (hardware == OrvaneC::Hardware::GM) {
        mem_copy_gm_to_gm(reinterpret_cast<__gm__ uint8_t*>(dst), reinterpret_cast<__gm__ uint8_t*>(src),
                          dump_size * sizeof(T));
    } else if constexpr (hardware == OrvaneC::Hardware::UB) {
        result = tolverndsl_debug92::mem_copy_ub_to_gm_impl(dst, src, align_dump_len / ORV_ONE_DATABLOCK_SIZE);
    } else if constexpr (hardware == OrvaneC::Hardware::L1) {
        result = tolverndsl_debug92::mem_copy_l1buf_to_gm_impl(dst, src, align_dump_len);
    } else if constexpr (hardware == OrvaneC::Hardware::L0A) {
        result = tolverndsl_debug92::mem_copy_abuf_to_gm_impl(dst, src, align_dump_len);
    } else if constexpr (hardware == OrvaneC::Hardware::L0B) {
        result = tolverndsl_debug92::mem_copy_bbuf_to_gm_impl(dst, src, align_dump_len);
    } else if constexpr (hardware == OrvaneC::Hardware::L0C) {
        result = tolverndsl_debug92::mem_copy_cbuf_to_gm_impl(dst, src, align_dump_len);
    } else if constexpr (hardware == OrvaneC::Hardware::BIAS) {
        result = tolverndsl_debug92::mem_copy_biasbuf_to_gm_impl(dst, src, align_dump_len);
    } else if constexpr (hardware == OrvaneC::Hardware::FIXBUF) {
        result = tolverndsl_debug92::mem_copy_fbuf_to_gm_impl(dst, src, align_dump_len);
    } else {
        // A memory kind without a branch counts as a failed copy, so the caller does not advance
        // the write information.
        result = 1;
    }
    sync_all();
    return result;
}

template <OrvaneC::Hardware hardware, typename T, typename U>
__aicore__ inline void tolverndsl_orv_dump_impl(U src, uint32_t desc, uint32_t dump_size, const uint32_t* shape,
                                                uint32_t shape_dim)
{
    if (dump_size == 0) {
        return;
    }
    __gm__ DebugBlockHeadInfo* header = get_block_info();
    if (header == nullptr) {
        return;
    }
    // Rounds the byte count up to whole data blocks. If a block is 32 bytes, 10 floats are 40
    // bytes and become (40 + 31) / 32 * 32 = 64.
    uint32_t align_dump_len =
        (dump_size * sizeof(T) + ORV_ONE_DATABLOCK_SIZE - 1) / ORV_ONE_DATABLOCK_SIZE * ORV_ONE_DATABLOCK_SIZE;
    uint32_t tlv_len = sizeof(DumpTensorTlv) + align_dump_len;
    if (!check_ringbuf_space(header, tlv_len)) {
        return;
    }
    __gm__ DumpTensorTlv* dump_tlv = reinterpret_cast<__gm__ DumpTensorTlv*>(get_ringbuf_tlv_addr(header));
    set_dump_tlv_info<hardware, T>(src, dump_tlv, align_dump_len, desc, dump_size);
    // Must follow set_dump_tlv_info, so that filling in the record cannot replace the caller's
    // shape.
    tolverndsl_set_dump_shape_info(dump_tlv, shape_dim, shape);
    if (tolverndsl_set_dump_tlv_data<hardware, T>(src, dump_tlv, align_dump_len, dump_size) != 0) {
        return;
    }
    update_write_info(get_block_write_info(header), tlv_len);
}

template <OrvaneC::Hardware hardware, typename T, typename U>
__aicore__ inline void tolverndsl_orv_dump_local(U input, uint32_t desc, uint32_t dump_size, const uint32_t* shape,
                                                 uint32_t shape_dim)
{
    // The whole control register is saved because the next calls alter the core's state; it is put
    // back even when there is no print FIFO and nothing is dumped.
    uint64_t ctrl = get_ctrl();
    set_atomic_none();
    enable_orv_diagnostics();
    if (g_sysPrintFifoSpace != nullptr) {
        tolverndsl_orv_dump_impl<hardware, T>(input, desc, dump_size, shape, shape_dim);
    }
    set_ctrl(ctrl);
}

// The entry points are kept out of line: inlined into a kernel, the
// debug-bus path raised scalar-address exceptions.
#if !defined(ORVANEC_DUMP) || ORVANEC_DUMP
#define TOLVERNDSL_DEFINE_SHAPED_DUMP(API, QUALIFIER, HARDWARE)                                             \
    template <typename T>                                                                                  \
    __aicore__ __attribute__((noinline)) static void API(QUALIFIER T* input, uint32_t desc, uint32_t dump_size, \
                                                         const uint32_t* shape, uint32_t shape_dim)        \
    {                                                                                                      \
        tolverndsl_orv_dump_local<OrvaneC::Hardware::HARDWARE, T>(input, desc, dump_size, shape, shape_dim); \
    }                                                                                                      \
    template <typename T>                                                                                  \
    __aicore__ __attribute__((noinline)) static void API(QUALIFIER T* input, uint32_t desc, uint32_t dump_size) \
    {                                                                                                      \
        tolverndsl_orv_dump_local<OrvaneC::Hardware::HARDWARE, T>(input, desc, dump_size, nullptr, 0);     \
    }
#else
// With ORVANEC_DUMP defined as 0, both overloads keep their signatures but do nothing, so kernels
// that call them still compile.
#define TOLVERNDSL_DEFINE_SHAPED_DUMP(API, QUALIFIER, HARDWARE)                                             \
    template <typename T>                                                                                  \
    __aicore__ inline static void API(QUALIFIER T*, uint32_t, uint32_t, const uint32_t*, uint32_t) {}      \
    template <typename T>                                                                                  \
    __aicore__ inline static void API(QUALIFIER T*, uint32_t, uint32_t) {}
#endif
// Mind the names: tolverndsl_dump_cbuf takes a __cc__ pointer and reads L0C, while a __cbuf__
// pointer belongs to tolverndsl_dump_l1buf. BIAS and FIXBUF share the name tolverndsl_dump and are
// told apart by the pointer's qualifier alone. L0A and L0B have copy branches above but get no
// entry point from this list.
TOLVERNDSL_DEFINE_SHAPED_DUMP(tolverndsl_dump_gm, __gm__, GM)
TOLVERNDSL_DEFINE_SHAPED_DUMP(tolverndsl_dump_ubuf, __ubuf__, UB)
TOLVERNDSL_DEFINE_SHAPED_DUMP(tolverndsl_dump_l1buf, __cbuf__, L1)
TOLVERNDSL_DEFINE_SHAPED_DUMP(tolverndsl_dump_cbuf, __cc__, L0C)
TOLVERNDSL_DEFINE_SHAPED_DUMP(tolverndsl_dump, __biasbuf__, BIAS)
TOLVERNDSL_DEFINE_SHAPED_DUMP(tolverndsl_dump, __fbuf__, FIXBUF)
#undef TOLVERNDSL_DEFINE_SHAPED_DUMP

} // namespace __orv_aicore
#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
