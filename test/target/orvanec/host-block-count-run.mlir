// The launch configuration holds a block count in 32 unsigned bits. A block
// count from the frame (or computed from it) outside 0 to 4294967295 makes
// the stub return 5 before the launch's profiling call, with nothing
// launched; counts within it launch on exactly that many blocks, for SIMD
// and SIMT launches alike. A constant count outside the range is refused
// when the launch is translated and by convert-velkir-host-ops.
//
// REQUIRES: orvanec-syntax-check
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/host.mlir > %t/host.cpp
// RUN: FileCheck %s --check-prefix=TEXT < %t/host.cpp
// RUN: cat %t/host.cpp %t/main.cpp > %t/run.cpp
// RUN: %orvanec-host-compile %t/run.cpp -o %t/run.o
// RUN: %orvanec-host-compile %orvanec-standin/launch_hooks.cpp -o %t/hooks.o
// RUN: %orvanec-host-link %t/run.o %t/hooks.o -o %t/run
// RUN: %t/run | FileCheck %s --check-prefix=LAUNCH
// RUN: velkir-translate --mlir-to-orvanec %t/simt.mlir > %t/simt.cpp
// RUN: cat %t/simt.cpp %t/simt-main.cpp > %t/simt-run.cpp
// RUN: %orvanec-host-compile %t/simt-run.cpp -o %t/simt-run.o
// RUN: %orvanec-host-link %t/simt-run.o %t/hooks.o -o %t/simt-run
// RUN: %t/simt-run | FileCheck %s --check-prefix=SIMT
// RUN: not velkir-translate --mlir-to-orvanec %t/constant.mlir 2>&1 | FileCheck %s --check-prefix=CONSTANT
// RUN: not velkir-opt --convert-velkir-host-ops %t/constant.mlir 2>&1 | FileCheck %s --check-prefix=CONSTANT
// RUN: not velkir-translate --mlir-to-orvanec %t/constant-wide.mlir 2>&1 | FileCheck %s --check-prefix=WIDE
// RUN: not velkir-opt --convert-velkir-host-ops %t/constant-wide.mlir 2>&1 | FileCheck %s --check-prefix=WIDE
// RUN: velkir-opt --convert-velkir-host-ops %t/constant-edges.mlir | velkir-translate --mlir-to-orvanec | FileCheck %s --check-prefix=EDGES

// The check stands after the argument set-up and before the profiling
// call, on the count the launch passes.
// TEXT-LABEL: static int32_t h__tolvern_invoke_impl(
// TEXT:      return 3;
// TEXT-NEXT: {{^}}    if (__tolverndsl_frame->slot1 < 0 || __tolverndsl_frame->slot1 > 4294967295LL) return 5;
// TEXT-NEXT: {{^}}    if (__tolverndsl_profile) {
// TEXT:      {{^}}    k<<<__tolverndsl_frame->slot1, 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0);
// TEXT-LABEL: static int32_t twice__tolvern_invoke_impl(
// TEXT:      {{^}}    int64_t [[M:t[0-9]+]] = {{.*}}__tolverndsl_frame->slot1{{.*}};
// TEXT-NEXT: {{^}}    if ([[M]] < 0 || [[M]] > 4294967295LL) return 5;
// TEXT-NEXT: {{^}}    if (__tolverndsl_profile) {

