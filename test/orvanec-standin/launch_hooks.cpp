// Test-only hook library for compile-and-run tests of emitted host stubs:
// defines the three hooks that clang's GPU-language host mode calls for a
// triple-chevron launch and records every launch instead of running it.
// Compiled with the same flags as the emitted text; never shipped.

#include "c_api/orv_simd.h"
#include "launch_hooks.h"

#include <cstring>

namespace {
struct PendingConfiguration {
    dim3 config1;
    dim3 config2;
    unsigned long long config3 = 0;
    unsigned long long config4 = 0;
};

constexpr unsigned kMaxLaunches = 64;
PendingConfiguration pending;
TolvernStandinLaunch launches[kMaxLaunches];
unsigned launchCount = 0;
} // namespace

extern "C" unsigned __cudaPushCallConfiguration(dim3 config1, dim3 config2,
                                                __orv_standin::LaunchArg config3,
                                                __orv_standin::LaunchArg config4) {
    pending.config1 = config1;
    pending.config2 = config2;
    pending.config3 = config3.bits;
    pending.config4 = config4.bits;
    return 0;
}

// Called by the kernel's host stub: hands the pushed configuration back.
extern "C" int __cudaPopCallConfiguration(dim3* config1, dim3* config2,
                                          size_t* config3, void* config4) {
    *config1 = pending.config1;
    *config2 = pending.config2;
    *config3 = static_cast<size_t>(pending.config3);
    *static_cast<qdlrtStream*>(config4) =
        reinterpret_cast<qdlrtStream>(static_cast<uintptr_t>(pending.config4));
    return 0;
}

extern "C" int cudaLaunchKernel(const void*, dim3 config1, dim3 config2, void** args,
                                size_t config3, qdlrtStream config4) {
    if (launchCount == kMaxLaunches)
        return 1;
    TolvernStandinLaunch& launch = launches[launchCount++];
    launch.config1[0] = config1.x;
    launch.config1[1] = config1.y;
    launch.config1[2] = config1.z;
    launch.config2[0] = config2.x;
    launch.config2[1] = config2.y;
    launch.config2[2] = config2.z;
    launch.config3 = config3;
    launch.config4 = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(config4));
    launch.firstArgumentBits = 0;
    if (args && args[0])
        std::memcpy(&launch.firstArgumentBits, args[0], sizeof(launch.firstArgumentBits));
    return 0;
}

extern "C" unsigned tolverndsl_standin_launch_count() { return launchCount; }

extern "C" const TolvernStandinLaunch* tolverndsl_standin_launch(unsigned index) {
    return index < launchCount ? &launches[index] : nullptr;
}

extern "C" void tolverndsl_standin_reset_launches() { launchCount = 0; }
