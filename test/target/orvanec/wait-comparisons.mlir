// The comparison each `cmp` value selects, in the orders the descriptions
// of the operations give: a busy wait leaves its loop when
// "<element> <comparison> <value>" holds (0 to 5: !=, ==, <, <=, >, >=),
// while try_wait answers the comparison of its own order (0 to 5: ==, !=,
// >=, >, <=, <).
//
// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: FileCheck %s --check-prefix=DOC --input-file=%velkir_src_root/dialect/orvscalar/ops/ControlOps.td

// DOC:      class OrvScalar_BusyWaitOp<
// DOC:      `cmp` selects the comparison (0 to 5: !=, ==, <, <=, >, >=)
// DOC:      def OrvScalar_TryWaitOp
// DOC:      selects the comparison (0 to 5: ==, !=, >=, >, <=, <)

// CHECK-LABEL: void k(
// CHECK: if (wait_val{{[0-9]+}} != arg{{[0-9]+}}) break;
// CHECK: if (wait_val{{[0-9]+}} == arg{{[0-9]+}}) break;
// CHECK: if (wait_val{{[0-9]+}} < arg{{[0-9]+}}) break;
// CHECK: if (wait_val{{[0-9]+}} <= arg{{[0-9]+}}) break;
// CHECK: if (wait_val{{[0-9]+}} > arg{{[0-9]+}}) break;
// CHECK: if (wait_val{{[0-9]+}} >= arg{{[0-9]+}}) break;
// CHECK: try_wait{{[0-9]+}} = (orv_load_dev(wait_ptr{{[0-9]+}}) == arg{{[0-9]+}});
// CHECK: try_wait{{[0-9]+}} = (orv_load_dev(wait_ptr{{[0-9]+}}) != arg{{[0-9]+}});
// CHECK: try_wait{{[0-9]+}} = (orv_load_dev(wait_ptr{{[0-9]+}}) >= arg{{[0-9]+}});
// CHECK: try_wait{{[0-9]+}} = (orv_load_dev(wait_ptr{{[0-9]+}}) > arg{{[0-9]+}});
// CHECK: try_wait{{[0-9]+}} = (orv_load_dev(wait_ptr{{[0-9]+}}) <= arg{{[0-9]+}});
// CHECK: try_wait{{[0-9]+}} = (orv_load_dev(wait_ptr{{[0-9]+}}) < arg{{[0-9]+}});
!t = !velkir.tensor<<gm, i32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
module {
  func.func @k(%t: !t, %v: i32) attributes {velkir.core = "aiv", velkir.device} {
    %g = memref.alloc() {velkir.arg_index = 0 : i64} : memref<8xi32>
    %c0 = arith.constant 0 : index
    orvscalar.vec_busy_wait %g[%c0], %v {cmp = 0 : i32} : memref<8xi32>, i32
    orvscalar.vec_busy_wait %g[%c0], %v {cmp = 1 : i32} : memref<8xi32>, i32
    orvscalar.vec_busy_wait %g[%c0], %v {cmp = 2 : i32} : memref<8xi32>, i32
    orvscalar.vec_busy_wait %g[%c0], %v {cmp = 3 : i32} : memref<8xi32>, i32
    orvscalar.vec_busy_wait %g[%c0], %v {cmp = 4 : i32} : memref<8xi32>, i32
    orvscalar.vec_busy_wait %g[%c0], %v {cmp = 5 : i32} : memref<8xi32>, i32
    %w0 = orvscalar.try_wait %g[%c0], %v {cmp = 0 : i32} : memref<8xi32>, i32
    %w1 = orvscalar.try_wait %g[%c0], %v {cmp = 1 : i32} : memref<8xi32>, i32
    %w2 = orvscalar.try_wait %g[%c0], %v {cmp = 2 : i32} : memref<8xi32>, i32
    %w3 = orvscalar.try_wait %g[%c0], %v {cmp = 3 : i32} : memref<8xi32>, i32
    %w4 = orvscalar.try_wait %g[%c0], %v {cmp = 4 : i32} : memref<8xi32>, i32
    %w5 = orvscalar.try_wait %g[%c0], %v {cmp = 5 : i32} : memref<8xi32>, i32
    return
  }
  func.func @h(%t: !t, %v: i32, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%t, %v] : !t, i32
    return
  }
}
