// RUN: velkir-opt %s --split-input-file --test-velkir-pointer-pair-rewrite | FileCheck %s
// RUN: velkir-opt %s --split-input-file --test-velkir-pointer-pair-rewrite --test-velkir-pointer-pair-rewrite | FileCheck %s

// A tensor re-made over the pointer of a tensor of another element type
// becomes a dtype view (global memory) or a storage cast at offset 0 (on
// chip) of that tensor, when the replacement satisfies its own rules. The
// output is verified; a second run finds nothing left to change.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gm8 = !velkir.tensor<<gm, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!span = !velkir.tensor<<gm, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @global_memory
// CHECK-SAME: (%[[G:[^:]*]]:
// CHECK-NEXT: %[[V:.*]] = velkir.dtype_view %[[G]] {dtype = i8}
// CHECK-NEXT: %[[W:.*]] = velkir.dtype_view %[[G]] {dtype = i8}
// CHECK-NEXT: return %[[V]], %[[W]]
func.func @global_memory(%g: !gm16, %l: !velkir.layout<<(16, 64)>, <(64, 1)>>) -> (!gm8, !gm8) {
  %p = velkir.extract_pointer %g {dtype = i8} : !gm16
  %a = velkir.make_memref %p, %l : <gm, i8>, <<(16, 64)>, <(64, 1)>> -> <<gm, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
  %b = velkir.make_memref %p, %l : <gm, i8>, <<(16, 64)>, <(64, 1)>> -> <<gm, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
  return %a, %b : !gm8, !gm8
}

// A pair that only keeps the byte span has no dtype view of its type: it
// stays as written.
// CHECK-LABEL: func.func @span_only
// CHECK: velkir.extract_pointer
// CHECK-NEXT: velkir.make_memref
// CHECK-NOT: velkir.dtype_view
func.func @span_only(%g: !gm16, %l: !velkir.layout<<(32, 32)>, <(32, 1)>>) -> !span {
  %p = velkir.extract_pointer %g {dtype = i8} : !gm16
  %a = velkir.make_memref %p, %l : <gm, i8>, <<(32, 32)>, <(32, 1)>> -> <<gm, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  return %a : !span
}

// -----

!ub16 = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub8 = !velkir.tensor<<ub, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>

// On chip, a pair over an allocation becomes a storage cast, also inside a
// loop body; a pair over an argument stays, since a storage cast cannot
// prove the argument's address aligned. The pointer another pair still
// uses stays; one left without uses is erased.
// CHECK-LABEL: func.func @on_chip
// CHECK-SAME: (%[[U:[^:]*]]:
// CHECK: %[[A:.*]] = "velkir.onchip_alloc"
// CHECK-NOT: velkir.extract_pointer %[[A]]
// CHECK: scf.for
// CHECK-NEXT: velkir.storage_cast %[[A]] {dtype = i8} :
// CHECK: %[[P:.*]] = velkir.extract_pointer %[[U]] {dtype = i8}
// CHECK-NEXT: velkir.make_memref %[[P]]
func.func @on_chip(%u: !ub16, %l16: !velkir.layout<<(16, 32)>, <(32, 1)>>, %l: !velkir.layout<<(16, 64)>, <(64, 1)>>, %lb: index, %ub: index, %st: index) -> !ub8 {
  %a = "velkir.onchip_alloc"(%l16) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !ub16
  %pa = velkir.extract_pointer %a {dtype = i8} : !ub16
  scf.for %i = %lb to %ub step %st {
    %t = velkir.make_memref %pa, %l : <ub, i8>, <<(16, 64)>, <(64, 1)>> -> <<ub, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
  }
  %pu = velkir.extract_pointer %u {dtype = i8} : !ub16
  %tu = velkir.make_memref %pu, %l : <ub, i8>, <<(16, 64)>, <(64, 1)>> -> <<ub, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
  return %tu : !ub8
}
