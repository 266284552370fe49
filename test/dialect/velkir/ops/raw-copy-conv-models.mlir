// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Models of the raw cube copies, the SSBUF accesses and the convolution
// movers: copies write their destination (operand 0), then read their source
// (operand 1); the SSBUF accesses read or write memory as a whole; the
// high-level Load3D consumes its source and runs on no pipe. Every other
// operation answers a constant core and pipe; the SSBUF loads infer.

!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1h = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubh = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bth = !velkir.tensor<<bias, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!fbh = !velkir.tensor<<fbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0ah = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0bh = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a8 = !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b8 = !velkir.tensor<<l0b, f8E5M2>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ssf = !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!l0anz = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1zn = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
!l0cnz = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @raw_copies(%gm: !gmh, %l1: !l1h, %ub: !ubh, %bt: !bth, %fb: !fbh,
                      %l0a: !l0ah, %l0b: !l0bh, %l1s: !l1s, %l0a8: !l0a8,
                      %l0b8: !l0b8, %i: index, %a: i32, %b: i32, %w: i64,
                      %h: f16) {
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/5}}
  velkir.raw_gm2l1 %l1, %gm, %a, %b, %a, %b, %a : !l1h, !gmh
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/5}}
  velkir.raw_gm2l1_highdim %l1, %gm, %a, %a, %a, %w, %b : !l1h, !gmh
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_l12ub %ub, %l1, %a, %a, %a, %a, %b : !ubh, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_l12bt_size %bt, %l1, %b : !bth, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/11}}
  velkir.raw_l12fb %fb, %l1, %a, %a, %a, %b : !fbh, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/11}}
  velkir.raw_l12fb_size %fb, %l1, %a : !fbh, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_l1_to_l0a %l0a, %l1[%i], %a, %a, %a, %a, %a, %b {transpose = true} : !l0ah, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_l1_to_l0b %l0b, %l1[%i], %a, %a, %a, %a, %a, %b {transpose = true} : !l0bh, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_l1_to_l0b_trans %l0b, %l1[%i], %a, %a, %a, %a, %a, %b : !l0bh, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_l1_to_l0a_mx %l0a8, %l1s[%i], %a, %a, %a, %a, %a, %b {transpose = 1} : !l0a8, !l1s
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_l1_to_l0b_mx %l0b8, %l1s[%i], %a, %a, %a, %a, %a, %b : !l0b8, !l1s
  // expected-remark @+1 {{effects=[Write #0] pipe=1/5}}
  velkir.raw_fill_l1 %l1[%i], %h, %a, %a, %b : !l1h, f16
  return
}

func.func @ssbuf(%t: !ssf, %v: f32) -> (f32, f32) {
  // expected-remark @+1 {{effects=[] speculatable}}
  %c = velkir.make_coord() : !velkir.coord<(3)>
  // expected-remark @+1 {{effects=[Read <Default>] infer pipe=1/1}}
  %x = velkir.cube_ssbuf_load %t, %c : !ssf, <(3)>
  // expected-remark @+1 {{effects=[Read <Default>] infer pipe=0/1}}
  %y = velkir.vec_ssbuf_load %t, %c {note = "n"} : !ssf, !velkir.coord<(3)>
  // expected-remark @+1 {{effects=[Write <Default>] pipe=1/1}}
  velkir.cube_ssbuf_store %v, %t, %c : f32, !ssf, <(3)>
  // expected-remark @+1 {{effects=[Write <Default>] pipe=0/1}}
  velkir.vec_ssbuf_store %x, %t, %c : f32, !ssf, <(3)>
  return %x, %y : f32, f32
}

func.func @convolution(%gm: !gmh, %l1: !l1h, %l1zn: !l1zn, %l0a: !l0anz,
                       %l0c: !l0cnz, %i: index, %j: index, %k: index) {
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/5}}
  velkir.conv_filter_gm2l1 %l1zn, %gm[%i], %j, %k {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32, l2_cache_ctl = 0 : i32} : !l1zn, !gmh
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/5}}
  velkir.conv_fmap_gm2l1 %l1, %gm[%i], %j, %k {input_height = 32 : i32, input_width = 64 : i32, l2_cache_ctl = 4 : i32} : !l1h, !gmh
  // expected-remark @+1 {{effects=[Write #0, Read #1, Write #1]}}
  velkir.conv_load3d %l0a, %l1, %i, %j, %k, %i, %j, %k, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 255 : i32, stride_h = 63 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32} : !l0anz, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.raw_conv_load3d %l0a, %l1, %i, %j, %k, %i, %j, %k, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 255 : i32, stride_h = 63 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32} : !l0anz, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/4}}
  velkir.conv_zero_l1_to_l0a %l0a, %l1, %i, %j : !l0anz, !l1h
  // expected-remark @+1 {{effects=[Write #0, Read #1] pipe=1/11}}
  velkir.conv_store_gm %gm[%i], %l0c, %j, %k {output_spatial_stride = 16 : i32} : !gmh, !l0cnz
  return
}