// LAUNCH:      count -1 -> 5, 0 launches
// LAUNCH-NEXT: count 4294967296 -> 5, 0 launches
// LAUNCH-NEXT: count 4294967299 -> 5, 0 launches
// LAUNCH-NEXT: count -9223372036854775808 -> 5, 0 launches
// LAUNCH-NEXT: count 9223372036854775807 -> 5, 0 launches
// LAUNCH-NEXT: count 1 -> 0, 1 launch on 1 blocks
// LAUNCH-NEXT: count 8 -> 0, 1 launch on 8 blocks
// LAUNCH-NEXT: count 0 -> 0, 1 launch on 0 blocks
// LAUNCH-NEXT: count 4294967295 -> 0, 1 launch on 4294967295 blocks
// LAUNCH-NEXT: profiled count -1 -> 5, 0 launches, 0 begins
// LAUNCH-NEXT: profiled count 8 -> 0, 1 launch on 8 blocks, 1 begins
// A count computed from the frame is checked as it is launched.
// LAUNCH-NEXT: twice 2147483647 -> 0, 1 launch on 4294967294 blocks
// LAUNCH-NEXT: twice 2147483648 -> 5, 0 launches
// LAUNCH-NEXT: twice -4 -> 5, 0 launches
// A ceiling division of unsigned numbers: no sum that overflows.
// LAUNCH-NEXT: ceil 17 -> 0, 1 launch on 2 blocks
// LAUNCH-NEXT: ceil 16 -> 0, 1 launch on 1 blocks
// LAUNCH-NEXT: ceil 0 -> 0, 1 launch on 0 blocks
// LAUNCH-NEXT: ceil 68719476720 -> 0, 1 launch on 4294967295 blocks
// LAUNCH-NEXT: ceil 68719476721 -> 5, 0 launches
// LAUNCH-NEXT: ceil -1 -> 5, 0 launches

// SIMT:      count -1 -> 5, 0 launches
// SIMT-NEXT: count 4294967296 -> 5, 0 launches
// SIMT-NEXT: count 4294967299 -> 5, 0 launches
// SIMT-NEXT: count -9223372036854775808 -> 5, 0 launches
// SIMT-NEXT: count 9223372036854775807 -> 5, 0 launches
// SIMT-NEXT: count 1 -> 0, 1 launch on 1 blocks
// SIMT-NEXT: count 8 -> 0, 1 launch on 8 blocks

// CONSTANT: error: 'velkir.kernel_launch' op block count -1 does not fit the launch: it takes 0 to 4294967295 blocks
// WIDE: error: 'velkir.kernel_launch' op block count 4294967296 does not fit the launch: it takes 0 to 4294967295 blocks

// EDGES-NOT: return 5;
// EDGES:     k<<<4294967295, 0, __tolverndsl_stream>>>(
// EDGES-NOT: return 5;
// EDGES:     k<<<0, 0, __tolverndsl_stream>>>(

//--- host.mlir
!t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%t] : !t
    return
  }
  func.func @twice(%t: !t, %n: i64) attributes {velkir.host} {
    %c2 = arith.constant 2 : i64
    %m = arith.muli %n, %c2 : i64
    velkir.kernel_launch @k(%m) [%t] : !t
    return
  }
  func.func @ceil(%t: !t, %n: i64) attributes {velkir.host} {
    %c16 = arith.constant 16 : i64
    %m = arith.ceildivui %n, %c16 : i64
    velkir.kernel_launch @k(%m) [%t] : !t
    return
  }
}

//--- simt.mlir
!t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @s(%t: !t) attributes {velkir.device, velkir.pure_simt} {
    return
  }
  func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @s(%n) [%t] {simt_kernel = true, thread_dim = 32 : i64} : !t
    return
  }
}

//--- constant.mlir
!t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @h(%t: !t) attributes {velkir.host} {
    %blocks = arith.constant -1 : i64
    velkir.kernel_launch @k(%blocks) [%t] : !t
    return
  }
}

//--- constant-wide.mlir
!t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @h(%t: !t) attributes {velkir.host} {
    %blocks = arith.constant 4294967296 : i64
    velkir.kernel_launch @k(%blocks) [%t] : !t
    return
  }
}

//--- constant-edges.mlir
!t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
  func.func @h(%t: !t) attributes {velkir.host} {
    %most = arith.constant 4294967295 : i64
    %none = arith.constant 0 : i64
    velkir.kernel_launch @k(%most) [%t] : !t
    velkir.kernel_launch @k(%none) [%t] : !t
    return
  }
}

//--- main.cpp

// Test driver, appended to the emitted text.
#include "launch_hooks.h"

#include <climits>
#include <cstdio>

