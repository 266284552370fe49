// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// Dumps the dump texts cannot write are refused before any call is written.

func.func @k(%b: memref<64xf16>, %o: index, %n: i64) {
  // expected-error @+1 {{invalid native dump storage width}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf16>
  return
}

// -----

func.func @k(%b: memref<64xi8>, %o: index, %n: i64) {
  // expected-error @+1 {{invalid native dump storage width}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = !velkir.fp4x2_e2m1, shape = array<i64>} : memref<64xi8>
  return
}

// -----

func.func @k(%b: memref<64xf32>, %o: index, %n: i64) {
  // expected-error @+1 {{unsupported native dump dtype}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = index, shape = array<i64>} : memref<64xf32>
  return
}

// -----

func.func @k(%b: memref<64xf32>, %o: index, %n: i64) {
  // expected-error @+1 {{invalid native dump display shape}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = f32, shape = array<i64: 1, 1, 1, 1, 1, 1, 1, 1, 1>} : memref<64xf32>
  return
}

// -----

func.func @k(%b: memref<64xf32>, %o: index, %n: i64) {
  // expected-error @+1 {{invalid native dump display shape}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = f32, shape = array<i64: 2, 0>} : memref<64xf32>
  return
}

// -----

func.func @k(%b: memref<64xf32, 3>, %o: index, %n: i64) {
  // expected-error @+1 {{memory space has no native dump API}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 3>
  return
}

// -----

func.func @k(%b: memref<64xf32>, %o: index, %n: i64) {
  orvvec.vf(%b, %o, %n : memref<64xf32>, index, i64) {
  ^bb0(%a: memref<64xf32>, %p: index, %m: i64):
    // expected-error @+1 {{VF native dump requires UB}}
    orvvec.dump_tensor %a[%p] %m, %m {dump_dtype = f32} : memref<64xf32>
    orvvec.vf_yield
  }
  return
}
