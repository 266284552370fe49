// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s
// A failed translation writes no text to its output.
// RUN: not velkir-translate --mlir-to-orvanec --split-input-file %s 2>/dev/null | FileCheck --allow-empty --check-prefix=EMPTY %s
// EMPTY-NOT: {{[^[:space:]]}}

// Atomic accumulation has no setter for i1 elements; the int8 one would
// accumulate them as bytes.
module {
  func.func @k() attributes {velkir.core = "aic", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xi1>
    %l0c = memref.alloc() : memref<256xf32, 5>
    %c0 = arith.constant 0 : index
    %n = arith.constant 16 : i32
    // expected-error @+1 {{unsupported GM element type for atomic_add}}
    orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %n, %n, %n, %n, %n l2_cache_ctl %n {relu_en = false, nz2nd_en = false, atomic_add = true} : memref<256xi1>, memref<256xf32, 5>
    return
  }
}

// -----

// 64-bit elements are padded with zeros only.
module {
  func.func @k() attributes {velkir.core = "aic", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xi64>
    %l1 = memref.alloc() : memref<256xi64, 2>
    %c0 = arith.constant 0 : index
    %n = arith.constant 16 : i32
    %n64 = arith.constant 16 : i64
    %pad = arith.constant 7 : i64
    // expected-error @+1 {{unsupported GM->L1 pad-value element type}}
    orvcube.copy_gm2l1_burst %l1[%c0], %gm[%c0], %n, %n, %n64, %n l2_cache_ctl %n pad_value %pad : i64 left_padding %n right_padding %n : memref<256xi64, 2>, memref<256xi64>
    return
  }
}

// -----

// A per-channel table already in FBUF is checked the same way: one of
// unknown size may be shorter than the channels it configures.
module {
  func.func @k(%tab: memref<?xui64, 10>) attributes {velkir.core = "aic", velkir.device} {
    %gm = memref.alloc() : memref<256xf16>
    %l0c = memref.alloc() : memref<256xf32, 5>
    %c0 = arith.constant 0 : index
    %n = arith.constant 16 : i32
    // expected-error @+1 {{per-channel dequantization table has no static byte size}}
    orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %n, %n, %n, %n, %n deq_scale(%tab : memref<?xui64, 10>) l2_cache_ctl %n {relu_en = false, nz2nd_en = false} : memref<256xf16>, memref<256xf32, 5>
    return
  }
  func.func @host(%n: i64, %tab: memref<?xui64, 10>) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%tab] : memref<?xui64, 10>
    return
  }
}

// -----

// A per-channel table of packed 4-bit elements has no byte size to stage.
module {
  func.func @k() attributes {velkir.core = "aic", velkir.device} {
    %tab = memref.alloc() : memref<64x!velkir.int4x2, 2>
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
    %l0c = memref.alloc() : memref<256xf32, 5>
    %c0 = arith.constant 0 : index
    %n = arith.constant 16 : i32
    // expected-error @+1 {{per-channel dequantization table has no static byte size}}
    orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %n, %n, %n, %n, %n deq_scale(%tab : memref<64x!velkir.int4x2, 2>) l2_cache_ctl %n {relu_en = false, nz2nd_en = false} : memref<256xf16>, memref<256xf32, 5>
    return
  }
}

// -----

// A run-time element offset into 4-bit L1 data that is not shown to start
// on a byte is refused: rounding it would load another element.
module {
  func.func @k(%i: i32) attributes {velkir.core = "aic", velkir.device} {
    %l0a = memref.alloc() : memref<256x!velkir.fp4x2_e2m1, 3>
    %l1 = memref.alloc() : memref<256x!velkir.fp4x2_e2m1, 2>
    %c0 = arith.constant 0 : index
    %x = arith.constant 0 : i32
    %c1 = arith.constant 1 : index
    %o = arith.index_cast %i : i32 to index
    %odd = arith.addi %o, %c1 : index
    %two = arith.constant 2 : index
    %even = arith.muli %o, %two : index
    %sum = arith.addi %even, %odd : index
    // expected-error @+1 {{'orvcube.copy_l12l0a' op source offset}}
    orvcube.copy_l12l0a %l0a[%c0], %l1[%sum], %x, %x, %x, %x, %x, %x : memref<256x!velkir.fp4x2_e2m1, 3>, memref<256x!velkir.fp4x2_e2m1, 2>
    return
  }
  func.func @h(%i: i32) attributes {velkir.host} {
    %n = arith.constant 1 : i64
    velkir.kernel_launch @k(%n) [%i] : i32
    return
  }
}
