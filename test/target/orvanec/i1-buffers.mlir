// An on-chip i1 element takes one byte, as a C bool: the declaration of an
// i1 buffer, the pool of placed UB buffers and every printer that addresses
// one (copies, scalar loads and stores, vector loads and stores, dumps)
// count it so, and no index or offset reaches past the declared array; the
// memory plan sizes i1 tensors the same way (the last case goes through the
// pipeline). The syntax check makes the compiler's array-bounds warnings
// errors, so a constant index or pointer offset past a declared array fails
// it; the pool check measures the accesses through the re-typed pointers
// into a pooled array, which those warnings do not follow.
//
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/scalar.mlir -o %t/scalar.cpp
// RUN: FileCheck %s --check-prefix=SCALAR --strict-whitespace < %t/scalar.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -Werror=array-bounds -Werror=array-bounds-pointer-arithmetic %t/scalar.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -Werror=array-bounds -Werror=array-bounds-pointer-arithmetic -D__NPU_ARCH__=3510 %t/scalar.cpp %}
// RUN: velkir-translate --mlir-to-orvanec %t/vector.mlir -o %t/vector.cpp
// RUN: FileCheck %s --check-prefix=VECTOR --strict-whitespace < %t/vector.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -Werror=array-bounds -Werror=array-bounds-pointer-arithmetic %t/vector.cpp %}
// RUN: velkir-translate --mlir-to-orvanec %t/cube.mlir -o %t/cube.cpp
// RUN: FileCheck %s --check-prefix=CUBE --strict-whitespace < %t/cube.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -Werror=array-bounds -Werror=array-bounds-pointer-arithmetic %t/cube.cpp %}
// RUN: velkir-translate --mlir-to-orvanec %t/pooled.mlir -o %t/pooled.cpp
// RUN: FileCheck %s --check-prefix=POOLED --strict-whitespace < %t/pooled.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -Werror=array-bounds -Werror=array-bounds-pointer-arithmetic %t/pooled.cpp %}
// RUN: velkir-opt %t/pooled.mlir --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=POOLED-BOUNDS
// RUN: velkir-opt %t/road.mlir --pass-pipeline='%velkir_pipeline' -o %t/road.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t/road.lowered.mlir -o %t/road.cpp
// RUN: FileCheck %s --check-prefix=ROAD --strict-whitespace < %t/road.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -Werror=array-bounds -Werror=array-bounds-pointer-arithmetic %t/road.cpp %}
// RUN: velkir-opt %t/road.lowered.mlir --test-orvanec-ub-pool-bounds -o /dev/null 2>&1 | FileCheck %s --check-prefix=ROAD-BOUNDS

// A copy in at element 9 and a scalar load and store of element 9: the
// buffer of 64 i1 holds 64 bytes, and both address byte 9 of it.
// SCALAR-LABEL: {{^}}__vector__ __global__ __aicore__ void k(
// SCALAR-SAME: {{^}}__gm__ int8_t* [[GM:gm[0-9]+]])
// SCALAR:      {{^}}    __ubuf__ int8_t [[UB:buf[0-9]+]][64];
// SCALAR:      {{^}}    tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ bool*)[[UB]] + 9, (__gm__ bool*)[[GM]] + 9, 1, 8, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)8, 8);
// SCALAR-NEXT: {{^}}    bool [[V:ld[0-9]+]] = [[UB]][9];
// SCALAR-NEXT: {{^}}    [[GM]][9] = [[V]];
// SCALAR-NEXT: {{^}}}
//--- scalar.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %gmb = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xi1>
    %ubb = memref.alloc() : memref<64xi1, 1>
    %c9 = arith.constant 9 : index
    %zero = arith.constant 0 : i32
    %one = arith.constant 1 : i32
    %len = arith.constant 8 : i32
    %s = arith.constant 8 : i64
    orvvec.copy_gm2ub %ubb[%c9], %gmb[%c9], %one, %len, %s, %len, %zero, %zero l2_cache_ctl %zero : memref<64xi1, 1>, memref<64xi1>
    %v = memref.load %ubb[%c9] : memref<64xi1, 1>
    memref.store %v, %gmb[%c9] : memref<64xi1>
    return
  }
}

