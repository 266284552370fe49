// RUN: velkir-translate --mlir-to-orvanec --split-input-file %s | FileCheck %s

// Without SIMT code every on-chip allocation gets its own declaration:
// placed buffers are pointers, unplaced ones arrays (packed 4-bit elements
// two to a byte), the MX scale views and the bias table integer handles.

// CHECK-LABEL: __vector__ __global__ __aicore__ void k()
// CHECK: {{^    }}__ubuf__ half* buf{{[0-9]+}} = (__ubuf__ half*)(uintptr_t)(uint64_t)(256);
// CHECK-NEXT: {{^    }}uint64_t buf{{[0-9]+}} = static_cast<uint64_t>(0);
// CHECK-NEXT: {{^    }}uint64_t buf{{[0-9]+}} = static_cast<uint64_t>(512) / 16;
// CHECK-NEXT: {{^    }}uint64_t buf{{[0-9]+}} = static_cast<uint64_t>(0) / 16;
// CHECK-NEXT: {{^    }}__cbuf__ int4x2_t buf{{[0-9]+}}[50];
// CHECK-NEXT: {{^    }}__cc__ float* buf{{[0-9]+}} = (__cc__ float*)(uintptr_t)(uint64_t)(1024);
// CHECK-NEXT: {{^    }}__ubuf__ int32_t buf{{[0-9]+}}[6];
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}vector_bool vmask;
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<128xf16, 1>
    %1 = memref.alloc() : memref<16xf32, 8>
    %2 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<16xf32, 7>
    %3 = memref.alloc() : memref<16xf32, 6>
    %4 = memref.alloc() : memref<100x!velkir.int4x2, 2>
    %5 = memref.alloc() {velkir.byte_offset = 1024 : i64} : memref<16x16xf32, 5>
    %6 = memref.alloc() : memref<2x3xi32, 1>
    return
  }
}

// -----

// With SIMT code the placed UB buffers share one storage array. One element
// type: the buffer at offset 0 holds the storage, the other is a view.

// CHECK-LABEL: __vector__ __global__ __aicore__ void k()
// CHECK: {{^    }}__ubuf__ half buf[[A:[0-9]+]][192];
// CHECK-NEXT: {{^    }}__ubuf__ half* buf{{[0-9]+}} = reinterpret_cast<__ubuf__ half*>(reinterpret_cast<__ubuf__ uint8_t*>(buf[[A]]) + 256);
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}vector_bool vmask;
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<128xf16, 1>
    %1 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf16, 1>
    orvsimt.vf {
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// Mixed element types: a byte array of the largest end, and every buffer is
// a view; an unplaced buffer is declared after the pool.

// CHECK-LABEL: __vector__ __global__ __aicore__ void k()
// CHECK: {{^    }}__ubuf__ uint8_t ub_storage[[S:[0-9]+]][640];
// CHECK-NEXT: {{^    }}__ubuf__ half* buf{{[0-9]+}} = reinterpret_cast<__ubuf__ half*>(reinterpret_cast<__ubuf__ uint8_t*>(ub_storage[[S]]) + 0);
// CHECK-NEXT: {{^    }}__ubuf__ half* buf{{[0-9]+}} = reinterpret_cast<__ubuf__ half*>(reinterpret_cast<__ubuf__ uint8_t*>(ub_storage[[S]]) + 256);
// CHECK-NEXT: {{^    }}__ubuf__ float* buf{{[0-9]+}} = reinterpret_cast<__ubuf__ float*>(reinterpret_cast<__ubuf__ uint8_t*>(ub_storage[[S]]) + 512);
// CHECK-NEXT: {{^    }}__ubuf__ float buf{{[0-9]+}}[8];
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}vector_bool vmask;
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<128xf16, 1>
    %1 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf16, 1>
    %2 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<32xf32, 1>
    %3 = memref.alloc() : memref<8xf32, 1>
    orvsimt.vf {
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// A root gives its name and element type to the storage.

// CHECK-LABEL: __vector__ __global__ __aicore__ void k()
// CHECK: {{^    }}__ubuf__ float buf[[R:[0-9]+]][96];
// CHECK-NEXT: {{^    }}__ubuf__ half* buf{{[0-9]+}} = reinterpret_cast<__ubuf__ half*>(reinterpret_cast<__ubuf__ uint8_t*>(buf[[R]]) + 256);
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64, velkir.onchip_space_root} : memref<64xf32, 1>
    %1 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf16, 1>
    orvsimt.vf {
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}
