// RUN: velkir-translate --mlir-to-orvanec --split-input-file %s | FileCheck %s --strict-whitespace

// Thread geometry, lane and warp queries, barriers, collectives, loads and
// stores of a pure-SIMT kernel: the region's body stands in the kernel.

// CHECK-LABEL: __global__ __launch_bounds__(2048) void k()
// CHECK:      {{^}}    uint32_t tid[[T:[0-9]+]] = threadIdx.x;
// CHECK-NEXT: {{^}}    uint32_t tid{{[0-9]+}} = threadIdx.z;
// CHECK-NEXT: {{^}}    uint32_t thread_dim{{[0-9]+}} = blockDim.y;
// CHECK-NEXT: {{^}}    uint32_t block_idx{{[0-9]+}} = blockIdx.x;
// CHECK-NEXT: {{^}}    uint32_t blocks{{[0-9]+}} = gridDim.x;
// CHECK-NEXT: {{^}}    uint32_t lane_id[[L:[0-9]+]] = laneid();
// CHECK-NEXT: {{^}}    uint32_t lanemask_eq{{[0-9]+}} = lanemask_eq();
// CHECK-NEXT: {{^}}    uint32_t lanemask_le{{[0-9]+}} = lanemask_le();
// CHECK-NEXT: {{^}}    uint32_t lanemask_lt{{[0-9]+}} = lanemask_lt();
// CHECK-NEXT: {{^}}    uint32_t lanemask_ge{{[0-9]+}} = lanemask_ge();
// CHECK-NEXT: {{^}}    uint32_t lanemask_gt{{[0-9]+}} = lanemask_gt();
// CHECK-NEXT: {{^}}    uint32_t activemask{{[0-9]+}} = orv_activemask();
// CHECK-NEXT: {{^}}    uint32_t warp_size{{[0-9]+}} = warpSize;
// CHECK-NEXT: {{^}}    orv_syncthreads();
// CHECK-NEXT: {{^}}    orv_threadfence();
// CHECK-NEXT: {{^}}    orv_threadfence_block();
// CHECK-NEXT: {{^}}    orv_nop();
// CHECK-NEXT: {{^}}    float ld[[V:[0-9]+]] = [[F:buf[0-9]+]][0];
// CHECK-NEXT: {{^}}    int32_t ld[[P:[0-9]+]] = [[W:buf[0-9]+]][0];
// Operands pass in the order the operation holds them.
// CHECK-NEXT: {{^}}    float shfl_down[[S:[0-9]+]] = orv_shfl_down(ld[[V]], ld[[P]], tid[[T]]);
// CHECK-NEXT: {{^}}    float shfl{{[0-9]+}} = orv_shfl(ld[[V]], tid[[T]], ld[[P]]);
// CHECK-NEXT: {{^}}    float shfl_up{{[0-9]+}} = orv_shfl_up(ld[[V]], ld[[P]], ld[[P]]);
// CHECK-NEXT: {{^}}    int32_t shfl_xor{{[0-9]+}} = orv_shfl_xor(ld[[P]], ld[[P]], ld[[P]]);
// CHECK-NEXT: {{^}}    float reduce_add{{[0-9]+}} = orv_reduce_add(ld[[V]]);
// CHECK-NEXT: {{^}}    float reduce_max{{[0-9]+}} = orv_reduce_max(ld[[V]]);
// CHECK-NEXT: {{^}}    int32_t reduce_min{{[0-9]+}} = orv_reduce_min(ld[[P]]);
// CHECK-NEXT: {{^}}    int32_t all{{[0-9]+}} = orv_all(ld[[P]]);
// CHECK-NEXT: {{^}}    int32_t any{{[0-9]+}} = orv_any(ld[[P]]);
// CHECK-NEXT: {{^}}    int32_t ballot{{[0-9]+}} = orv_ballot(ld[[P]]);
// CHECK-NEXT: {{^}}    [[F]][0] = shfl_down[[S]];
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %f = memref.alloc() : memref<64xf32, 1>
    %w = memref.alloc() : memref<64xi32, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%f, %w, %c0 : memref<64xf32, 1>, memref<64xi32, 1>, index) {
    ^bb0(%fb: memref<64xf32, 1>, %wb: memref<64xi32, 1>, %i: index):
      %tid = orvsimt.thread_idx : i32
      %tz = orvsimt.thread_idx {axis = "z"} : i32
      %td = orvsimt.thread_dim {axis = "y"} : i32
      %bi = orvsimt.block_idx {axis = "x"} : i32
      %bd = orvsimt.block_dim : i32
      %lane = orvsimt.lane_id : i32
      %m0 = orvsimt.lanemask_eq : i32
      %m1 = orvsimt.lanemask_le : i32
      %m2 = orvsimt.lanemask_lt : i32
      %m3 = orvsimt.lanemask_ge : i32
      %m4 = orvsimt.lanemask_gt : i32
      %am = orvsimt.activemask : i32
      %ws = "orvsimt.warp_size"() : () -> i32
      "orvsimt.syncthreads"() : () -> ()
      "orvsimt.threadfence"() : () -> ()
      "orvsimt.threadfence_block"() : () -> ()
      "orvsimt.nop"() : () -> ()
      %v = orvsimt.load %fb[%i] : memref<64xf32, 1> -> f32
      %p = orvsimt.load %wb[%i] : memref<64xi32, 1> -> i32
      %s0 = orvsimt.shfl_down %v, %p, %tid : f32
      %s1 = orvsimt.shfl %v, %tid, %p : f32
      %s2 = orvsimt.shfl_up %v, %p, %p : f32
      %s3 = orvsimt.shfl_xor %p, %p, %p : i32
      %r0 = orvsimt.reduce_add %v : f32
      %r1 = orvsimt.reduce_max %v : f32
      %r2 = orvsimt.reduce_min %p : i32
      %a0 = orvsimt.all %p : i32
      %a1 = orvsimt.any %p : i32
      %a2 = orvsimt.ballot %p : i32
      orvsimt.store %fb[%i], %s0 : memref<64xf32, 1>, f32
      orvsimt.vf_yield
    } {threads = 128 : i64}
    return
  }
}

