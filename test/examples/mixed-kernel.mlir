// The road's mixed kernel (examples/mixed_kernel.mlir) goes through the pass
// pipeline: the split leaves a cube half with the copies, the multiply, the
// L0C->UB store and the flag it raises, and a vector half with the bias
// copy, the wait on that flag, the VF and the UB->GM copy, both in the
// kernel's group. The translation writes the group as one mixed kernel
// under the launched name, the flag's arrival in the cube branch and its
// wait in the vector branch, and the host stub launching it with the mixed
// kernel kind. The text parses at both check levels.
//
// RUN: velkir-opt %velkir_src_root/examples/mixed_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state{auto-buffer-sync=false}, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, velkir-verify-target-buffer-sync)' -o %t.mlir
// RUN: FileCheck %s --check-prefix=SPLIT < %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s --strict-whitespace < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// SPLIT-NOT: func.func @mmbias(
// SPLIT-LABEL: func.func @mmbias_aiv(
// SPLIT-SAME: velkir.core = "aiv"
// SPLIT-SAME: velkir.kernel_group = "mmbias"
// SPLIT-NOT: orvcube.
// SPLIT: orvvec.copy_gm2ub
// SPLIT-NOT: orvcube.
// SPLIT: orvvec.sync_intra_wait v,
// SPLIT-NOT: orvcube.
// SPLIT: orvvec.vf(
// SPLIT-NOT: orvcube.
// SPLIT: orvvec.copy_ub2gm
// SPLIT-NOT: orvcube.
// SPLIT-LABEL: func.func @mmbias_aic(
// SPLIT-SAME: velkir.core = "aic"
// SPLIT-SAME: velkir.kernel_group = "mmbias"
// SPLIT-NOT: orvvec.
// SPLIT: orvcube.mmad
// SPLIT-NOT: orvvec.
// SPLIT: orvcube.copy_l0c2ub
// SPLIT-NOT: orvvec.
// SPLIT: orvcube.sync_intra_arrive fixpipe
// SPLIT-NOT: orvvec.
// SPLIT-LABEL: func.func @mmbias_host(

// One kernel, of the mixed task type; the VF function before it.
// CHECK-NOT: __global__
// CHECK: {{^}}__simd_vf__ inline void mmbias_vf0(
// CHECK-NOT: __global__
// CHECK: {{^}}__global__ __aicore__ void mmbias(KernelArgTensor_half_2d [[A:gm[0-9]+]]_arg, KernelArgTensor_half_2d [[B:gm[0-9]+]]_arg, KernelArgTensor_float_1d [[BIAS:gm[0-9]+]]_arg, KernelArgTensor_float_2d [[C:gm[0-9]+]]_arg)
// CHECK-NEXT: {{^}}{
// CHECK-NEXT: {{^}}    KERNEL_TASK_TYPE_DEFAULT(KERNEL_TYPE_MIX_AIC_1_2);
// The cube branch: A x B into L0C, stored to UB, then the flag.
// CHECK: {{^}}    if ORVANE_IS_AIC {
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_copy_gm2l1_nd2nz({{.*}}, [[A]] + 0,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_copy_gm2l1_nd2nz({{.*}}, [[B]] + 0,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_mmad({{.*}}, 16, 16, 64,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_copy_l0c2ub(
// CHECK-NEXT: {{^}}        orv_sync();
// CHECK-NEXT: {{^}}        orv_sync_intra_arrive(PIPE_FIX, 0);
// CHECK-NEXT: {{^}}        orv_sync();
// CHECK-NEXT: {{^}}    }
// CHECK-EMPTY:
// The vector branch, on the first sub-block: the bias, the wait for the
// flag, the VF, C back to GM.
// CHECK-NEXT: {{^}}    if ORVANE_IS_AIV {
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        if (cmp{{[0-9]+}}) {
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            tolverndsl_92::tolverndsl_copy_gm2ub_align({{.*}}, (__gm__ float*)[[BIAS]] + 0,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            orv_sync_intra_wait(PIPE_V, 0);
// CHECK-NEXT: {{^}}            orv_sync();
// CHECK-NEXT: {{^}}            mmbias_vf0(
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ float*)[[C]] + 0,
// CHECK-NOT: orv_sync_intra
// CHECK: {{^}}    }
// CHECK-NEXT: {{^}}}
// CHECK-NOT: __global__
// The host launches the group under its name, as a mixed kernel.
// CHECK: __tolverndsl_profile->begin(__tolverndsl_profile->context, "mmbias", "mmbias", 1, 4U, 2U,
// CHECK: {{^}}    mmbias<<<1, 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0, __tolverndsl_frame->slot1, __tolverndsl_frame->slot2, __tolverndsl_frame->slot3);
