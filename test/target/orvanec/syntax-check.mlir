// The text of device kernels parses against the stand-in toolkit at both
// check levels: one module per case.
//
// REQUIRES: orvanec-syntax-check
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/vector.mlir > %t/vector.cpp
// RUN: %orvanec-syntax-check %t/vector.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/vector.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/cube.mlir > %t/cube.cpp
// RUN: %orvanec-syntax-check %t/cube.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/cube.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/pooled.mlir > %t/pooled.cpp
// RUN: %orvanec-syntax-check %t/pooled.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/pooled.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/simt.mlir > %t/simt.cpp
// RUN: %orvanec-syntax-check %t/simt.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/simt.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/simt-vf.mlir > %t/simt-vf.cpp
// RUN: %orvanec-syntax-check %t/simt-vf.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/simt-vf.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/simt-every.mlir > %t/simt-every.cpp
// RUN: %orvanec-syntax-check %t/simt-every.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/simt-every.cpp
// Pointers reach SIMT code only through kernel arguments, which a kernel
// without a host launch leaves unnamed: the translation fails at the
// kernel's call, and the text up to the kernel (includes, helper texts and
// the SIMT VF function) is checked.
// RUN: not velkir-translate --mlir-to-orvanec --orvanec-print-partial-output %t/simt-pointers.mlir > %t/simt-pointers.partial 2> %t/simt-pointers.err
// RUN: FileCheck %s --check-prefix=POINTERS < %t/simt-pointers.partial
// RUN: sed -e '/^__vector__ __global__/,$d' %t/simt-pointers.partial > %t/simt-pointers.cpp
// RUN: %orvanec-syntax-check %t/simt-pointers.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/simt-pointers.cpp

//--- vector.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
    %1 = memref.alloc() : memref<256xf16, 1>
    %2 = memref.alloc() {velkir.byte_offset = 1024 : i64} : memref<64xf32, 1>
    %3 = memref.alloc() : memref<100x!velkir.int4x2, 2>
    orvvec.vf(%1, %2 : memref<256xf16, 1>, memref<64xf32, 1>) {
    ^bb0(%a: memref<256xf16, 1>, %b: memref<64xf32, 1>):
      %m = orvvec.create_mask elem_bits 64 pat_mode "PAT_VL16" : !orvvec.mask
      %n = orvvec.create_mask elem_bits 32 pat_mode "PAT_H" : !orvvec.mask
      orvvec.mem_bar vld_vst
      orvvec.vf_yield
    }
    orvvec.sync_pipe v
    "orvvec.sync_notify"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}> : () -> ()
    "orvvec.sync_wait"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}> : () -> ()
    orvvec.sync_all
    return
  }
}

//--- cube.mlir
module {
  func.func @k() attributes {velkir.core = "aic", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<16xf32, 8>
    %1 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<16xf32, 7>
    %2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<16x16xf32, 5>
    orvcube.init
    orvcube.enable_fp8
    orvcube.enable_zf32
    orvcube.enable_zuf8
    orvcube.set_fp32_mode
    orvcube.set_zf32_round_mode nearest_even
    orvcube.set_mmad_direction n
    "orvcube.sync_notify"() <{src_pipe = 4 : i32, dst_pipe = 3 : i32, event_id = 1 : i32}> : () -> ()
    "orvcube.sync_wait"() <{src_pipe = 4 : i32, dst_pipe = 3 : i32, event_id = 1 : i32}> : () -> ()
    orvcube.sync_pipe fixpipe
    orvcube.sync_all
    return
  }
}

//--- pooled.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<128xf16, 1>
    %1 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf16, 1>
    %2 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<32xf32, 1>
    orvsimt.vf(%0, %2 : memref<128xf16, 1>, memref<32xf32, 1>) {
    ^bb0(%a: memref<128xf16, 1>, %b: memref<32xf32, 1>):
      orvsimt.vf_yield
    } {threads = 128 : i64}
    return
  }
}

