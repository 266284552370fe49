// The road's mixed kernel (examples/mixed_kernel.mlir) goes through the
// default pipeline: the split leaves a cube half with the copies, the
// multiply and the L0C->UB store, and a vector half with the bias copy, the
// VF and the UB->GM copy, both in the kernel's group. The automatic
// synchronization hands the UB result from the cube to the vector core over
// one cross-core counter: the vector core primes it, the cube waits for the
// free UB, stores, and signals it ready; the first vector sub-block, the one
// the store writes to, waits for it, adds the bias, copies it out and frees
// it again; the cube drains both sub-blocks' arrivals at its end. The
// translation writes the group as one mixed kernel under the launched name,
// each half in its core branch, and the host stub launching it with the
// mixed kernel kind. No step is ordered by a full barrier. The text parses
// at both check levels.
//
// RUN: velkir-opt %velkir_src_root/examples/mixed_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.mlir
// RUN: FileCheck %s --check-prefix=SPLIT < %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s --strict-whitespace < %t.cpp
// RUN: FileCheck %s --check-prefix=NOBARRIER < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// SPLIT-NOT: func.func @mmbias(
// SPLIT-LABEL: func.func @mmbias_aiv(
// SPLIT-SAME: velkir.core = "aiv"
// SPLIT-SAME: velkir.kernel_group = "mmbias"
// SPLIT-NOT: orvcube.
// SPLIT: orvvec.copy_gm2ub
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
// SPLIT-LABEL: func.func @mmbias_host(

// One kernel, of the mixed task type; the VF function before it.
// CHECK-NOT: __global__
// CHECK: {{^}}__simd_vf__ inline void mmbias_vf0(
// CHECK-NOT: __global__
// CHECK: {{^}}__global__ __aicore__ void mmbias(KernelArgTensor_half_2d [[A:gm[0-9]+]]_arg, KernelArgTensor_half_2d [[B:gm[0-9]+]]_arg, KernelArgTensor_float_1d [[BIAS:gm[0-9]+]]_arg, KernelArgTensor_float_2d [[C:gm[0-9]+]]_arg)
// CHECK-NEXT: {{^}}{
// CHECK-NEXT: {{^}}    KERNEL_TASK_TYPE_DEFAULT(KERNEL_TYPE_MIX_AIC_1_2);
// The cube branch: A x B into L0C; the wait for the free UB, the store, the
// ready signal; the drain of both vector sub-blocks.
// CHECK: {{^}}    if ORVANE_IS_AIC {
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_copy_gm2l1_nd2nz({{.*}}, [[A]] + 0,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_copy_gm2l1_nd2nz({{.*}}, [[B]] + 0,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_mmad({{.*}}, 16, 16, 64,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_sync_intra_wait(PIPE_FIX, [[K:[0-9]+]]);
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_copy_l0c2ub(
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_sync_intra_arrive(PIPE_FIX, [[K]]);
// CHECK-NEXT: {{^}}        orv_sync_intra_wait(PIPE_FIX, [[K]]);
// CHECK-NEXT: {{^}}        orv_sync_intra_wait(PIPE_FIX, {{[0-9]+}});
// CHECK-NEXT: {{^}}    }
// CHECK-EMPTY:
// The vector branch: the prime; on the first sub-block the bias, the wait
// for the ready result, the VF, C back to GM, the free signal.
// CHECK-NEXT: {{^}}    if ORVANE_IS_AIV {
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        orv_sync_intra_arrive(PIPE_V, [[K]]);
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}        if (cmp{{[0-9]+}}) {
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            tolverndsl_92::tolverndsl_copy_gm2ub_align({{.*}}, (__gm__ float*)[[BIAS]] + 0,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            orv_sync_intra_wait(PIPE_V, [[K]]);
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            mmbias_vf0(
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ float*)[[C]] + 0,
// CHECK-NOT: {{^}}    }
// CHECK: {{^}}            orv_sync_intra_arrive(PIPE_MTE3, [[K]]);
// CHECK-NEXT: {{^}}        }
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}}
// CHECK-NOT: __global__
// The host launches the group under its name, as a mixed kernel.
// CHECK: __tolverndsl_profile->begin(__tolverndsl_profile->context, "mmbias", "mmbias", 1, 4U, 2U,
// CHECK: {{^}}    mmbias<<<1, 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0, __tolverndsl_frame->slot1, __tolverndsl_frame->slot2, __tolverndsl_frame->slot3);

// NOBARRIER-NOT: orv_sync();
