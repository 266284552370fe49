// RUN: velkir-opt %s --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// Raw-register operations map one to one: the unpacking load never
// post-updates, the unaligned-store start takes the address alone, the
// gather is addressed at the view's base offset, the barrier mode becomes
// the enum, and a fully unrolled loop keeps its marker around the store.

// CHECK-LABEL: sym_name = "table"
// CHECK:       "orvvec.vf"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}) <{unroll = 1 : i64}> ({
// CHECK-NEXT:  ^bb0(%[[X:.*]]: memref<256xui8, 1>, %[[Y:.*]]: memref<64xf32, 1>, %[[I:.*]]: index, %[[IV:.*]]: !orvvec.vreg<ui32>):
// CHECK-DAG:     %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:     %[[M:.*]] = "orvvec.create_mask"()
// CHECK:         %[[OFF:.*]] = "arith.addi"(%[[C0]], %[[I]])
// CHECK-NEXT:    %[[U:.*]] = "orvvec.loadalign_unpack"(%[[X]], %[[OFF]]) <{mode = "b8_to_b16", post_update = false}>
// CHECK-NEXT:    "orvvec.squeeze_store_reg"(%[[U]], %[[M]])
// CHECK-NEXT:    "orvvec.store_unalign_begin"(%[[Y]]) : (memref<64xf32, 1>) -> ()
// CHECK-NEXT:    "orvvec.mem_bar"() <{mode = 0 : i32}>
// CHECK-NEXT:    %[[G:.*]] = "orvvec.gather"(%[[Y]], %[[C0]], %[[IV]], %[[M]])
// CHECK-NEXT:    "scf.for"
// CHECK:           "orvvec.storealign"(%[[Y]], %{{.*}}, %[[G]], %[[M]])
// CHECK:         }) {velkir.loop_unroll_full}
// CHECK-NEXT:    "orvvec.vf_yield"()
// CHECK-NOT:   "velkir.
!ubb = !velkir.tensor<<ub, ui8>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @table(%o: index, %idx: !orvvec.vreg<ui32>) attributes {velkir.device} {
  %a0 = arith.constant 0 : i64
  %a1 = arith.constant 256 : i64
  %s = velkir.make_shape() : <(256)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(256)>, <(1)> -> <<(256)>, <(1)>>
  %p = velkir.make_pointer %a0 : <ub, ui8>
  %b = velkir.make_memref %p, %l : <ub, ui8>, <<(256)>, <(1)>> -> !ubb
  %sf = velkir.make_shape() : <(64)>
  %stf = velkir.make_stride() : <(1)>
  %lf = velkir.make_layout %sf, %stf : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %pf = velkir.make_pointer %a1 : <ub, f32>
  %f = velkir.make_memref %pf, %lf : <ub, f32>, <<(64)>, <(1)>> -> !ubf
  velkir.vf(%b, %f, %o, %idx : !ubb, !ubf, index, !orvvec.vreg<ui32>) {
  ^bb0(%x: !ubb, %y: !ubf, %i: index, %iv: !orvvec.vreg<ui32>):
    %m = orvvec.create_mask : !orvvec.mask
    %u = velkir.raw_reg.load_unpack %x[%i] "b8_to_b16" {post_update = true} : !ubb, index -> <ui16>
    %q = velkir.raw_reg.squeeze_store_reg %u, %m : <ui16>, !orvvec.mask -> <ui16>
    velkir.raw_reg.store_unalign_begin %y : !ubf
    velkir.raw_reg.mem_bar "vst_vld"
    %g = velkir.raw_reg.gather %y, %iv, %m : !ubf, <ui32>, !orvvec.mask -> <f32>
    %z = arith.constant 0 : index
    %n = arith.constant 64 : index
    scf.for %k = %z to %n step %n {
      velkir.raw_reg.store %y[%k], %g, %m : !ubf, index, <f32>, !orvvec.mask
    } {velkir.loop_unroll_full}
  } {velkir.vf_mode = "simd"}
  return
}
