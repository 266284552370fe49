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
