// Test-only driver for compile-and-run checks of any emitted host stub:
// appended to the emitted OrvaneC text and compiled with
// -DTOLVERNDSL_HOST=<host function>, it builds the packed call frame from
// the stub's own schema (header, slot count, frame size, contract digest, a
// distinct data pointer in every buffer slot), calls the stub against the
// stand-in launch hooks (launch_hooks.cpp) and prints what happened:
//
//   good frame -> <status>, <n> launch(es) [on <b> blocks, stream passed,
//   first tensor passed]
//   bad digest -> <status>, <n> launch(es)
//
// Exits 0 when the good frame returns 0 and launches with the frame's
// stream, and the frame with one digest bit flipped returns 3 and launches
// nothing; 1 otherwise. Never shipped.

#include "launch_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define TOLVERNDSL_DRIVER_CAT2(a, b) a##b
#define TOLVERNDSL_DRIVER_CAT(a, b) TOLVERNDSL_DRIVER_CAT2(a, b)
#define TOLVERNDSL_DRIVER_SCHEMA \
    TOLVERNDSL_DRIVER_CAT(TOLVERNDSL_HOST, __tolvern_schema_v2)
#define TOLVERNDSL_DRIVER_INVOKE \
    TOLVERNDSL_DRIVER_CAT(TOLVERNDSL_HOST, __tolvern_invoke_v9)

namespace {
constexpr uint32_t kBufferSlot = 1;
constexpr uintptr_t kStream = 0x5000;
// What the buffer slots point at: the stub never reads through them.
unsigned char slotData[64];
} // namespace

int main() {
    const TolvernHostSchemaV2* schema = TOLVERNDSL_DRIVER_SCHEMA();
    if (!schema || schema->frame_bytes < sizeof(TolvernCallFrameHeaderV9) ||
        schema->frame_alignment == 0 ||
        (schema->frame_alignment & (schema->frame_alignment - 1)) != 0) {
        std::printf("the schema cannot describe a frame\n");
        return 1;
    }
    size_t alignment = schema->frame_alignment < alignof(TolvernCallFrameHeaderV9)
                           ? alignof(TolvernCallFrameHeaderV9)
                           : schema->frame_alignment;
    size_t bytes = (schema->frame_bytes + alignment - 1) / alignment * alignment;
    unsigned char* frame = static_cast<unsigned char*>(std::aligned_alloc(alignment, bytes));
    if (!frame)
        return 1;
    std::memset(frame, 0, bytes);

    TolvernCallFrameHeaderV9 header{};
    header.magic = 0x544C4639U;
    header.host_abi_version = 9;
    header.schema_version = 2;
    header.slot_count = schema->slot_count;
    header.frame_bytes = schema->frame_bytes;
    std::memcpy(header.contract_digest, schema->contract_digest, 32);
    std::memcpy(frame, &header, sizeof(header));
    const void* firstData = nullptr;
    for (uint32_t i = 0; i < schema->slot_count; ++i) {
        const TolvernHostSlotSchemaV2& slot = schema->slots[i];
        if (slot.kind != kBufferSlot)
            continue;
        if (slot.offset + slot.pointer_offset + sizeof(void*) > schema->frame_bytes) {
            std::printf("slot %u lies outside the frame\n", i);
            std::free(frame);
            return 1;
        }
        const void* data = slotData + (i % sizeof(slotData));
        std::memcpy(frame + slot.offset + slot.pointer_offset, &data, sizeof(data));
        if (i == 0)
            firstData = data;
    }

    qdlrtStream stream = reinterpret_cast<qdlrtStream>(kStream);
    int32_t good = TOLVERNDSL_DRIVER_INVOKE(stream, frame, schema->frame_bytes);
    unsigned launches = tolverndsl_standin_launch_count();
    const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0);
    bool streamPassed = launch && (launch->config3 == kStream || launch->config4 == kStream);
    bool dataPassed = launch && firstData &&
                      launch->firstArgumentBits == reinterpret_cast<uintptr_t>(firstData);
    std::printf("good frame -> %d, %u launch%s", good, launches, launches == 1 ? "" : "es");
    if (launch)
        std::printf(" on %u block%s%s%s", launch->config1[0], launch->config1[0] == 1 ? "" : "s",
                    streamPassed ? ", stream passed" : ", stream LOST",
                    firstData ? (dataPassed ? ", first tensor passed" : ", first tensor LOST") : "");
    std::printf("\n");

    frame[offsetof(TolvernCallFrameHeaderV9, contract_digest)] ^= 1;
    int32_t bad = TOLVERNDSL_DRIVER_INVOKE(stream, frame, schema->frame_bytes);
    unsigned badLaunches = tolverndsl_standin_launch_count() - launches;
    std::printf("bad digest -> %d, %u launch%s\n", bad, badLaunches, badLaunches == 1 ? "" : "es");
    std::free(frame);
    bool ok = good == 0 && launches >= 1 && streamPassed && (!firstData || dataPassed) &&
              bad == 3 && badLaunches == 0;
    return ok ? 0 : 1;
}
