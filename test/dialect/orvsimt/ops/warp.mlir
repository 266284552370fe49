// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Thread geometry, lane masks, votes, shuffles, warp reductions, barrier,
// fences and `nop`. The operations without a form of their own print in the
// generic form.

// CHECK-LABEL: func.func @geometry
func.func @geometry() {
  // CHECK-NEXT: orvsimt.activemask : i32
  // CHECK-NEXT: orvsimt.block_dim : i32
  // CHECK-NEXT: orvsimt.block_idx : i32
  // CHECK-NEXT: orvsimt.lane_id : i32
  // CHECK-NEXT: orvsimt.lanemask_eq : i32
  // CHECK-NEXT: orvsimt.lanemask_ge : i32
  // CHECK-NEXT: orvsimt.lanemask_gt : i32
  // CHECK-NEXT: orvsimt.lanemask_le : i32
  // CHECK-NEXT: orvsimt.lanemask_lt {note} : i32
  // CHECK-NEXT: orvsimt.thread_dim : i32
  // CHECK-NEXT: orvsimt.thread_idx : i32
  // CHECK-NEXT: "orvsimt.warp_size"() : () -> i32
  %0 = orvsimt.activemask : i32
  %1 = orvsimt.block_dim : i32
  %2 = orvsimt.block_idx : i32
  %3 = orvsimt.lane_id : i32
  %4 = orvsimt.lanemask_eq : i32
  %5 = orvsimt.lanemask_ge : i32
  %6 = orvsimt.lanemask_gt : i32
  %7 = orvsimt.lanemask_le : i32
  %8 = orvsimt.lanemask_lt {note} : i32
  %9 = orvsimt.thread_dim : i32
  %10 = orvsimt.thread_idx : i32
  %11 = "orvsimt.warp_size"() : () -> i32
  return
}

// CHECK-LABEL: func.func @votes_and_shuffles
func.func @votes_and_shuffles(%p: i32, %v: f32, %m: i32, %w: i32, %h: !orvsimt.simt_vector<"half2">) {
  // CHECK-NEXT: orvsimt.all %{{.*}} : i32
  // CHECK-NEXT: orvsimt.any %{{.*}} : i32
  // CHECK-NEXT: orvsimt.ballot %{{.*}} : i32
  %0 = orvsimt.all %p : i32
  %1 = orvsimt.any %p : i32
  %2 = orvsimt.ballot %p : i32
  // CHECK-NEXT: orvsimt.shfl %{{.*}}, %{{.*}}, %{{.*}} : f32
  // CHECK-NEXT: orvsimt.shfl_down %{{.*}}, %{{.*}}, %{{.*}} : f32
  // CHECK-NEXT: orvsimt.shfl_up %{{.*}}, %{{.*}}, %{{.*}} : i32
  // CHECK-NEXT: orvsimt.shfl_xor %{{.*}}, %{{.*}}, %{{.*}} : f32
  // CHECK-NEXT: orvsimt.shfl %{{.*}}, %{{.*}}, %{{.*}} : !orvsimt.simt_vector<"half2">
  %3 = orvsimt.shfl %v, %m, %w : f32
  %4 = orvsimt.shfl_down %v, %m, %w : f32
  %5 = orvsimt.shfl_up %p, %m, %w : i32
  %6 = orvsimt.shfl_xor %v, %m, %w : f32
  %7 = orvsimt.shfl %h, %m, %w : !orvsimt.simt_vector<"half2">
  return
}

// CHECK-LABEL: func.func @reductions
func.func @reductions(%i: i32, %h: f16, %f: f32) {
  // CHECK-NEXT: orvsimt.reduce_add %{{.*}} : i32
  // CHECK-NEXT: orvsimt.reduce_max %{{.*}} : f16
  // CHECK-NEXT: orvsimt.reduce_min %{{.*}} : f32
  %0 = orvsimt.reduce_add %i : i32
  %1 = orvsimt.reduce_max %h : f16
  %2 = orvsimt.reduce_min %f : f32
  return
}

// CHECK-LABEL: func.func @barriers
func.func @barriers() {
  // CHECK-NEXT: "orvsimt.nop"() : () -> ()
  // CHECK-NEXT: "orvsimt.syncthreads"() : () -> ()
  // CHECK-NEXT: "orvsimt.threadfence"() : () -> ()
  // CHECK-NEXT: "orvsimt.threadfence_block"() : () -> ()
  "orvsimt.nop"() : () -> ()
  "orvsimt.syncthreads"() : () -> ()
  "orvsimt.threadfence"() : () -> ()
  "orvsimt.threadfence_block"() : () -> ()
  return
}
