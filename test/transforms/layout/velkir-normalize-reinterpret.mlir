// RUN: velkir-opt --mlir-print-local-scope %s -pass-pipeline='builtin.module(func.func(velkir-normalize-reinterpret))' | FileCheck %s
// RUN: velkir-opt %s -pass-pipeline='builtin.module(func.func(velkir-normalize-reinterpret))' --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s

// Every reinterpret view becomes nothing, a local slice or a storage cast;
// the output verifies and reads back from bytecode.

!big = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!win = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!i8 = !velkir.tensor<<ub, i8>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!any = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(-1, 1)>>, <<(32, 32)>, <(-1, 1)>>, identity>
!strided = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(32, 1)>>, <<(16, 16)>, <(32, 1)>>, identity>
!layout = !velkir.layout<<(32, 32)>, <(32, 1)>>

// CHECK-LABEL: func.func @identity
// CHECK-NOT: reinterpret_view
// CHECK-NOT: local_slice
// CHECK: %[[B:.*]] = "velkir.onchip_alloc"
// CHECK: velkir.ub_copy %[[B]], %[[B]]
func.func @identity(%l: !layout) {
  %b = "velkir.onchip_alloc"(%l) : (!layout) -> !big
  %t = velkir.make_tile() : <(32, 32)>
  %v = velkir.reinterpret_view %b, %t {dtype = f16, preserve_layout} : !big, <(32, 32)>
  velkir.ub_copy %v, %b : !big, !big
  return
}

// CHECK-LABEL: func.func @window
// CHECK: %[[S:.*]] = velkir.local_slice %{{.*}}, %{{.*}} {front.tag = 3 : i64, offset_bytes = 32 : i64, velkir.reinterpret.explicit_packing}
// CHECK-NOT: velkir.reinterpret
// CHECK: velkir.ub_copy %[[S]]
func.func @window(%l: !layout, %d: !win) {
  %b = "velkir.onchip_alloc"(%l) : (!layout) -> !big
  %t = velkir.make_tile() : <(16, 16)>
  %v = velkir.reinterpret_view %b, %t {dtype = f16, offset_bytes = 32, front.tag = 3 : i64} : !big, <(16, 16)>
  velkir.ub_copy %v, %d : !win, !win
  return
}

// CHECK-LABEL: func.func @cast
// CHECK: %[[T:.*]] = velkir.make_tile
// CHECK: %[[C:.*]] = velkir.storage_cast %{{.*}} {dtype = i8} : {{.*}} -> <<ub, i8>
// CHECK-NOT: %[[T]]
// CHECK: velkir.ub_copy %[[C]]
func.func @cast(%l: !layout) {
  %b = "velkir.onchip_alloc"(%l) : (!layout) -> !big
  %t = velkir.make_tile() : <(32, 64)>
  %v = velkir.reinterpret_view %b, %t {dtype = i8} : !big, <(32, 64)>
  velkir.ub_copy %v, %v : !i8, !i8
  return
}

// CHECK-LABEL: func.func @user_stride
// CHECK: %[[S:.*]] = velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} {user_stride = [32, 1]} :
// CHECK: velkir.ub_copy %[[S]]
func.func @user_stride(%l: !layout) {
  %b = "velkir.onchip_alloc"(%l) : (!layout) -> !big
  %t = velkir.make_tile() : <(16, 16)>
  %v = velkir.reinterpret_view %b, %t {dtype = f16, user_stride = [32, 1]} : !big, <(16, 16)>
  velkir.ub_copy %v, %v : !strided, !strided
  return
}

// A preserving window with a stride of its own keeps the source's physical
// layout through the marker.
// CHECK-LABEL: func.func @preserving
// CHECK: %[[S:.*]] = velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} {user_stride = [32, 1], velkir.reinterpret.preserve_layout}
// CHECK: velkir.ub_copy %[[S]], %[[S]]
func.func @preserving(%l: !layout) {
  %b = "velkir.onchip_alloc"(%l) : (!layout) -> !big
  %t = velkir.make_tile() : <(32, 32)>
  %w = velkir.reinterpret_view %b, %t {dtype = f16, user_stride = [32, 1], preserve_layout} : !big, <(32, 32)>
  velkir.ub_copy %w, %w : !big, !big
  return
}

// An identity window whose declared stride is looser than the source's is
// not dropped: its user would change type.
// CHECK-LABEL: func.func @looser_type
// CHECK: %[[S:.*]] = velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} {velkir.reinterpret.preserve_layout} : {{.*}} -> !velkir.tensor<<ub, f16>, <<(32, 32)>, <(-1, 1)>>
// CHECK: velkir.ub_copy %[[S]], %[[S]] : <<ub, f16>, <<(32, 32)>, <(-1, 1)>>
func.func @looser_type(%l: !layout) {
  %b = "velkir.onchip_alloc"(%l) : (!layout) -> !big
  %t = velkir.make_tile() : <(32, 32)>
  %v = "velkir.reinterpret_view"(%b, %t) <{dtype = f16, preserve_layout}> : (!big, !velkir.tile<(32, 32)>) -> !any
  velkir.ub_copy %v, %v : !any, !any
  return
}

// Views in a loop body and a view of a view are all rewritten in one run.
// CHECK-LABEL: func.func @nested
// CHECK: scf.for
// CHECK: %[[A:.*]] = velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} {velkir.reinterpret.explicit_packing}
// CHECK: velkir.local_slice %[[A]], %{{[^ ]*}} {offset_bytes = 32 : i64, velkir.reinterpret.explicit_packing}
// CHECK-NOT: reinterpret_view
// CHECK: return
func.func @nested(%l: !layout, %n: index) {
  %b = "velkir.onchip_alloc"(%l) : (!layout) -> !big
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    %t = velkir.make_tile() : <(32, 32)>
    %t16 = velkir.make_tile() : <(16, 16)>
    %v = velkir.reinterpret_view %b, %t {dtype = f16} : !big, <(32, 32)>
    %w = velkir.reinterpret_view %v, %t16 {dtype = f16, offset_bytes = 32} : !big, <(16, 16)>
    velkir.ub_copy %w, %w : !win, !win
  }
  return
}
