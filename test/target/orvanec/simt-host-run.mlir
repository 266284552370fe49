// A pure-SIMT kernel launched by a host function: the text parses at both
// check levels, and the host stub compiled with the stand-in launch hooks
// returns 0 after one launch with the block shape and thread count of the
// launch. A pure-SIMT module includes the SIMT header even when no kernel
// holds a VF region.
//
// REQUIRES: orvanec-syntax-check
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/simt.mlir > %t/simt.cpp
// RUN: FileCheck %s --check-prefix=INCLUDES < %t/simt.cpp
// RUN: %orvanec-syntax-check %t/simt.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/simt.cpp
// RUN: cat %t/simt.cpp %t/main.cpp > %t/run.cpp
// RUN: %orvanec-host-compile %t/run.cpp -o %t/run.o
// RUN: %orvanec-host-compile %orvanec-standin/launch_hooks.cpp -o %t/hooks.o
// RUN: %orvanec-host-link %t/run.o %t/hooks.o -o %t/run
// RUN: %t/run | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %t/no-vf.mlir > %t/no-vf.cpp
// RUN: FileCheck %s --check-prefix=INCLUDES < %t/no-vf.cpp
// RUN: %orvanec-syntax-check %t/no-vf.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/no-vf.cpp

// INCLUDES: {{^}}// TOLVERNDSL_HOST_ABI_VERSION=9
// INCLUDES-NEXT: {{^}}#include "simt_api/orv_simt.h"
// INCLUDES-NEXT: {{^}}#include "qdl/qdl_rt.h"

// CHECK: code 0 launches 1 grid 2 3 4 threads 128 data 1

//--- simt.mlir
!t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @s(%t: !t, %n: i64) attributes {velkir.core = "aiv", velkir.device, velkir.pure_simt} {
    %g = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
    orvsimt.vf(%g, %n : memref<64xf32>, i64) {
    ^bb0(%a: memref<64xf32>, %m: i64):
      %x = orvsimt.thread_idx {axis = "x"} : i32
      orvsimt.vf_yield
    } {threads = 128 : i64}
    return
  }
  func.func @h(%t: !t, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @s(%n) [%t, %n] {simt_kernel = true, thread_dim = 128 : i64, block_shape = array<i64: 2, 3, 4>} : !t, i64
    return
  }
}

//--- no-vf.mlir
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

//--- main.cpp

// Test driver, appended to the emitted text.
#include "launch_hooks.h"

#include <cstdio>

int main() {
    static float data[64];
    __tolverndsl_frame_h frame{};
    frame.header.magic = 0x544C4639U;
    frame.header.host_abi_version = 9;
    frame.header.schema_version = 2;
    frame.header.slot_count = 2;
    frame.header.frame_bytes = sizeof(frame);
    std::memcpy(frame.header.contract_digest, h__tolvern_schema_v2()->contract_digest, 32);
    frame.slot0.ptr = data;
    frame.slot0.shape[0] = 64;
    frame.slot0.stride[0] = 1;
    frame.slot1 = 6;
    int32_t code = h__tolvern_invoke_v9(nullptr, &frame, sizeof(frame));
    const TolvernStandinLaunch* launch = tolverndsl_standin_launch(0);
    std::printf("code %d launches %u grid %u %u %u threads %u data %d\n", code,
                tolverndsl_standin_launch_count(), launch->config1[0],
                launch->config1[1], launch->config1[2], launch->config2[0],
                launch->firstArgumentBits == reinterpret_cast<uintptr_t>(data));
    return 0;
}
