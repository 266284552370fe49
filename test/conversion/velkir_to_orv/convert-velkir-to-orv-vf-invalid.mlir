// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// A layout leaf the boundary cannot bind is reported once on the operation
// that reads it; the function is left as it was and the pass fails.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @physical(%o: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p = velkir.make_pointer %a0 : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    %pl = velkir.extract_physical_layout %a : !ub
    %sh = velkir.extract_shape %pl : <<(64)>, <(1)>> -> <(64)>
    // expected-error @below {{'velkir.extract_dim' op raw-VF access leaf was not bound at the region boundary}}
    %n = velkir.extract_dim %sh[0] : !velkir.shape<(64)>
    %off = arith.index_cast %n : i64 to index
    %m = orvvec.create_mask : !orvvec.mask
    %v = velkir.raw_reg.load %a[%off] : !ub, index -> <f32>
    velkir.raw_reg.store %a[%off], %v, %m : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_mode = "simd"}
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @size(%o: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p = velkir.make_pointer %a0 : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    %pl = velkir.extract_layout %a : !ub
    
    // expected-error @below {{'velkir.size' op raw-VF access leaf was not bound at the region boundary}}
    %n = velkir.size %pl : <<(64)>, <(1)>>
    %off = arith.index_cast %n : i64 to index
    %m = orvvec.create_mask : !orvvec.mask
    %v = velkir.raw_reg.load %a[%off] : !ub, index -> <f32>
    velkir.raw_reg.store %a[%off], %v, %m : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_mode = "simd"}
  return
}

// -----

// A SIMD body may hold what the orvvec.vf it becomes may not: every such
// operation is refused before anything is rewritten, at any depth.
func.func @outside_vf_rules(%n: index) attributes {velkir.device} {
  velkir.vf(%n : index) {
  ^bb0(%m: index):
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    // expected-error-re @below {{{{^}}op 'orvvec.sync_all' is not allowed inside orvvec.vf}}
    orvvec.sync_all
    scf.for %i = %c0 to %m step %c1 {
      // expected-error-re @below {{{{^}}op 'orvvec.sync_pipe' is not allowed inside orvvec.vf}}
      orvvec.sync_pipe v
    }
    %v = orvvec.create_mask : !orvvec.mask
  } {velkir.vf_mode = "simd"}
  return
}
