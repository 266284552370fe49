// RUN: velkir-opt --mlir-print-local-scope %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv | FileCheck %s
// The snapshot captured by the lowering is found by the target verification
// run after it in the same pipeline.
// RUN: velkir-opt --mlir-print-local-scope %s --split-input-file --allow-unregistered-dialect \
// RUN:   --pass-pipeline='builtin.module(convert-velkir-to-orv,velkir-verify-target-buffer-sync)' \
// RUN:   | FileCheck %s

// An unmarked kernel of GM and scalar arguments lowers: the arithmetic
// stays, a returned assumption is gone (its uses take its operand), and the
// unused placeholder of the GM argument does not survive the pattern run.

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @scalar_kernel
// CHECK-SAME:    (%[[G:.*]]: !velkir.tensor<{{.*}}>, %[[N:.*]]: i32) -> i32
// CHECK:         %[[C1:.*]] = arith.constant 1 : i32
// CHECK-NEXT:    %[[S:.*]] = arith.addi %[[N]], %[[C1]] : i32
// CHECK-NEXT:    return %[[S]] : i32
// CHECK-NOT:   velkir.assume_positive
func.func @scalar_kernel(%g: !gm, %n: i32) -> i32 attributes {velkir.device} {
  %c1 = arith.constant 1 : i32
  %s = arith.addi %n, %c1 : i32
  %p = velkir.assume_positive %s : i32
  return %p : i32
}

// -----

// A module without functions passes every step.
// CHECK-LABEL: module
// CHECK-NOT:   func.func
module {
}

// -----

// A marked declaration with a fresh fingerprint is proved again (a
// declaration has nothing to cover): it loses the fingerprint and is marked
// verified; it is not lowered.
// CHECK-LABEL: func.func private @declared
// CHECK-SAME:    velkir.buffer.sync_verified
// CHECK-NOT:     velkir.buffer.sync_snapshot
func.func private @declared() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "9FF07C2F41071E72BAE15808D7DBDFA2254E44EFF9DCDBC50A5327DD6F036A3F"}

// -----

// SIMT short vectors take the orvsimt type, in signatures and values alike.
// CHECK-LABEL: func.func @short_vectors
// CHECK-SAME:    (%[[V:.*]]: !orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"half2">
// CHECK-NEXT:    return %[[V]] : !orvsimt.simt_vector<"half2">
func.func @short_vectors(%v: !velkir.simt_vector<"half2">) -> !velkir.simt_vector<"half2"> attributes {velkir.device} {
  return %v : !velkir.simt_vector<"half2">
}

// -----

// Structural operations left without uses are removed, whole chains of them.
// CHECK-LABEL: func.func @dead_chain
// CHECK-NEXT:    return
func.func @dead_chain() attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %m = velkir.make_memref %p, %l : <ub, f16>, <<(16, 16)>, <(16, 1)>> -> <<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// A host function that launches kernels is not lowered: its typed view
// stays without a diagnostic.

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gmi8 = !velkir.tensor<<gm, i8>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @kernel(%x: i64) attributes {velkir.device} {
  return
}

// CHECK-LABEL: func.func @host
// CHECK:         velkir.dtype_view
// CHECK:         velkir.kernel_launch
func.func @host(%g: !gm, %a: i64) attributes {velkir.host} {
  %v = velkir.dtype_view %g {dtype = i8} : !gm
  "test.use"(%v) : (!gmi8) -> ()
  velkir.kernel_launch @kernel(%a) [%a] : i64
  return
}
