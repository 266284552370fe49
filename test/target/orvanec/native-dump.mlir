// Native debug dumps: one guarded call per dump, the guard bounding the
// count by what one dump can hold. The text (with the three fixed dump
// texts) parses at both check levels.
//
// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: %if orvanec-syntax-check %{ velkir-translate --mlir-to-orvanec %s > %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// The dump marker is the first line.
// CHECK: {{^}}// TOLVERNDSL_NATIVE_DUMP_REQUIRES_BARALL=1
// From inside a VF: UB dumps are bounded by the VF buffer (976 halves),
// register dumps by one register (64 floats, 256 bytes of i1).
// CHECK-LABEL: {{^}}__simd_vf__ inline void k_vf0(__ubuf__ half* buf0, __ubuf__ float* buf1, int64_t arg2, int64_t arg3)
// CHECK:      {{^}}    if (static_cast<uint64_t>(arg3) <= 4294967295ULL && arg3 >= 0 && static_cast<uint64_t>(arg3) <= 976ULL) {
// CHECK-NEXT: {{^}}        __orv_simd_vf::tolverndsl_dump_ubuf((__ubuf__ half*)((__ubuf__ uint8_t*)buf0 + (arg2) * 2), static_cast<uint32_t>(arg3), static_cast<uint32_t>(arg3));
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    if (static_cast<uint64_t>(arg3) <= 4294967295ULL && arg3 >= 0 && static_cast<uint64_t>(arg3) <= 64ULL) {
// CHECK-NEXT: {{^}}        __orv_simd_vf::tolverndsl_dump_reg<float>(v4, static_cast<uint32_t>(arg3), static_cast<uint32_t>(arg3));
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    if (static_cast<uint64_t>(arg3) <= 4294967295ULL && arg3 >= 0 && static_cast<uint64_t>(arg3) <= 256ULL) {
// CHECK-NEXT: {{^}}        __orv_simd_vf::tolverndsl_dump_reg<bool>(v4, static_cast<uint32_t>(arg3), static_cast<uint32_t>(arg3));
// CHECK-NEXT: {{^}}    }
// Scalar-unit dumps, by memory: a constant descriptor is written as such, a
// display shape is declared first and passed with its rank.
// CHECK-LABEL: {{^}}__vector__ __global__ __aicore__ void k(KernelArgTensor_float_1d gm5_arg, int64_t arg6, int64_t arg7)
// CHECK:      {{^}}    vector_bool vmask;
// CHECK-NEXT: {{^}}    if (static_cast<uint64_t>(7) <= 4294967295ULL && arg7 >= 0 && static_cast<uint64_t>(arg7) <= 1073741823ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump_gm((__gm__ float*)((__gm__ uint8_t*)gm5 + (arg6) * 4), 7U, static_cast<uint32_t>(arg7));
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    const uint32_t [[SHAPE:dump_shape[0-9]+]][] = {2, 3};
// CHECK-NEXT: {{^}}    if (static_cast<uint64_t>(arg7) <= 4294967295ULL && arg7 >= 0 && static_cast<uint64_t>(arg7) <= 1073741823ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump_gm((__gm__ float*)((__gm__ uint8_t*)gm5 + (arg6) * 4), static_cast<uint32_t>(arg7), static_cast<uint32_t>(arg7), [[SHAPE]], 2U);
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    if ({{.*}} <= 2147483647ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump_ubuf((__ubuf__ half*)((__ubuf__ uint8_t*)buf8 + (arg6) * 2), static_cast<uint32_t>(arg7), static_cast<uint32_t>(arg7));
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    if ({{.*}} <= 1073741823ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump_l1buf((__cbuf__ float*)((__cbuf__ uint8_t*)buf10 + (arg6) * 4), {{.*}});
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    if ({{.*}} <= 1073741823ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump_cbuf((__cc__ float*)((__cc__ uint8_t*)buf11 + (arg6) * 4), {{.*}});
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    if ({{.*}} <= 1073741823ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump((__biasbuf__ float*)((__biasbuf__ uint8_t*)buf12 + (arg6) * 4), {{.*}});
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}    if ({{.*}} <= 1073741823ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump((__fbuf__ float*)((__fbuf__ uint8_t*)buf13 + (arg6) * 4), {{.*}});
// CHECK-NEXT: {{^}}    }
// A negative constant descriptor keeps its cast (and the guard skips it).
// CHECK-NEXT: {{^}}    const uint32_t [[SHAPE2:dump_shape[0-9]+]][] = {8};
// CHECK-NEXT: {{^}}    if (static_cast<uint64_t>(-1) <= 4294967295ULL {{.*}}) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump_gm((__gm__ int32_t*)((__gm__ uint8_t*)gm5 + (arg6) * 4), static_cast<uint32_t>(-1), static_cast<uint32_t>(arg7), [[SHAPE2]], 1U);
// CHECK-NEXT: {{^}}    }
// A VF that dumps is called through the VF debug wrapper.
// CHECK-NEXT: {{^}}    __orv_aicore::tolverndsl_vf_call<k_vf0>((__ubuf__ half*)buf8, (__ubuf__ float*)buf9, arg6, arg7);
// GM data of i1 takes one byte per element, which is what a dump reads
// (on chip too: test/target/orvanec/i1-buffers.mlir).
// CHECK-LABEL: {{^}}__vector__ __global__ __aicore__ void g(
// CHECK-SAME: __gm__ int8_t* [[G:gm[0-9]+]])
// CHECK:      {{^}}    if (static_cast<uint64_t>(8) <= 4294967295ULL && 8 >= 0 && static_cast<uint64_t>(8) <= 4294967295ULL) {
// CHECK-NEXT: {{^}}        __orv_aicore::tolverndsl_dump_gm((__gm__ bool*)((__gm__ uint8_t*)[[G]] + (0) * 1), 8U, 8U);
// CHECK-NEXT: {{^}}    }

!t = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
module {
  func.func @k(%t: !t, %o: index, %n: i64) attributes {velkir.core = "aiv"} {
    %g = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
    %u = memref.alloc() : memref<64xf16, 1>
    %uf = memref.alloc() : memref<256xf32, 1>
    %l1 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 2>
    %lc = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 5>
    %bi = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 8>
    %fb = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 10>
    %c7 = arith.constant 7 : i64
    orvscalar.dump_tensor %g[%o] %c7, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32>
    orvscalar.dump_tensor %g[%o] %n, %n {dump_dtype = f32, shape = array<i64: 2, 3>} : memref<64xf32>
    orvscalar.dump_tensor %u[%o] %n, %n {dump_dtype = f16, shape = array<i64>} : memref<64xf16, 1>
    orvscalar.dump_tensor %l1[%o] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 2>
    orvscalar.dump_tensor %lc[%o] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 5>
    orvscalar.dump_tensor %bi[%o] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 8>
    orvscalar.dump_tensor %fb[%o] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 10>
    %neg = arith.constant -1 : i64
    orvscalar.dump_tensor %g[%o] %neg, %n {dump_dtype = i32, shape = array<i64: 8>} : memref<64xf32>
    orvvec.vf(%u, %uf, %o, %n : memref<64xf16, 1>, memref<256xf32, 1>, index, i64) {
    ^bb0(%a: memref<64xf16, 1>, %b: memref<256xf32, 1>, %p: index, %m: i64):
      %v = orvvec.loadalign %b[%p] : memref<256xf32, 1>, index -> <f32>
      orvvec.dump_tensor %a[%p] %m, %m {dump_dtype = f16} : memref<64xf16, 1>
      orvvec.dump_reg %v %m, %m {dump_dtype = f32} : <f32>
      orvvec.dump_reg %v %m, %m {dump_dtype = i1} : <f32>
      orvvec.vf_yield
    }
    return
  }
  func.func @g() attributes {velkir.core = "aiv"} {
    %b = memref.alloc() : memref<64xi1>
    %c0 = arith.constant 0 : index
    %c8 = arith.constant 8 : i64
    orvscalar.dump_tensor %b[%c0] %c8, %c8 {dump_dtype = i1, shape = array<i64>} : memref<64xi1>
    return
  }
  func.func @h(%t: !t, %o: index, %n: i64) attributes {velkir.host} {
    velkir.kernel_launch @k(%n) [%t, %o, %n] : !t, index, i64
    return
  }
}
