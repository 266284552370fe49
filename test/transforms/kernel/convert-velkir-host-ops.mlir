// RUN: velkir-opt %s --convert-velkir-host-ops | FileCheck %s

!s = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!d = !velkir.tensor<<gm, f32>, <<(8, -1)>, <(-1, 1)>>, <<(8, -1)>, <(-1, 1)>>, identity>
!flat = !velkir.tensor<<gm, f32>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>

func.func @k() attributes {velkir.device} {
  return
}

// A fully static result needs nothing from the source's layout.
// CHECK-LABEL: func.func @static_permute
// CHECK-NOT:   velkir.extract_layout
// CHECK-NOT:   velkir.extract_dim
// CHECK:       %[[SH:.*]] = velkir.make_shape() : <(8, 4)>
// CHECK-NEXT:  %[[ST:.*]] = velkir.make_stride() : <(1, 8)>
// CHECK-NEXT:  %[[L:.*]] = velkir.make_layout %[[SH]], %[[ST]]
// CHECK-NEXT:  %[[P:.*]] = velkir.extract_pointer %arg0
// CHECK-NEXT:  %[[M:.*]] = velkir.make_memref %[[P]], %[[L]]
// CHECK-NEXT:  return %[[M]]
func.func @static_permute(%g: !s) -> !velkir.tensor<<gm, f32>, <<(8, 4)>, <(1, 8)>>, <<(8, 4)>, <(1, 8)>>, identity> attributes {velkir.host} {
  %p = velkir.permute_view %g dims = [1, 0] : !s
  return %p : !velkir.tensor<<gm, f32>, <<(8, 4)>, <(1, 8)>>, <<(8, 4)>, <(1, 8)>>, identity>
}

// A dynamic result leaf is read at the source axis it comes from.
// CHECK-LABEL: func.func @dynamic_permute
// CHECK:       %[[L:.*]] = velkir.extract_layout %arg0
// CHECK-NEXT:  %[[SH:.*]] = velkir.extract_shape %[[L]]
// CHECK-NEXT:  %[[ST:.*]] = velkir.extract_stride %[[L]]
// CHECK-NEXT:  %[[E:.*]] = velkir.extract_dim %[[SH]][1]
// CHECK-NEXT:  %[[S:.*]] = velkir.extract_dim %[[ST]][0]
// CHECK-NEXT:  velkir.make_shape(%[[E]]) : <(-1, 8)>
// CHECK-NEXT:  velkir.make_stride(%[[S]]) : <(1, -1)>
func.func @dynamic_permute(%g: !d) -> !velkir.tensor<<gm, f32>, <<(-1, 8)>, <(1, -1)>>, <<(-1, 8)>, <(1, -1)>>, identity> attributes {velkir.host} {
  %p = velkir.permute_view %g dims = [1, 0] : !d
  return %p : !velkir.tensor<<gm, f32>, <<(-1, 8)>, <(1, -1)>>, <<(-1, 8)>, <(1, -1)>>, identity>
}

// Row-major strides over the new extents: the products of the extents
// after each axis; constants left unused go.
// CHECK-LABEL: func.func @reshape
// CHECK-NEXT:  %[[C8:.*]] = arith.constant 8 : i64
// CHECK-NEXT:  %[[S:.*]] = arith.muli %arg1, %[[C8]] : i64
// CHECK-NEXT:  %[[SH:.*]] = velkir.make_shape(%arg1) : <(4, -1, 8)>
// CHECK-NEXT:  %[[ST:.*]] = velkir.make_stride(%[[S]]) : <(-1, 8, 1)>
// CHECK-NEXT:  %[[L:.*]] = velkir.make_layout %[[SH]], %[[ST]]
// CHECK-NEXT:  %[[P:.*]] = velkir.extract_pointer %arg0
// CHECK-NEXT:  %[[M:.*]] = velkir.make_memref %[[P]], %[[L]]
// CHECK-NEXT:  velkir.kernel_launch @k(%arg1) [%[[M]]]
func.func @reshape(%g: !flat, %n: i64) attributes {velkir.host} {
  %r = velkir.reshape_view %g new_shape = [4, -1, 8](%n) : !flat
  velkir.kernel_launch @k(%n) [%r] : !velkir.tensor<<gm, f32>, <<(4, -1, 8)>, <(-1, 8, 1)>>, <<(4, -1, 8)>, <(-1, 8, 1)>>, identity>
  return
}

