// The placement attributes of a kernel's allocations are read as written,
// all 64 bits of them: an argument index names an argument of the kernel,
// and a byte offset puts the whole buffer inside its memory (UB 262144
// bytes, L1 524288). Anything else is refused at the allocation, naming the
// attribute and its value.
//
// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @k(%x: !gm, %y: !gm) attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{velkir.arg_index -1 : i64 names no argument of kernel 'k', which has 2 arguments}}
  %a = memref.alloc() {velkir.arg_index = -1 : i64} : memref<64xf32>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @k(%x: !gm, %y: !gm) attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{velkir.arg_index 2 : i64 names no argument of kernel 'k', which has 2 arguments}}
  %a = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
  return
}

// -----

// An index that would name argument 0 once cut to 32 bits.
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @k(%x: !gm, %y: !gm) attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{velkir.arg_index 4294967296 : i64 names no argument of kernel 'k', which has 2 arguments}}
  %a = memref.alloc() {velkir.arg_index = 4294967296 : i64} : memref<64xf32>
  return
}

// -----

// The arguments of a launched kernel are those of its launch; a lowered
// kernel without parameters has no others.
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  %a = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
  // expected-error @+1 {{velkir.arg_index 1 : i64 names no argument of kernel 'k', which has 1 arguments}}
  %b = memref.alloc() {velkir.arg_index = 1 : i64} : memref<64xf32>
  return
}
func.func @h(%n: i64, %x: !gm) attributes {velkir.host} {
  velkir.kernel_launch @k(%n) [%x] : !gm
  return
}

// -----

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{velkir.byte_offset -256 : i64 is not a byte offset of zero or more}}
  %a = memref.alloc() {velkir.byte_offset = -256 : i64} : memref<1024xf32, 1>
  return
}

// -----

// 258048 + 4096 bytes end at the last byte of UB; 258049 does not.
func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  %a = memref.alloc() {velkir.byte_offset = 258048 : i64} : memref<1024xf32, 1>
  // expected-error @+1 {{velkir.byte_offset 258049 : i64 places the 4096-byte buffer past the 262144-byte capacity of its memory}}
  %b = memref.alloc() {velkir.byte_offset = 258049 : i64} : memref<1024xf32, 1>
  return
}

// -----

// The end of the buffer is not formed in 64 bits, where it would wrap.
func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{velkir.byte_offset 9223372036854775807 : i64 places the 4096-byte buffer past the 262144-byte capacity of its memory}}
  %a = memref.alloc() {velkir.byte_offset = 9223372036854775807 : i64} : memref<1024xf32, 1>
  return
}

// -----

// The storage the lowering recorded counts, not only the type's elements.
func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{velkir.byte_offset 258048 : i64 places the 8192-byte buffer past the 262144-byte capacity of its memory}}
  %a = memref.alloc() {velkir.byte_offset = 258048 : i64, velkir.storage_size_bytes = 8192 : i64} : memref<1024xf32, 1>
  return
}

// -----

func.func @k() attributes {velkir.core = "aic", velkir.device} {
  // expected-error @+1 {{velkir.byte_offset 524288 : i64 places the 512-byte buffer past the 524288-byte capacity of its memory}}
  %a = memref.alloc() {velkir.byte_offset = 524288 : i64} : memref<256xf16, 2>
  return
}

// -----

// A buffer whose size does not fit 64 bits is past any memory; its size is
// not formed modulo 2^64.
func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{velkir.byte_offset 0 : i64 places a buffer whose size does not fit 64 bits past the 262144-byte capacity of its memory}}
  %a = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<4294967296x4294967296x2xf32, 1>
  return
}

// -----

// A buffer without an offset is declared as an array of its own, which must
// fit its memory too (its size is not formed modulo 2^64 either).
func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  // expected-error @+1 {{a buffer whose size does not fit 64 bits does not fit the 262144-byte capacity of its memory}}
  %a = memref.alloc() : memref<4294967296x4294967296x2xf32, 1>
  return
}

// -----

func.func @k() attributes {velkir.core = "aiv", velkir.device} {
  %a = memref.alloc() : memref<65536xf32, 1>
  // expected-error @+1 {{the 262148-byte buffer does not fit the 262144-byte capacity of its memory}}
  %b = memref.alloc() : memref<65537xf32, 1>
  return
}
