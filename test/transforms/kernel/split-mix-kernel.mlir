// RUN: velkir-opt %s --split-mix-kernel --split-input-file --verify-diagnostics | FileCheck %s

// A mixed kernel becomes its vector half then its cube half; the store of
// the vector half is wrapped in a one-trip loop. A host function holding cube
// work is left alone.
// CHECK-LABEL: func.func @k_aiv
// CHECK-SAME: velkir.core = "aiv"
// CHECK-SAME: velkir.kernel_group = "k"
// CHECK-NOT: orvcube.mmad
// CHECK-DAG: %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[C1:.*]] = arith.constant 1 : index
// CHECK: scf.for %{{.*}} = %[[C0]] to %[[C1]] step %[[C1]] {
// CHECK-NEXT: orvvec.storealign
// CHECK-NEXT: }
// CHECK-NEXT: return
// CHECK-LABEL: func.func @k_aic
// CHECK-SAME: velkir.core = "aic"
// CHECK-SAME: velkir.kernel_group = "k"
// CHECK-NEXT: orvcube.mmad
// CHECK-NEXT: return
// CHECK-NOT: func.func @k(
// CHECK-LABEL: func.func @host
// CHECK-NOT: velkir.core
// CHECK: orvcube.mmad
func.func @k(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
             %m: !orvvec.mask, %l0c: memref<256xf32, 5>,
             %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32)
    attributes {velkir.device} {
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}
func.func @host(%o: index, %l0c: memref<256xf32, 5>,
                %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32)
    attributes {velkir.host} {
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}

// -----

// SSBUF placement outside the MIX capacity fails with the module unchanged.
func.func @k(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
             %m: !orvvec.mask, %l0c: memref<256xf32, 5>,
             %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32)
    attributes {velkir.device} {
  // expected-error @+1 {{'memref.alloc' op SSBUF allocation [4096, 4160) exceeds or violates the 32-byte base alignment of the 3072-byte MIX address space}}
  %s = memref.alloc() {velkir.byte_offset = 4096 : i64, velkir.storage_size_bytes = 64 : i64} : memref<16xi32, 9>
  // expected-error @+1 {{'memref.alloc' op SSBUF requires an explicit byte address and static byte size}}
  %t = memref.alloc() {velkir.storage_size_bytes = 64 : i64} : memref<16xi32, 9>
  // Inside the capacity, aligned: accepted.
  %u = memref.alloc() {velkir.byte_offset = 3040 : i64, velkir.storage_size_bytes = 32 : i64} : memref<8xi32, 9>
  // expected-error @+1 {{SSBUF allocation [16, 48) exceeds}}
  %w = memref.alloc() {velkir.byte_offset = 16 : i64, velkir.storage_size_bytes = 32 : i64} : memref<8xi32, 9>
  // expected-error @+1 {{SSBUF allocation [0, 0) exceeds}}
  %z = memref.alloc() {velkir.byte_offset = 0 : i64, velkir.storage_size_bytes = 0 : i64} : memref<8xi32, 9>
  // No overflow computing the end of an absurd placement.
  // expected-error @+1 {{SSBUF allocation [9223372036854775776, 9223372036854775839) exceeds}}
  %y = memref.alloc() {velkir.byte_offset = 9223372036854775776 : i64, velkir.storage_size_bytes = 63 : i64} : memref<8xi32, 9>
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}
// -----

// A pure kernel has the smaller capacity.
func.func @pure(%x: i32) attributes {velkir.device} {
  // expected-error @+1 {{SSBUF allocation [1008, 1040) exceeds or violates the 32-byte base alignment of the 1024-byte pure-core address space}}
  %s = memref.alloc() {velkir.byte_offset = 1008 : i64, velkir.storage_size_bytes = 32 : i64} : memref<8xi32, 9>
  return
}

// -----

// Nothing but cross-core handshakes: the kernel keeps them, with a warning.
// CHECK-LABEL: func.func @k(
// CHECK-SAME: velkir.core = "aiv"
// CHECK-SAME: velkir.kernel_group = "k"
// CHECK: orvvec.sync_block_arrive
// expected-warning @+1 {{split-mix-kernel: 'k' holds nothing but cross-core handshakes, so its core could not be determined and pruning them would empty it.}}
func.func @k(%id: i64, %x: i32) -> i32 attributes {velkir.device} {
  %s = arith.addi %x, %x : i32
  orvvec.sync_block_arrive aic_mte1, %id {mode = 2 : i32}
  return %s : i32
}

