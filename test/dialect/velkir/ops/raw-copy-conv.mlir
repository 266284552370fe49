// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Custom forms of the raw cube copies, the SSBUF accesses and the
// convolution movers. Every form prints back as written, also after a trip
// through generic text and MLIR bytecode; defaulted attributes print only
// when they differ from their default.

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

// CHECK-LABEL: func.func @raw_copies
// GENERIC-LABEL: sym_name = "raw_copies"
func.func @raw_copies(%gm: !gmh, %l1: !l1h, %ub: !ubh, %bt: !bth, %fb: !fbh,
                      %l0a: !l0ah, %l0b: !l0bh, %l1s: !l1s, %l0a8: !l0a8,
                      %l0b8: !l0b8, %i: index, %a: i32, %b: i32, %w: i64,
                      %h: f16) {
  // CHECK: velkir.raw_gm2l1 %{{.*}}, %{{.*}}, %[[A:[a-z0-9_]+]], %[[B:[a-z0-9_]+]], %[[A]], %[[B]], %[[A]] : <<l1, f16>
  // GENERIC: "velkir.raw_gm2l1"({{.*}}) <{l2_cache_ctl = 0 : i32}>
  velkir.raw_gm2l1 %l1, %gm, %a, %b, %a, %b, %a : !l1h, !gmh
  // CHECK: velkir.raw_gm2l1 {{.*}}, %[[A]] : <<l1, f16>
  velkir.raw_gm2l1 %l1, %gm, %a, %a, %a, %a, %a {l2_cache_ctl = 0 : i32} : !l1h, !gmh
  // CHECK: velkir.raw_gm2l1 {{.*}} {l2_cache_ctl = 2 : i32} : <<l1, f16>
  // GENERIC: "velkir.raw_gm2l1"({{.*}}) <{l2_cache_ctl = 2 : i32}>
  velkir.raw_gm2l1 %l1, %gm, %a, %a, %a, %a, %a {l2_cache_ctl = 2 : i32} : !l1h, !gmh
  // CHECK: velkir.raw_gm2l1_highdim %{{.*}}, %{{.*}}, %[[A]], %[[A]], %[[A]], %{{.*}}, %[[B]] : <<l1, f16>
  // GENERIC: "velkir.raw_gm2l1_highdim"({{.*}}) <{pad_value = 0 : i32}> : ({{.*}}, i32, i32, i32, i64, i32) -> ()
  velkir.raw_gm2l1_highdim %l1, %gm, %a, %a, %a, %w, %b : !l1h, !gmh
  // CHECK: velkir.raw_gm2l1_highdim {{.*}} {pad_value = 7 : i32} : <<l1, f16>
  velkir.raw_gm2l1_highdim %l1, %gm, %a, %a, %a, %w, %b {pad_value = 7 : i32} : !l1h, !gmh
  // CHECK: velkir.raw_l12ub %{{.*}}, %{{.*}}, %[[A]], %[[A]], %[[A]], %[[A]], %[[B]] : <<ub, f16>
  velkir.raw_l12ub %ub, %l1, %a, %a, %a, %a, %b : !ubh, !l1h
  // CHECK: velkir.raw_l12bt_size %{{.*}}, %{{.*}}, %[[B]] : <<bias, f16>
  velkir.raw_l12bt_size %bt, %l1, %b : !bth, !l1h
  // CHECK: velkir.raw_l12fb %{{.*}}, %{{.*}}, %[[A]], %[[A]], %[[A]], %[[B]] : <<fbuf, f16>
  velkir.raw_l12fb %fb, %l1, %a, %a, %a, %b : !fbh, !l1h
  // CHECK: velkir.raw_l12fb_size %{{.*}}, %{{.*}}, %[[A]] : <<fbuf, f16>
  // GENERIC: "velkir.raw_l12fb_size"({{.*}}) <{sync = false}>
  velkir.raw_l12fb_size %fb, %l1, %a : !fbh, !l1h
  // CHECK: velkir.raw_l12fb_size {{.*}} {sync = true} : <<fbuf, f16>
  velkir.raw_l12fb_size %fb, %l1, %a {sync = true} : !fbh, !l1h
  // CHECK: velkir.raw_l1_to_l0a %{{.*}}, %{{.*}}[%[[I:[a-z0-9_]+]]], %[[A]], %[[A]], %[[A]], %[[A]], %[[A]], %[[B]] {transpose = true} : <<l0a, f16>
  // GENERIC: "velkir.raw_l1_to_l0a"({{.*}}) <{transpose = true}>
  velkir.raw_l1_to_l0a %l0a, %l1[%i], %a, %a, %a, %a, %a, %b {transpose = true} : !l0ah, !l1h
  // CHECK: velkir.raw_l1_to_l0a %{{.*}}, %{{.*}}[%[[I]]], %[[A]], %[[A]], %[[A]], %[[A]], %[[A]], %[[B]] : <<l0a, f16>
  // GENERIC: "velkir.raw_l1_to_l0a"({{.*}}) <{transpose = false}>
  velkir.raw_l1_to_l0a %l0a, %l1[%i], %a, %a, %a, %a, %a, %b {transpose = false} : !l0ah, !l1h
  // CHECK: velkir.raw_l1_to_l0b %{{.*}}, %{{.*}}[%[[I]]], {{.*}} {transpose = true} : <<l0b, f16>
  velkir.raw_l1_to_l0b %l0b, %l1[%i], %a, %a, %a, %a, %a, %b {transpose = true} : !l0bh, !l1h
  // CHECK: velkir.raw_l1_to_l0b_trans %{{.*}}, %{{.*}}[%[[I]]], %[[A]], %[[A]], %[[A]], %[[A]], %[[A]], %[[B]] : <<l0b, f16>
  velkir.raw_l1_to_l0b_trans %l0b, %l1[%i], %a, %a, %a, %a, %a, %b : !l0bh, !l1h
  // The MX forms check no inherent attribute: `transpose` is an ordinary one.
  // CHECK: velkir.raw_l1_to_l0a_mx %{{.*}}, %{{.*}}[%[[I]]], {{.*}} {transpose = 1 : i64} : <<l0a, f8E4M3FN>
  // GENERIC: "velkir.raw_l1_to_l0a_mx"({{.*}}) {transpose = 1 : i64} :
  velkir.raw_l1_to_l0a_mx %l0a8, %l1s[%i], %a, %a, %a, %a, %a, %b {transpose = 1} : !l0a8, !l1s
  // CHECK: velkir.raw_l1_to_l0b_mx %{{.*}}, %{{.*}}[%[[I]]], {{.*}} : <<l0b, f8E5M2>
  velkir.raw_l1_to_l0b_mx %l0b8, %l1s[%i], %a, %a, %a, %a, %a, %b : !l0b8, !l1s
  // CHECK: velkir.raw_fill_l1 %{{.*}}[%[[I]]], %{{.*}}, %[[A]], %[[A]], %[[B]] : <<l1, f16>, {{.*}}>, f16
  // GENERIC: "velkir.raw_fill_l1"({{.*}}) : ({{.*}}, index, f16, i32, i32, i32) -> ()
  velkir.raw_fill_l1 %l1[%i], %h, %a, %a, %b : !l1h, f16
  // CHECK: velkir.raw_fill_l1 {{.*}}, i32
  velkir.raw_fill_l1 %l1[%i], %a, %a, %a, %b : !l1h, i32
  return
}