// A register loaded from 256 i1 (one register's 256 bytes) is dumped as
// i1 data, at most the 256 bytes it holds, and stored back; the buffer is
// dumped from the scalar unit at element 9 and from the VF, one byte per
// element.
// VECTOR-LABEL: {{^}}__simd_vf__ inline void v_vf0(
// VECTOR-SAME: {{^}}__ubuf__ int8_t* [[A:buf[0-9]+]], int64_t [[P:arg[0-9]+]], int64_t [[M:arg[0-9]+]])
// VECTOR:      {{^}}    orv_loadalign([[R:v[0-9]+]], [[A]] + [[P]]);
// VECTOR-NEXT: {{^}}    if (static_cast<uint64_t>([[M]]) <= 4294967295ULL && [[M]] >= 0 && static_cast<uint64_t>([[M]]) <= 256ULL) {
// VECTOR-NEXT: {{^}}        __orv_simd_vf::tolverndsl_dump_reg<bool>([[R]], static_cast<uint32_t>([[M]]), static_cast<uint32_t>([[M]]));
// VECTOR-NEXT: {{^}}    }
// VECTOR-NEXT: {{^}}    if ({{.*}}) {
// VECTOR-NEXT: {{^}}        __orv_simd_vf::tolverndsl_dump_ubuf((__ubuf__ bool*)((__ubuf__ uint8_t*)[[A]] + ([[P]]) * 1), static_cast<uint32_t>([[M]]), static_cast<uint32_t>([[M]]));
// VECTOR-NEXT: {{^}}    }
// VECTOR:      {{^}}    orv_storealign((__ubuf__ int8_t*)([[A]] + [[P]]), [[R]], {{mask[0-9]+}});
// VECTOR-LABEL: {{^}}__vector__ __global__ __aicore__ void v()
// VECTOR:      {{^}}    __ubuf__ int8_t [[UB:buf[0-9]+]][256];
// VECTOR:      {{^}}        __orv_aicore::tolverndsl_dump_ubuf((__ubuf__ bool*)((__ubuf__ uint8_t*)[[UB]] + (9) * 1), 8U, 8U);
// VECTOR:      {{^}}    __orv_aicore::tolverndsl_vf_call<v_vf0>((__ubuf__ int8_t*)[[UB]], 0, 8);
//--- vector.mlir
module {
  func.func @v() attributes {velkir.core = "aiv", velkir.device} {
    %ubb = memref.alloc() : memref<256xi1, 1>
    %c0 = arith.constant 0 : index
    %c9 = arith.constant 9 : index
    %n = arith.constant 8 : i64
    orvscalar.dump_tensor %ubb[%c9] %n, %n {dump_dtype = i1, shape = array<i64>} : memref<256xi1, 1>
    orvvec.vf(%ubb, %c0, %n : memref<256xi1, 1>, index, i64) {
    ^bb0(%a: memref<256xi1, 1>, %p: index, %m: i64):
      %r = orvvec.loadalign %a[%p] : memref<256xi1, 1>, index -> <i8>
      orvvec.dump_reg %r %m, %m {dump_dtype = i1} : <i8>
      orvvec.dump_tensor %a[%p] %m, %m {dump_dtype = i1} : memref<256xi1, 1>
      %mk = orvvec.create_mask elem_bits 8 : !orvvec.mask
      orvvec.storealign %a[%p], %r, %mk : memref<256xi1, 1>, index, <i8>
      orvvec.vf_yield
    }
    return
  }
}

// A GM->L1 copy at element 9 addresses byte 9 on both sides, as the GM
// data and the L1 declaration hold one byte per element.
// CUBE-LABEL: {{^}}__cube__ __global__ __aicore__ void c(
// CUBE-SAME: {{^}}__gm__ int8_t* [[GM:gm[0-9]+]])
// CUBE:      {{^}}    __cbuf__ int8_t [[L1:buf[0-9]+]][64];
// CUBE-EMPTY:
// CUBE-NEXT: {{^}}    orv_copy_gm2l1([[L1]] + 9, [[GM]] + 9, 0, 0, 0, 1, 1, 0, 0);
//--- cube.mlir
module {
  func.func @c() attributes {velkir.core = "aic", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xi1>
    %l1 = memref.alloc() : memref<64xi1, 2>
    %c9 = arith.constant 9 : index
    %z = arith.constant 0 : i32
    %n = arith.constant 1 : i32
    %n64 = arith.constant 1 : i64
    orvcube.copy_gm2l1 %l1[%c9], %gm[%c9], %n, %n, %n64, %n, %n64, %n64, %z l2_cache_ctl %z : memref<64xi1, 2>, memref<64xi1>
    return
  }
}

