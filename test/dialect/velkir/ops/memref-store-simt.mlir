// RUN: velkir-opt %s -split-input-file -allow-unregistered-dialect -verify-diagnostics | FileCheck %s

// A ub memref_store is accepted inside a SIMT vector function. The VF
// operations are recognised by name, so an orvsimt.vf is found even where
// its dialect is not registered.

// CHECK-LABEL: func.func @in_simt_vf
func.func @in_simt_vf(%v: f16, %t: !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %c: !velkir.coord<(1)>) {
  // CHECK: "orvsimt.vf"
  "orvsimt.vf"() ({
    "test.wrap"() ({
      // CHECK: velkir.memref_store
      velkir.memref_store %v, %t, %c : f16, <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
      "test.end"() : () -> ()
    }) : () -> ()
    "test.end"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @in_other_region(%v: f16, %t: !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %c: !velkir.coord<(1)>) {
  "orvvec.vf"() ({
    // expected-error @+1 {{'velkir.memref_store' op supports only GM memrefs or UB memrefs inside SIMT VF, got ub}}
    velkir.memref_store %v, %t, %c : f16, <<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
    "test.end"() : () -> ()
  }) : () -> ()
  return
}
