// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s --strict-whitespace

// SIMT casts, bit casts, short vectors and NaN in a pure-SIMT kernel.
// Rounding numbers: rn 0, rna 1, rd 2, ru 3, rz 4, ro 5, na 6, rh 7.

// CHECK-LABEL: __global__ __launch_bounds__(2048) void k()
// CHECK:      {{^}}    float [[F:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    half [[H:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    bfloat16_t [[B:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    int64_t [[L:ld[0-9]+]] = buf{{[0-9]+}}[0];
// CHECK-NEXT: {{^}}    uint16_t [[S:ld[0-9]+]] = buf{{[0-9]+}}[0];
// Short vectors: the pair constructors, else make_<type>.
// CHECK-NEXT: {{^}}    half2 [[HV:vec[0-9]+]] = __halves2half2([[H]], [[H]]);
// CHECK-NEXT: {{^}}    float2 [[FV:vec[0-9]+]] = make_float2([[F]], [[F]]);
// CHECK-NEXT: {{^}}    float4 [[F4:vec[0-9]+]] = make_float4([[F]], [[F]], [[F]], [[F]]);
// Scalar casts.
// CHECK-NEXT: {{^}}    bfloat16_t cast{{[0-9]+}} = __float2bfloat16_ru([[F]]);
// CHECK-NEXT: {{^}}    half cast{{[0-9]+}} = __float2half__sat([[F]]);
// CHECK-NEXT: {{^}}    int32_t cast{{[0-9]+}} = __half2int_rd([[H]]);
// CHECK-NEXT: {{^}}    uint8_t cast{{[0-9]+}} = __bfloat162uchar_rz([[B]]);
// CHECK-NEXT: {{^}}    half cast{{[0-9]+}} = __ll2half_([[L]]);
// CHECK-NEXT: {{^}}    half cast{{[0-9]+}} = __ushort2half_ru_sat([[S]]);
// A C cast only where it is the cast's mode (an integer to f32, rn; an
// integer to an integer without saturation, in any mode).
// CHECK-NEXT: {{^}}    float cast{{[0-9]+}} = (float)[[L]];
// CHECK-NEXT: {{^}}    int8_t cast{{[0-9]+}} = (int8_t)[[L]];
// CHECK-NEXT: {{^}}    bfloat16_t cast{{[0-9]+}} = __half2bfloat16_rn([[H]]);
// Short-vector casts.
// CHECK-NEXT: {{^}}    half2 cast{{[0-9]+}} = __float22half2_rn_sat([[FV]]);
// CHECK-NEXT: {{^}}    zufloat8x2_t cast{{[0-9]+}} = __half22zuf82_rna([[HV]]);
// CHECK-NEXT: {{^}}    zufloat8x2_t cast{{[0-9]+}} = __float22zuf82_rh_sat([[FV]]);
// CHECK-NEXT: {{^}}    float2 cast{{[0-9]+}} = __half22float2([[HV]]);
// CHECK-NEXT: {{^}}    __orv_fp8x2_storage_t cast[[P:[0-9]+]]_storage = __orv_cvt_float2_to_fp8x2([[FV]], __ORV_NOSAT, __ORV_E4M3);
// CHECK-NEXT: {{^}}    float8_e4m3x2_t cast[[P]] = *(float8_e4m3x2_t*)&cast[[P]]_storage;
// CHECK-NEXT: {{^}}    __orv_fp8x2_storage_t cast[[Q:[0-9]+]]_storage = __orv_cvt_float2_to_fp8x2([[FV]], __ORV_SATFINITE, __ORV_E5M2);
// CHECK-NEXT: {{^}}    float8_e5m2x2_t cast[[Q]] = *(float8_e5m2x2_t*)&cast[[Q]]_storage;
// Bit casts: an intrinsic between 16-bit floats and integers, else a
// pointer pun.
// CHECK-NEXT: {{^}}    int16_t bitcast{{[0-9]+}} = __half_as_short([[H]]);
// CHECK-NEXT: {{^}}    bfloat16_t bitcast{{[0-9]+}} = __ushort_as_bfloat16([[S]]);
// CHECK-NEXT: {{^}}    float bitcast{{[0-9]+}} = *(float*)&[[F]];
// Lanes.
// CHECK-NEXT: {{^}}    half lane{{[0-9]+}} = __low2half([[HV]]);
// CHECK-NEXT: {{^}}    half lane{{[0-9]+}} = __high2half([[HV]]);
// CHECK-NEXT: {{^}}    float lane{{[0-9]+}} = [[F4]].w;
// CHECK-NEXT: {{^}}    float lane{{[0-9]+}} = [[FV]].y;
// NaN: the tag as a C string literal.
// CHECK-NEXT: {{^}}    float nan{{[0-9]+}} = nanf("a\"b");
// CHECK-NEXT: {{^}}    float nan{{[0-9]+}} = nanf("q\\x\n\001");
// CHECK-NEXT: {{^}}}
!h2 = !orvsimt.simt_vector<"half2">
!f2 = !orvsimt.simt_vector<"float2">
!f4 = !orvsimt.simt_vector<"float4">
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %mf = memref.alloc() : memref<8xf32, 1>
    %mh = memref.alloc() : memref<8xf16, 1>
    %mb = memref.alloc() : memref<8xbf16, 1>
    %ml = memref.alloc() : memref<8xi64, 1>
    %ms = memref.alloc() : memref<8xui16, 1>
    %c0 = arith.constant 0 : index
    orvsimt.vf(%mf, %mh, %mb, %ml, %ms, %c0 : memref<8xf32, 1>, memref<8xf16, 1>, memref<8xbf16, 1>, memref<8xi64, 1>, memref<8xui16, 1>, index) {
    ^bb0(%bf: memref<8xf32, 1>, %bh: memref<8xf16, 1>, %bb: memref<8xbf16, 1>, %bl: memref<8xi64, 1>, %bs: memref<8xui16, 1>, %i: index):
      %f = orvsimt.load %bf[%i] : memref<8xf32, 1> -> f32
      %h = orvsimt.load %bh[%i] : memref<8xf16, 1> -> f16
      %b = orvsimt.load %bb[%i] : memref<8xbf16, 1> -> bf16
      %l = orvsimt.load %bl[%i] : memref<8xi64, 1> -> i64
      %s = orvsimt.load %bs[%i] : memref<8xui16, 1> -> ui16
      %hv = "orvsimt.vector_pack"(%h, %h) <{dtype = "half2"}> : (f16, f16) -> !h2
      %fv = "orvsimt.vector_pack"(%f, %f) <{dtype = "float2"}> : (f32, f32) -> !f2
      %f4 = "orvsimt.vector_pack"(%f, %f, %f, %f) <{dtype = "float4"}> : (f32, f32, f32, f32) -> !f4

      %c0_ = "orvsimt.cast"(%f) <{rounding = 3 : i32, saturate = false}> : (f32) -> bf16
      %c2 = "orvsimt.cast"(%f) <{rounding = 6 : i32, saturate = true}> : (f32) -> f16
      %c3 = "orvsimt.cast"(%h) <{rounding = 2 : i32, saturate = true}> : (f16) -> i32
      %c4 = "orvsimt.cast"(%b) <{rounding = 0 : i32, saturate = false}> : (bf16) -> ui8
      %c5 = "orvsimt.cast"(%l) <{rounding = 6 : i32, saturate = false}> : (i64) -> f16
      %c6 = "orvsimt.cast"(%s) <{rounding = 3 : i32, saturate = true}> : (ui16) -> f16
      %c7 = "orvsimt.cast"(%l) <{rounding = 0 : i32, saturate = false}> : (i64) -> f32
      %c8 = "orvsimt.cast"(%l) <{rounding = 1 : i32, saturate = false}> : (i64) -> i8
      %c9 = "orvsimt.cast"(%h) <{rounding = 0 : i32, saturate = false}> : (f16) -> bf16

      %v0 = "orvsimt.cast"(%fv) <{rounding = 0 : i32, saturate = true}> : (!f2) -> !h2
      %v1 = "orvsimt.cast"(%hv) <{rounding = 4 : i32, saturate = false}> : (!h2) -> !orvsimt.simt_vector<"zufloat8x2_t">
      %v2 = "orvsimt.cast"(%fv) <{rounding = 7 : i32, saturate = true}> : (!f2) -> !orvsimt.simt_vector<"zufloat8x2_t">
      %v3 = "orvsimt.cast"(%hv) <{rounding = 0 : i32, saturate = false}> : (!h2) -> !f2
      %v4 = "orvsimt.cast"(%fv) <{rounding = 0 : i32, saturate = false}> : (!f2) -> !orvsimt.simt_vector<"float8_e4m3x2_t">
      %v5 = "orvsimt.cast"(%fv) <{rounding = 0 : i32, saturate = true}> : (!f2) -> !orvsimt.simt_vector<"float8_e5m2x2_t">

      %r0 = "orvsimt.bitcast"(%h) : (f16) -> i16
      %r2 = "orvsimt.bitcast"(%s) : (ui16) -> bf16
      %r3 = "orvsimt.bitcast"(%f) : (f32) -> f32

      %e0 = "orvsimt.vector_extract"(%hv) <{lane = 0 : i64}> : (!h2) -> f16
      %e1 = "orvsimt.vector_extract"(%hv) <{lane = 2 : i64}> : (!h2) -> f16
      %e2 = "orvsimt.vector_extract"(%f4) <{lane = 3 : i64}> : (!f4) -> f32
      %e3 = "orvsimt.vector_extract"(%fv) <{lane = 1 : i64}> : (!f2) -> f32

      %n0 = "orvsimt.nan"() <{tag = "a\22b"}> : () -> f32
      %n1 = "orvsimt.nan"() <{tag = "q\5Cx\0A\01"}> : () -> f32
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}
