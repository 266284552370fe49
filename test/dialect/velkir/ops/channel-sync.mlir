// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic > %t.generic
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | diff %t.generic -
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | diff %t.generic -
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | diff %t.generic -

// Custom forms of the channel, resource and wait operations. Every form
// prints back as written, also through generic text and bytecode, with an
// unchanged generic print. Defaults (`cmp` 1, `pause_nops` 50,
// `reset_sync_id` true) are left out of the custom form and held in the
// properties.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmu = !velkir.tensor<<gm, ui32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @channels
func.func @channels(%a: !ub, %b: !ub, %c: !ub) {
  // CHECK: %[[CH:.*]] = velkir.make_channel(%{{.*}}, %{{.*}}, %{{.*}}) : !velkir.tensor<<ub, f16>, {{.*}}>, !velkir.tensor<<ub, f16>, {{.*}}>, !velkir.tensor<<ub, f16>, {{.*}}> -> <!velkir.tensor<<ub, f16>, {{.*}}>, 3, same_core>
  %ch = velkir.make_channel(%a, %b, %c) : !ub, !ub, !ub -> <!ub, 3, same_core>
  // CHECK: velkir.channel_produce %[[CH]] : <!velkir.tensor<<ub, f16>, {{.*}}>, 3, same_core> -> <<ub, f16>, {{.*}}>
  %p = velkir.channel_produce %ch : <!ub, 3, same_core> -> !ub
  // The full channel type is read too.
  // CHECK: velkir.channel_consume %[[CH]] : <!velkir.tensor<<ub, f16>, {{.*}}>, 3, same_core> -> <<ub, f16>, {{.*}}>
  %q = velkir.channel_consume %ch : !velkir.channel<!ub, 3, same_core> -> !ub
  // CHECK: velkir.make_channel(%{{.*}}, %{{.*}}) {velkir.channel.kind = 1 : i32, velkir.channel.sync_ids = array<i64: 15, 0>} : {{.*}} -> <!velkir.tensor<<ub, f16>, {{.*}}>, 2, cross_core>
  %x = velkir.make_channel(%a, %b) {velkir.channel.kind = 1 : i32, velkir.channel.sync_ids = array<i64: 15, 0>} : !ub, !ub -> <!ub, 2, cross_core>
  return
}

// GENERIC-LABEL: sym_name = "resources"
// CHECK-LABEL: func.func @resources
func.func @resources(%a: !ub) {
  // CHECK: %[[R:.*]] = velkir.channel_resource{{$}}
  // GENERIC: "velkir.channel_resource"() : () -> none
  %r = velkir.channel_resource
  // CHECK: velkir.channel_slot %{{.*}}, %[[R]] {slot = 1 : i64} : <<ub, f16>, {{.*}}>{{$}}
  // GENERIC: "velkir.channel_slot"(%{{.*}}, %{{.*}}) <{slot = 1 : i64}> : (!velkir.tensor<{{.*}}>, none) -> !velkir.tensor<{{.*}}>
  %s = velkir.channel_slot %a, %r {slot = 1 : i64} : !ub
  // CHECK: %[[B:.*]] = velkir.buffer_resource %{{.*}} : <<ub, f16>, {{.*}}>{{$}}
  // GENERIC: "velkir.buffer_resource"(%{{.*}}) : (!velkir.tensor<{{.*}}>) -> i64
  %b = velkir.buffer_resource %a : !ub
  // CHECK: velkir.buffer_resource %{{.*}} {cross_core} : <<ub, f16>
  // GENERIC: "velkir.buffer_resource"(%{{.*}}) <{cross_core}> : (!velkir.tensor<{{.*}}>) -> i64
  %bx = velkir.buffer_resource %a {cross_core} : !ub
  // CHECK: velkir.buffer_read_completion %[[B]] : i64
  velkir.buffer_read_completion %b : i64
  // CHECK: velkir.sync_resource{{$}}
  // GENERIC: "velkir.sync_resource"() : () -> i64
  %y = velkir.sync_resource
  // CHECK: velkir.sync_mutex_resource{{$}}
  // GENERIC: "velkir.sync_mutex_resource"() : () -> i64
  %m = velkir.sync_mutex_resource
  // CHECK: velkir.resource_boundary{{$}}
  // GENERIC: "velkir.resource_boundary"() <{reset_sync_id = true}> : () -> ()
  velkir.resource_boundary
  // CHECK: velkir.resource_boundary{{$}}
  velkir.resource_boundary {reset_sync_id = true}
  // CHECK: velkir.resource_boundary {reset_sync_id = false}{{$}}
  // GENERIC: "velkir.resource_boundary"() <{reset_sync_id = false}> : () -> ()
  velkir.resource_boundary {reset_sync_id = false}
  return
}

