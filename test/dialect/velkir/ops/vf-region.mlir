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

// Forms of the vector-function region operations. A body ending in a bare
// `vf_yield` prints without it and the parser puts it back; `unroll` 1 is
// left out of the dictionary.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @regions
func.func @regions(%a: !ub, %i: index) {
  // CHECK: velkir.vf(%{{.*}}, %{{.*}} : !velkir.tensor<<ub, f16>, {{.*}}>, index) {
  // CHECK-NEXT: ^bb0(%{{.*}}: !velkir.tensor<<ub, f16>, {{.*}}>, %{{.*}}: index):
  // CHECK-NEXT: arith.addi
  // CHECK-NEXT: } {unroll = 4 : i64, velkir.vf_mode = "simd"}
  // GENERIC: "velkir.vf"(%{{.*}}, %{{.*}}) <{unroll = 4 : i64}> ({
  // GENERIC: "velkir.vf_yield"() : () -> ()
  // GENERIC-NEXT: }) {velkir.vf_mode = "simd"}
  velkir.vf(%a, %i : !ub, index) {
  ^bb0(%t: !ub, %j: index):
    %k = arith.addi %j, %j : index
    velkir.vf_yield
  } {unroll = 4 : i64, velkir.vf_mode = "simd"}

  // Without operands: a blank and the region after the name; `unroll` 1 is
  // left out, and the terminator the parser adds is held.
  // CHECK: velkir.vf {
  // CHECK-NEXT: }{{$}}
  // GENERIC: "velkir.vf"() <{unroll = 1 : i64}> ({
  // GENERIC-NEXT: "velkir.vf_yield"() : () -> ()
  velkir.vf {
  }
  // CHECK: velkir.vf {
  // CHECK-NEXT: }{{$}}
  velkir.vf {
    velkir.vf_yield
  } {unroll = 1 : i64}

  // A terminator with attributes is printed.
  // CHECK: velkir.vf {
  // CHECK-NEXT: velkir.vf_yield {note = 1 : i64}
  // CHECK-NEXT: }
  velkir.vf {
    velkir.vf_yield {note = 1 : i64}
  }

  // An entry block without a terminator gets one.
  // CHECK: velkir.vf(%{{.*}} : index) {
  // CHECK-NEXT: ^bb0(%{{.*}}: index):
  // CHECK-NEXT: }{{$}}
  velkir.vf(%i : index) {
  ^bb0(%j: index):
  }
  return
}

// CHECK-LABEL: func.func @small_ops
// GENERIC-LABEL: sym_name = "small_ops"
func.func @small_ops() {
  // CHECK: %{{.*}} = velkir.get_vf_len{{$}}
  // GENERIC: "velkir.get_vf_len"() : () -> i64
  %0 = velkir.get_vf_len
  // CHECK: velkir.vf_scope_begin {group = 0 : i64, mode = "simd"}{{$}}
  // GENERIC: "velkir.vf_scope_begin"() <{group = 0 : i64, mode = "simd"}> : () -> ()
  velkir.vf_scope_begin {group = 0 : i64, mode = "simd"}
  // CHECK: velkir.vf_scope_end {group = 0 : i64}{{$}}
  // GENERIC: "velkir.vf_scope_end"() <{group = 0 : i64}> : () -> ()
  velkir.vf_scope_end {group = 0 : i64}
  // CHECK: velkir.vf_scope_begin {group = 1 : i64, mode = "simt", threads = 64 : i64}{{$}}
  // GENERIC: "velkir.vf_scope_begin"() <{group = 1 : i64, mode = "simt", threads = 64 : i64}> : () -> ()
  velkir.vf_scope_begin {group = 1 : i64, mode = "simt", threads = 64 : i64}
  velkir.vf_scope_end {group = 1 : i64}
  return
}

// The body rule by mode: orvvec operations in a SIMD body, orvsimt ones
// (other than orvsimt.vf) in a SIMT body, structured control flow and arith
// in every mode, at any depth.
// CHECK-LABEL: func.func @modes
func.func @modes(%n: index) {
  // CHECK: orvvec.sync_all
  velkir.vf {
    "orvvec.sync_all"() : () -> ()
  } {velkir.vf_mode = "simd"}
  velkir.vf(%n : index) {
  ^bb0(%m: index):
    %c0 = arith.constant 0 : index
    %c1 = index.constant 1
    scf.for %i = %c0 to %m step %c1 {
      "orvvec.sync_all"() : () -> ()
    }
  } {velkir.vf_mode = "simd"}
  velkir.vf(%n : index) {
  ^bb0(%m: index):
    %c0 = arith.constant 0 : index
    %p = arith.cmpi eq, %m, %c0 : index
    scf.if %p {
      %x = arith.addi %m, %m : index
    }
  }
  velkir.vf {
    "orvsimt.syncthreads"() : () -> ()
  } {velkir.vf_mode = "simt", velkir.vf_threads = 32 : i64}
  return
}

// The velkir operations each mode lists. A SIMT body reads UB elements
// through memref_load, which accepts UB only inside a SIMT VF.
// CHECK-LABEL: func.func @velkir_in_modes
func.func @velkir_in_modes(%t: !ub) {
  // CHECK: velkir.memref_load
  velkir.vf(%t : !ub) {
  ^bb0(%u: !ub):
    %c = velkir.make_coord() : <(1, 2)>
    %v = velkir.memref_load %u, %c : !ub, <(1, 2)>
    %p = velkir.scalar_ptr %u, %c : !ub, !velkir.coord<(1, 2)> -> !velkir.ptr<ub, f16>
    %l = velkir.extract_layout %u : !ub
  } {velkir.vf_mode = "simt", velkir.vf_threads = 32 : i64}
  // CHECK: velkir.extract_physical_layout
  velkir.vf(%t : !ub) {
  ^bb0(%u: !ub):
    %l = velkir.extract_physical_layout %u : !ub
    %p = velkir.extract_pointer %u : !ub
  } {velkir.vf_mode = "simd"}
  return
}
