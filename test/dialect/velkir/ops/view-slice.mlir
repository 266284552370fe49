// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Custom forms of the view and slice operations and the result types they
// infer (the generic form shows the inferred types). Every form prints back
// as written, also after a trip through generic text and MLIR bytecode.

!gm16 = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!slot = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 8)>, <(8, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!nest = !velkir.tensor<<gm, f16>, <<(4, (8, 16))>, <(128, (16, 1))>>, <<(4, (8, 16))>, <(128, (16, 1))>>, identity>
!gm4 = !velkir.tensor<<gm, f16>, <<(2, 3, 10, 40)>, <(1200, 400, 40, 1)>>, <<(2, 3, 10, 40)>, <(1200, 400, 40, 1)>>, identity>

// CHECK-LABEL: func.func @tile_slices
func.func @tile_slices(%g: !gm16, %nz: !nz, %l1nz: !l1nz, %g4: !gm4, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(1, 2)>
  // CHECK: velkir.tile_slice %{{.*}}, %{{.*}}, %{{.*}} : <<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>, <(16, 16)>, <(1, 2)>
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<gm, f16>, <<(16, 16)>, <(48, 1)>>, <<(16, 16)>, <(48, 1)>>, identity>
  %0 = velkir.tile_slice %g, %t, %c : !gm16, <(16, 16)>, <(1, 2)>
  // The last tile of an axis that the tile does not divide is partial.
  %t2 = velkir.make_tile() : <(16, 20)>
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<gm, f16>, <<(16, 8)>, <(48, 1)>>,
  %1 = velkir.tile_slice %g, %t2, %c : !gm16, <(16, 20)>, <(1, 2)>
  // A dynamic tile leaf with an alignment over an identity GM tensor.
  %t3 = velkir.make_tile(%n) : <(16, -1), align = [1, 16]>
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<gm, f16>, <<(16, -1)>, <(48, 1)>>,
  %2 = velkir.tile_slice %g, %t3, %c : !gm16, <(16, -1), align = [1, 16]>, <(1, 2)>
  // A tile leaf off the fractal grid that covers its whole axis at
  // coordinate zero.
  %t4 = velkir.make_tile() : <(16, 8)>
  %z = velkir.make_coord() : <(0, 0)>
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<gm, f16>, <<(16, 8)>, <(8, 1)>>, {{.*}}, nd2nz>
  %3 = velkir.tile_slice %nz, %t4, %z : !nz, <(16, 8)>, <(0, 0)>
  // Off the row step on an L1 NZ parent, with every trailing axis covered.
  %t5 = velkir.make_tile() : <(8, 32)>
  %c5 = velkir.make_coord() : <(3, 0)>
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<l1, f16>, <<(8, 32)>, <(32, 1)>>, {{.*}}, nd2nz>
  %4 = velkir.tile_slice %l1nz, %t5, %c5 : !l1nz, <(8, 32)>, <(3, 0)>
  // A tile of rank 2 slices the two trailing axes; a tile larger than its
  // axis gives the axis.
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<gm, f16>, <<(10, 8)>, <(40, 1)>>, <<(10, 8)>, <(40, 1)>>, identity>
  %5 = velkir.tile_slice %g4, %t4, %z : !gm4, <(16, 8)>, <(0, 0)>
  return
}

// An on-chip tile stays inside its tensor: the last tile of each axis, a
// partial last tile and a run-time coordinate are accepted; on GM a
// coordinate is not bounded.
// CHECK-LABEL: func.func @tile_slices_in_bounds
func.func @tile_slices_in_bounds(%u: !ub16, %g: !gm16, %i: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %last = velkir.make_coord() : <(1, 1)>
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 16)>, <(32, 1)>>,
  %0 = velkir.tile_slice %u, %t, %last : !ub16, <(16, 16)>, <(1, 1)>
  %t12 = velkir.make_tile() : <(16, 12)>
  %c2 = velkir.make_coord() : <(0, 2)>
  // GENERIC: "velkir.tile_slice"{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 8)>, <(32, 1)>>,
  %1 = velkir.tile_slice %u, %t12, %c2 : !ub16, <(16, 12)>, <(0, 2)>
  %dyn = velkir.make_coord(%i) : <(-1, 0)>
  // CHECK: velkir.tile_slice %{{.*}}, %{{.*}}, %{{.*}} : <<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>, <(16, 16)>, <(-1, 0)>
  %2 = velkir.tile_slice %u, %t, %dyn : !ub16, <(16, 16)>, <(-1, 0)>
  %past = velkir.make_coord() : <(4, 3)>
  // CHECK: velkir.tile_slice %{{.*}}, %{{.*}}, %{{.*}} : <<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>, <(16, 16)>, <(4, 3)>
  %3 = velkir.tile_slice %g, %t, %past : !gm16, <(16, 16)>, <(4, 3)>
  return
}

