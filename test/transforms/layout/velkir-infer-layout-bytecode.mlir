// RUN: velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-infer-layout))' --emit-bytecode \
// RUN:   | velkir-opt | FileCheck %s

// The tail views the pass creates verify and read back from bytecode.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// CHECK-LABEL: func.func @tails
// CHECK: %[[W:.*]] = velkir.local_slice %{{.*}} {user_stride = [16, 1]} : {{.*}}, <(10, 16)>
// CHECK-NEXT: velkir.mem_copy %[[W]], %arg0
// CHECK: %[[R:.*]] = velkir.local_slice %{{.*}} {user_stride = [16, 1]} : {{.*}}, <(10, 16)>
// CHECK-NEXT: velkir.mem_copy %arg1, %[[R]]
func.func @tails(%g: !g10, %out: !g16, %l: !lay) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  velkir.mem_copy %out, %x using %e : !id l2_cache_ctl %z unit_flag %z : !g16, !ub
  return
}
