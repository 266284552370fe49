// RUN: velkir-opt --mlir-print-local-scope %s -allow-unregistered-dialect | FileCheck %s
// RUN: velkir-opt %s -allow-unregistered-dialect --emit-bytecode | velkir-opt --mlir-print-local-scope -allow-unregistered-dialect | FileCheck %s

// CHECK-LABEL: func.func @constructors
func.func @constructors(%n: i64, %m: i64) {
  // Two dynamic leaves take exactly two operands.
  // CHECK: velkir.make_shape(%{{.*}}, %{{.*}}) : <(-1, 8, -1)>
  %s = velkir.make_shape(%n, %m) : <(-1, 8, -1)>
  // A leaf holding INT64_MIN is dynamic without an operand.
  // CHECK: velkir.make_stride() : <(-9223372036854775808, 1)>
  %t = velkir.make_stride() : <(-9223372036854775808, 1)>
  // CHECK: velkir.make_coord(%{{.*}}) : <((-1, 3), 2)>
  %c = velkir.make_coord(%n) : <((-1, 3), 2)>
  // CHECK: velkir.make_tile(%{{.*}}) : {{(!velkir.tile)?}}<(-1, 16), align = [16, 1]>
  %tile = velkir.make_tile(%n) : !velkir.tile<(-1, 16), align = [16, 1]>
  return
}

// CHECK-LABEL: func.func @inference
func.func @inference(%s: !velkir.shape<(10, 7)>, %t: !velkir.tile<4>,
                     %d: !velkir.shape<(5, -1)>, %e: !velkir.shape<8>,
                     %u: !velkir.tile<-1>, %nested: !velkir.shape<((2, 3), 4)>,
                     %i: i64, %l: !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>) {
  // The tile applies to the trailing leaves.
  // CHECK: velkir.ceil_div %{{.*}}, %{{.*}} : <(10, 7)>, {{(!velkir.tile)?}}<4> -> <(10, 2)>
  %a = velkir.ceil_div %s, %t : <(10, 7)>, !velkir.tile<4> -> <(10, 2)>
  // CHECK: velkir.ceil_div %{{.*}}, %{{.*}} : <(5, -1)>, {{(!velkir.tile)?}}<4> -> <(5, -1)>
  %b = velkir.ceil_div %d, %t : <(5, -1)>, !velkir.tile<4> -> <(5, -1)>
  // CHECK: velkir.ceil_div %{{.*}}, %{{.*}} : <8>, {{(!velkir.tile)?}}<-1> -> <-1>
  %c = velkir.ceil_div %e, %u : <8>, !velkir.tile<-1> -> <-1>
  // The coordinate takes the shape's nesting with every leaf dynamic.
  // CHECK: velkir.idx2crd %{{.*}}, %{{.*}} : <((2, 3), 4)>
  %crd = velkir.idx2crd %i, %nested : <((2, 3), 4)>
  // CHECK-NEXT: "test.coord"(%{{.*}}) : (!velkir.coord<((-1, -1), -1)>) -> ()
  "test.coord"(%crd) : (!velkir.coord<((-1, -1), -1)>) -> ()
  // CHECK: velkir.extract_shape %{{.*}} : {{(!velkir.layout)?}}<<(4, (2, 4))>, <(8, (4, 1))>> -> <(4, (2, 4))>
  %sh = velkir.extract_shape %l : !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>> -> <(4, (2, 4))>
  // CHECK: velkir.extract_stride %{{.*}} : {{(!velkir.layout)?}}<<(4, (2, 4))>, <(8, (4, 1))>> -> <(8, (4, 1))>
  %st = velkir.extract_stride %l : !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>> -> <(8, (4, 1))>
  // CHECK: velkir.extract_physical_shape
  %psh = velkir.extract_physical_shape %l : !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>> -> <(4, (2, 4))>
  // CHECK: velkir.extract_physical_stride
  %pst = velkir.extract_physical_stride %l : !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>> -> <(8, (4, 1))>
  // CHECK: velkir.extract_dim %{{.*}}[2] : !velkir.shape<(4, (2, 4))>
  %dim = velkir.extract_dim %sh[2] : !velkir.shape<(4, (2, 4))>
  %crd2 = velkir.make_coord() : <(1, (0, 3))>
  // CHECK: velkir.crd2idx
  %idx = velkir.crd2idx %crd2, %l : <(1, (0, 3))>, !velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>
  return
}

