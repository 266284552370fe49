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

// -----

// On chip, i1 elements are stored bit-packed (eight to a byte), while a dump
// reads whole bytes per element: refused, whatever the dump type and from
// wherever the dump is made.
func.func @k(%o: index, %n: i64) {
  %b = memref.alloc() : memref<64xi1, 1>
  // expected-error @+1 {{native dump cannot read the bit-packed on-chip element type 'i1'}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = i1, shape = array<i64>} : memref<64xi1, 1>
  return
}

// -----

func.func @k(%o: index, %n: i64) {
  %b = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xi1, 2>
  // expected-error @+1 {{native dump cannot read the bit-packed on-chip element type 'i1'}}
  orvscalar.dump_tensor %b[%o] %n, %n {dump_dtype = i8, shape = array<i64>} : memref<64xi1, 2>
  return
}

// -----

func.func @k(%b: memref<64xi1, 1>, %o: index, %n: i64) {
  orvvec.vf(%b, %o, %n : memref<64xi1, 1>, index, i64) {
  ^bb0(%a: memref<64xi1, 1>, %p: index, %m: i64):
    // expected-error @+1 {{native dump cannot read the bit-packed on-chip element type 'i1'}}
    orvvec.dump_tensor %a[%p] %m, %m {dump_dtype = i1} : memref<64xi1, 1>
    orvvec.vf_yield
  }
  return
}
