// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The rules of bitcast_memref, one case per step in the order the steps run,
// then the boundary cases that verify.

// Step 0: the generated checks.
func.func @byte_offset_missing(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op requires attribute 'byte_offset'}}
  %0 = "orvscalar.bitcast_memref"(%raw) : (memref<16xi8>) -> memref<4xf32>
  return
}

// -----

func.func @byte_offset_string(%raw: memref<16xi8>) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = "4" : memref<16xi8> -> memref<4xf32>
  return
}

// -----

func.func @byte_offset_i32(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op attribute 'byte_offset' failed to satisfy constraint: 64-bit signless integer attribute}}
  %0 = "orvscalar.bitcast_memref"(%raw) <{byte_offset = 4 : i32}> : (memref<16xi8>) -> memref<4xf32>
  return
}

// -----

func.func @no_operand() {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op requires a single operand}}
  %0 = "orvscalar.bitcast_memref"() <{byte_offset = 0 : i64}> : () -> memref<4xf32>
  return
}

// -----

// Step 1.
func.func @two_dimensional(%raw: memref<4x4xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input and result must be one-dimensional statically sized memrefs}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<4x4xi8> -> memref<4xf32>
  return
}

// -----

func.func @dynamic_result(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input and result must be one-dimensional statically sized memrefs}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8> -> memref<?xf32>
  return
}

// -----

// Step 2.
func.func @strided_layout(%raw: memref<16xi8, strided<[2]>>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input and result must use flat identity layouts}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8, strided<[2]>> -> memref<4xf32>
  return
}

// -----

// Step 3.
func.func @empty_result(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input and result extents must be positive}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8> -> memref<0xf32>
  return
}

// -----

func.func @empty_input(%raw: memref<0xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input and result extents must be positive}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<0xi8> -> memref<4xf32>
  return
}

// -----

// Step 4.
func.func @memory_space_changed(%raw: memref<16xi8, 1>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op must preserve the input memory space}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8, 1> -> memref<4xf32, 2>
  return
}

// -----

// Step 5.
func.func @memory_space_string(%raw: memref<16xi8, "ub">) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op requires a non-negative integer memory space}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8, "ub"> -> memref<4xf32, "ub">
  return
}

// -----

func.func @memory_space_negative(%raw: memref<16xi8, -1>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op requires a non-negative integer memory space}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8, -1> -> memref<4xf32, -1>
  return
}

// -----

// Step 6, before any element type is looked at.
func.func @byte_offset_negative(%raw: memref<16xindex>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op byte_offset must be non-negative}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = -4 : memref<16xindex> -> memref<4xf32>
  return
}

// -----

// Step 7.
func.func @index_element(%raw: memref<16xindex>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input and result element types must be storage scalar types}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xindex> -> memref<4xf32>
  return
}

// -----

func.func @vector_element(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input and result element types must be storage scalar types}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8> -> memref<4xvector<4xi8>>
  return
}

// -----

// Step 8.
func.func @i1_input(%raw: memref<16xi1>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op element types must use whole-byte or packed sub-byte storage}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi1> -> memref<4xf32>
  return
}

// -----

// Step 9.
func.func @i12_result(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op element types must use whole-byte or packed sub-byte storage}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8> -> memref<4xi12>
  return
}

// -----

func.func @misaligned(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op byte_offset must be aligned to the result element width}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 2 : memref<16xi8> -> memref<4xf32>
  return
}

// -----

// Step 10: E * W + 7 would not fit in 64 bits.
func.func @result_span_overflow(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op result byte span overflows uint64}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<16xi8> -> memref<2305843009213693952xi64>
  return
}

// -----

// Step 11.
func.func @allocation_zero(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op allocation_bytes must be positive}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 {allocation_bytes = 0 : i64} : memref<16xi8> -> memref<4xf32>
  return
}

// -----

func.func @allocation_exceeded(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op result byte span at offset 4 exceeds allocation_bytes 16}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 4 {allocation_bytes = 16 : i64} : memref<16xi8> -> memref<4xf32>
  return
}

// -----

// The offset past the allocation is compared without wrapping.
func.func @offset_past_allocation(%raw: memref<16xi8>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op result byte span at offset 9223372036854775800 exceeds allocation_bytes 16}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 9223372036854775800 {allocation_bytes = 16 : i64} : memref<16xi8> -> memref<4xf32>
  return
}

// -----

// Step 13: the span-preserving form of an on-chip buffer.
func.func @input_span_exceeded(%raw: memref<16xi8, 1>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op span-preserving bitcast_memref exceeds its input root span}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 4 : memref<16xi8, 1> -> memref<4xf32, 1>
  return
}

// -----

func.func @input_span_overflow(%raw: memref<2305843009213693952xi64, 1>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op input byte span overflows uint64}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<2305843009213693952xi64, 1> -> memref<4xf32, 1>
  return
}

// -----

// A packed input counts 4 bits per element, rounded down to whole bytes:
// 7 x int4x2 is 3 bytes, too few for one f32.
func.func @packed_input_span(%raw: memref<7x!velkir.int4x2, 1>) {
  // expected-error @+1 {{'orvscalar.bitcast_memref' op span-preserving bitcast_memref exceeds its input root span}}
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<7x!velkir.int4x2, 1> -> memref<1xf32, 1>
  return
}

// -----

// Cases that verify.
func.func @valid(%raw: memref<16xi8>, %ub: memref<16xi8, 1>, %p8: memref<8x!velkir.int4x2, 1>) {
  // Offset 0 within the allocation.
  %0 = orvscalar.bitcast_memref %raw byte_offset = 0 {allocation_bytes = 16 : i64} : memref<16xi8> -> memref<4xf32>
  // GM without allocation_bytes: no span test.
  %1 = orvscalar.bitcast_memref %raw byte_offset = 64 : memref<16xi8> -> memref<4xf32>
  // On-chip, exactly the input span.
  %2 = orvscalar.bitcast_memref %ub byte_offset = 0 : memref<16xi8, 1> -> memref<4xf32, 1>
  // 3 x int4x2 spans 2 bytes and has no alignment requirement.
  %3 = orvscalar.bitcast_memref %ub byte_offset = 13 : memref<16xi8, 1> -> memref<3x!velkir.int4x2, 1>
  // 8 x int4x2 is 4 bytes: one f32.
  %4 = orvscalar.bitcast_memref %p8 byte_offset = 0 : memref<8x!velkir.int4x2, 1> -> memref<1xf32, 1>
  // 8-bit storage floats are whole bytes.
  %5 = orvscalar.bitcast_memref %ub byte_offset = 1 : memref<16xi8, 1> -> memref<15x!velkir.fp8_e8m0, 1>
  return
}

// -----

// Property conversion of the generic form.
func.func @properties_not_a_dictionary(%raw: memref<16xi8>) {
  // expected-error @+1 {{expected DictionaryAttr to set properties}}
  %0 = "orvscalar.bitcast_memref"(%raw) <[4]> : (memref<16xi8>) -> memref<4xf32>
  return
}

// -----

func.func @allocation_bytes_string(%raw: memref<16xi8>) {
  // expected-error @+1 {{Invalid attribute `allocation_bytes` in property conversion: "x"}}
  %0 = "orvscalar.bitcast_memref"(%raw) <{allocation_bytes = "x", byte_offset = 0 : i64}> : (memref<16xi8>) -> memref<4xf32>
  return
}
