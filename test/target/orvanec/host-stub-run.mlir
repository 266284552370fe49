// The emitted host stub compiles against the stand-in tree (its layout
// assertions hold on x86-64), links with the stand-in launch hooks and runs:
// return codes of good and bad frames and callback tables, the launches, and
// the profiling calls around them.
//
// REQUIRES: orvanec-syntax-check
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/host.mlir > %t/host.cpp
// RUN: cat %t/host.cpp %t/main.cpp > %t/run.cpp
// RUN: %orvanec-host-compile %t/run.cpp -o %t/run.o
// RUN: %orvanec-host-compile %orvanec-standin/launch_hooks.cpp -o %t/hooks.o
// RUN: %orvanec-host-link %t/run.o %t/hooks.o -o %t/run
// RUN: %t/run | FileCheck %s

// CHECK: good 0 launches 1 blocks 6 dyn 0 stream-as-third 1 data 1
// CHECK-NEXT: null 1
// CHECK-NEXT: short 2
// CHECK-NEXT: misaligned 2
// CHECK-NEXT: magic 2
// CHECK-NEXT: version 2
// CHECK-NEXT: reserved 2
// CHECK-NEXT: size-field 2
// CHECK-NEXT: slot-count 3
// CHECK-NEXT: digest 3
// CHECK-NEXT: zero-digest 3
// CHECK-NEXT: no launch for bad frames 1
// CHECK-NEXT: no-table 4
// CHECK-NEXT: table-version 4
// CHECK-NEXT: table-size 4
// CHECK-NEXT: no-end 4
// CHECK-NEXT: profiled 0 launches 2 begins 1 ends 1
// CHECK-NEXT: begin name=scale op=Mul blocks=6 kind=2/0 stream 1 tensors 1 role 1 type 0 format 2 rank 2 shape-in-frame 1
// CHECK-NEXT: begin-fails 7 launches 2 ends 1
// CHECK-NEXT: end-fails 9 launches 3

//--- host.mlir
!t = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @h(%t: !t, %n: i64) attributes {velkir.host, tolverndsl.contract_digest = "c0ffee00000000000000000000000000000000000000000000000000000000ee"} {
    velkir.kernel_launch @k(%n) [%t] {tolverndsl.profile = {name = "scale", op_type = "Mul", indices = array<i64: 0>, roles = array<i64: 1>}} : !t
    return
  }
}

//--- main.cpp

// Test driver, appended to the emitted text.
#include "launch_hooks.h"

#include <cstdio>

namespace {
struct Seen {
    int begins = 0;
    int ends = 0;
    int32_t beginStatus = 0;
    int32_t endStatus = 0;
    char name[16] = {};
    char opType[16] = {};
    uint64_t blocks = 0;
    uint32_t kind = 99, subKind = 99;
    void* stream = nullptr;
    uint64_t tensorCount = 0;
    ProfilingTensorV1 tensor = {};
} seen;

int32_t onBegin(void* context, const char* name, const char* opType, uint64_t blocks,
                uint32_t kind, uint32_t subKind, void* stream,
                const ProfilingTensorV1* tensors, uint64_t tensorCount) noexcept {
    Seen& s = *static_cast<Seen*>(context);
    ++s.begins;
    std::snprintf(s.name, sizeof(s.name), "%s", name);
    std::snprintf(s.opType, sizeof(s.opType), "%s", opType);
    s.blocks = blocks;
    s.kind = kind;
    s.subKind = subKind;
    s.stream = stream;
    s.tensorCount = tensorCount;
    if (tensorCount)
        s.tensor = tensors[0];
    return s.beginStatus;
}

int32_t onEnd(void* context) noexcept {
    Seen& s = *static_cast<Seen*>(context);
    ++s.ends;
    return s.endStatus;
}

qdlrtStream const stream = reinterpret_cast<qdlrtStream>(uintptr_t(0x5000));

int32_t invoke(const void* frame, uint64_t bytes) {
    return h__tolvern_invoke_v9(stream, frame, bytes);
}
} // namespace

