// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Forms of the kernel, host and system operations: the queries infer their
// result type, a launch without arguments writes no type list, and the core
// of the communication operations is a keyword (a quoted one reads the same).

!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @queries
// GENERIC-LABEL: sym_name = "queries"
func.func @queries() {
  // CHECK: %{{.*}} = velkir.get_block_idx{{$}}
  // GENERIC: "velkir.get_block_idx"() : () -> i64
  %0 = velkir.get_block_idx
  // CHECK: velkir.get_block_num{{$}}
  %1 = velkir.get_block_num
  // CHECK: velkir.get_core_id{{$}}
  %2 = velkir.get_core_id
  // CHECK: velkir.get_subblock_dim{{$}}
  %3 = velkir.get_subblock_dim
  // CHECK: velkir.get_subblock_id{{$}}
  %4 = velkir.get_subblock_id
  // CHECK: velkir.get_system_cycle{{$}}
  %5 = velkir.get_system_cycle
  // CHECK: velkir.get_status {velkir.mark}
  %6 = velkir.get_status {velkir.mark}
  // CHECK: velkir.get_squeeze_status{{$}}
  %7 = velkir.get_squeeze_status
  // CHECK: %{{.*}} = velkir.is_aic{{$}}
  // GENERIC: "velkir.is_aic"() : () -> i1
  %8 = velkir.is_aic
  // CHECK: velkir.is_aiv{{$}}
  %9 = velkir.is_aiv
  return
}

func.func private @kernel()

// CHECK-LABEL: func.func @launches
// GENERIC-LABEL: sym_name = "launches"
func.func @launches(%n: i64, %f: f32, %t: !gm) {
  // CHECK: velkir.kernel_launch @kernel(%{{.*}}) []{{$}}
  // GENERIC: "velkir.kernel_launch"(%{{.*}}) <{callee = @kernel, dyn_ub_buf = 0 : i64, simt_kernel = false, thread_dim = 0 : i64}> : (i64) -> ()
  velkir.kernel_launch @kernel(%n) []
  // CHECK: velkir.kernel_launch @kernel(%{{.*}}) [%{{.*}}, %{{.*}}] {thread_dim = 128 : i64} : i64, f32
  velkir.kernel_launch @kernel(%n) [%n, %f] {thread_dim = 128 : i64} : i64, f32
  // CHECK: velkir.kernel_launch @kernel(%{{.*}}) [%{{.*}}] {dyn_ub_buf = 4 : i64, simt_kernel = true} : !velkir.tensor<<gm, f32>
  velkir.kernel_launch @kernel(%n) [%t] {dyn_ub_buf = 4 : i64, simt_kernel = true, thread_dim = 0 : i64} : !gm
  return
}

// CHECK-LABEL: func.func @communication
// GENERIC-LABEL: sym_name = "communication"
func.func @communication(%t: !gm, %o: i32, %c: i64, %a: i64, %v: f32) {
  // CHECK: %[[H:.*]] = velkir.xcomm_init %{{.*}}, %{{.*}} core aiv : <<gm, f32>
  // GENERIC: "velkir.xcomm_init"(%{{.*}}, %{{.*}}) <{core = 1 : i32}> : (!velkir.tensor<{{.*}}>, i32) -> i64
  %h = velkir.xcomm_init %t, %o core "aiv" : !gm
  // CHECK: velkir.xcomm_drain %[[H]], %{{.*}} core aic{{$}}
  velkir.xcomm_drain %h, %c core aic
  // CHECK: velkir.xcomm_drain %[[H]], %{{.*}} core aic{{$}}
  velkir.xcomm_drain %h, %c core "aic"
  // CHECK: velkir.read_nbi %[[H]], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} core aiv{{$}}
  velkir.read_nbi %h, %c, %a, %a, %a core aiv
  // CHECK: velkir.write_nbi %[[H]], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} core aic : f32
  velkir.write_nbi %h, %c, %a, %v, %a core aic : f32
  return
}