//--- simt.mlir
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<128xf16, 1>
    %1 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf16, 1>
    orvsimt.vf(%0 : memref<128xf16, 1>) {
    ^bb0(%a: memref<128xf16, 1>):
      orvsimt.vf_yield
    } {threads = 128 : i64}
    return
  }
}

//--- simt-vf.mlir
// A vector kernel whose SIMT VF function uses the memory, warp and math
// forms on its buffers.
!h2 = !orvsimt.simt_vector<"half2">
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<128xf16, 1>
    %1 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
    %c1 = arith.constant 1 : index
    orvsimt.vf(%0, %1, %c1 : memref<128xf16, 1>, memref<64xf32, 1>, index) {
    ^bb0(%a: memref<128xf16, 1>, %b: memref<64xf32, 1>, %i: index):
      %tid = orvsimt.thread_idx : i32
      %lane = orvsimt.lane_id : i32
      %h = orvsimt.load %a[%i] : memref<128xf16, 1> -> f16
      %f = orvsimt.load %b[%i] : memref<64xf32, 1> -> f32
      %s = orvsimt.shfl_down %f, %lane, %tid : f32
      %r = orvsimt.reduce_add %s : f32
      %e = orvsimt.exp %h : f16
      %hv = "orvsimt.vector_pack"(%e, %h) <{dtype = "half2"}> : (f16, f16) -> !h2
      %sq = orvsimt.math_unary %hv, "sqrt" : !h2 -> !h2
      %lo = "orvsimt.vector_extract"(%sq) <{lane = 0 : i64}> : (!h2) -> f16
      %c = "orvsimt.cast"(%lo) <{rounding = 0 : i32, saturate = false}> : (f16) -> f32
      %m = orvsimt.math_binary %c, %r, "add" : f32, f32 -> f32
      orvsimt.store %b[%i], %m : memref<64xf32, 1>, f32
      "orvsimt.syncthreads"() : () -> ()
      orvsimt.vf_yield
    } {threads = 128 : i64}
    return
  }
}