// -----

// In a SIMT VF function of a vector kernel the forms stand one level deep,
// named in the function's own scope.

// CHECK-LABEL: __simt_vf__ __launch_bounds__(64) inline void k_vf0(
// CHECK-SAME: __ubuf__ half* [[B:buf[0-9]+]], int64_t [[I:arg[0-9]+]])
// CHECK-NEXT: {
// CHECK-NEXT: {{^}}    half ld[[X:[0-9]+]] = [[B]][[[I]]];
// CHECK-NEXT: {{^}}    uint32_t lane_id[[L:[0-9]+]] = laneid();
// CHECK-NEXT: {{^}}    half shfl_xor{{[0-9]+}} = orv_shfl_xor(ld[[X]], lane_id[[L]], lane_id[[L]]);
// CHECK-NEXT: {{^}}    [[B]][[[I]]] = ld[[X]];
// CHECK-NEXT: {{^}}    orv_syncthreads();
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %h = memref.alloc() : memref<64xf16, 1>
    %c3 = arith.constant 3 : index
    orvsimt.vf(%h, %c3 : memref<64xf16, 1>, index) {
    ^bb0(%hb: memref<64xf16, 1>, %i: index):
      %x = orvsimt.load %hb[%i] : memref<64xf16, 1> -> f16
      %lane = orvsimt.lane_id : i32
      %y = orvsimt.shfl_xor %x, %lane, %lane : f16
      orvsimt.store %hb[%i], %x : memref<64xf16, 1>, f16
      "orvsimt.syncthreads"() : () -> ()
      orvsimt.vf_yield
    } {threads = 64 : i64}
    return
  }
}
