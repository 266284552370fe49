// RUN: velkir-opt %s --orvvec-legalize-two-address | FileCheck %s
// RUN: velkir-opt %s --orvvec-legalize-two-address | FileCheck %s --check-prefix=NONE

// NONE-NOT: orvvec.madd {{.*}}: <f32>
// NONE-NOT: orvvec.mula {{.*}}: <f32>
// NONE-NOT: orvvec.axpy {{.*}}: <f32>

!v = !orvvec.vreg<f32>

// The first of two MADDs on one value copies it under its own mask; the
// second, its last use, overwrites it.
// CHECK-LABEL: func.func @two_madds
// CHECK-NEXT:  %[[C:.*]] = orvvec.copy %arg0, %arg3 : <f32>
// CHECK-NEXT:  %[[A:.*]] = orvvec.madd_two_address %[[C]], %arg1, %arg2, %arg3 : <f32>
// CHECK-NEXT:  %[[B:.*]] = orvvec.madd_two_address %arg0, %arg1, %arg2, %arg4 : <f32>
// CHECK-NEXT:  return %[[A]], %[[B]]
func.func @two_madds(%x: !v, %y: !v, %z: !v, %m: !orvvec.mask, %n: !orvvec.mask) -> (!v, !v) {
  %a = orvvec.madd %x, %y, %z, %m : <f32>
  %b = orvvec.madd %x, %y, %z, %n : <f32>
  return %a, %b : !v, !v
}

// An accumulator not used later is overwritten in place; AXPY too.
// CHECK-LABEL: func.func @last_use
// CHECK-NEXT:  %[[A:.*]] = orvvec.mula_two_address %arg0, %arg1, %arg2, %arg3 : <f32>
// CHECK-NEXT:  %[[B:.*]] = orvvec.axpy_two_address %[[A]], %arg1, %arg4, %arg3 : <f32>, f32
// CHECK-NEXT:  return %[[B]]
func.func @last_use(%acc: !v, %y: !v, %z: !v, %m: !orvvec.mask, %s: f32) -> !v {
  %a = orvvec.mula %acc, %y, %z, %m : <f32>
  %b = orvvec.axpy %a, %y, %s, %m : <f32>, f32
  return %b : !v
}

// A value from before the loop is read again by the next iteration: copied
// in the body. The loop's own accumulator is overwritten.
// CHECK-LABEL: func.func @loops
// CHECK:       scf.for
// CHECK-NEXT:    %[[C:.*]] = orvvec.copy %arg0, %arg3 : <f32>
// CHECK-NEXT:    orvvec.madd_two_address %[[C]], %arg1, %arg2, %arg3
// CHECK:       scf.for {{.*}} iter_args(%[[ACC:.*]] = %arg0)
// CHECK-NEXT:    %[[R:.*]] = orvvec.mula_two_address %[[ACC]], %arg1, %arg2, %arg3
// CHECK-NEXT:    scf.yield %[[R]]
func.func @loops(%x: !v, %y: !v, %z: !v, %m: !orvvec.mask, %n: index) -> !v {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    %a = orvvec.madd %x, %y, %z, %m : <f32>
  }
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%acc = %x) -> (!v) {
    %b = orvvec.mula %acc, %y, %z, %m : <f32>
    scf.yield %b : !v
  }
  return %r : !v
}

// Read after the enclosing branch: copied. Not read after it: not.
// CHECK-LABEL: func.func @branch
// CHECK:       scf.if
// CHECK-NEXT:    orvvec.copy %arg0
// CHECK-NEXT:    orvvec.mula_two_address
// CHECK:       scf.if
// CHECK-NEXT:    orvvec.mula_two_address %arg1
func.func @branch(%x: !v, %w: !v, %y: !v, %m: !orvvec.mask, %p: i1) -> !v {
  scf.if %p {
    %a = orvvec.mula %x, %y, %y, %m : <f32>
  }
  scf.if %p {
    %b = orvvec.mula %w, %y, %y, %m : <f32>
  }
  return %x : !v
}

// CHECK-LABEL: func.func private @declared
func.func private @declared(!v) -> !v
