// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// The C ABI check of signatures and operation types, before any text.

// expected-error @+1 {{OrvaneC codegen does not support vector element type 'i1'}}
func.func @vreg_i1(%a: !orvvec.vreg<i1>) {
  return
}

// -----

// expected-error @+1 {{OrvaneC codegen does not support vector element type 'si32'}}
func.func @vreg_si32(%a: !orvvec.vreg<si32>) {
  return
}

// -----

// expected-error @+1 {{OrvaneC codegen has no C/C++ ABI mapping for type 'si32'}}
func.func @scalar_si32(%a: si32) {
  return
}

// -----

// Storage formats pass only as elements.
// expected-error @+1 {{OrvaneC codegen has no C/C++ ABI mapping for type 'f8E4M3FN'}}
func.func @array_f8(%a: !velkir.array<4xf8E4M3FN>) {
  return
}

// -----

// expected-error @+1 {{OrvaneC codegen does not support memref element type 'i7'}}
func.func @memref_i7(%a: memref<4xi7, 1>) {
  return
}

// -----

// Results are checked after the inputs.
// expected-error @+1 {{OrvaneC codegen has no C/C++ ABI mapping for type 'si16'}}
func.func private @results_checked(%a: i32) -> (i32, si16)

// -----

// A structure is checked field by field.
// expected-error @+1 {{OrvaneC codegen has no C/C++ ABI mapping for type 'si32'}}
func.func private @struct_field(%a: !velkir.datastruct<"S", ["a", "b"], [i32, si32], [0, 4], 8, 4>)

// -----

// Operation types are checked too, at the operation.
func.func @operation_type() {
  // expected-error @+1 {{OrvaneC codegen has no C/C++ ABI mapping for type 'si8'}}
  %0 = builtin.unrealized_conversion_cast to si8
  return
}

// -----

// Accepted: 64-bit integer registers of any signedness, index and f64, and
// buffers of f64.
func.func @accepted(%a: !orvvec.vreg<si64>, %b: !orvvec.vreg<ui64>, %c: index, %d: f64, %e: memref<16xf16, 1>, %f: memref<16xf64>) {
  return
}