int main() {
    static float data[32];
    alignas(__tolverndsl_frame_h) static unsigned char storage[sizeof(__tolverndsl_frame_h) + 8];
    __tolverndsl_frame_h frame{};
    frame.header.magic = 0x544C4639U;
    frame.header.host_abi_version = 9;
    frame.header.schema_version = 2;
    frame.header.slot_count = 2;
    frame.header.frame_bytes = sizeof(frame);
    std::memcpy(frame.header.contract_digest, h__tolvern_schema_v2()->contract_digest, 32);
    frame.slot0.ptr = data;
    frame.slot0.shape[0] = 4;
    frame.slot0.shape[1] = 8;
    frame.slot0.stride[0] = 8;
    frame.slot0.stride[1] = 1;
    frame.slot1 = 6;

    int32_t code = invoke(&frame, sizeof(frame));
    const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0);
    std::printf("good %d launches %u blocks %u dyn %u stream-as-third %d data %d\n", code,
                tolverndsl_standin_launch_count(), launch->config1[0], launch->config2[0],
                launch->config3 == 0x5000,
                launch->firstArgumentBits == reinterpret_cast<uintptr_t>(data));

    std::printf("null %d\n", invoke(nullptr, sizeof(frame)));
    std::printf("short %d\n", invoke(&frame, sizeof(frame) - 1));
    std::memcpy(storage + 4, &frame, sizeof(frame));
    std::printf("misaligned %d\n", invoke(storage + 4, sizeof(frame)));
    auto withHeader = [&](auto change) {
        __tolverndsl_frame_h copy = frame;
        change(copy.header);
        return invoke(&copy, sizeof(copy));
    };
    std::printf("magic %d\n", withHeader([](TolvernCallFrameHeaderV9& h) { h.magic ^= 1; }));
    std::printf("version %d\n", withHeader([](TolvernCallFrameHeaderV9& h) { h.host_abi_version = 8; }));
    std::printf("reserved %d\n", withHeader([](TolvernCallFrameHeaderV9& h) { h.reserved = 1; }));
    std::printf("size-field %d\n", withHeader([](TolvernCallFrameHeaderV9& h) { h.frame_bytes += 8; }));
    std::printf("slot-count %d\n", withHeader([](TolvernCallFrameHeaderV9& h) { h.slot_count = 1; }));
    std::printf("digest %d\n", withHeader([](TolvernCallFrameHeaderV9& h) { h.contract_digest[31] ^= 1; }));
    std::printf("zero-digest %d\n", withHeader([](TolvernCallFrameHeaderV9& h) { std::memset(h.contract_digest, 0, 32); }));
    std::printf("no launch for bad frames %u\n", tolverndsl_standin_launch_count());

    ProfilingCallbacksV1 table{1, sizeof(ProfilingCallbacksV1), &seen, onBegin, onEnd};
    std::printf("no-table %d\n", h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), nullptr));
    ProfilingCallbacksV1 bad = table;
    bad.version = 2;
    std::printf("table-version %d\n", h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), &bad));
    bad = table;
    bad.size = 24;
    std::printf("table-size %d\n", h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), &bad));
    bad = table;
    bad.end = nullptr;
    std::printf("no-end %d\n", h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), &bad));

    code = h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), &table);
    std::printf("profiled %d launches %u begins %d ends %d\n", code,
                tolverndsl_standin_launch_count(), seen.begins, seen.ends);
    std::printf("begin name=%s op=%s blocks=%llu kind=%u/%u stream %d tensors %llu role %u type %u format %u rank %u shape-in-frame %d\n",
                seen.name, seen.opType, static_cast<unsigned long long>(seen.blocks), seen.kind,
                seen.subKind, seen.stream == stream,
                static_cast<unsigned long long>(seen.tensorCount), seen.tensor.role,
                seen.tensor.dataType, seen.tensor.format, seen.tensor.rank,
                seen.tensor.shape == frame.slot0.shape);

    seen.beginStatus = 7;
    code = h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), &table);
    std::printf("begin-fails %d launches %u ends %d\n", code, tolverndsl_standin_launch_count(), seen.ends);
    seen.beginStatus = 0;
    seen.endStatus = 9;
    code = h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), &table);
    std::printf("end-fails %d launches %u\n", code, tolverndsl_standin_launch_count());
    return 0;
}
