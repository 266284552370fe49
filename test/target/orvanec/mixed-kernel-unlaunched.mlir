// The road's mixed kernel without its host launcher translates like the
// other kernel kinds: the group's parameters come from its functions'
// arguments, which the split copied from the one kernel, and every GM
// allocation is bound by its argument index. The text parses.
//
// RUN: sed -e '/^func.func @mmbias_host/,/^}/d' %velkir_src_root/examples/mixed_kernel.mlir > %t.source.mlir
// RUN: not grep -q kernel_launch %t.source.mlir
// RUN: velkir-opt %t.source.mlir --pass-pipeline='%velkir_pipeline' -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}

// CHECK: {{^}}__global__ __aicore__ void mmbias(KernelArgTensor_half_2d [[A:gm[0-9]+]]_arg, KernelArgTensor_half_2d [[B:gm[0-9]+]]_arg, KernelArgTensor_float_1d [[BIAS:gm[0-9]+]]_arg, KernelArgTensor_float_2d [[C:gm[0-9]+]]_arg)
// CHECK-NEXT: {{^}}{
// CHECK-NEXT: {{^}}    KERNEL_TASK_TYPE_DEFAULT(KERNEL_TYPE_MIX_AIC_1_2);
// CHECK-NEXT: {{^}}    __gm__ half* [[A]] = [[A]]_arg.ptr;
// CHECK-NEXT: {{^}}    __gm__ half* [[B]] = [[B]]_arg.ptr;
// CHECK-NEXT: {{^}}    __gm__ float* [[BIAS]] = [[BIAS]]_arg.ptr;
// CHECK-NEXT: {{^}}    __gm__ float* [[C]] = [[C]]_arg.ptr;
// CHECK-NOT: tolvern_invoke
