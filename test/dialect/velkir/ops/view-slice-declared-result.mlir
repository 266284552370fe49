// A view may declare a result that is less static than the one it infers
// (a dynamic extent where a constant tile gives a static one). Its custom
// form then writes the declared type, so that printing reads back as the
// same operation; with the inferred type nothing is added.
// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s

!ub = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!dyn = !velkir.tensor<<ub, f16>, <<(16, -1)>, <(64, 1)>>, <<(16, -1)>, <(64, 1)>>, identity>

// CHECK-LABEL: func.func @declared_dynamic_result
func.func @declared_dynamic_result(%a: !ub) -> (!dyn, !dyn) {
  %c32 = arith.constant 32 : i64
  %td = velkir.make_tile(%c32) : <(16, -1)>
  %z = velkir.make_coord() : <(0, 0)>
  // CHECK: velkir.tile_slice %{{.*}}, %{{.*}}, %{{.*}} : <<ub, f16>, {{.*}}>, <(16, -1)>, <(0, 0)> -> !velkir.tensor<<ub, f16>, <<(16, -1)>, <(64, 1)>>, <<(16, -1)>, <(64, 1)>>, identity>
  %declared = "velkir.tile_slice"(%a, %td, %z) : (!ub, !velkir.tile<(16, -1)>, !velkir.coord<(0, 0)>) -> !dyn
  // CHECK: velkir.tile_slice %{{.*}}, %{{.*}}, %{{.*}} : <<ub, f16>, {{.*}}>, <(16, -1)>, <(0, 0)>{{$}}
  %inferred = velkir.tile_slice %a, %td, %z : !ub, <(16, -1)>, <(0, 0)>
  return %declared, %declared : !dyn, !dyn
}