namespace {
qdlrtStream const stream = reinterpret_cast<qdlrtStream>(uintptr_t(0x5000));
int begins = 0;

int32_t onBegin(void*, const char*, const char*, uint64_t, uint32_t, uint32_t, void*,
                const ProfilingTensorV1*, uint64_t) noexcept {
    ++begins;
    return 0;
}

int32_t onEnd(void*) noexcept { return 0; }

template <typename Frame>
Frame makeFrame(const TolvernHostSchemaV2* schema) {
    static float data[64];
    Frame frame{};
    frame.header.magic = 0x544C4639U;
    frame.header.host_abi_version = 9;
    frame.header.schema_version = 2;
    frame.header.slot_count = 2;
    frame.header.frame_bytes = sizeof(frame);
    std::memcpy(frame.header.contract_digest, schema->contract_digest, 32);
    frame.slot0.ptr = data;
    frame.slot0.shape[0] = 64;
    frame.slot0.stride[0] = 1;
    return frame;
}

// Prints the status and what was launched, then forgets the launches.
void report(const char* what, long long count, int32_t status) {
    unsigned launches = tolverndsl_standin_launch_count();
    std::printf("%s %lld -> %d, %u launch%s", what, count, status, launches,
                launches == 1 ? "" : "es");
    if (const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0))
        std::printf(" on %u blocks", launch->config1[0]);
    tolverndsl_standin_reset_launches();
}
} // namespace

int main() {
    const long long counts[] = {-1, 1LL << 32, (1LL << 32) + 3, LLONG_MIN, LLONG_MAX,
                                1, 8, 0, 4294967295LL};
    auto frame = makeFrame<__tolverndsl_frame_h>(h__tolvern_schema_v2());
    for (long long count : counts) {
        frame.slot1 = count;
        report("count", count, h__tolvern_invoke_v9(stream, &frame, sizeof(frame)));
        std::printf("\n");
    }
    ProfilingCallbacksV1 table{1, sizeof(ProfilingCallbacksV1), nullptr, onBegin, onEnd};
    const long long profiled[] = {-1, 8};
    for (long long count : profiled) {
        frame.slot1 = count;
        begins = 0;
        report("profiled count", count,
               h__tolvern_invoke_profile_v1(stream, &frame, sizeof(frame), &table));
        std::printf(", %d begins\n", begins);
    }
    auto twice = makeFrame<__tolverndsl_frame_twice>(twice__tolvern_schema_v2());
    const long long halves[] = {2147483647LL, 2147483648LL, -4};
    for (long long count : halves) {
        twice.slot1 = count;
        report("twice", count, twice__tolvern_invoke_v9(stream, &twice, sizeof(twice)));
        std::printf("\n");
    }
    auto ceil = makeFrame<__tolverndsl_frame_ceil>(ceil__tolvern_schema_v2());
    const long long items[] = {17, 16, 0, 68719476720LL, 68719476721LL, -1};
    for (long long count : items) {
        ceil.slot1 = count;
        report("ceil", count, ceil__tolvern_invoke_v9(stream, &ceil, sizeof(ceil)));
        std::printf("\n");
    }
    return 0;
}

//--- simt-main.cpp

// Test driver, appended to the emitted text.
#include "launch_hooks.h"

#include <climits>
#include <cstdio>

int main() {
    static float data[64];
    qdlrtStream const stream = reinterpret_cast<qdlrtStream>(uintptr_t(0x5000));
    __tolverndsl_frame_h frame{};
    frame.header.magic = 0x544C4639U;
    frame.header.host_abi_version = 9;
    frame.header.schema_version = 2;
    frame.header.slot_count = 2;
    frame.header.frame_bytes = sizeof(frame);
    std::memcpy(frame.header.contract_digest, h__tolvern_schema_v2()->contract_digest, 32);
    frame.slot0.ptr = data;
    const long long counts[] = {-1, 1LL << 32, (1LL << 32) + 3, LLONG_MIN, LLONG_MAX, 1, 8};
    for (long long count : counts) {
        frame.slot1 = count;
        int32_t status = h__tolvern_invoke_v9(stream, &frame, sizeof(frame));
        unsigned launches = tolverndsl_standin_launch_count();
        std::printf("count %lld -> %d, %u launch%s", count, status, launches,
                    launches == 1 ? "" : "es");
        if (const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0))
            std::printf(" on %u blocks", launch->config1[0]);
        std::printf("\n");
        tolverndsl_standin_reset_launches();
    }
    return 0;
}