// Placed UB buffers pooled for SIMT code: the pool reaches to the end of
// the i1 buffer placed last (64 + 64 bytes), and a pool of i1 buffers
// alone is held by the one at offset 0, 64 bytes long, whose last element
// the kernel reads.
// POOLED-LABEL: {{^}}__vector__ __global__ __aicore__ void mixed()
// POOLED:      {{^}}    __ubuf__ uint8_t [[S:ub_storage[0-9]+]][128];
// POOLED-NEXT: {{^}}    __ubuf__ half* {{buf[0-9]+}} = reinterpret_cast<__ubuf__ half*>(reinterpret_cast<__ubuf__ uint8_t*>([[S]]) + 0);
// POOLED-NEXT: {{^}}    __ubuf__ int8_t* {{buf[0-9]+}} = reinterpret_cast<__ubuf__ int8_t*>(reinterpret_cast<__ubuf__ uint8_t*>([[S]]) + 64);
// POOLED-LABEL: {{^}}__vector__ __global__ __aicore__ void bools()
// POOLED:      {{^}}    __ubuf__ int8_t [[B:buf[0-9]+]][64];
// POOLED-NOT:  {{^}}    __ubuf__
// POOLED:      {{^}}    bool {{ld[0-9]+}} = [[B]][63];
// POOLED-BOUNDS: remark: pooled UB array ub_storage{{[0-9]+}} of 128 bytes holds 0 accesses
// POOLED-BOUNDS: remark: pooled UB array buf{{[0-9]+}} of 64 bytes holds 1 accesses, the furthest ending at 64
//--- pooled.mlir
module {
  func.func @mixed() attributes {velkir.core = "aiv", velkir.device} {
    %h = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<32xf16, 1>
    %b = memref.alloc() {velkir.byte_offset = 64 : i64} : memref<64xi1, 1>
    orvsimt.vf(%b : memref<64xi1, 1>) {
    ^bb0(%a: memref<64xi1, 1>):
      orvsimt.vf_yield
    } {threads = 64 : i64}
    return
  }
  func.func @bools() attributes {velkir.core = "aiv", velkir.device} {
    %b = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xi1, 1>
    %c63 = arith.constant 63 : index
    orvsimt.vf(%b : memref<64xi1, 1>) {
    ^bb0(%a: memref<64xi1, 1>):
      orvsimt.vf_yield
    } {threads = 64 : i64}
    %v = memref.load %b[%c63] : memref<64xi1, 1>
    return
  }
}

// Through the pipeline: the memory plan gives the 64 i1 their 64 bytes, so
// the f16 buffer placed after them starts at byte 64 and the SIMT threads
// that store i1 elements 32 to 63 stay clear of it.
// ROAD-LABEL: {{^}}__vector__ __global__ __aicore__ void k()
// ROAD:      {{^}}    __ubuf__ uint8_t [[S:ub_storage[0-9]+]][192];
// ROAD-NEXT: {{^}}    __ubuf__ int8_t* {{buf[0-9]+}} = reinterpret_cast<__ubuf__ int8_t*>(reinterpret_cast<__ubuf__ uint8_t*>([[S]]) + 0);
// ROAD-NEXT: {{^}}    __ubuf__ half* {{buf[0-9]+}} = reinterpret_cast<__ubuf__ half*>(reinterpret_cast<__ubuf__ uint8_t*>([[S]]) + 64);
// ROAD-BOUNDS: remark: pooled UB array ub_storage{{[0-9]+}} of 192 bytes holds {{[1-9][0-9]*}} accesses, the furthest ending at 192
//--- road.mlir
!ub1 = !velkir.tensor<<ub, i1>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubh = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @k() attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub1
  %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ubh
  velkir.vf(%a, %b : !ub1, !ubh) {
  ^bb0(%v: !ub1, %w: !ubh):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %t64 = arith.extui %t : i32 to i64
    %at = velkir.make_coord(%t64) : <(-1)>
    %true = arith.constant true
    %h = arith.constant 1.0 : f16
    velkir.memref_store %true, %v, %at : i1, !ub1, <(-1)>
    velkir.memref_store %h, %w, %at : f16, !ubh, <(-1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i64}
  return
}