// CHECK-LABEL: func.func @ssbuf
// GENERIC-LABEL: sym_name = "ssbuf"
func.func @ssbuf(%t: !ssf, %v: f32) -> (f32, f32) {
  %c = velkir.make_coord() : !velkir.coord<(3)>
  // CHECK: %{{.*}} = velkir.cube_ssbuf_load %[[T:[a-z0-9_]+]], %[[C:[a-z0-9_]+]] : <<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, <(3)>
  // GENERIC: "velkir.cube_ssbuf_load"({{.*}}) : ({{.*}}, !velkir.coord<(3)>) -> f32
  %x = velkir.cube_ssbuf_load %t, %c : !ssf, <(3)>
  // CHECK: velkir.vec_ssbuf_load %[[T]], %[[C]] {note = "n"} : <<ssbuf, f32>
  // GENERIC: "velkir.vec_ssbuf_load"({{.*}}) {note = "n"} : ({{.*}}) -> f32
  %y = velkir.vec_ssbuf_load %t, %c {note = "n"} : !ssf, !velkir.coord<(3)>
  // CHECK: velkir.cube_ssbuf_store %{{.*}}, %[[T]], %[[C]] : f32, <<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, <(3)>
  velkir.cube_ssbuf_store %v, %t, %c : f32, !ssf, <(3)>
  // CHECK: velkir.vec_ssbuf_store %{{.*}}, %[[T]], %[[C]] : f32, <<ssbuf, f32>
  velkir.vec_ssbuf_store %x, %t, %c : f32, !ssf, <(3)>
  return %x, %y : f32, f32
}

