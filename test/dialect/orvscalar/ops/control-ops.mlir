// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Custom forms of the waits and the queries. Defaults never print and are
// restored when the text is read back.

// CHECK-LABEL: func.func @waits
func.func @waits(%flag: memref<8xi32>, %i: index, %v: i32) -> i1 {
  // CHECK: orvscalar.cube_busy_wait %{{.*}}[%{{.*}}], %{{.*}} : memref<8xi32>, i32
  orvscalar.cube_busy_wait %flag[%i], %v : memref<8xi32>, i32
  // Written defaults are left out.
  // CHECK: orvscalar.cube_busy_wait %{{.*}}[%{{.*}}], %{{.*}} : memref<8xi32>, i32
  orvscalar.cube_busy_wait %flag[%i], %v {cmp = 1 : i32, pause_nops = 50 : i64} : memref<8xi32>, i32
  // CHECK: orvscalar.vec_busy_wait %{{.*}}[%{{.*}}], %{{.*}} {cmp = 0 : i32, pause_nops = 10 : i64} : memref<8xi32>, i32
  orvscalar.vec_busy_wait %flag[%i], %v {cmp = 0 : i32, pause_nops = 10 : i64} : memref<8xi32>, i32
  // CHECK: orvscalar.vec_busy_wait %{{.*}}[%{{.*}}], %{{.*}} {cmp = 2 : i32} : memref<8xi32>, i32
  orvscalar.vec_busy_wait %flag[%i], %v {cmp = 2 : i32, pause_nops = 50 : i64} : memref<8xi32>, i32
  // CHECK: orvscalar.vec_busy_wait %{{.*}}[%{{.*}}], %{{.*}} {pause_nops = 7 : i64} : memref<8xi32>, i32
  orvscalar.vec_busy_wait %flag[%i], %v {pause_nops = 7 : i64} : memref<8xi32>, i32
  // CHECK: orvscalar.try_wait %{{.*}}[%{{.*}}], %{{.*}} : memref<8xi32>, i32
  %ok = orvscalar.try_wait %flag[%i], %v : memref<8xi32>, i32
  // CHECK: orvscalar.try_wait %{{.*}}[%{{.*}}], %{{.*}} {cmp = 5 : i32} : memref<8xi32>, i32
  %ok5 = orvscalar.try_wait %flag[%i], %v {cmp = 5 : i32} : memref<8xi32>, i32
  return %ok : i1
}

// CHECK-LABEL: func.func @queries
func.func @queries() -> (i64, i1) {
  // CHECK: orvscalar.get_block_idx{{$}}
  %0 = orvscalar.get_block_idx
  // CHECK: orvscalar.get_block_num{{$}}
  %1 = orvscalar.get_block_num
  // CHECK: orvscalar.get_core_id{{$}}
  %2 = orvscalar.get_core_id
  // CHECK: orvscalar.get_subblock_id{{$}}
  %3 = orvscalar.get_subblock_id
  // CHECK: orvscalar.get_subblock_dim{{$}}
  %4 = orvscalar.get_subblock_dim
  // CHECK: orvscalar.get_vf_len{{$}}
  %5 = orvscalar.get_vf_len
  // CHECK: orvscalar.get_system_cycle{{$}}
  %6 = orvscalar.get_system_cycle
  // CHECK: orvscalar.get_status{{$}}
  %7 = orvscalar.get_status
  // CHECK: orvscalar.get_squeeze_status{{$}}
  %8 = orvscalar.get_squeeze_status
  // CHECK: orvscalar.is_aic{{$}}
  %9 = orvscalar.is_aic
  // CHECK: orvscalar.is_aiv {tag}{{$}}
  %10 = orvscalar.is_aiv {tag}
  // The implied result types.
  // CHECK: return %{{.*}}, %{{.*}} : i64, i1
  return %0, %9 : i64, i1
}
