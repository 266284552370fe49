// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// Only the four roundings of the scalar unit have a conversion.
func.func @k(%f: f32) {
  // expected-error @+1 {{'orvscalar.float2int32' op unsupported scalar float2int32 rounding}}
  %0 = orvscalar.float2int32 %f, ro : f32 -> i32
  return
}

// -----

// A device memref is declared with its element count, which a dynamic
// extent does not give.
func.func @k(%n: index) {
  // expected-error @+1 {{device memref with a dynamic extent cannot be declared in OrvaneC}}
  %m = memref.alloc(%n) : memref<2x?xi64>
  return
}

// -----

// Nor can a row-major subscript be formed without the inner extents.
func.func @k(%m: memref<2x?xi64>, %i: index) {
  // expected-error @+1 {{device memref with a dynamic extent cannot be declared in OrvaneC}}
  %0 = memref.load %m[%i, %i] : memref<2x?xi64>
  return
}

// -----

// The device-coherent loads of the helper library read 8- to 64-bit
// integers; a float load would name an overload that does not exist.
func.func @k() {
  %i = arith.constant 0 : index
  %g = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
  %sp = orvscalar.scalar_ptr %g[%i] : memref<64xf32>, index -> <gm, f32>
  // expected-error @+1 {{'orvscalar.load_dev' op OrvaneC translation has no device-coherent load of 'f32'}}
  %ld = orvscalar.load_dev %sp : <gm, f32> -> f32
  return
}
