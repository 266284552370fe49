// The host stub of the road's SIMT kernel (examples/simt_kernel.mlir
// through the default pipeline) compiles, links with the stand-in launch
// hooks and runs: a good frame launches the kernel once on its one block
// with the first tensor's data, a frame with a wrong contract digest returns
// 3 and launches nothing.
//
// REQUIRES: orvanec-syntax-check
// RUN: split-file %s %t
// RUN: velkir-opt %velkir_src_root/examples/simt_kernel.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t/relu.cpp
// RUN: cat %t/relu.cpp %t/main.cpp > %t/run.cpp
// RUN: %orvanec-host-compile %t/run.cpp -o %t/run.o
// RUN: %orvanec-host-compile %orvanec-standin/launch_hooks.cpp -o %t/hooks.o
// RUN: %orvanec-host-link %t/run.o %t/hooks.o -o %t/run
// RUN: %t/run | FileCheck %s

// CHECK: good 0 launches 1 blocks 1 1 1 dyn 0 stream 1 data 1
// CHECK-NEXT: digest 3 launches 1

//--- main.cpp

// Test driver, appended to the emitted text.
#include "launch_hooks.h"

#include <cstdio>

int main() {
    static float x[1024], y[1024];
    qdlrtStream const stream = reinterpret_cast<qdlrtStream>(uintptr_t(0x5000));
    __tolverndsl_frame_relu_host frame{};
    frame.header.magic = 0x544C4639U;
    frame.header.host_abi_version = 9;
    frame.header.schema_version = 2;
    frame.header.slot_count = 2;
    frame.header.frame_bytes = sizeof(frame);
    std::memcpy(frame.header.contract_digest, relu_host__tolvern_schema_v2()->contract_digest, 32);
    float* data[] = {x, y};
    KernelArgTensor_float_1d* slots[] = {&frame.slot0, &frame.slot1};
    for (int i = 0; i < 2; ++i) {
        slots[i]->ptr = data[i];
        slots[i]->shape[0] = 1024;
        slots[i]->stride[0] = 1;
    }

    int32_t code = relu_host__tolvern_invoke_v9(stream, &frame, sizeof(frame));
    const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0);
    if (!launch)
        return 1;
    std::printf("good %d launches %u blocks %u %u %u dyn %u stream %d data %d\n", code,
                tolverndsl_standin_launch_count(), launch->config1[0], launch->config1[1],
                launch->config1[2], launch->config2[0], launch->config3 == 0x5000,
                launch->firstArgumentBits == reinterpret_cast<uintptr_t>(x));

    frame.header.contract_digest[0] ^= 1;
    code = relu_host__tolvern_invoke_v9(stream, &frame, sizeof(frame));
    std::printf("digest %d launches %u\n", code, tolverndsl_standin_launch_count());
    return 0;
}