// -----

// A kernel with no operation at all holds no work, and the warning says so
// (it holds no handshake either); it is stamped as a pure-AIV kernel.
// CHECK-LABEL: func.func @empty(
// CHECK-SAME: velkir.core = "aiv"
// CHECK-SAME: velkir.kernel_group = "empty"
// CHECK-NEXT: return
// expected-warning @+1 {{split-mix-kernel: 'empty' holds no work for the cube or the vector core, so its core could not be determined; it is treated as pure-AIV}}
func.func @empty() attributes {velkir.device} {
  return
}

// -----

// With an all-cores barrier the cross-core handshake is pruned, unwarned.
// CHECK-LABEL: func.func @k(
// CHECK-SAME: velkir.core = "aiv"
// CHECK-NOT: orvvec.sync_block_arrive
// CHECK: orvvec.sync_block_wait
func.func @k(%id: i64, %x: i32) -> i32 attributes {velkir.device} {
  %s = arith.addi %x, %x : i32
  orvvec.sync_block_arrive aic_mte1, %id {mode = 2 : i32}
  orvvec.sync_block_wait aic_mte1, %id {mode = 0 : i32}
  return %s : i32
}

// -----

// A cube value consumed on the vector side cannot be split.
func.func @k(%ss: memref<16xi32, 9>, %i: index, %l0c: memref<256xf32, 5>,
             %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32)
    attributes {velkir.device} {
  // expected-error @+1 {{split-mix-kernel: op could not be removed from the 'k_aiv' clone; it has a live consumer on the opposite core (unsplittable cross-core dependency)}}
  %v = orvcube.ssbuf_load %ss[%i] : memref<16xi32, 9> -> i32
  orvvec.set_copy_pad_val %v
  orvcube.mmad %l0c[%i], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}

// -----

// Write-only buffers go from a half; a loop-carried value produced on the
// other core becomes the loop's initial value and its producer goes.
// CHECK-LABEL: func.func @k_aiv
// CHECK-SAME: (%[[UB:[^:]*]]: memref<256xf32, 1>, %{{[^:]*}}: index, %{{[^:]*}}: !orvvec.vreg<f32>, %{{[^:]*}}: !orvvec.mask, %{{[^:]*}}: memref<16xi32, 9>, %[[INIT:[^:]*]]: i32
// CHECK-NOT: memref.alloc
// CHECK-NOT: orvcube
// CHECK: orvvec.storealign
// CHECK: return %[[INIT]] : i32
// CHECK-LABEL: func.func @k_aic
// CHECK: scf.for
// CHECK: orvcube.ssbuf_load
// CHECK-NOT: orvvec.storealign
func.func @k(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
             %m: !orvvec.mask, %ss: memref<16xi32, 9>, %init: i32,
             %n: index, %f: f32) -> i32 attributes {velkir.device} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %dead = memref.alloc() : memref<4xf32>
  memref.store %f, %dead[%c0] : memref<4xf32>
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%acc = %init) -> (i32) {
    %l = orvcube.ssbuf_load %ss[%i] : memref<16xi32, 9> -> i32
    scf.yield %l : i32
  }
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return %r : i32
}

// -----

// A cross-core copy alone makes a kernel mixed; each half keeps it only where
// it runs (the copy is vector work).
// CHECK-LABEL: func.func @x_aiv
// CHECK-SAME: velkir.core = "aiv"
// CHECK: orvvec.copy_ub2l1
// CHECK-LABEL: func.func @x_aic
// CHECK-SAME: velkir.core = "aic"
// CHECK-NEXT: return
func.func @x(%l1: memref<256xf16, 2>, %ub: memref<256xf16, 1>, %o: index,
             %len: i32) attributes {velkir.device} {
  orvvec.copy_ub2l1 %l1[%o], %ub[%o], %len : memref<256xf16, 2>, memref<256xf16, 1>
  return
}