// CHECK-LABEL: func.func @local_slices
func.func @local_slices(%u: !ub16, %n: i64) {
  %t = velkir.make_tile() : <(16, 10)>
  // CHECK: velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} : <<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>, <(16, 10)>
  // GENERIC: "velkir.local_slice"(%{{.*}}, %{{.*}}) <{offset_bytes = 0 : i64}> : {{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 10)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  %0 = velkir.local_slice %u, %t : !ub16, <(16, 10)>
  // An empty offset group is no offset operand.
  // CHECK: velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} : <<ub
  %1 = velkir.local_slice %u, %t offset() : !ub16, <(16, 10)>
  // offset_bytes 0 is elided, 16 printed.
  // CHECK: velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} : <<ub
  %2 = velkir.local_slice %u, %t {offset_bytes = 0 : i64} : !ub16, <(16, 10)>
  // CHECK: velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} {offset_bytes = 16 : i64} : <<ub
  %3 = velkir.local_slice %u, %t {offset_bytes = 16} : !ub16, <(16, 10)>
  // A run-time offset with its witness.
  %o = velkir.assume_positive %n : i64
  // CHECK: velkir.local_slice %{{[^ ]*}}, %{{[^ ]*}} offset(%{{.*}}) : <<ub
  // GENERIC: "velkir.local_slice"(%{{.*}}, %{{.*}}, %{{.*}}) <{offset_bytes = 0 : i64}>
  %4 = velkir.local_slice %u, %t offset(%o) : !ub16, <(16, 10)>
  // Explicit strides and re-anchoring.
  // GENERIC: "velkir.local_slice"{{.*}}user_stride = [64, 1]{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 10)>, <(64, 1)>>, <<(16, 16)>, <(64, 1)>>, identity>
  %5 = velkir.local_slice %u, %t {user_stride = [64, 1]} : !ub16, <(16, 10)>
  %t16 = velkir.make_tile() : <(16, 16)>
  // CHECK: velkir.local_slice {{.*}} {layout_map = 1 : i64} : <<ub
  // GENERIC: "velkir.local_slice"{{.*}}layout_map = 1 : i64{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, {{.*}}, nd2nz>
  %6 = velkir.local_slice %u, %t16 {layout_map = 1} : !ub16, <(16, 16)>
  // A slice standing for a layout-preserving reinterpretation keeps the
  // parent's strides and physical layout.
  %t1632 = velkir.make_tile() : <(16, 32)>
  // CHECK: velkir.local_slice {{.*}} {velkir.reinterpret.preserve_layout} : <<ub
  // GENERIC: "velkir.local_slice"{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  %8 = velkir.local_slice %u, %t1632 {velkir.reinterpret.preserve_layout} : !ub16, <(16, 32)>
  // On a reinterpretation only `preserve_layout` preserves.
  // GENERIC: "velkir.reinterpret_view"{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  %9 = velkir.reinterpret_view %u, %t1632 {dtype = f16, velkir.reinterpret.preserve_layout} : !ub16, <(16, 32)>
  // A window that ends exactly at the parent capacity.
  // CHECK: {offset_bytes = 1024 : i64}
  %7 = velkir.local_slice %u, %t16 {offset_bytes = 1024} : !ub16, <(16, 16)>
  return
}

