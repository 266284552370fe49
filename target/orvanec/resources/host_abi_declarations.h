// TolvernDSL host ABI v9: the packed call frame a runtime hands to a host
// launch stub, the slot schema that describes it, and the profiling
// callbacks around kernel launches. Fixed-width types only, so the same
// declarations hold on the host and on the device side.
//
// A stub returns 0 when its body ran to the end; 1 for a null frame; 2 for
// a frame of the wrong size or alignment or a wrong header field; 3 for a
// wrong slot count or contract digest; 4 (profiling entry) for a bad
// callback table; 5 when a kernel launch's block count is negative or above
// 4294967295, before that launch's profiling call and with nothing of it
// launched; otherwise the non-zero status of a profiling callback.
struct ProfilingTensorV1 {
    uint32_t role;
    uint32_t dataType;
    uint32_t format;
    uint32_t rank;
    const int64_t* shape;
};

struct ProfilingCallbacksV1 {
    uint32_t version;
    uint32_t size;
    void* context;
    int32_t (*begin)(void* context, const char* name, const char* opType,
                     uint64_t blockCount, uint32_t kind, uint32_t subKind,
                     void* stream, const ProfilingTensorV1* tensors,
                     uint64_t tensorCount) noexcept;
    int32_t (*end)(void* context) noexcept;
};

static_assert(sizeof(ProfilingTensorV1) == 24, "profiling tensor ABI");
static_assert(sizeof(ProfilingCallbacksV1) == 32, "profiling callback ABI");

struct TolvernCallFrameHeaderV9 {
    uint32_t magic;
    uint16_t host_abi_version;
    uint16_t schema_version;
    uint32_t slot_count;
    uint32_t reserved;
    uint64_t frame_bytes;
    uint8_t contract_digest[32];
};

struct TolvernHostSlotSchemaV2 {
    uint32_t kind;
    uint32_t flags;
    uint32_t dtype_code;
    uint32_t dtype_bits;
    uint32_t dtype_lanes;
    uint32_t encoding;
    uint32_t logical_rank;
    uint32_t physical_rank;
    uint64_t offset;
    uint64_t size;
    uint64_t alignment;
    uint64_t pointer_offset;
    uint64_t shape_offset;
    uint64_t stride_offset;
    uint64_t physical_shape_offset;
    uint64_t physical_stride_offset;
    uint8_t abi_type_digest[32];
};

struct TolvernHostSchemaV2 {
    uint32_t magic;
    uint16_t host_abi_version;
    uint16_t schema_version;
    uint32_t slot_count;
    uint32_t reserved;
    uint64_t frame_bytes;
    uint64_t frame_alignment;
    uint8_t contract_digest[32];
    const TolvernHostSlotSchemaV2* slots;
};

static_assert(sizeof(TolvernCallFrameHeaderV9) == 56, "TolvernDSL ABI v9 frame header size mismatch");
static_assert(alignof(TolvernCallFrameHeaderV9) == 8, "TolvernDSL ABI v9 frame header alignment mismatch");
static_assert(offsetof(TolvernCallFrameHeaderV9, contract_digest) == 24, "TolvernDSL ABI v9 frame header layout mismatch");
static_assert(sizeof(TolvernHostSlotSchemaV2) == 128, "TolvernDSL ABI v9 slot schema size mismatch");