// -----

// A pure cube kernel keeps its name and loses a stray cross-core handshake
// that nothing uses; a pure cube kernel without vector-side work is left as
// it is.
// CHECK-LABEL: func.func @c(
// CHECK-SAME: velkir.core = "aic"
// CHECK-SAME: velkir.kernel_group = "c"
// CHECK-NOT: orvvec.sync_block_arrive
// CHECK: orvcube.mmad
// CHECK-LABEL: func.func @d(
// CHECK-SAME: velkir.core = "aic"
// CHECK-SAME: velkir.kernel_group = "d"
// CHECK-NEXT: arith.addi
func.func @c(%o: index, %l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>,
             %l0b: memref<256xf16, 4>, %x: i32, %id: i64)
    attributes {velkir.device} {
  orvvec.sync_block_arrive aic_mte1, %id {mode = 2 : i32}
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}
func.func @d(%o: index, %l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>,
             %l0b: memref<256xf16, 4>, %x: i32) attributes {velkir.device} {
  %unused = arith.addi %x, %x : i32
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}

// -----

// The clean-up keeps a store-only buffer marked velkir.keep_writer_only, with
// its store, and drops an unmarked one.
// CHECK-LABEL: func.func @w_aiv
// CHECK-NOT: memref.alloc()
// CHECK: %[[KEPT:.*]] = memref.alloc() {velkir.keep_writer_only} : memref<8xf32, 1>
// CHECK-NOT: memref.alloc()
// CHECK: memref.store %{{.*}}, %[[KEPT]][%{{.*}}] : memref<8xf32, 1>
// CHECK-NOT: memref.alloc()
// CHECK-LABEL: func.func @w_aic
func.func @w(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
             %m: !orvvec.mask, %l0c: memref<256xf32, 5>,
             %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32,
             %f: f32)
    attributes {velkir.device} {
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  %kept = memref.alloc() {velkir.keep_writer_only} : memref<8xf32, 1>
  memref.store %f, %kept[%o] : memref<8xf32, 1>
  %dead = memref.alloc() : memref<8xf32, 1>
  memref.store %f, %dead[%o] : memref<8xf32, 1>
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}

// -----

// A kernel that already belongs to a group (split output read back in) keeps
// it, so the launch of the group still finds it.
// CHECK-LABEL: func.func @foo_aiv(
// CHECK-SAME: velkir.core = "aiv"
// CHECK-SAME: velkir.kernel_group = "foo"
// CHECK-LABEL: func.func @host(
// CHECK: velkir.kernel_launch @foo
func.func @foo_aiv(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
                   %m: !orvvec.mask)
    attributes {velkir.device, velkir.core = "aiv", velkir.kernel_group = "foo"} {
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}
func.func @host(%n: i64, %ubf: memref<256xf32, 1>, %o: index,
                %v: !orvvec.vreg<f32>, %m: !orvvec.mask)
    attributes {velkir.host} {
  velkir.kernel_launch @foo(%n) [%ubf, %o, %v, %m] : memref<256xf32, 1>, index, !orvvec.vreg<f32>, !orvvec.mask
  return
}

// -----

// A mixed kernel marked as a member of another group: its halves could not
// answer launches of both names.
// expected-error @+1 {{split-mix-kernel: cannot split 'k': it is marked as a member of kernel group 'g', and its halves must form the group named after it for launches of @k to find them; remove its velkir.kernel_group attribute}}
func.func @k(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
             %m: !orvvec.mask, %l0c: memref<256xf32, 5>,
             %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32)
    attributes {velkir.device, velkir.kernel_group = "g"} {
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}

// -----

// A mixed kernel whose name is already another kernel's group.
// expected-error @+1 {{split-mix-kernel: cannot split 'k': @other already belongs to kernel group 'k', so launches of @k would start it beside the halves; give the group another name}}
func.func @k(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
             %m: !orvvec.mask, %l0c: memref<256xf32, 5>,
             %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32)
    attributes {velkir.device} {
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}
func.func @other(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
                 %m: !orvvec.mask)
    attributes {velkir.device, velkir.kernel_group = "k"} {
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}