//--- simt-pointers.mlir
// POINTERS: __simt_vf__ __launch_bounds__(32) inline void k_vf0(__gm__ half* [[P:arg[0-9]+]], __ubuf__ half* [[Q:arg[0-9]+]])
// POINTERS: orv_atomicAdd((__ubuf__ half2*)[[Q]],
// POINTERS: __vector__ __global__ __aicore__ void k()
!h2 = !orvsimt.simt_vector<"half2">
module {
  func.func @k(%p: !velkir.ptr<gm, f16>, %q: !velkir.ptr<ub, f16>) attributes {velkir.core = "aiv", velkir.device} {
    orvsimt.vf(%p, %q : !velkir.ptr<gm, f16>, !velkir.ptr<ub, f16>) {
    ^bb0(%a: !velkir.ptr<gm, f16>, %b: !velkir.ptr<ub, f16>):
      %0 = "orvsimt.cache_load"(%a) <{mode = "l2cache_load"}> : (!velkir.ptr<gm, f16>) -> !h2
      "orvsimt.cache_store"(%a, %0) <{mode = "l2cache_vstore"}> : (!velkir.ptr<gm, f16>, !h2) -> ()
      %1 = "orvsimt.cache_load"(%a) <{mode = "l2cache_vload"}> : (!velkir.ptr<gm, f16>) -> f16
      "orvsimt.cache_store"(%a, %1) <{mode = "l2cache_store"}> : (!velkir.ptr<gm, f16>, f16) -> ()
      %2 = "orvsimt.atomic"(%b, %0) <{function = "atomicAdd"}> : (!velkir.ptr<ub, f16>, !h2) -> !h2
      %3 = "orvsimt.atomic"(%a, %1) <{function = "atomicAdd"}> : (!velkir.ptr<gm, f16>, f16) -> f16
      "orvsimt.dcci_single"(%b) : (!velkir.ptr<ub, f16>) -> ()
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

//--- simt-every.mlir
// A pure-SIMT kernel with every SIMT form and the names of the math tables
// and conversion rows.
!h2 = !orvsimt.simt_vector<"half2">
!b2 = !orvsimt.simt_vector<"bfloat16x2_t">
!f2 = !orvsimt.simt_vector<"float2">
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xf32, 1>
    %mh = memref.alloc() : memref<8xf16, 1>
    %mb = memref.alloc() : memref<8xbf16, 1>
    %mi = memref.alloc() : memref<8xi32, 1>
    %mu = memref.alloc() : memref<8xui64, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %mh, %mb, %mi, %mu, %c0 : memref<8xf32, 1>, memref<8xf16, 1>, memref<8xbf16, 1>, memref<8xi32, 1>, memref<8xui64, 1>, index) {
    ^bb0(%bf: memref<8xf32, 1>, %bh: memref<8xf16, 1>, %bb: memref<8xbf16, 1>, %bi: memref<8xi32, 1>, %bu: memref<8xui64, 1>, %i: index):
      %tid = orvsimt.thread_idx : i32
      %tdy = orvsimt.thread_dim {axis = "y"} : i32
      %bidz = orvsimt.block_idx {axis = "z"} : i32
      %bd = orvsimt.block_dim : i32
      %lane = orvsimt.lane_id : i32
      %lm_eq = orvsimt.lanemask_eq : i32
      %lm_le = orvsimt.lanemask_le : i32
      %lm_lt = orvsimt.lanemask_lt : i32
      %lm_ge = orvsimt.lanemask_ge : i32
      %lm_gt = orvsimt.lanemask_gt : i32
      %am = orvsimt.activemask : i32
      %ws = "orvsimt.warp_size"() : () -> i32
      "orvsimt.syncthreads"() : () -> ()
      "orvsimt.threadfence"() : () -> ()
      "orvsimt.threadfence_block"() : () -> ()
      "orvsimt.nop"() : () -> ()
      %f = orvsimt.load %bf[%i] : memref<8xf32, 1> -> f32
      %h = orvsimt.load %bh[%i] : memref<8xf16, 1> -> f16
      %b = orvsimt.load %bb[%i] : memref<8xbf16, 1> -> bf16
      %n = orvsimt.load %bi[%i] : memref<8xi32, 1> -> i32
      %u = orvsimt.load %bu[%i] : memref<8xui64, 1> -> ui64
      %red_add = orvsimt.reduce_add %f : f32
      %red_max = orvsimt.reduce_max %f : f32
      %red_min = orvsimt.reduce_min %f : f32
      %vote_all = orvsimt.all %n : i32
      %vote_any = orvsimt.any %n : i32
      %vote_ballot = orvsimt.ballot %n : i32
      %shfl = orvsimt.shfl %f, %n, %n : f32
      %shfl_up = orvsimt.shfl_up %f, %n, %n : f32
      %shfl_down = orvsimt.shfl_down %f, %n, %n : f32
      %shfl_xor = orvsimt.shfl_xor %f, %n, %n : f32
      orvsimt.store %bf[%i], %f : memref<8xf32, 1>, f32
      %hv = "orvsimt.vector_pack"(%h, %h) <{dtype = "half2"}> : (f16, f16) -> !h2
      %bv = "orvsimt.vector_pack"(%b, %b) <{dtype = "bfloat16x2_t"}> : (bf16, bf16) -> !b2
      %fv = "orvsimt.vector_pack"(%f, %f) <{dtype = "float2"}> : (f32, f32) -> !f2
      %nf0 = orvsimt.sqrt %f : f32
      %nh0 = orvsimt.sqrt %h : f16
      %nf1 = orvsimt.rsqrt %f : f32
      %nh1 = orvsimt.rsqrt %h : f16
      %nf2 = orvsimt.exp %f : f32
      %nh2 = orvsimt.exp %h : f16
      %nf3 = orvsimt.log %f : f32
      %nh3 = orvsimt.log %h : f16
      %nf4 = orvsimt.abs %f : f32
      %nh4 = orvsimt.abs %h : f16
      %nf5 = orvsimt.sin %f : f32
      %nh5 = orvsimt.sin %h : f16
      %nf6 = orvsimt.cos %f : f32
      %nh6 = orvsimt.cos %h : f16
      %nf7 = orvsimt.tan %f : f32
      %nh7 = orvsimt.tan %h : f16
      %nf8 = orvsimt.tanh %f : f32
      %nh8 = orvsimt.tanh %h : f16
      %nf9 = orvsimt.floor %f : f32
      %nh9 = orvsimt.floor %h : f16
      %nf10 = orvsimt.ceil %f : f32
      %nh10 = orvsimt.ceil %h : f16
      %nf11 = orvsimt.trunc %f : f32
      %nh11 = orvsimt.trunc %h : f16
      %nf12 = orvsimt.exp2 %f : f32
      %nh12 = orvsimt.exp2 %h : f16
      %nf13 = orvsimt.exp10 %f : f32
      %nh13 = orvsimt.exp10 %h : f16
      %nf14 = orvsimt.log2 %f : f32
      %nh14 = orvsimt.log2 %h : f16
      %nf15 = orvsimt.log10 %f : f32
      %nh15 = orvsimt.log10 %h : f16
      %mf0 = orvsimt.pow %f, %f : f32
      %mh0 = orvsimt.pow %h, %h : f16
      %mf1 = orvsimt.atan2 %f, %f : f32
      %mh1 = orvsimt.atan2 %h, %h : f16
      %mf2 = orvsimt.fmin %f, %f : f32
      %mh2 = orvsimt.fmin %h, %h : f16
      %mf3 = orvsimt.fmax %f, %f : f32
      %mh3 = orvsimt.fmax %h, %h : f16
      %mf4 = orvsimt.fmod %f, %f : f32
      %mh4 = orvsimt.fmod %h, %h : f16
      %uv0 = orvsimt.math_unary %hv, "sqrt" : !h2 -> !h2
      %uv1 = orvsimt.math_unary %hv, "rsqrt" : !h2 -> !h2
      %uv2 = orvsimt.math_unary %hv, "exp" : !h2 -> !h2
      %uv3 = orvsimt.math_unary %hv, "log" : !h2 -> !h2
      %uv4 = orvsimt.math_unary %hv, "abs" : !h2 -> !h2
      %uv5 = orvsimt.math_unary %hv, "sin" : !h2 -> !h2
      %uv6 = orvsimt.math_unary %hv, "cos" : !h2 -> !h2
      %uv7 = orvsimt.math_unary %hv, "tan" : !h2 -> !h2
      %uv8 = orvsimt.math_unary %hv, "tanh" : !h2 -> !h2
      %uv9 = orvsimt.math_unary %hv, "isnanx2" : !h2 -> !h2
      %uv10 = orvsimt.math_unary %hv, "floor" : !h2 -> !h2
      %uv11 = orvsimt.math_unary %hv, "ceil" : !h2 -> !h2
      %uv12 = orvsimt.math_unary %hv, "trunc" : !h2 -> !h2
      %uv13 = orvsimt.math_unary %hv, "exp2" : !h2 -> !h2
      %uv14 = orvsimt.math_unary %hv, "exp10" : !h2 -> !h2
      %uv15 = orvsimt.math_unary %hv, "log2" : !h2 -> !h2
      %uv16 = orvsimt.math_unary %hv, "log10" : !h2 -> !h2
      %uv17 = orvsimt.math_unary %hv, "rcp" : !h2 -> !h2
      %uv18 = orvsimt.math_unary %hv, "rint" : !h2 -> !h2
      %uv19 = orvsimt.math_unary %hv, "neg" : !h2 -> !h2
      %uhi = orvsimt.math_unary %hv, "high" : !h2 -> !h2
      %ulo = orvsimt.math_unary %bv, "low" : !b2 -> !b2
      %uhf = orvsimt.math_unary %hv, "high_float" : !h2 -> f32
      %us0 = orvsimt.math_unary %n, "brev" : i32 -> ui32
      %us1 = orvsimt.math_unary %n, "clz" : i32 -> i32
      %us2 = orvsimt.math_unary %n, "ffs" : i32 -> i32
      %us3 = orvsimt.math_unary %n, "popc" : i32 -> i32
      %us4 = orvsimt.math_unary %f, "saturate" : f32 -> f32
      %us5 = orvsimt.math_unary %f, "hrcp" : f32 -> f32
      %us6 = orvsimt.math_unary %f, "neg" : f32 -> f32
      %uh0 = orvsimt.math_unary %h, "isnan" : f16 -> i1
      %uh1 = orvsimt.math_unary %h, "isinf" : f16 -> i1
      %uh2 = orvsimt.math_unary %h, "rintf" : f16 -> f16
      %uh3 = orvsimt.math_unary %h, "neg" : f16 -> f16
      %uh4 = orvsimt.math_unary %h, "hrcp" : f16 -> f16
      %bvv0 = orvsimt.math_binary %hv, %hv, "add" : !h2, !h2 -> !h2
      %bvv1 = orvsimt.math_binary %hv, %hv, "sub" : !h2, !h2 -> !h2
      %bvv2 = orvsimt.math_binary %hv, %hv, "mul" : !h2, !h2 -> !h2
      %bvv3 = orvsimt.math_binary %hv, %hv, "div" : !h2, !h2 -> !h2
      %bvv4 = orvsimt.math_binary %hv, %hv, "fmin" : !h2, !h2 -> !h2
      %bvv5 = orvsimt.math_binary %hv, %hv, "fmax" : !h2, !h2 -> !h2
      %bvv6 = orvsimt.math_binary %hv, %hv, "eq" : !h2, !h2 -> !h2
      %bvv7 = orvsimt.math_binary %hv, %hv, "ne" : !h2, !h2 -> !h2
      %bvv8 = orvsimt.math_binary %hv, %hv, "le" : !h2, !h2 -> !h2
      %bvv9 = orvsimt.math_binary %hv, %hv, "ge" : !h2, !h2 -> !h2
      %bvv10 = orvsimt.math_binary %hv, %hv, "lt" : !h2, !h2 -> !h2
      %bvv11 = orvsimt.math_binary %hv, %hv, "gt" : !h2, !h2 -> !h2
      %bvv12 = orvsimt.math_binary %hv, %hv, "equ" : !h2, !h2 -> !h2
      %bvv13 = orvsimt.math_binary %hv, %hv, "halves" : !h2, !h2 -> !h2
      %bvv14 = orvsimt.math_binary %hv, %hv, "neu" : !h2, !h2 -> !h2
      %bvv15 = orvsimt.math_binary %hv, %hv, "leu" : !h2, !h2 -> !h2
      %bvv16 = orvsimt.math_binary %hv, %hv, "geu" : !h2, !h2 -> !h2
      %bvv17 = orvsimt.math_binary %hv, %hv, "ltu" : !h2, !h2 -> !h2
      %bvv18 = orvsimt.math_binary %hv, %hv, "gtu" : !h2, !h2 -> !h2
      %bvv19 = orvsimt.math_binary %hv, %hv, "max_nan" : !h2, !h2 -> !h2
      %bvv20 = orvsimt.math_binary %hv, %hv, "min_nan" : !h2, !h2 -> !h2
      %bvv21 = orvsimt.math_binary %hv, %hv, "beq" : !h2, !h2 -> !h2
      %bvv22 = orvsimt.math_binary %hv, %hv, "bne" : !h2, !h2 -> !h2
      %bvv23 = orvsimt.math_binary %hv, %hv, "ble" : !h2, !h2 -> !h2
      %bvv24 = orvsimt.math_binary %hv, %hv, "bge" : !h2, !h2 -> !h2
      %bvv25 = orvsimt.math_binary %hv, %hv, "blt" : !h2, !h2 -> !h2
      %bvv26 = orvsimt.math_binary %hv, %hv, "bgt" : !h2, !h2 -> !h2
      %bhf = orvsimt.math_binary %hv, %hv, "high_float" : !h2, !h2 -> f32
      %bhs = orvsimt.math_binary %hv, %hv, "highs" : !h2, !h2 -> !h2
      %bls = orvsimt.math_binary %bv, %bv, "lows" : !b2, !b2 -> !b2
      %bm0 = orvsimt.math_binary %hv, %hv, "eq_mask" : !h2, !h2 -> !h2
      %bm1 = orvsimt.math_binary %hv, %hv, "ne_mask" : !h2, !h2 -> !h2
      %bm2 = orvsimt.math_binary %hv, %hv, "le_mask" : !h2, !h2 -> !h2
      %bm3 = orvsimt.math_binary %hv, %hv, "ge_mask" : !h2, !h2 -> !h2
      %bm4 = orvsimt.math_binary %hv, %hv, "lt_mask" : !h2, !h2 -> !h2
      %bm5 = orvsimt.math_binary %hv, %hv, "gt_mask" : !h2, !h2 -> !h2
      %bm6 = orvsimt.math_binary %hv, %hv, "equ_mask" : !h2, !h2 -> !h2
      %bm7 = orvsimt.math_binary %hv, %hv, "neu_mask" : !h2, !h2 -> !h2
      %bm8 = orvsimt.math_binary %hv, %hv, "leu_mask" : !h2, !h2 -> !h2
      %bm9 = orvsimt.math_binary %hv, %hv, "geu_mask" : !h2, !h2 -> !h2
      %bm10 = orvsimt.math_binary %hv, %hv, "ltu_mask" : !h2, !h2 -> !h2
      %bm11 = orvsimt.math_binary %hv, %hv, "gtu_mask" : !h2, !h2 -> !h2
      %bh0 = orvsimt.math_binary %h, %h, "add" : f16, f16 -> f16
      %bf0 = orvsimt.math_binary %f, %f, "add" : f32, f32 -> f32
      %bh1 = orvsimt.math_binary %h, %h, "sub" : f16, f16 -> f16
      %bf1 = orvsimt.math_binary %f, %f, "sub" : f32, f32 -> f32
      %bh2 = orvsimt.math_binary %h, %h, "mul" : f16, f16 -> f16
      %bf2 = orvsimt.math_binary %f, %f, "mul" : f32, f32 -> f32
      %bh3 = orvsimt.math_binary %h, %h, "div" : f16, f16 -> f16
      %bf3 = orvsimt.math_binary %f, %f, "div" : f32, f32 -> f32
      %bh4 = orvsimt.math_binary %h, %h, "eq" : f16, f16 -> i1
      %bf4 = orvsimt.math_binary %f, %f, "eq" : f32, f32 -> i1
      %bh5 = orvsimt.math_binary %h, %h, "ne" : f16, f16 -> i1
      %bf5 = orvsimt.math_binary %f, %f, "ne" : f32, f32 -> i1
      %bh6 = orvsimt.math_binary %h, %h, "le" : f16, f16 -> i1
      %bf6 = orvsimt.math_binary %f, %f, "le" : f32, f32 -> i1
      %bh7 = orvsimt.math_binary %h, %h, "ge" : f16, f16 -> i1
      %bf7 = orvsimt.math_binary %f, %f, "ge" : f32, f32 -> i1
      %bh8 = orvsimt.math_binary %h, %h, "lt" : f16, f16 -> i1
      %bf8 = orvsimt.math_binary %f, %f, "lt" : f32, f32 -> i1
      %bh9 = orvsimt.math_binary %h, %h, "gt" : f16, f16 -> i1
      %bf9 = orvsimt.math_binary %f, %f, "gt" : f32, f32 -> i1
      %bmx = orvsimt.math_binary %h, %h, "fmaxf" : f16, f16 -> f16
      %bmn = orvsimt.math_binary %h, %h, "fminf" : f16, f16 -> f16
      %bmf = orvsimt.math_binary %f, %f, "fmaxf" : f32, f32 -> f32
      %bi0 = orvsimt.math_binary %n, %n, "mulhi" : i32, i32 -> i32
      %bi1 = orvsimt.math_binary %u, %u, "mulhi" : ui64, ui64 -> ui64
      %bi2 = orvsimt.math_binary %u, %u, "mul64hi" : ui64, ui64 -> ui64
      %bi3 = orvsimt.math_binary %n, %n, "hadd" : i32, i32 -> i32
      %bi4 = orvsimt.math_binary %n, %n, "hradd" : i32, i32 -> i32
      %bi5 = orvsimt.math_binary %n, %n, "byte_perm" : i32, i32 -> ui32
      %bi6 = orvsimt.math_binary %n, %n, "mul24" : i32, i32 -> i32
      %bi7 = orvsimt.math_binary %n, %n, "mul_cast" : i32, i32 -> i32
      %bfd = orvsimt.math_binary %f, %f, "fdivide" : f32, f32 -> f32
      %t0 = orvsimt.math_ternary %f, %f, %f, "fmaf" : f32, f32, f32 -> f32
      %t1 = orvsimt.math_ternary %h, %h, %h, "fmaf" : f16, f16, f16 -> f16
      %t2 = orvsimt.math_ternary %h, %h, %h, "fma_relu" : f16, f16, f16 -> f16
      %tv0 = orvsimt.math_ternary %hv, %hv, %hv, "fma2" : !h2, !h2, !h2 -> !h2
      %tv1 = orvsimt.math_ternary %hv, %hv, %hv, "fma2_relu" : !h2, !h2, !h2 -> !h2
      %tv2 = orvsimt.math_ternary %hv, %hv, %hv, "cmadd" : !h2, !h2, !h2 -> !h2
      %t3 = orvsimt.math_ternary %n, %n, %n, "byte_perm" : i32, i32, i32 -> ui32
      %t4 = orvsimt.math_ternary %n, %n, %n, "sad" : i32, i32, i32 -> ui32
      %mm0:2 = "orvsimt.math_multi"(%f) <{function = "sincosf"}> : (f32) -> (f32, f32)
      %mm1:2 = "orvsimt.math_multi"(%f) <{function = "sincospif"}> : (f32) -> (f32, f32)
      %mm2:2 = "orvsimt.math_multi"(%f, %n) <{function = "ldexp"}> : (f32, i32) -> (f32, i32)
      %mm3:2 = "orvsimt.math_multi"(%f) <{function = "frexp"}> : (f32) -> (f32, i32)
      %mm4:2 = "orvsimt.math_multi"(%f) <{function = "modf"}> : (f32) -> (f32, f32)
      %mm5:2 = "orvsimt.math_multi"(%f, %f) <{function = "remquo"}> : (f32, f32) -> (f32, i32)
      %cs0 = "orvsimt.cast"(%f) <{rounding = 0 : i32, saturate = true}> : (f32) -> f16
      %cs1 = "orvsimt.cast"(%f) <{rounding = 3 : i32, saturate = false}> : (f32) -> bf16
      %cs2 = "orvsimt.cast"(%h) <{rounding = 0 : i32, saturate = false}> : (f16) -> f32
      %cs3 = "orvsimt.cast"(%b) <{rounding = 0 : i32, saturate = false}> : (bf16) -> f32
      %cs4 = "orvsimt.cast"(%h) <{rounding = 4 : i32, saturate = false}> : (f16) -> bf16
      %cs5 = "orvsimt.cast"(%b) <{rounding = 2 : i32, saturate = true}> : (bf16) -> f16
      %cs8 = "orvsimt.cast"(%h) <{rounding = 2 : i32, saturate = false}> : (f16) -> i32
      %cs9 = "orvsimt.cast"(%h) <{rounding = 0 : i32, saturate = false}> : (f16) -> ui8
      %cs10 = "orvsimt.cast"(%b) <{rounding = 3 : i32, saturate = false}> : (bf16) -> i64
      %cs11 = "orvsimt.cast"(%n) <{rounding = 0 : i32, saturate = true}> : (i32) -> f16
      %cs12 = "orvsimt.cast"(%u) <{rounding = 6 : i32, saturate = false}> : (ui64) -> bf16
      %cs14 = "orvsimt.cast"(%n) <{rounding = 0 : i32, saturate = false}> : (i32) -> f32
      %cv0 = "orvsimt.cast"(%fv) <{rounding = 0 : i32, saturate = true}> : (!f2) -> !h2
      %cv1 = "orvsimt.cast"(%fv) <{rounding = 3 : i32, saturate = false}> : (!f2) -> !b2
      %cv2 = "orvsimt.cast"(%hv) <{rounding = 0 : i32, saturate = false}> : (!h2) -> !f2
      %cv3 = "orvsimt.cast"(%bv) <{rounding = 0 : i32, saturate = false}> : (!b2) -> !f2
      %cv4 = "orvsimt.cast"(%fv) <{rounding = 7 : i32, saturate = true}> : (!f2) -> !orvsimt.simt_vector<"zufloat8x2_t">
      %cv5 = "orvsimt.cast"(%hv) <{rounding = 4 : i32, saturate = false}> : (!h2) -> !orvsimt.simt_vector<"zufloat8x2_t">
      %cv6 = "orvsimt.cast"(%fv) <{rounding = 0 : i32, saturate = false}> : (!f2) -> !orvsimt.simt_vector<"float8_e4m3x2_t">
      %cv7 = "orvsimt.cast"(%fv) <{rounding = 0 : i32, saturate = true}> : (!f2) -> !orvsimt.simt_vector<"float8_e5m2x2_t">
      %z8 = "orvsimt.cast"(%cv4) <{rounding = 0 : i32, saturate = false}> : (!orvsimt.simt_vector<"zufloat8x2_t">) -> !f2
      %z9 = "orvsimt.cast"(%cv5) <{rounding = 0 : i32, saturate = false}> : (!orvsimt.simt_vector<"zufloat8x2_t">) -> !h2
      %e8 = "orvsimt.cast"(%cv6) <{rounding = 0 : i32, saturate = false}> : (!orvsimt.simt_vector<"float8_e4m3x2_t">) -> !f2
      %e9 = "orvsimt.cast"(%cv7) <{rounding = 0 : i32, saturate = false}> : (!orvsimt.simt_vector<"float8_e5m2x2_t">) -> !f2
      %s16 = orvsimt.load %bi[%i] : memref<8xi32, 1> -> i32
      %bc0 = "orvsimt.bitcast"(%h) : (f16) -> i16
      %bc1 = "orvsimt.bitcast"(%h) : (f16) -> ui16
      %bc2 = "orvsimt.bitcast"(%b) : (bf16) -> i16
      %bc3 = "orvsimt.bitcast"(%b) : (bf16) -> ui16
      %bc4 = "orvsimt.bitcast"(%f) : (f32) -> i32
      %bc5 = "orvsimt.bitcast"(%bc0) : (i16) -> f16
      %bc6 = "orvsimt.bitcast"(%bc1) : (ui16) -> f16
      %bc7 = "orvsimt.bitcast"(%bc2) : (i16) -> bf16
      %bc8 = "orvsimt.bitcast"(%bc3) : (ui16) -> bf16
      %ex0 = "orvsimt.vector_extract"(%hv) <{lane = 0 : i64}> : (!h2) -> f16
      %ex1 = "orvsimt.vector_extract"(%hv) <{lane = 1 : i64}> : (!h2) -> f16
      %ex2 = "orvsimt.vector_extract"(%bv) <{lane = 0 : i64}> : (!b2) -> bf16
      %ex3 = "orvsimt.vector_extract"(%bv) <{lane = 1 : i64}> : (!b2) -> bf16
      %ex4 = "orvsimt.vector_extract"(%fv) <{lane = 1 : i64}> : (!f2) -> f32
      %i4 = "orvsimt.vector_pack"(%n, %n, %n, %n) <{dtype = "int4"}> : (i32, i32, i32, i32) -> !orvsimt.simt_vector<"int4">
      %ex5 = "orvsimt.vector_extract"(%i4) <{lane = 3 : i64}> : (!orvsimt.simt_vector<"int4">) -> i32
      %nan = "orvsimt.nan"() <{tag = "q\22\5C\0A"}> : () -> f32
      orvsimt.vf_yield
    } {threads = 256 : i64}
    return
  }
}
