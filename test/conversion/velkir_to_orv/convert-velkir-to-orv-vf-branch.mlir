// RUN: velkir-opt %s --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// An scf.if without else is rebuilt without else around the translated
// load and store, its then block ending in one scf.yield; a cloned arith
// operation loses its velkir.* attributes and keeps the others;
// pass-through index operands keep their order.

// CHECK-LABEL: sym_name = "branch"
// CHECK:       "orvvec.vf"(%{{.*}}, %arg0, %arg1)
// CHECK-NEXT:  ^bb0(%[[A:.*]]: memref<64xf32, 1>, %[[I:.*]]: index, %[[N:.*]]: index):
// CHECK:         %[[X:.*]] = "arith.addi"(%[[I]], %{{.*}}) <{{.*}}> {keep = 2 : i64}
// CHECK-NEXT:    "scf.if"(%{{.*}}) ({
// CHECK:           %[[V:.*]] = "orvvec.loadalign"(%[[A]],
// CHECK:           "orvvec.storealign"(%[[A]], %{{.*}}, %[[V]], %{{.*}})
// CHECK-NEXT:      "scf.yield"() : () -> ()
// CHECK-NEXT:    }, {
// CHECK-NEXT:    }) : (i1) -> ()
// CHECK-NEXT:    "orvvec.vf_yield"()
// CHECK-NOT:   velkir.tag
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @branch(%o: index, %lim: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p = velkir.make_pointer %a0 : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.vf(%u, %o, %lim : !ub, index, index) {
  ^bb0(%a: !ub, %i: index, %n: index):
    %m = orvvec.create_mask : !orvvec.mask
    %step = arith.constant 64 : index
    %c0 = arith.cmpi eq, %i, %n : index
    %x = arith.addi %i, %step {velkir.tag = 1 : i64, keep = 2 : i64} : index
    scf.if %c0 {
      %v = velkir.raw_reg.load %a[%i] : !ub, index -> <f32>
      velkir.raw_reg.store %a[%x], %v, %m : !ub, index, <f32>, !orvvec.mask
    }
  } {velkir.vf_mode = "simd"}
  return
}
