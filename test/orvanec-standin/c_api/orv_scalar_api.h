// Test-only stand-in: the scalar unit's queries, bit operations,
// conversions, cache maintenance, GM access, atomics and communication
// channel, the mixed task type, and the native dump names. Included by
// c_api/orv_simd.h; like it, a curated list with exact result types wherever
// the text does arithmetic on a result.

#ifndef TOLVERNDSL_STANDIN_ORV_SCALAR_API_H
#define TOLVERNDSL_STANDIN_ORV_SCALAR_API_H

#include <cstdint>

// The task type of a mixed kernel.
enum kernel_type_t { KERNEL_TYPE_MIX_AIC_1_2 };
void KERNEL_TASK_TYPE_DEFAULT(kernel_type_t type);
#define ORVANE_IS_NOT_AIC (!::__orv_standin::core_is_aic())

// Core queries.
int64_t orv_get_sub_block_num();
int64_t orv_get_core_id();
int64_t orv_get_system_cycle();
int64_t orv_get_status();
int64_t orv_get_vf_len();

// Bit operations.
int64_t orv_popc(uint64_t value);
int64_t orv_clz(uint64_t value);
int64_t orv_zero_bits_cnt(uint64_t value);
int64_t orv_ffs(uint64_t value);
int64_t orv_ffz(uint64_t value);
int64_t orv_sflbits(int64_t value);
uint64_t orv_set_nthbit(uint64_t value, int64_t bit);
uint64_t orv_clear_nthbit(uint64_t value, int64_t bit);

// Scalar float to int32, by rounding (beside the vector forms of the same
// names).
int32_t orv_float2int32_rn(float value);
int32_t orv_float2int32_rna(float value);
int32_t orv_float2int32_rd(float value);
int32_t orv_float2int32_ru(float value);

// Cache maintenance and barriers.
enum class mem_dsb_t { DSB_ALL };
void orv_sync_data_barrier(mem_dsb_t kind);
void orv_dcci_single(__gm__ void* address);
void orv_dcci_entire_out();
void orv_dcci_entire_atomic();
void orv_dci();

// GM scalar store.
template <class T, class V> void orv_store_dev(__gm__ T* address, V value);

// Atomics on a GM scalar; each returns the old value.
namespace __orv_aicore {
#define TOLVERNDSL_STANDIN_ATOMIC(NAME)                                      \
  template <class T, class V> T NAME(__gm__ T* address, V value);
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_add)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_sub)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_exch)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_max)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_min)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_and)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_or)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_xor)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_inc)
TOLVERNDSL_STANDIN_ATOMIC(orv_atomic_dec)
#undef TOLVERNDSL_STANDIN_ATOMIC
template <class T, class V, class W>
T orv_atomic_cas(__gm__ T* address, V compare, W value);
} // namespace __orv_aicore

// The communication channel.
typedef __gm__ uint8_t* GM_ADDR;
namespace OrvaneC {
enum CommProtocol { COMM_PROTOCOL_UBC_CTP };
using ChannelHandle = uint32_t;
template <CommProtocol protocol> class Xcomm {
public:
  template <class B, class C> void Init(B buffer, C count);
  void WriteNbi(ChannelHandle channel, GM_ADDR dst, GM_ADDR src, int64_t size);
  void ReadNbi(ChannelHandle channel, GM_ADDR dst, GM_ADDR src, int64_t size);
  void Drain(ChannelHandle channel);
};
} // namespace OrvaneC

#if !(defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510))
//===------------------------------------------------------------------===//
// Native dump entry points (their texts are compiled only at the 3510
// level)
//===------------------------------------------------------------------===//

namespace __orv_aicore {
#define TOLVERNDSL_STANDIN_DUMP(NAME)                                        \
  template <class T> void NAME(T* input, uint32_t desc, uint32_t dump_size); \
  template <class T>                                                         \
  void NAME(T* input, uint32_t desc, uint32_t dump_size,                     \
            const uint32_t* shape, uint32_t shape_dim);
TOLVERNDSL_STANDIN_DUMP(tolverndsl_dump_gm)
TOLVERNDSL_STANDIN_DUMP(tolverndsl_dump_ubuf)
TOLVERNDSL_STANDIN_DUMP(tolverndsl_dump_l1buf)
TOLVERNDSL_STANDIN_DUMP(tolverndsl_dump_cbuf)
TOLVERNDSL_STANDIN_DUMP(tolverndsl_dump)
#undef TOLVERNDSL_STANDIN_DUMP
template <auto fn, class... Args> void tolverndsl_vf_call(Args&&... args);
} // namespace __orv_aicore

