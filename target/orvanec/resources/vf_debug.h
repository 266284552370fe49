// Velk 9.2 kev-3510 debug implementation, with project-owned entry points.
#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// Native dumps from inside SIMD vector functions. A VF cannot reach the
// debug ring buffer, so its dumps go to a VF buffer at the top of UB: a
// header followed by dump records. The kernel side initialises the buffer
// before the VF call and transfers the records to the ring buffer after it
// (`tolverndsl_vf_call`). A dump that does not fit sets the header's
// overflow flag and is dropped.
namespace __orv_simd_vf {

#if defined(__ORV_DISABLE_VF_STACK_RESERVED__)
constexpr uint32_t TOLVERNDSL_VF_RESERVED_UBUF = 2 * 1024;
#else
constexpr uint32_t TOLVERNDSL_VF_RESERVED_UBUF = 8 * 1024;
#endif

__simd_callee__ inline __ubuf__ BlockVFBufInfo* tolverndsl_vf_buffer()
{
    return reinterpret_cast<__ubuf__ BlockVFBufInfo*>(get_shmem_sz() - TOLVERNDSL_VF_RESERVED_UBUF);
}

__simd_callee__ inline void tolverndsl_vf_init(uint16_t blockIdx)
{
    __ubuf__ BlockVFBufInfo* info = tolverndsl_vf_buffer();
    info->magic = ORVANEC_SIMD_VF_MAGIC_NUMBER;
    info->length = ORVANEC_SIMD_VF_PRINTF_UBUF_MAX_SIZE;
    info->writeLen = 0;
    info->pidx = 0;
    info->flag = 0;
    info->resv1 = 0;
    info->blockIdx = blockIdx;
    info->resv2 = 0;
}

template <DumpTensorPosition position, typename T, typename U>
__simd_callee__ inline void tolverndsl_vf_dump(U& src, uint32_t desc, uint32_t dump_size)
{
    enable_orv_diagnostics();
    __ubuf__ BlockVFBufInfo* info = tolverndsl_vf_buffer();
    if (info->flag != 0) {
        return;
    }
    constexpr uint32_t tlvSize = sizeof(DumpTensorTlv);
    if (dump_size > (ORVANEC_SIMD_VF_PRINTF_UBUF_MAX_SIZE - tlvSize) / sizeof(T)) {
        info->flag = 1;
        return;
    }
    uint32_t dataBytes = dump_size * sizeof(T);
    uint32_t alignedBytes = (dataBytes + 31) / 32 * 32;
    uint32_t recordLen = tlvSize + alignedBytes;
    if (info->length > ORVANEC_SIMD_VF_PRINTF_UBUF_MAX_SIZE || info->writeLen > info->length ||
        recordLen > info->length - info->writeLen) {
        info->flag = 1;
        return;
    }
    __ubuf__ uint8_t* record = reinterpret_cast<__ubuf__ uint8_t*>(&info->buffer) + info->writeLen;
    __ubuf__ DumpTensorTlv* tlv = reinterpret_cast<__ubuf__ DumpTensorTlv*>(record);
    tlv->type = static_cast<uint32_t>(DumpType::DUMP_TENSOR);
    tlv->length = tlvSize - 8 + alignedBytes;
    if constexpr (position == DumpTensorPosition::UB) {
        tlv->tensorAddr = static_cast<uint32_t>(reinterpret_cast<uint64_t>(src));
    } else {
        tlv->tensorAddr = 0;
    }
    tlv->dataType = get_dump_datatype<T>();
    tlv->desc = desc;
    tlv->blockIdx = info->blockIdx;
    tlv->bufferId = 0;
    tlv->position = static_cast<uint32_t>(position);
    tlv->dim = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        tlv->shape[i] = 0;
    }
    tlv->resv1 = 0;
    tlv->dumpSize = dataBytes;
    __ubuf__ uint8_t* data = record + tlvSize;
    if constexpr (position == DumpTensorPosition::REG) {
        // Whole 32-bit words of the register, through one unaligned store.
        uint32_t words = (dataBytes + 3) / 4;
        __ubuf__ uint32_t* wordDst = reinterpret_cast<__ubuf__ uint32_t*>(data);
        vector_store_unalign cursor;
        vstus(cursor, words, src, wordDst, POST_UPDATE);
        vstas(cursor, wordDst, 0, POST_UPDATE);
    } else {
        __ubuf__ T* elementDst = reinterpret_cast<__ubuf__ T*>(data);
        for (uint32_t i = 0; i < dump_size; ++i) {
            elementDst[i] = src[i];
        }
    }
    info->magic = ORVANEC_SIMD_VF_MAGIC_NUMBER;
    info->writeLen += recordLen;
    info->pidx += 1;
}

template <typename T, typename U>
__ORV_USE_RESERVED_UBUF__(3510, "tolverndsl_dump_reg requires the Orvane C reserved UB area")
__simd_callee__ inline void tolverndsl_dump_reg(U& src, uint32_t desc, uint32_t count)
{
    tolverndsl_vf_dump<DumpTensorPosition::REG, T>(src, desc, count);
}

template <typename T>
__ORV_USE_RESERVED_UBUF__(3510, "tolverndsl_dump_ubuf requires the Orvane C reserved UB area")
__simd_callee__ inline void tolverndsl_dump_ubuf(__ubuf__ T* src, uint32_t desc, uint32_t count)
{
    tolverndsl_vf_dump<DumpTensorPosition::UB, T>(src, desc, count);
}

} // namespace __orv_simd_vf

namespace __orv_aicore {

__aicore__ __attribute__((noinline)) void tolverndsl_vf_init()
{
    __orv_simd_vf::tolverndsl_vf_init(orv_debug_get_block_idx());
}

// Moves the records a VF wrote into the block's ring buffer. A header that
// does not check out is marked overflowed and nothing is moved.
__aicore__ __attribute__((noinline)) void tolverndsl_vf_transfer()
{
    if (g_sysPrintFifoSpace == nullptr) {
        return;
    }
    pipe_barrier(PIPE_ALL);
    __ubuf__ BlockVFBufInfo* info = __orv_simd_vf::tolverndsl_vf_buffer();
    bool valid = info->magic == ORVANEC_SIMD_VF_MAGIC_NUMBER &&
                 info->length <= ORVANEC_SIMD_VF_PRINTF_UBUF_MAX_SIZE && info->writeLen <= info->length;
    if (!valid) {
        info->flag = 1;
        return;
    }
    sync_all_impl();
    uint32_t length = info->writeLen;
    if (length == 0) {
        return;
    }
    __gm__ uint8_t* dst = call_get_ring_buf_tlv(get_block_ring_buf_info(), length);
    __ubuf__ uint8_t* src = reinterpret_cast<__ubuf__ uint8_t*>(&info->buffer);
    uint32_t words = length / 4;
    for (uint32_t i = 0; i < words; ++i) {
        reinterpret_cast<__gm__ uint32_t*>(dst)[i] = reinterpret_cast<__ubuf__ uint32_t*>(src)[i];
    }
    for (uint32_t i = words * 4; i < length; ++i) {
        dst[i] = src[i];
    }
    sync_all_impl();
    orv_entire_dcci_impl(dst);
    update_write_info(get_ring_buf_write_info(get_block_ring_buf_info()), length, info->pidx);
}

template <auto fn, typename... Args>
__aicore__ inline void tolverndsl_vf_call(Args&&... args)
{
    if ORV_IS_AIV {
        tolverndsl_vf_init();
        fn(args...);
        tolverndsl_vf_transfer();
    }
}

} // namespace __orv_aicore
#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
