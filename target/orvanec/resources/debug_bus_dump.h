#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// Copies from the on-chip memories to GM for the shaped native dumps.
//
// The scalar unit cannot read L1, L0A, L0B, L0C, the bias table or the
// fixpipe buffer. Those are read through the core's debug bus: a register
// window whose GM address the block's debug header holds. A read takes the
// unlock value, the source address (in the memory's own units), the memory
// selector and the read command, then polls the status until the chunk is
// complete and copies the chunk's data words to GM.
//
// The unlock value is a setting of the device build: define
// ORV_DEBUG_BUS_UNLOCK_VALUE to the hardware's 32-bit unlock number to
// enable debug-bus reads. Without it debug-bus reads are off: every copy
// through the bus gives up at once (the dump is skipped, as without a debug
// header) and nothing is written to the register window.
namespace __orv_aicore {
namespace tolverndsl_debug92 {

constexpr uint16_t ORV_DEBUG_BUS_UNLOCK_OFFSET = 0x078;
constexpr uint16_t ORV_DEBUG_BUS_CTRL_OFFSET = 0x100;
constexpr uint16_t ORV_DEBUG_BUS_ADDR_LOW_OFFSET = 0x108;
constexpr uint16_t ORV_DEBUG_BUS_MODEL_BASE_OFFSET = 0x10c;
constexpr uint16_t ORV_DEBUG_BUS_DATA_OFFSET = 0x110;
constexpr uint16_t ORV_DEBUG_BUS_BUSY_OFFSET = 0x130;
constexpr uint32_t ORV_DEBUG_BUS_DONE_MASK = 0x80000000U;
constexpr uint32_t ORV_DEBUG_BUS_READ_MASK = 0x2;
constexpr uint32_t ORV_DEBUG_BUS_CHUNK_WORDS = 8;
constexpr uint32_t ORV_DEBUG_BUS_CHUNK_BYTES = 32;
constexpr uint32_t ORV_DEBUG_BUS_FBUF_TYPE_SHIFT = 16;
constexpr uint32_t ORV_DEBUG_BUS_FBUF_ADDR_MASK = 0xFFFF;
// Polls of the status register before a chunk read counts as failed.
constexpr uint32_t ORV_DEBUG_BUS_MAX_POLLS = 6;

template <OrvaneC::Hardware hardware>
__aicore__ inline constexpr uint32_t get_debug_bus_model_base()
{
    if constexpr (hardware == OrvaneC::Hardware::L1) {
        return 0x620000;
    } else if constexpr (hardware == OrvaneC::Hardware::L0A) {
        return 0x410000;
    } else if constexpr (hardware == OrvaneC::Hardware::L0B) {
        return 0x420000;
    } else if constexpr (hardware == OrvaneC::Hardware::L0C) {
        return 0x430000;
    } else if constexpr (hardware == OrvaneC::Hardware::BIAS || hardware == OrvaneC::Hardware::FIXBUF) {
        return 0x480000;
    } else {
        return 0;
    }
}

// One chunk: 8 bytes from the bias table and the fixpipe buffer, 32 bytes
// from the other memories.
template <OrvaneC::Hardware hardware>
__aicore__ inline constexpr uint64_t get_debug_bus_loop_shift()
{
    if constexpr (hardware == OrvaneC::Hardware::BIAS || hardware == OrvaneC::Hardware::FIXBUF) {
        return 3;
    } else {
        return 5;
    }
}

template <OrvaneC::Hardware hardware>
__aicore__ inline constexpr uint64_t get_debug_bus_loop_steplen()
{
    return 1ULL << get_debug_bus_loop_shift<hardware>();
}

// The unit of a source address: 32 bytes in L1, bytes elsewhere.
template <OrvaneC::Hardware hardware>
__aicore__ inline constexpr uint64_t get_debug_bus_local_addr_shift()
{
    if constexpr (hardware == OrvaneC::Hardware::L1) {
        return 5;
    } else {
        return 0;
    }
}

template <OrvaneC::Hardware hardware>
__aicore__ inline constexpr uint64_t get_debug_bus_local_addr_steplen()
{
    return 1ULL << get_debug_bus_local_addr_shift<hardware>();
}

// How far the source address moves per chunk, in its own units.
template <OrvaneC::Hardware hardware>
__aicore__ inline constexpr uint64_t get_debug_bus_local_step()
{
    return get_debug_bus_loop_steplen<hardware>() / get_debug_bus_local_addr_steplen<hardware>();
}

__aicore__ inline void debug_bus_write_reg(uint64_t debugBusAddr, uint16_t offset, uint32_t value)
{
    dsb(mem_dsb_t::DSB_ALL);
    st_dev(value, reinterpret_cast<__gm__ uint32_t*>(debugBusAddr + offset), 0);
    dsb(mem_dsb_t::DSB_ALL);
}

__aicore__ inline volatile uint32_t debug_bus_read_reg(uint64_t debugBusAddr, uint16_t offset)
{
    dsb(mem_dsb_t::DSB_ALL);
    volatile uint32_t value = ld_dev(reinterpret_cast<__gm__ uint32_t*>(debugBusAddr + offset), 0);
    dsb(mem_dsb_t::DSB_ALL);
    return value;
}

#if defined(ORV_DEBUG_BUS_UNLOCK_VALUE)
// Reads one chunk of readLen bytes into dataDst. Returns 0, or 1 when the
// status still reads busy after the last poll: the data words would be
// stale, so none are copied.
template <uint64_t readLen>
__aicore__ inline uint32_t debug_bus_read_chunk(uint64_t debugBusAddr, uint32_t localOffset, uint32_t modelBase,
                                                uint64_t dataDst)
{
    sync_all();
    debug_bus_write_reg(debugBusAddr, ORV_DEBUG_BUS_UNLOCK_OFFSET, static_cast<uint32_t>(ORV_DEBUG_BUS_UNLOCK_VALUE));
    debug_bus_write_reg(debugBusAddr, ORV_DEBUG_BUS_ADDR_LOW_OFFSET, localOffset);
    debug_bus_write_reg(debugBusAddr, ORV_DEBUG_BUS_MODEL_BASE_OFFSET, modelBase);
    debug_bus_write_reg(debugBusAddr, ORV_DEBUG_BUS_CTRL_OFFSET, ORV_DEBUG_BUS_READ_MASK);
    uint32_t status = debug_bus_read_reg(debugBusAddr, ORV_DEBUG_BUS_BUSY_OFFSET);
    uint32_t polls = 0;
    while ((status & ORV_DEBUG_BUS_DONE_MASK) == 0 && polls < ORV_DEBUG_BUS_MAX_POLLS) {
        ringbuf_wait_rts_sync();
        sync_all();
        status = debug_bus_read_reg(debugBusAddr, ORV_DEBUG_BUS_BUSY_OFFSET);
        ++polls;
    }
    if ((status & ORV_DEBUG_BUS_DONE_MASK) == 0) {
        sync_all();
        return 1;
    }
    ringbuf_wait_rts_sync<100>();
    for (uint64_t i = 0; i < readLen / 4; ++i) {
        uint32_t word = debug_bus_read_reg(debugBusAddr, static_cast<uint16_t>(ORV_DEBUG_BUS_DATA_OFFSET + 4 * i));
        debug_bus_write_reg(dataDst + 4 * i, 0, word);
    }
    sync_all();
    return 0;
}
#endif // defined(ORV_DEBUG_BUS_UNLOCK_VALUE)

__aicore__ inline uint64_t get_debug_bus_addr_impl()
{
    __gm__ DebugBlockHeadInfo* header = get_block_info();
    if (header == nullptr) {
        return 0;
    }
    return header->debugBusAddr;
}

// Copies alignDumpBytes from a local memory to GM through the debug bus.
// Returns 0, or 1 when nothing (or not everything) could be read.
template <OrvaneC::Hardware hardware, typename T, typename U>
__aicore__ inline uint32_t debug_bus_copy_local_to_gm_impl(__gm__ T* dst, U src, uint32_t alignDumpBytes,
                                                           uint64_t debugBusAddr)
{
#if defined(ORV_DEBUG_BUS_UNLOCK_VALUE)
    if (debugBusAddr == 0) {
        return 1;
    }
    uint64_t localAddr = reinterpret_cast<uint64_t>(src) >> get_debug_bus_local_addr_shift<hardware>();
    if constexpr (hardware == OrvaneC::Hardware::FIXBUF) {
        uint64_t table = localAddr >> ORV_DEBUG_BUS_FBUF_TYPE_SHIFT;
        localAddr &= ORV_DEBUG_BUS_FBUF_ADDR_MASK;
        if (table == 0) {
            localAddr += 0x2000; // quantization table
        } else if (table == 1) {
            localAddr += 0x1000; // ReLU table
        }
    }
    constexpr uint64_t chunkBytes = 1ULL << get_debug_bus_loop_shift<hardware>();
    uint64_t chunks = static_cast<uint64_t>(alignDumpBytes) >> get_debug_bus_loop_shift<hardware>();
    uint64_t dataDst = reinterpret_cast<uint64_t>(dst);
    for (uint64_t i = 0; i < chunks; ++i) {
        if (debug_bus_read_chunk<chunkBytes>(debugBusAddr, static_cast<uint32_t>(localAddr),
                                             get_debug_bus_model_base<hardware>(), dataDst) != 0) {
            return 1;
        }
        localAddr += get_debug_bus_local_step<hardware>();
        dataDst += chunkBytes;
    }
    return 0;
#else
    (void)dst;
    (void)src;
    (void)alignDumpBytes;
    (void)debugBusAddr;
    return 1;
#endif
}

#define TOLVERNDSL_DEFINE_DEBUG_BUS_COPY(NAME, QUALIFIER, HARDWARE)                                  \
    template <typename T>                                                                            \
    __aicore__ inline uint32_t NAME(__gm__ T* dst, QUALIFIER T* src, uint32_t alignDumpBytes)        \
    {                                                                                                \
        if constexpr (TOLVERNDSL_DEBUG_BUS_CUBE_BUILD) {                                             \
            return debug_bus_copy_local_to_gm_impl<OrvaneC::Hardware::HARDWARE, T>(                  \
                dst, src, alignDumpBytes, get_debug_bus_addr_impl());                                \
        } else {                                                                                     \
            return 1;                                                                                \
        }                                                                                            \
    }
#if defined(__KEV_CUBE__)
#define TOLVERNDSL_DEBUG_BUS_CUBE_BUILD true
#else
#define TOLVERNDSL_DEBUG_BUS_CUBE_BUILD false
#endif
TOLVERNDSL_DEFINE_DEBUG_BUS_COPY(mem_copy_l1buf_to_gm_impl, __cbuf__, L1)
TOLVERNDSL_DEFINE_DEBUG_BUS_COPY(mem_copy_abuf_to_gm_impl, __ca__, L0A)
TOLVERNDSL_DEFINE_DEBUG_BUS_COPY(mem_copy_bbuf_to_gm_impl, __cb__, L0B)
TOLVERNDSL_DEFINE_DEBUG_BUS_COPY(mem_copy_biasbuf_to_gm_impl, __biasbuf__, BIAS)
TOLVERNDSL_DEFINE_DEBUG_BUS_COPY(mem_copy_fbuf_to_gm_impl, __fbuf__, FIXBUF)
#undef TOLVERNDSL_DEFINE_DEBUG_BUS_COPY
#undef TOLVERNDSL_DEBUG_BUS_CUBE_BUILD

// L0C is copied out by the fixpipe: float data in blocks of 256 elements,
// NZ to ND.
template <typename T>
__aicore__ inline uint32_t mem_copy_cbuf_to_gm_impl(__gm__ T* dst, __cc__ T* src, const uint32_t& dumpSize)
{
    if ORVANE_IS_NOT_AIC {
        return 1;
    }
    uint16_t n = static_cast<uint16_t>(16 * ((dumpSize + 1023) / 1024));
    copy_matrix_cc_to_gm(reinterpret_cast<__gm__ float*>(dst), reinterpret_cast<__cc__ float*>(src), 0, n, 16, 256,
                         16, 0, 0, 0, QuantMode_t::NoQuant, QuantMode_post::NoConv, 0, false, false, 0, false, false,
                         true, false, false, false);
    return 0;
}

template <typename T>
__aicore__ inline uint32_t mem_copy_ub_to_gm_impl(__gm__ T* dst, __ubuf__ T* src, const uint32_t& len)
{
#if defined(__KEV_VEC__)
    uint32_t burstBytes = len * ORV_ONE_DATABLOCK_SIZE;
    copy_ubuf_to_gm_align_v2(dst, src, 0, 1, burstBytes, 0, burstBytes, burstBytes);
    return 0;
#else
    (void)dst;
    (void)src;
    (void)len;
    return 1;
#endif
}

} // namespace tolverndsl_debug92
} // namespace __orv_aicore
#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
