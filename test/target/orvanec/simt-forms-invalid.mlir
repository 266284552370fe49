// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// Rejected SIMT forms: one operation error each, and the translation stops.
// Strings pasted into the text must be C identifiers; they are checked
// before anything else of the operation.

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    orvsimt.vf {
      // expected-error @+1 {{'orvsimt.thread_idx' op invalid axis}}
      %0 = orvsimt.thread_idx {axis = "w"} : i32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    orvsimt.vf {
      // expected-error @+1 {{'orvsimt.block_dim' op invalid axis}}
      %0 = orvsimt.block_dim {axis = "xy"} : i32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    orvsimt.vf(%m : memref<8xf32, 1>) {
    ^bb0(%b: memref<8xf32, 1>):
      // expected-error @+1 {{'orvsimt.cache_load' op cache mode 'ldg); x(' is not a C identifier}}
      %0 = "orvsimt.cache_load"(%b) <{mode = "ldg); x("}> : (memref<8xf32, 1>) -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    orvsimt.vf(%m : memref<8xf32, 1>) {
    ^bb0(%b: memref<8xf32, 1>):
      // expected-error @+1 {{'orvsimt.cache_load' op cache operations require a GM pointer}}
      %0 = "orvsimt.cache_load"(%b) <{mode = "l2cache_load"}> : (memref<8xf32, 1>) -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    orvsimt.vf {
      // expected-error @+1 {{'orvsimt.atomic' op atomic function 'add(p); x' is not a C identifier}}
      %0 = "orvsimt.atomic"() <{function = "add(p); x"}> : () -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    orvsimt.vf {
      // expected-error @+1 {{'orvsimt.atomic' op requires a GM or UB pointer operand}}
      %0 = "orvsimt.atomic"() <{function = "atomicAdd"}> : () -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%b: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.math_unary' op math function 'sqrt(a)+' is not a C identifier}}
      %0 = orvsimt.math_unary %x, "sqrt(a)+" : f32 -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%b: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.math_binary' op math function 'add' '' is not a C identifier}}
      %0 = orvsimt.math_binary %x, %x, "add' '" : f32, f32 -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%b: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.math_ternary' op math function 'do' is not a C identifier}}
      %0 = orvsimt.math_ternary %x, %x, %x, "do" : f32, f32, f32 -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%b: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.math_quaternary' op math function '' is not a C identifier}}
      %0 = "orvsimt.math_quaternary"(%x, %x, %x, %x) <{function = ""}> : (f32, f32, f32, f32) -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%b: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.math_multi' op math function 'modf;' is not a C identifier}}
      %0:3 = "orvsimt.math_multi"(%x) <{function = "modf;"}> : (f32) -> (f32, f32, f32)
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%b: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.math_multi' op math_multi currently requires two results}}
      %0:3 = "orvsimt.math_multi"(%x) <{function = "modf"}> : (f32) -> (f32, f32, f32)
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf16, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf16, 1>, index) {
    ^bb0(%b: memref<8xf16, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf16, 1> -> f16
      // expected-error @+1 {{'orvsimt.vector_pack' op short vector type 'half2 v;' is not a C identifier}}
      %0 = "orvsimt.vector_pack"(%x, %x) <{dtype = "half2 v;"}> : (f16, f16) -> !orvsimt.simt_vector<"half2">
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf16, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf16, 1>, index) {
    ^bb0(%b: memref<8xf16, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf16, 1> -> f16
      %v = "orvsimt.vector_pack"(%x, %x) <{dtype = "half2"}> : (f16, f16) -> !orvsimt.simt_vector<"half2">
      // expected-error @+1 {{'orvsimt.vector_extract' op invalid lane}}
      %0 = "orvsimt.vector_extract"(%v) <{lane = 4 : i64}> : (!orvsimt.simt_vector<"half2">) -> f16
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf16, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf16, 1>, index) {
    ^bb0(%b: memref<8xf16, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf16, 1> -> f16
      %v = "orvsimt.vector_pack"(%x, %x) <{dtype = "half2"}> : (f16, f16) -> !orvsimt.simt_vector<"half2">
      // expected-error @+1 {{'orvsimt.vector_extract' op invalid lane}}
      %0 = "orvsimt.vector_extract"(%v) <{lane = -1 : i64}> : (!orvsimt.simt_vector<"half2">) -> f16
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %m = memref.alloc() : memref<8xf16, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%m, %c0 : memref<8xf16, 1>, index) {
    ^bb0(%b: memref<8xf16, 1>, %i: index):
      %x = orvsimt.load %b[%i] : memref<8xf16, 1> -> f16
      // expected-error @+1 {{'orvsimt.vector_extract' op input must be a SIMT short vector}}
      %0 = "orvsimt.vector_extract"(%x) <{lane = 0 : i64}> : (f16) -> f16
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// A short-vector cast without a conversion intrinsic: a C cast between two
// structs would not compile.
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%bf: memref<8xf32, 1>, %i: index):
      %f = orvsimt.load %bf[%i] : memref<8xf32, 1> -> f32
      %v = "orvsimt.vector_pack"(%f, %f) <{dtype = "float2"}> : (f32, f32) -> !orvsimt.simt_vector<"float2">
      // expected-error @+1 {{'orvsimt.cast' op OrvaneC translation has no conversion from '!orvsimt.simt_vector<"float2">' to '!orvsimt.simt_vector<"bfloat16x2_t">'}}
      %c = "orvsimt.cast"(%v) <{rounding = 5 : i32, saturate = false}> : (!orvsimt.simt_vector<"float2">) -> !orvsimt.simt_vector<"bfloat16x2_t">
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// A scalar pair without an intrinsic whose mode or saturation C's conversion
// does not compute is refused: f32 to an integer rounded to nearest.
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%bf: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %bf[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.cast' op OrvaneC translation has no exact conversion from 'f32' to 'i32' with rounding rn}}
      %c = "orvsimt.cast"(%x) <{rounding = 0 : i32, saturate = false}> : (f32) -> i32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// f32 to an integer truncated but saturating (C leaves it undefined out of
// range).
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%bf: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %bf[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.cast' op OrvaneC translation has no exact conversion from 'f32' to 'i32' with rounding rz and saturation}}
      %c = "orvsimt.cast"(%x) <{rounding = 4 : i32, saturate = true}> : (f32) -> i32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// An integer to f32 rounded upward.
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xi32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %c0 : memref<8xi32, 1>, index) {
    ^bb0(%bf: memref<8xi32, 1>, %i: index):
      %x = orvsimt.load %bf[%i] : memref<8xi32, 1> -> i32
      // expected-error @+1 {{'orvsimt.cast' op OrvaneC translation has no exact conversion from 'i32' to 'f32' with rounding ru}}
      %c = "orvsimt.cast"(%x) <{rounding = 3 : i32, saturate = false}> : (i32) -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// f32 to bf16 rounded to odd (no intrinsic).
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xf32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %c0 : memref<8xf32, 1>, index) {
    ^bb0(%bf: memref<8xf32, 1>, %i: index):
      %x = orvsimt.load %bf[%i] : memref<8xf32, 1> -> f32
      // expected-error @+1 {{'orvsimt.cast' op OrvaneC translation has no exact conversion from 'f32' to 'bf16' with rounding ro}}
      %c = "orvsimt.cast"(%x) <{rounding = 5 : i32, saturate = false}> : (f32) -> bf16
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// f16 to bf16 saturating (no intrinsic).
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xf16, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %c0 : memref<8xf16, 1>, index) {
    ^bb0(%bf: memref<8xf16, 1>, %i: index):
      %x = orvsimt.load %bf[%i] : memref<8xf16, 1> -> f16
      // expected-error @+1 {{'orvsimt.cast' op OrvaneC translation has no exact conversion from 'f16' to 'bf16' with rounding rn and saturation}}
      %c = "orvsimt.cast"(%x) <{rounding = 0 : i32, saturate = true}> : (f16) -> bf16
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

