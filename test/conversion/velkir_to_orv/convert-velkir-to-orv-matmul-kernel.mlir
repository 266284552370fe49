// A whole matmul kernel (the road's cube kernel: GM -> L1 through an nd2nz
// engine, L1 -> L0A/L0B, the matmul, L0C -> GM) lowers to the cube unit's
// copies and mmad, in program order, with no velkir operation and no guard
// left in the kernel.
//
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory),convert-velkir-to-orv)' | FileCheck %s
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory),convert-velkir-to-orv)' --mlir-print-op-generic | FileCheck %s --check-prefix=PROPS

// CHECK-LABEL: func.func @mm(
// CHECK-DAG: %[[C0I64:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[C1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C32I64:.*]] = arith.constant 32 : i64
// CHECK-DAG: %[[C0I32:.*]] = arith.constant 0 : i32
// CHECK-NOT: {{^ *(%[^ ]+ = )?"?velkir\.}}
// CHECK-NOT: scf.if
// CHECK: orvcube.copy_gm2l1 %{{.*}}, %[[C16]], %[[C16]], %[[C32I64]], %[[C1]], %[[C0I64]], %[[C0I64]], %[[C16]] l2_cache_ctl
// CHECK-NEXT: orvcube.copy_gm2l1 %{{.*}}, %[[C16]], %[[C16]], %[[C32I64]], %[[C1]], %[[C0I64]], %[[C0I64]], %[[C16]] l2_cache_ctl
// CHECK-NEXT: orvcube.copy_l12l0a %{{.*}}, %[[C0I32]], %[[C0I32]], %[[C1]], %[[C1]], %[[C1]], %[[C1]] :
// CHECK-NEXT: orvcube.copy_l12l0b %{{.*}}, %[[C0I32]], %[[C0I32]], %[[C1]], %[[C1]], %[[C1]], %[[C1]] :
// CHECK-NEXT: orvcube.mmad %{{.*}}, %[[C16]], %[[C16]], %[[C16]], %[[C0I32]]
// CHECK-NEXT: orvcube.copy_l0c2gm %{{.*}}, %[[C16]], %[[C16]], %[[C16]], %[[C16]], %[[C0I32]] l2_cache_ctl
// CHECK-NEXT: return
// CHECK-LABEL: func.func @mm_host(

// PROPS-COUNT-2: "orvcube.copy_gm2l1"{{.*}} <{dn2nz = false, dst_n_stride = 1 : i32, dst_stride = 0 : i32, k_start = 0 : i32, m_start = 0 : i32, mx_scale = false, nd2nz = true, smallc0_en = false}>
// PROPS: "orvcube.copy_l12l0a"{{.*}} <{transpose = false}>
// PROPS: "orvcube.copy_l12l0b"{{.*}} <{transpose = false}>
// PROPS: "orvcube.copy_l0c2gm"{{.*}} <{atomic_add = false, deq_scale = 1.000000e+00 : f32, nz2dn_en = false, nz2nd_en = true,
