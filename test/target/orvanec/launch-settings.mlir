// The launch settings at the ends of their ranges are launched as written:
// SIMT launches of 1 and of 2048 threads (a thread count or the product of a
// thread shape) and the whole UB as dynamic UB bytes.
//
// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s

// CHECK: {{^}}    s<<<dim3(__tolverndsl_frame->slot0), dim3(1), 0, __tolverndsl_stream>>>(
// CHECK: {{^}}    s<<<dim3(__tolverndsl_frame->slot0), dim3(2048), 262144, __tolverndsl_stream>>>(
// CHECK: {{^}}    s<<<dim3(1, 2, 3), dim3(32, 64, 1), 0, __tolverndsl_stream>>>(
module {
  func.func @s(%n: i64) attributes {velkir.core = "aiv", velkir.device, velkir.pure_simt} {
    return
  }
  func.func @h(%n: i64) attributes {velkir.host} {
    velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 1 : i64} : i64
    velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, thread_dim = 2048 : i64, dyn_ub_buf = 262144 : i64} : i64
    velkir.kernel_launch @s(%n) [%n] {simt_kernel = true, block_shape = array<i64: 1, 2, 3>, thread_shape = array<i64: 32, 64, 1>} : i64
    return
  }
}
