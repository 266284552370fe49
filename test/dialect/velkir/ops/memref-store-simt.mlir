// RUN: velkir-opt %s -split-input-file -allow-unregistered-dialect -verify-diagnostics

// With the hardware dialects registered, a VF body admits no velkir
// operation: both VF kinds reject a memref_store in their body before the
// store's own memory-space rule is reached.

func.func @in_simt_vf(%v: f16, %t: !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %c: !velkir.coord<(1)>) {
  "orvsimt.vf"() ({
    "test.wrap"() ({
      // expected-error @+1 {{operation is not allowed inside SIMT VF}}
      velkir.memref_store %v, %t, %c : f16, <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
      "test.end"() : () -> ()
    }) : () -> ()
    "test.end"() : () -> ()
  }) {threads = 1 : i64} : () -> ()
  return
}

// -----

func.func @in_other_region(%v: f16, %t: !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %c: !velkir.coord<(1)>) {
  "orvvec.vf"() ({
    // expected-error @+1 {{'velkir.memref_store' op op 'velkir.memref_store' is not allowed inside orvvec.vf}}
    velkir.memref_store %v, %t, %c : f16, <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
    "test.end"() : () -> ()
  }) : () -> ()
  return
}