// CHECK-LABEL: func.func @scalars
func.func @scalars(%arg: i64, %k: i64,
                   %p: !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>) {
  %c5 = arith.constant 5 : i64
  // CHECK: velkir.assume_positive %{{.*}} : i64
  %a = velkir.assume_positive %c5 : i64
  // Values that are not constants are taken on trust.
  %b = velkir.assume_positive %arg : i64
  %sum = arith.addi %arg, %k : i64
  %c = velkir.assume_positive %sum : i64
  // CHECK: velkir.int_select %{{.*}}, %{{.*}} : i64
  %sel = velkir.int_select %k, %a : i64
  %c1 = arith.constant 1 : i64
  // CHECK: velkir.partition_valid
  %v = velkir.partition_valid %p, %c1 : !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // A part_id computed at run time is not checked.
  %w = velkir.partition_valid %p, %sum : !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

// CHECK-LABEL: func.func @tilers
func.func @tilers(%n: i64, %any: !velkir.shape<(-1, -1)>) {
  // The upper bound is inclusive.
  %full = velkir.make_shape() : <(64, 128)>
  // CHECK: velkir.make_partition_tiler
  %p = velkir.make_partition_tiler %full : <(64, 128)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  %c64 = arith.constant 64 : i64
  %dyn = velkir.make_shape(%c64, %n) : <(-1, -1)>
  %q = velkir.make_partition_tiler %dyn : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  %r = velkir.make_partition_tiler %any : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  return
}

!t16 = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!pad = !velkir.tensor<<ub, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @tensor_layouts
func.func @tensor_layouts(%t: !t16, %u: !pad, %n: i64) {
  // CHECK: velkir.extract_layout %{{.*}} : !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  %l = velkir.extract_layout %t : !t16
  %g = "velkir.extract_layout"(%t) : (!t16) -> !velkir.layout<<(16, 32)>, <(32, 1)>>
  // CHECK: velkir.extract_physical_layout
  %p = velkir.extract_physical_layout %u : !pad
  // CHECK-NEXT: "test.layouts"(%{{.*}}, %{{.*}}) : (!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(16, 32)>, <(32, 1)>>) -> ()
  "test.layouts"(%l, %p) : (!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(16, 32)>, <(32, 1)>>) -> ()
  // A tensor extent within the tiler's full shape passes.
  %s = velkir.extract_shape %l : !velkir.layout<<(16, 32)>, <(32, 1)>> -> <(16, 32)>
  %d = velkir.extract_dim %s[1] : !velkir.shape<(16, 32)>
  %a = velkir.make_shape(%n, %d) : <(-1, -1)>
  %tiler = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 32], axis = 0, parts = 2, alignment = 16>
  return
}

!slot = !velkir.tensor<<ub, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @channel_layouts
func.func @channel_layouts(%c: !velkir.channel<!slot, 2, cross_core>) {
  // A channel of tensors answers for the tensor in its slots.
  %l = velkir.extract_layout %c : !velkir.channel<!slot, 2, cross_core>
  %p = velkir.extract_physical_layout %c : !velkir.channel<!slot, 2, cross_core>
  // CHECK: "test.layouts"(%{{.*}}, %{{.*}}) : (!velkir.layout<<(16, 30)>, <(32, 1)>>, !velkir.layout<<(16, 32)>, <(32, 1)>>) -> ()
  "test.layouts"(%l, %p) : (!velkir.layout<<(16, 30)>, <(32, 1)>>, !velkir.layout<<(16, 32)>, <(32, 1)>>) -> ()
  return
}