namespace __orv_simd_vf {
template <class T, class U>
void tolverndsl_dump_reg(U& src, uint32_t desc, uint32_t count);
template <class T>
void tolverndsl_dump_ubuf(__ubuf__ T* src, uint32_t desc, uint32_t count);
} // namespace __orv_simd_vf

#else // __NPU_ARCH__ == 3510
//===------------------------------------------------------------------===//
// The toolkit's debug-print support the dump texts build on (3510 level
// only)
//===------------------------------------------------------------------===//

struct DumpTensorTlv {
  uint32_t type;
  uint32_t length;
  uint32_t tensorAddr;
  uint32_t dataType;
  uint32_t desc;
  uint32_t blockIdx;
  uint32_t bufferId;
  uint32_t position;
  uint32_t dim;
  uint32_t shape[8];
  uint32_t resv1;
  uint32_t dumpSize;
};
struct DebugBlockHeadInfo {
  uint64_t debugBusAddr;
};
struct DebugBlockWriteInfo {
  uint64_t writeIdx;
};
struct BlockVFBufInfo {
  uint32_t magic;
  uint32_t length;
  uint32_t writeLen;
  uint32_t pidx;
  uint32_t flag;
  uint32_t resv1;
  uint16_t blockIdx;
  uint16_t resv2;
  uint8_t buffer[1];
};
namespace OrvaneC {
enum class Hardware { GM, UB, L1, L0A, L0B, L0C, BIAS, FIXBUF };
} // namespace OrvaneC
enum class DumpTensorPosition : uint32_t { UB, REG };
enum class DumpType : uint32_t { DUMP_TENSOR };

constexpr uint32_t ORV_ONE_DATABLOCK_SIZE = 32;
constexpr uint32_t ORVANEC_SIMD_VF_MAGIC_NUMBER = 0x5646;
constexpr uint32_t ORVANEC_SIMD_VF_PRINTF_UBUF_MAX_SIZE = 2048;
extern __gm__ uint8_t* g_sysPrintFifoSpace;

__gm__ DebugBlockHeadInfo* get_block_info();
bool check_ringbuf_space(__gm__ DebugBlockHeadInfo* header, uint32_t length);
__gm__ uint8_t* get_ringbuf_tlv_addr(__gm__ DebugBlockHeadInfo* header);
template <OrvaneC::Hardware hardware, class T, class U>
void set_dump_tlv_info(U src, __gm__ DumpTensorTlv* tlv, uint32_t align_dump_len,
                       uint32_t desc, uint32_t dump_size);
__gm__ DebugBlockWriteInfo* get_block_write_info(__gm__ DebugBlockHeadInfo* header);
void update_write_info(__gm__ DebugBlockWriteInfo* info, uint32_t length);
void update_write_info(__gm__ DebugBlockWriteInfo* info, uint32_t length,
                       uint32_t packages);
__gm__ DebugBlockHeadInfo* get_block_ring_buf_info();
__gm__ uint8_t* call_get_ring_buf_tlv(__gm__ DebugBlockHeadInfo* ring,
                                      uint32_t length);
__gm__ DebugBlockWriteInfo* get_ring_buf_write_info(__gm__ DebugBlockHeadInfo* ring);
template <class T> uint32_t get_dump_datatype();
uint16_t orv_debug_get_block_idx();
void enable_orv_diagnostics();
void orv_entire_dcci(__gm__ uint8_t* address);
void orv_entire_dcci_impl(__gm__ uint8_t* address);
template <int cycles = 1> void ringbuf_wait_rts_sync();
void mem_copy_gm_to_gm(__gm__ uint8_t* dst, __gm__ uint8_t* src, uint32_t bytes);

// Device primitives of the dump texts.
void dsb(mem_dsb_t kind);
void st_dev(uint32_t value, __gm__ uint32_t* addr, int64_t offset);
void sync_all();
void sync_all_impl();
uint64_t get_ctrl();
void set_ctrl(uint64_t value);
void set_atomic_none();
void pipe_barrier(pipe_t pipe);
uint64_t get_shmem_sz();
template <class... A> void copy_matrix_cc_to_gm(A&&... args);
template <class... A> void vstus(A&&... args);
template <class... A> void vstas(A&&... args);
#define __ORV_USE_RESERVED_UBUF__(arch, message)
#endif // __NPU_ARCH__ == 3510

#endif // TOLVERNDSL_STANDIN_ORV_SCALAR_API_H