// CHECK-LABEL: func.func @convolution
// GENERIC-LABEL: sym_name = "convolution"
// GENERIC: ^bb0(%[[GM:arg[0-9]+]]: {{.*}}, %[[L0C:arg[0-9]+]]: !velkir.tensor<<l0c, f32>{{.*}}, %[[GI:arg[0-9]+]]: index, %[[GJ:arg[0-9]+]]: index, %[[GK:arg[0-9]+]]: index)
func.func @convolution(%gm: !gmh, %l1: !l1h, %l1zn: !l1zn, %l0a: !l0anz,
                       %l0c: !l0cnz, %i: index, %j: index, %k: index) {
  // CHECK: velkir.conv_filter_gm2l1 %{{.*}}, %{{.*}}[%[[I:[a-z0-9_]+]]], %[[J:[a-z0-9_]+]], %[[K:[a-z0-9_]+]] {bn = 16 : i32, filter_h = 3 : i32, filter_w = 3 : i32, input_channels_per_group = 4 : i32} : <<l1, f16>
  // GENERIC: "velkir.conv_filter_gm2l1"({{.*}}) <{bn = 16 : i32, filter_h = 3 : i32, filter_w = 3 : i32, input_channels_per_group = 4 : i32, l2_cache_ctl = 0 : i32}>
  velkir.conv_filter_gm2l1 %l1zn, %gm[%i], %j, %k {input_channels_per_group = 4 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32, l2_cache_ctl = 0 : i32} : !l1zn, !gmh
  // CHECK: velkir.conv_fmap_gm2l1 %{{.*}}, %{{.*}}[%[[I]]], %[[J]], %[[K]] {input_height = 32 : i32, input_width = 64 : i32, l2_cache_ctl = 4 : i32} : <<l1, f16>
  // GENERIC: "velkir.conv_fmap_gm2l1"({{.*}}) <{input_height = 32 : i32, input_width = 64 : i32, l2_cache_ctl = 4 : i32}>
  velkir.conv_fmap_gm2l1 %l1, %gm[%i], %j, %k {input_height = 32 : i32, input_width = 64 : i32, l2_cache_ctl = 4 : i32} : !l1h, !gmh
  // CHECK: velkir.conv_load3d %{{.*}}, %{{.*}}, %[[I]], %[[J]], %[[K]], %[[I]], %[[J]], %[[K]], %[[I]] {dilation_h = 1 : i32, dilation_w = 2 : i32, filter_h = 3 : i32, filter_w = 4 : i32, input_width = 64 : i32, pad_left = 0 : i32, pad_right = 255 : i32, stride_h = 63 : i32, stride_w = 1 : i32} : <<l0a, f16>
  velkir.conv_load3d %l0a, %l1, %i, %j, %k, %i, %j, %k, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 255 : i32, stride_h = 63 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32} : !l0anz, !l1h
  // CHECK: velkir.raw_conv_load3d %{{.*}}, %{{.*}}, %[[I]], %[[J]], %[[K]], %[[I]], %[[J]], %[[K]], %[[I]] {dilation_h = 1 : i32, {{.*}}, stride_w = 1 : i32} : <<l0a, f16>
  velkir.raw_conv_load3d %l0a, %l1, %i, %j, %k, %i, %j, %k, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 255 : i32, stride_h = 63 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32} : !l0anz, !l1h
  // CHECK: velkir.conv_zero_l1_to_l0a %{{.*}}, %{{.*}}, %[[I]], %[[J]] : <<l0a, f16>
  velkir.conv_zero_l1_to_l0a %l0a, %l1, %i, %j : !l0anz, !l1h
  // The destination and its offset come first in the text, the source
  // second among the operands.
  // CHECK: velkir.conv_store_gm %[[GM:[a-z0-9_]+]][%[[I]]], %[[L0C:[a-z0-9_]+]], %[[J]], %[[K]] {output_spatial_stride = 16 : i32} : <<gm, f16>
  // GENERIC: "velkir.conv_store_gm"(%[[GM]], %[[L0C]], %[[GI]], %[[GJ]], %[[GK]]) <{l2_cache_ctl = 0 : i32, output_spatial_stride = 16 : i32}>
  velkir.conv_store_gm %gm[%i], %l0c, %j, %k {output_spatial_stride = 16 : i32} : !gmh, !l0cnz
  return
}