// GENERIC-LABEL: sym_name = "waits"
// CHECK-LABEL: func.func @waits
func.func @waits(%g: !gm, %u: !gmu, %k: !velkir.coord<(1, 2)>, %v: i32, %w: ui32) {
  // CHECK: velkir.cube_busy_wait %{{.*}}, %{{.*}}, %{{.*}} : <<gm, i32>, {{.*}}>, <(1, 2)>, i32{{$}}
  // GENERIC: "velkir.cube_busy_wait"(%{{.*}}, %{{.*}}, %{{.*}}) <{cmp = 1 : i32, pause_nops = 50 : i64}>
  velkir.cube_busy_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
  // CHECK: velkir.cube_busy_wait %{{.*}}, %{{.*}}, %{{.*}} {cmp = 2 : i32} : <<gm, i32>
  velkir.cube_busy_wait %g, %k, %v {cmp = 2 : i32, pause_nops = 50 : i64} : !gm, !velkir.coord<(1, 2)>, i32
  // CHECK: velkir.vec_busy_wait %{{.*}}, %{{.*}}, %{{.*}} {pause_nops = 0 : i64} : <<gm, ui32>, {{.*}}>, <(1, 2)>, ui32{{$}}
  // GENERIC: "velkir.vec_busy_wait"(%{{.*}}, %{{.*}}, %{{.*}}) <{cmp = 1 : i32, pause_nops = 0 : i64}>
  velkir.vec_busy_wait %u, %k, %w {pause_nops = 0 : i64} : !gmu, !velkir.coord<(1, 2)>, ui32
  // CHECK: velkir.try_wait %{{.*}}, %{{.*}}, %{{.*}} {cmp = 5 : i32} : <<gm, i32>, {{.*}}>, <(1, 2)>, i32{{$}}
  // GENERIC: "velkir.try_wait"(%{{.*}}, %{{.*}}, %{{.*}}) <{cmp = 5 : i32}> : ({{.*}}) -> i1
  %t = velkir.try_wait %g, %k, %v {cmp = 5 : i32} : !gm, !velkir.coord<(1, 2)>, i32
  // CHECK: velkir.try_wait %{{.*}}, %{{.*}}, %{{.*}} : <<gm, i32>
  // GENERIC: "velkir.try_wait"(%{{.*}}, %{{.*}}, %{{.*}}) <{cmp = 1 : i32}> : ({{.*}}) -> i1
  %t1 = velkir.try_wait %g, %k, %v : !gm, !velkir.coord<(1, 2)>, i32
  return
}

// A generic busy wait created without attributes holds both defaults.
// GENERIC-LABEL: sym_name = "generic_defaults"
// GENERIC: "velkir.cube_busy_wait"(%{{.*}}, %{{.*}}, %{{.*}}) <{cmp = 1 : i32, pause_nops = 50 : i64}>
// CHECK-LABEL: func.func @generic_defaults
// CHECK: velkir.cube_busy_wait %{{.*}}, %{{.*}}, %{{.*}} : <<gm, i32>
func.func @generic_defaults(%g: !gm, %k: !velkir.coord<(1, 2)>, %v: i32) {
  "velkir.cube_busy_wait"(%g, %k, %v) : (!gm, !velkir.coord<(1, 2)>, i32) -> ()
  return
}