// CHECK-LABEL: func.func @memref_slices
func.func @memref_slices(%g: !gm32, %nest: !nest, %n: i64) {
  %c = velkir.make_coord() : <(1, -2)>
  // CHECK: velkir.memref_slice %{{[^,]*}}, %{{[^ ]*}} : <<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>, <(1, -2)>
  // GENERIC: "velkir.memref_slice"{{.*}} -> !velkir.tensor<<gm, f32>, <<(1, 8)>, <(8, 1)>>, <<(1, 8)>, <(8, 1)>>, identity>
  %0 = velkir.memref_slice %g, %c : !gm32, <(1, -2)>
  %s = velkir.assume_positive %n : i64
  %z = velkir.make_shape(%s) : <(-1, 1)>
  %i = velkir.make_coord() : <(2, -2)>
  // CHECK: velkir.memref_slice %{{[^,]*}}, %{{[^,]*}}, %{{[^ ]*}} : <<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>, <(2, -2)>, !velkir.shape<(-1, 1)>
  // GENERIC: "velkir.memref_slice"{{.*}} -> !velkir.tensor<<gm, f32>, <<(-1, 8)>, <(8, 1)>>,
  %1 = velkir.memref_slice %g, %i, %z : !gm32, <(2, -2)>, !velkir.shape<(-1, 1)>
  // A keep marker keeps a whole subtree; intervals keep the nesting.
  %k = velkir.make_coord() : <(1, -2)>
  // GENERIC: "velkir.memref_slice"{{.*}} -> !velkir.tensor<<gm, f16>, <<(1, (8, 16))>, <(128, (16, 1))>>,
  %3 = velkir.memref_slice %nest, %k : !nest, <(1, -2)>
  %ni = velkir.make_coord() : <(1, (2, 3))>
  %nz = velkir.make_shape() : <(1, (4, 8))>
  // GENERIC: "velkir.memref_slice"{{.*}} -> !velkir.tensor<<gm, f16>, <<(1, (4, 8))>, <(128, (16, 1))>>,
  %4 = velkir.memref_slice %nest, %ni, %nz : !nest, <(1, (2, 3))>, !velkir.shape<(1, (4, 8))>
  // A trailing comma without sizes is the point form.
  // CHECK: velkir.memref_slice %{{[^,]*}}, %{{[^ ]*}} : <<gm
  %2 = velkir.memref_slice %g, %c, : !gm32, <(1, -2)>
  return
}

