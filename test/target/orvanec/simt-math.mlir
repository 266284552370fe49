// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s --strict-whitespace

// Named and generic SIMT math in a pure-SIMT kernel, one operation per
// line of the table below; the operands are loads from buffers of each
// element type and packed short vectors.

// CHECK-LABEL: __global__ __launch_bounds__(2048) void k()
// CHECK:      {{^}}    float [[F:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    half [[H:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    bfloat16_t [[B:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    int32_t [[I:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    uint64_t [[U:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    half2 [[HV:vec[0-9]+]] = __halves2half2([[H]], [[H]]);
// CHECK-NEXT: {{^}}    bfloat16x2_t [[BV:vec[0-9]+]] = __halves2bfloat162([[B]], [[B]]);
// Named operations: the f32 function, else the half-precision one.
// CHECK-NEXT: {{^}}    float abs{{[0-9]+}} = fabsf([[F]]);
// CHECK-NEXT: {{^}}    half abs{{[0-9]+}} = __habs([[H]]);
// CHECK-NEXT: {{^}}    bfloat16_t abs{{[0-9]+}} = __habs([[B]]);
// CHECK-NEXT: {{^}}    float sqrt{{[0-9]+}} = sqrtf([[F]]);
// CHECK-NEXT: {{^}}    half exp10{{[0-9]+}} = hexp10([[H]]);
// CHECK-NEXT: {{^}}    half pow{{[0-9]+}} = hpow([[H]], [[H]]);
// CHECK-NEXT: {{^}}    float fmod{{[0-9]+}} = fmodf([[F]], [[F]]);
// math_unary.
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = -[[F]];
// CHECK-NEXT: {{^}}    int32_t math{{[0-9]+}} = -[[I]];
// CHECK-NEXT: {{^}}    half math{{[0-9]+}} = __hneg([[H]]);
// CHECK-NEXT: {{^}}    bfloat16_t math{{[0-9]+}} = __hneg([[B]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = __hnegx2([[HV]]);
// CHECK-NEXT: {{^}}    int32_t math{{[0-9]+}} = __popc(static_cast<uint32_t>([[I]]));
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = 1.0f / [[F]];
// CHECK-NEXT: {{^}}    half math{{[0-9]+}} = hrcp([[H]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = h2rcp([[HV]]);
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = rcp([[F]]);
// CHECK-NEXT: {{^}}    bfloat16x2_t math{{[0-9]+}} = __high2bfloat162([[BV]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = __low2half2([[HV]]);
// CHECK-NEXT: {{^}}    bool math{{[0-9]+}} = __hisnan([[H]]);
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = __high2float([[HV]]);
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = __saturatef([[F]]);
// math_binary.
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = [[F]] + [[F]];
// CHECK-NEXT: {{^}}    int32_t math{{[0-9]+}} = [[I]] + [[I]];
// CHECK-NEXT: {{^}}    half math{{[0-9]+}} = __hadd([[H]], [[H]]);
// CHECK-NEXT: {{^}}    bfloat16_t math{{[0-9]+}} = __hadd([[B]], [[B]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = __haddx2([[HV]], [[HV]]);
// CHECK-NEXT: {{^}}    bool math{{[0-9]+}} = [[F]] < [[F]];
// CHECK-NEXT: {{^}}    bool math{{[0-9]+}} = __hlt([[H]], [[H]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = __hltux2_mask([[HV]], [[HV]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = __heqx2_mask([[HV]], [[HV]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = max_mask([[HV]], [[HV]]);
// CHECK-NEXT: {{^}}    uint64_t math{{[0-9]+}} = __umul64hi([[U]], [[U]]);
// CHECK-NEXT: {{^}}    int32_t math{{[0-9]+}} = __mulhi([[I]], [[I]]);
// CHECK-NEXT: {{^}}    half math{{[0-9]+}} = __hmax([[H]], [[H]]);
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = fmaxf([[F]], [[F]]);
// CHECK-NEXT: {{^}}    int32_t math{{[0-9]+}} = (int32_t)([[I]] * [[I]]);
// CHECK-NEXT: {{^}}    bfloat16x2_t math{{[0-9]+}} = __highs2bfloat162([[BV]], [[BV]]);
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = __high2float([[HV]], [[HV]]);
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = [[F]] / [[F]];
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = fdividef([[F]], [[F]]);
// CHECK-NEXT: {{^}}    uint32_t math{{[0-9]+}} = __byte_perm([[I]], [[I]]);
// math_ternary and math_quaternary.
// CHECK-NEXT: {{^}}    float math{{[0-9]+}} = fmaf([[F]], [[F]], [[F]]);
// CHECK-NEXT: {{^}}    half math{{[0-9]+}} = __hfma([[H]], [[H]], [[H]]);
// CHECK-NEXT: {{^}}    half2 math{{[0-9]+}} = __hfmax2([[HV]], [[HV]], [[HV]]);
// CHECK-NEXT: {{^}}    uint32_t math{{[0-9]+}} = __byte_perm([[I]], [[I]], [[I]]);
// CHECK-NEXT: {{^}}    float math4{{[0-9]+}} = fma4([[F]], [[F]], [[F]], [[F]]);
// math_multi: both results declared, then the call through the second.
// CHECK-NEXT: {{^}}    float [[M0:math0[0-9]+]]; float [[M1:math1[0-9]+]];
// CHECK-NEXT: {{^}}    [[M0]] = modff([[F]], &[[M1]]);
// CHECK-NEXT: {{^}}    float [[R0:math0[0-9]+]]; int32_t [[R1:math1[0-9]+]];
// CHECK-NEXT: {{^}}    [[R0]] = remquof([[F]], [[F]], &[[R1]]);
// CHECK-NEXT: {{^}}    float [[S0:math0[0-9]+]]; float [[S1:math1[0-9]+]];
// CHECK-NEXT: {{^}}    sincospif([[F]], &[[S0]], &[[S1]]);
// CHECK-NEXT: {{^}}    float [[L0:math0[0-9]+]]; int32_t [[L1:math1[0-9]+]];
// CHECK-NEXT: {{^}}    [[L0]] = ldexpf([[F]], [[I]]); [[L1]] = [[I]];
// CHECK-NEXT: {{^}}}
!h2 = !orvsimt.simt_vector<"half2">
!b2 = !orvsimt.simt_vector<"bfloat16x2_t">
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
      %f = orvsimt.load %bf[%i] : memref<8xf32, 1> -> f32
      %h = orvsimt.load %bh[%i] : memref<8xf16, 1> -> f16
      %b = orvsimt.load %bb[%i] : memref<8xbf16, 1> -> bf16
      %n = orvsimt.load %bi[%i] : memref<8xi32, 1> -> i32
      %u = orvsimt.load %bu[%i] : memref<8xui64, 1> -> ui64
      %hv = "orvsimt.vector_pack"(%h, %h) <{dtype = "half2"}> : (f16, f16) -> !h2
      %bv = "orvsimt.vector_pack"(%b, %b) <{dtype = "bfloat16x2_t"}> : (bf16, bf16) -> !b2

      %n0 = orvsimt.abs %f : f32
      %n1 = orvsimt.abs %h : f16
      %n2 = orvsimt.abs %b : bf16
      %n3 = orvsimt.sqrt %f : f32
      %n4 = orvsimt.exp10 %h : f16
      %n5 = orvsimt.pow %h, %h : f16
      %n6 = orvsimt.fmod %f, %f : f32

      %u0 = orvsimt.math_unary %f, "neg" : f32 -> f32
      %u1 = orvsimt.math_unary %n, "neg" : i32 -> i32
      %u2 = orvsimt.math_unary %h, "neg" : f16 -> f16
      %u3 = orvsimt.math_unary %b, "neg" : bf16 -> bf16
      %u4 = orvsimt.math_unary %hv, "neg" : !h2 -> !h2
      %u5 = orvsimt.math_unary %n, "popc" : i32 -> i32
      %u6 = orvsimt.math_unary %f, "hrcp" : f32 -> f32
      %u7 = orvsimt.math_unary %h, "hrcp" : f16 -> f16
      %u8 = orvsimt.math_unary %hv, "rcp" : !h2 -> !h2
      %u9 = orvsimt.math_unary %f, "rcp" : f32 -> f32
      %u10 = orvsimt.math_unary %bv, "high" : !b2 -> !b2
      %u11 = orvsimt.math_unary %hv, "low" : !h2 -> !h2
      %u12 = orvsimt.math_unary %h, "isnan" : f16 -> i1
      %u13 = orvsimt.math_unary %hv, "high_float" : !h2 -> f32
      %u14 = orvsimt.math_unary %f, "saturate" : f32 -> f32

      %b0 = orvsimt.math_binary %f, %f, "add" : f32, f32 -> f32
      %b1 = orvsimt.math_binary %n, %n, "add" : i32, i32 -> i32
      %b2 = orvsimt.math_binary %h, %h, "add" : f16, f16 -> f16
      %b3 = orvsimt.math_binary %b, %b, "add" : bf16, bf16 -> bf16
      %b4 = orvsimt.math_binary %hv, %hv, "add" : !h2, !h2 -> !h2
      %b5 = orvsimt.math_binary %f, %f, "lt" : f32, f32 -> i1
      %b6 = orvsimt.math_binary %h, %h, "lt" : f16, f16 -> i1
      %b7 = orvsimt.math_binary %hv, %hv, "lt_mask" : !h2, !h2 -> !h2
      %b8 = orvsimt.math_binary %hv, %hv, "eq_mask" : !h2, !h2 -> !h2
      %b9 = orvsimt.math_binary %hv, %hv, "max_mask" : !h2, !h2 -> !h2
      %b10 = orvsimt.math_binary %u, %u, "mulhi" : ui64, ui64 -> ui64
      %b11 = orvsimt.math_binary %n, %n, "mulhi" : i32, i32 -> i32
      %b12 = orvsimt.math_binary %h, %h, "fmaxf" : f16, f16 -> f16
      %b13 = orvsimt.math_binary %f, %f, "fmaxf" : f32, f32 -> f32
      %b14 = orvsimt.math_binary %n, %n, "mul_cast" : i32, i32 -> i32
      %b15 = orvsimt.math_binary %bv, %bv, "highs" : !b2, !b2 -> !b2
      %b16 = orvsimt.math_binary %hv, %hv, "high_float" : !h2, !h2 -> f32
      %b17 = orvsimt.math_binary %f, %f, "div__rn" : f32, f32 -> f32
      %b18 = orvsimt.math_binary %f, %f, "fdivide" : f32, f32 -> f32
      %b19 = orvsimt.math_binary %n, %n, "byte_perm" : i32, i32 -> ui32

      %t0 = orvsimt.math_ternary %f, %f, %f, "fmaf" : f32, f32, f32 -> f32
      %t1 = orvsimt.math_ternary %h, %h, %h, "fmaf" : f16, f16, f16 -> f16
      %t2 = orvsimt.math_ternary %hv, %hv, %hv, "fma2" : !h2, !h2, !h2 -> !h2
      %t3 = orvsimt.math_ternary %n, %n, %n, "byte_perm" : i32, i32, i32 -> ui32
      %q0 = "orvsimt.math_quaternary"(%f, %f, %f, %f) <{function = "fma4"}> : (f32, f32, f32, f32) -> f32

      %m0:2 = "orvsimt.math_multi"(%f) <{function = "modf"}> : (f32) -> (f32, f32)
      %m1:2 = "orvsimt.math_multi"(%f, %f) <{function = "remquo"}> : (f32, f32) -> (f32, i32)
      %m2:2 = "orvsimt.math_multi"(%f) <{function = "sincospif"}> : (f32) -> (f32, f32)
      %m3:2 = "orvsimt.math_multi"(%f, %n) <{function = "ldexp"}> : (f32, i32) -> (f32, i32)
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}