// Defaulted attributes are filled in when an operation is created without
// them, and elided again by the custom forms.
// CHECK-LABEL: func.func @defaults
// GENERIC-LABEL: sym_name = "defaults"
func.func @defaults(%gm: !gmh, %l1: !l1h, %fb: !fbh, %l0b: !l0bh, %l1zn: !l1zn,
                    %l0c: !l0cnz, %i: index, %a: i32, %w: i64) {
  // CHECK: velkir.raw_gm2l1 %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} : <<l1, f16>
  // GENERIC: "velkir.raw_gm2l1"({{.*}}) <{l2_cache_ctl = 0 : i32}>
  "velkir.raw_gm2l1"(%l1, %gm, %a, %a, %a, %a, %a) : (!l1h, !gmh, i32, i32, i32, i32, i32) -> ()
  // CHECK: velkir.raw_gm2l1_highdim %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} : <<l1, f16>
  // GENERIC: "velkir.raw_gm2l1_highdim"({{.*}}) <{pad_value = 0 : i32}>
  "velkir.raw_gm2l1_highdim"(%l1, %gm, %a, %a, %a, %w, %a) : (!l1h, !gmh, i32, i32, i32, i64, i32) -> ()
  // CHECK: velkir.raw_l12fb_size %{{.*}}, %{{.*}}, %{{.*}} : <<fbuf, f16>
  // GENERIC: "velkir.raw_l12fb_size"({{.*}}) <{sync = false}>
  "velkir.raw_l12fb_size"(%fb, %l1, %a) : (!fbh, !l1h, i32) -> ()
  // CHECK: velkir.raw_l1_to_l0b %{{.*}}, %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} : <<l0b, f16>
  // GENERIC: "velkir.raw_l1_to_l0b"({{.*}}) <{transpose = false}>
  "velkir.raw_l1_to_l0b"(%l0b, %l1, %i, %a, %a, %a, %a, %a, %a) : (!l0bh, !l1h, index, i32, i32, i32, i32, i32, i32) -> ()
  // CHECK: velkir.conv_filter_gm2l1 {{.*}} {bn = 16 : i32, filter_h = 3 : i32, filter_w = 3 : i32, input_channels_per_group = 4 : i32} :
  // GENERIC: "velkir.conv_filter_gm2l1"({{.*}}) <{bn = 16 : i32, filter_h = 3 : i32, filter_w = 3 : i32, input_channels_per_group = 4 : i32, l2_cache_ctl = 0 : i32}>
  "velkir.conv_filter_gm2l1"(%l1zn, %gm, %i, %i, %i) <{bn = 16 : i32, filter_h = 3 : i32, filter_w = 3 : i32, input_channels_per_group = 4 : i32}> : (!l1zn, !gmh, index, index, index) -> ()
  // CHECK: velkir.conv_fmap_gm2l1 {{.*}} {input_height = 8 : i32, input_width = 8 : i32} :
  // GENERIC: "velkir.conv_fmap_gm2l1"({{.*}}) <{input_height = 8 : i32, input_width = 8 : i32, l2_cache_ctl = 0 : i32}>
  "velkir.conv_fmap_gm2l1"(%l1, %gm, %i, %i, %i) <{input_height = 8 : i32, input_width = 8 : i32}> : (!l1h, !gmh, index, index, index) -> ()
  // CHECK: velkir.conv_store_gm {{.*}} {output_spatial_stride = 1 : i32} :
  // GENERIC: "velkir.conv_store_gm"({{.*}}) <{l2_cache_ctl = 0 : i32, output_spatial_stride = 1 : i32}>
  "velkir.conv_store_gm"(%gm, %l0c, %i, %i, %i) <{output_spatial_stride = 1 : i32}> : (!gmh, !l0cnz, index, index, index) -> ()
  return
}