// CHECK-LABEL: func.func @views
func.func @views(%g: !gm32, %n: i64, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // CHECK: velkir.permute_view %{{.*}} dims = [1, 0] : <<gm, f32>
  // GENERIC: "velkir.permute_view"(%{{.*}}) <{dims = array<i64: 1, 0>}> {{.*}} -> !velkir.tensor<<gm, f32>, <<(8, 4)>, <(1, 8)>>, <<(8, 4)>, <(1, 8)>>, identity>
  %0 = velkir.permute_view %g dims = [1, 0] : !gm32
  // The full dense array form reads the same.
  // CHECK: velkir.permute_view %{{.*}} dims = [0, 1] : <<gm, f32>
  %1 = velkir.permute_view %g dims = array<i64: 0, 1> : !gm32
  // CHECK: velkir.reshape_view %{{.*}} new_shape = [4, -1](%{{.*}}) : <<gm, f32>
  // GENERIC: "velkir.reshape_view"(%{{.*}}, %{{.*}}) <{new_shape = array<i64: 4, -1>}> {{.*}} -> !velkir.tensor<<gm, f32>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>
  %2 = velkir.reshape_view %g new_shape = [4, -1](%n) : !gm32
  // CHECK: velkir.reshape_view %{{.*}} new_shape = [2, 16] : <<gm, f32>
  %3 = velkir.reshape_view %g new_shape = [2, 16] : !gm32
  // CHECK: velkir.dtype_view %{{.*}} {dtype = f16} : <<gm, f32>
  // GENERIC: "velkir.dtype_view"(%{{.*}}) <{dtype = f16}> {{.*}} -> !velkir.tensor<<gm, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>
  %4 = velkir.dtype_view %g {dtype = f16} : !gm32
  %slot = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !slot
  %t = velkir.make_tile() : <(16, 16)>
  // CHECK: velkir.reinterpret_view %{{[^,]*}}, %{{[^ ]*}} {dtype = i8} : <<ub, f16>
  // GENERIC: "velkir.reinterpret_view"{{.*}} -> !velkir.tensor<<ub, i8>, <<(16, 16)>, <(16, 1)>>,
  %5 = velkir.reinterpret_view %slot, %t {dtype = i8} : !slot, <(16, 16)>
  // The same element type is a window.
  // CHECK: velkir.reinterpret_view %{{[^,]*}}, %{{[^ ]*}} {dtype = f16, offset_bytes = 32 : i64} : <<ub, f16>
  // GENERIC: "velkir.reinterpret_view"{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  %6 = velkir.reinterpret_view %slot, %t {dtype = f16, offset_bytes = 32} : !slot, <(16, 16)>
  // CHECK: velkir.reinterpret_view %{{[^,]*}}, %{{[^ ]*}} {dtype = f16, preserve_layout} : <<ub, f16>
  // GENERIC: "velkir.reinterpret_view"{{.*}} -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  %t2 = velkir.make_tile() : <(16, 32)>
  %7 = velkir.reinterpret_view %slot, %t2 {dtype = f16, preserve_layout} : !slot, <(16, 32)>
  // CHECK: velkir.storage_cast %{{.*}} {dtype = i8} : <<ub, f16>, {{.*}} -> <<ub, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
  %8 = velkir.storage_cast %slot {dtype = i8} : !slot -> !velkir.tensor<<ub, i8>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
  // CHECK: velkir.storage_cast %{{.*}} {dtype = i8, offset_bytes = 16 : i64} : <<ub, f16>
  %9 = velkir.storage_cast %slot {dtype = i8, offset_bytes = 16} : !slot -> !velkir.tensor<<ub, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// CHECK-LABEL: func.func @selects
func.func @selects(%s: i64, %a: !ub16, %b: !ub16) -> !ub16 {
  // CHECK: velkir.tensor_select %{{.*}}, %{{.*}}, %{{.*}} : !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
  %0 = velkir.tensor_select %s, %a, %b : !ub16
  // A window of a selection is bounded by the smaller candidate.
  %t = velkir.make_tile() : <(16, 16)>
  %1 = velkir.local_slice %0, %t {offset_bytes = 1024} : !ub16, <(16, 16)>
  return %0 : !ub16
}

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @l0_windows
func.func @l0_windows(%a: !l0a, %c: !l0c) {
  // A compact full permutation swaps the two axes of an L0A fractal.
  %t = velkir.make_tile() : <(32, 16)>
  // CHECK: velkir.local_slice {{.*}} {velkir.inferred_compact_full_permutation} : <<l0a
  // GENERIC: "velkir.local_slice"{{.*}} -> !velkir.tensor<<l0a, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
  %0 = velkir.local_slice %a, %t {velkir.inferred_compact_full_permutation} : !l0a, <(32, 16)>
  // An f32 accumulator window starts on a 1024-byte boundary.
  %t2 = velkir.make_tile() : <(16, 16)>
  // CHECK: velkir.local_slice {{.*}} {offset_bytes = 1024 : i64} : <<l0c
  %1 = velkir.local_slice %c, %t2 {offset_bytes = 1024} : !l0c, <(16, 16)>
  return
}
