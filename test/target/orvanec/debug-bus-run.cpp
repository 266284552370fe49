// The debug-bus copy of the dump texts, run on the host against a fake
// register window (the device primitives it calls are defined below):
//   - with the unlock value set, a read whose status never reports
//     completion is given up after six polls and the copy fails, leaving the
//     destination untouched; a read that completes copies its data words;
//   - without the unlock value, every copy fails at once and nothing is
//     written to the register window.
//
// REQUIRES: orvanec-syntax-check
// RUN: velkir-translate --mlir-to-orvanec %S/Inputs/scalar-dump-kernel.mlir > %t.h
// RUN: %orvanec-host-compile -D__NPU_ARCH__=3510 -DORV_DEBUG_BUS_UNLOCK_VALUE=0x5A5A0001U -include %t.h %s -o %t.on.o
// RUN: %orvanec-host-compile %orvanec-standin/launch_hooks.cpp -o %t.hooks.o
// RUN: %orvanec-host-link %t.on.o %t.hooks.o -o %t.on
// RUN: %t.on | FileCheck %s --check-prefix=ON
// RUN: %orvanec-host-compile -D__NPU_ARCH__=3510 -include %t.h %s -o %t.off.o
// RUN: %orvanec-host-link %t.off.o %t.hooks.o -o %t.off
// RUN: %t.off | FileCheck %s --check-prefix=OFF

// ON: stuck result 1 busy-reads 7 dst-written 0 unlock 5a5a0001
// ON-NEXT: ready result 0 busy-reads 3 dst 11 22 33 44 55 66 77 88
// OFF: stuck result 1 busy-reads 0 dst-written 0 window-writes 0
// OFF-NEXT: ready result 1 busy-reads 0 dst 0 0 0 0 0 0 0 0

#include <cstdio>

namespace {
// The register window, in 32-bit words.
uint32_t window[0x140 / 4];
unsigned busyReads = 0;
unsigned windowWrites = 0;
// The status reports completion from this read of it on (0: never).
unsigned readyFrom = 0;

bool inWindow(const void* address) {
    auto byte = reinterpret_cast<const unsigned char*>(address);
    auto begin = reinterpret_cast<const unsigned char*>(window);
    return byte >= begin && byte < begin + sizeof(window);
}
} // namespace

// The device primitives of the debug-bus path.
void dsb(mem_dsb_t) {}
void sync_all() {}
template <int cycles> void ringbuf_wait_rts_sync() {}
uint32_t ld_dev(__gm__ uint32_t* addr, int64_t offset) {
    addr += offset;
    if (addr == &window[0x130 / 4]) {
        ++busyReads;
        return readyFrom != 0 && busyReads >= readyFrom ? 0x80000000U : 0;
    }
    return *addr;
}
void st_dev(uint32_t value, __gm__ uint32_t* addr, int64_t offset) {
    addr += offset;
    if (inWindow(addr))
        ++windowWrites;
    *addr = value;
}

int main() {
    namespace bus = __orv_aicore::tolverndsl_debug92;
    auto busAddr = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window));
    for (unsigned i = 0; i < 8; ++i)
        window[0x110 / 4 + i] = 0x11 * (i + 1);
    __cbuf__ float* src = reinterpret_cast<__cbuf__ float*>(uintptr_t(0x40));

    // One 32-byte chunk from L1 whose read never completes.
    uint32_t dst[8] = {};
    readyFrom = 0;
    uint32_t result = bus::debug_bus_copy_local_to_gm_impl<OrvaneC::Hardware::L1, float>(
        reinterpret_cast<__gm__ float*>(dst), src, 32, busAddr);
    unsigned written = 0;
    for (uint32_t word : dst)
        written += word != 0;
#if defined(ORV_DEBUG_BUS_UNLOCK_VALUE)
    std::printf("stuck result %u busy-reads %u dst-written %u unlock %x\n", result, busyReads,
                written, window[0x078 / 4]);
#else
    std::printf("stuck result %u busy-reads %u dst-written %u window-writes %u\n", result,
                busyReads, written, windowWrites);
#endif

    // The same read completing on the third status read.
    busyReads = 0;
    readyFrom = 3;
    result = bus::debug_bus_copy_local_to_gm_impl<OrvaneC::Hardware::L1, float>(
        reinterpret_cast<__gm__ float*>(dst), src, 32, busAddr);
    std::printf("ready result %u busy-reads %u dst", result, busyReads);
    for (uint32_t word : dst)
        std::printf(" %x", word);
    std::printf("\n");
    return 0;
}