// Half the width: twice the elements, twice the element strides; the
// pointer takes the new element type.
// CHECK-LABEL: func.func @narrower
// CHECK:       %[[L:.*]] = velkir.extract_layout %arg0
// CHECK-NEXT:  %[[SH:.*]] = velkir.extract_shape %[[L]]
// CHECK-NEXT:  %[[ST:.*]] = velkir.extract_stride %[[L]]
// CHECK-NEXT:  %[[S0:.*]] = velkir.extract_dim %[[ST]][0]
// CHECK-NEXT:  %[[TWO:.*]] = arith.constant 2 : i64
// CHECK-NEXT:  %[[S:.*]] = arith.muli %[[S0]], %[[TWO]] : i64
// CHECK-NEXT:  %[[E1:.*]] = velkir.extract_dim %[[SH]][1]
// CHECK-NEXT:  %[[TWO1:.*]] = arith.constant 2 : i64
// CHECK-NEXT:  %[[E:.*]] = arith.muli %[[E1]], %[[TWO1]] : i64
// CHECK-NEXT:  velkir.make_shape(%[[E]]) : <(8, -1)>
// CHECK-NEXT:  velkir.make_stride(%[[S]]) : <(-1, 1)>
// CHECK:       velkir.extract_pointer %arg0 {dtype = f16}
func.func @narrower(%g: !d, %n: i64) attributes {velkir.host} {
  %h = velkir.dtype_view %g {dtype = f16} : !d
  velkir.kernel_launch @k(%n) [%h] : !velkir.tensor<<gm, f16>, <<(8, -1)>, <(-1, 1)>>, <<(8, -1)>, <(-1, 1)>>, identity>
  return
}

// Twice the width divides.
// CHECK-LABEL: func.func @wider
// CHECK:       arith.divui
// CHECK:       arith.divui
// CHECK:       velkir.extract_pointer %arg0 {dtype = f64}
func.func @wider(%g: !d, %n: i64) attributes {velkir.host} {
  %h = velkir.dtype_view %g {dtype = f64} : !d
  velkir.kernel_launch @k(%n) [%h] : !velkir.tensor<<gm, f64>, <<(8, -1)>, <(-1, 1)>>, <<(8, -1)>, <(-1, 1)>>, identity>
  return
}

// A memref rebuilt from an argument is that argument: the one its pointer
// and layout come from, never another of the same type.
// CHECK-LABEL: func.func @rebuilt
// CHECK-NOT:   velkir.make_memref
// CHECK:       velkir.kernel_launch @k(%arg2) [%arg1]
func.func @rebuilt(%x: !s, %y: !s, %n: i64) attributes {velkir.host} {
  %p = velkir.extract_pointer %y : !s
  %l = velkir.extract_layout %y : !s
  %m = velkir.make_memref %p, %l : !velkir.ptr<gm, f32>, !velkir.layout<<(4, 8)>, <(8, 1)>> -> !s
  velkir.kernel_launch @k(%n) [%m] : !s
  return
}

// An argument launched itself is never substituted.
// CHECK-LABEL: func.func @launched
// CHECK:       %[[M:.*]] = velkir.make_memref
// CHECK-NEXT:  velkir.kernel_launch @k(%arg1) [%arg0]
// CHECK-NEXT:  velkir.kernel_launch @k(%arg1) [%[[M]]]
func.func @launched(%x: !s, %n: i64) attributes {velkir.host} {
  %p = velkir.extract_pointer %x : !s
  %l = velkir.extract_layout %x : !s
  %m = velkir.make_memref %p, %l : !velkir.ptr<gm, f32>, !velkir.layout<<(4, 8)>, <(8, 1)>> -> !s
  velkir.kernel_launch @k(%n) [%x] : !s
  velkir.kernel_launch @k(%n) [%m] : !s
  return
}

// A device function keeps its views.
// CHECK-LABEL: func.func @device
// CHECK-NEXT:  velkir.permute_view
func.func @device(%g: !s) attributes {velkir.device} {
  %p = velkir.permute_view %g dims = [1, 0] : !s
  return
}
