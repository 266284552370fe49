// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Custom forms of the raw vector register operations. Data registers print
// stripped (`<f32>`), masks in full; `mode`/`dist` are quoted strings and
// `elem_bits` a keyword group printed only when it is not 32. Every form
// prints back as written, also after generic text and bytecode, and the
// generic form holds the defaulted properties.

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubh = !velkir.tensor<<ub, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!ubb = !velkir.tensor<<ub, ui8>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!ubi = !velkir.tensor<<ub, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: func.func @loads
// GENERIC-LABEL: sym_name = "loads"
func.func @loads(%f: !ubf, %h: !ubh, %b: !ubb, %i: index,
                 %a: !orvvec.addr_reg, %m: !orvvec.mask) {
  // CHECK: velkir.raw_reg.load %{{.*}}[%{{.*}}] : <<ub, f32>, {{.*}}, index -> <f32>
  // GENERIC: "velkir.raw_reg.load"({{.*}}) <{post_update = false}> : ({{.*}}, index) -> !orvvec.vreg<f32>
  %0 = velkir.raw_reg.load %f[%i] : !ubf, index -> <f32>
  // CHECK: velkir.raw_reg.load %{{.*}}[%{{.*}}] {post_update = true} : <<ub, f32>, {{.*}}, !orvvec.addr_reg -> <f32>
  // GENERIC: "velkir.raw_reg.load"({{.*}}) <{post_update = true}> : ({{.*}}, !orvvec.addr_reg) -> !orvvec.vreg<f32>
  %1 = velkir.raw_reg.load %f[%a] {post_update = true} : !ubf, !orvvec.addr_reg -> !orvvec.vreg<f32>
  // CHECK: velkir.raw_reg.load_upsample %{{.*}}[%{{.*}}] : <<ub, f16>, {{.*}}, index -> <f16>
  %2 = velkir.raw_reg.load_upsample %h[%i] : !ubh, index -> <f16>
  // CHECK: velkir.raw_reg.load_downsample %{{.*}}[%{{.*}}] {post_update = true} : <<ub, f16>, {{.*}}, index -> <f16>
  %3 = velkir.raw_reg.load_downsample %h[%i] {post_update = true} : !ubh, index -> <f16>
  // CHECK: velkir.raw_reg.load_brc %{{.*}}[%{{.*}}] : <<ub, f32>, {{.*}}, index -> <f32>
  // GENERIC: "velkir.raw_reg.load_brc"({{.*}}) <{post_update = false}>
  %4 = velkir.raw_reg.load_brc %f[%i] : !ubf, index -> <f32>
  // CHECK: velkir.raw_reg.load_brc %{{.*}}[%{{.*}}] {brc_width = "e2b_b16"} : <<ub, f16>, {{.*}}, index -> <bf16>
  // GENERIC: "velkir.raw_reg.load_brc"({{.*}}) <{brc_width = "e2b_b16", post_update = false}>
  %5 = velkir.raw_reg.load_brc %h[%i] {brc_width = "e2b_b16"} : !ubh, index -> <bf16>
  // CHECK: %result0, %result1 = velkir.raw_reg.load_deintlv %{{.*}}[%{{.*}}] {dintlv_width = "b16"} : <<ub, f32>, {{.*}}, !orvvec.addr_reg -> <f16>, <f16>
  // GENERIC: "velkir.raw_reg.load_deintlv"({{.*}}) <{dintlv_width = "b16", post_update = false}> : ({{.*}}) -> (!orvvec.vreg<f16>, !orvvec.vreg<f16>)
  %6:2 = velkir.raw_reg.load_deintlv %f[%a] {dintlv_width = "b16"} : !ubf, !orvvec.addr_reg -> <f16>, <f16>
  // CHECK: velkir.raw_reg.load_unpack %{{.*}}[%{{.*}}] "b8_to_b16" : <<ub, ui8>, {{.*}}, index -> <ui16>
  // GENERIC: "velkir.raw_reg.load_unpack"({{.*}}) <{mode = "b8_to_b16", post_update = false}>
  %7 = velkir.raw_reg.load_unpack %b[%i] "b8_to_b16" : !ubb, index -> <ui16>
  // CHECK: velkir.raw_reg.load_unalign_init %{{.*}}[%{{.*}}] : <<ub, f32>, {{.*}}, !orvvec.addr_reg{{$}}
  // GENERIC: "velkir.raw_reg.load_unalign_init"({{.*}}) : ({{.*}}, !orvvec.addr_reg) -> ()
  velkir.raw_reg.load_unalign_init %f[%a] : !ubf, !orvvec.addr_reg
  // CHECK: velkir.raw_reg.load_unalign %{{.*}}[%{{.*}}] : <<ub, f32>, {{.*}} -> <f32>
  %8 = velkir.raw_reg.load_unalign %f[%i] : !ubf -> <f32>
  // CHECK: velkir.raw_reg.load_strided %{{.*}}[%[[I:[a-z0-9_]+]]], %{{.*}}, %[[I]], %[[I]] : <<ub, f32>, {{.*}}, !orvvec.mask -> <f32>
  // GENERIC: "velkir.raw_reg.load_strided"({{.*}}) : ({{.*}}, index, !orvvec.mask, index, index) -> !orvvec.vreg<f32>
  %9 = velkir.raw_reg.load_strided %f[%i], %m, %i, %i : !ubf, !orvvec.mask -> <f32>
  return
}

// CHECK-LABEL: func.func @masks
// GENERIC-LABEL: sym_name = "masks"
func.func @masks(%f: !ubf, %u: !ubi, %i: index) {
  // CHECK: velkir.raw_reg.mask_load %{{.*}}[%{{.*}}] "norm" elem_bits 16 : <<ub, f32>, {{.*}} -> !orvvec.mask
  // GENERIC: "velkir.raw_reg.mask_load"({{.*}}) <{dist = "norm", elem_bits = 16 : i32}> : ({{.*}}, index) -> !orvvec.mask
  %0 = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 16 : !ubf -> !orvvec.mask
  // CHECK: velkir.raw_reg.mask_load %{{.*}}[%{{.*}}] "upsample" : <<ub, f32>, {{.*}} -> !orvvec.mask
  // GENERIC: "velkir.raw_reg.mask_load"({{.*}}) <{dist = "upsample", elem_bits = 32 : i32}>
  %1 = velkir.raw_reg.mask_load %f[%i] "upsample" elem_bits 32 : !ubf -> !orvvec.mask
  // CHECK: velkir.raw_reg.mask_load %{{.*}}[%{{.*}}] "downsample" : <<ub, f32>, {{.*}} -> !orvvec.mask
  // GENERIC: "velkir.raw_reg.mask_load"({{.*}}) <{dist = "downsample", elem_bits = 32 : i32}>
  %2 = velkir.raw_reg.mask_load %f[%i] "downsample" : !ubf -> !orvvec.mask
  // CHECK: velkir.raw_reg.mask_store %{{.*}}[%{{.*}}], %{{.*}} "pack" : <<ub, i32>, {{.*}}, !orvvec.mask{{$}}
  // GENERIC: "velkir.raw_reg.mask_store"({{.*}}) <{dist = "pack"}> : ({{.*}}, index, !orvvec.mask) -> ()
  velkir.raw_reg.mask_store %u[%i], %0 "pack" : !ubi, !orvvec.mask
  return
}

// CHECK-LABEL: func.func @stores
// GENERIC-LABEL: sym_name = "stores"
func.func @stores(%f: !ubf, %b: !ubb, %i: index, %a: !orvvec.addr_reg,
                  %m: !orvvec.mask, %v: !orvvec.vreg<f32>,
                  %w: !orvvec.vreg<ui16>) {
  // CHECK: velkir.raw_reg.store %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}} : <<ub, f32>, {{.*}}, index, <f32>, !orvvec.mask{{$}}
  // GENERIC: "velkir.raw_reg.store"({{.*}}) <{post_update = false}> : ({{.*}}, index, !orvvec.vreg<f32>, !orvvec.mask) -> ()
  velkir.raw_reg.store %f[%i], %v, %m : !ubf, index, <f32>, !orvvec.mask
  // CHECK: velkir.raw_reg.store %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}} {post_update = true} : <<ub, f32>, {{.*}}, !orvvec.addr_reg, <f32>, !orvvec.mask{{$}}
  velkir.raw_reg.store %f[%a], %v, %m {post_update = true} : !ubf, !orvvec.addr_reg, !orvvec.vreg<f32>, !orvvec.mask
  // CHECK: velkir.raw_reg.store_first %{{.*}}[%{{.*}}], %{{.*}} : <<ub, f32>, {{.*}}, index, <f32>{{$}}
  // GENERIC: "velkir.raw_reg.store_first"({{.*}}) <{post_update = false}>
  velkir.raw_reg.store_first %f[%i], %v : !ubf, index, <f32>
  // CHECK: velkir.raw_reg.store_pack %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}} "b16_to_b8" {post_update = true} : <<ub, ui8>, {{.*}}, index, <ui16>, !orvvec.mask{{$}}
  // GENERIC: "velkir.raw_reg.store_pack"({{.*}}) <{mode = "b16_to_b8", post_update = true}>
  velkir.raw_reg.store_pack %b[%i], %w, %m "b16_to_b8" {post_update = true} : !ubb, index, <ui16>, !orvvec.mask
  // CHECK: velkir.raw_reg.store_interleave %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}} : <<ub, f32>, {{.*}}, <f32>, <f32>{{$}}
  // GENERIC: "velkir.raw_reg.store_interleave"({{.*}}) : ({{.*}}, index, !orvvec.vreg<f32>, !orvvec.vreg<f32>) -> ()
  velkir.raw_reg.store_interleave %f[%i], %v, %v : !ubf, <f32>, <f32>
  // CHECK: velkir.raw_reg.store_interleave %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}} {intlv_width = "b32"} : <<ub, f32>, {{.*}}, <f32>, <f32>{{$}}
  // GENERIC: "velkir.raw_reg.store_interleave"({{.*}}) <{intlv_width = "b32"}>
  velkir.raw_reg.store_interleave %f[%i], %v, %v {intlv_width = "b32"} : !ubf, <f32>, <f32>
  // CHECK: velkir.raw_reg.store_strided %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} : <<ub, f32>, {{.*}}, <f32>, !orvvec.mask{{$}}
  // GENERIC: "velkir.raw_reg.store_strided"({{.*}}) : ({{.*}}, index, !orvvec.vreg<f32>, !orvvec.mask, index, index) -> ()
  velkir.raw_reg.store_strided %f[%i], %v, %m, %i, %i : !ubf, <f32>, !orvvec.mask
  // CHECK: velkir.raw_reg.store_unalign_begin %{{.*}} : <<ub, f32>
  // GENERIC: "velkir.raw_reg.store_unalign_begin"(%{{.*}}) : (
  velkir.raw_reg.store_unalign_begin %f : !ubf
  // CHECK: velkir.raw_reg.store_unalign_begin %{{.*}} {no_clear_ar} : <<ub, f32>
  // GENERIC: "velkir.raw_reg.store_unalign_begin"(%{{.*}}) <{no_clear_ar}>
  velkir.raw_reg.store_unalign_begin %f {no_clear_ar} : !ubf
  // CHECK: velkir.raw_reg.store_unalign %{{.*}}[%{{.*}}], %{{.*}} : <<ub, f32>, {{.*}}, <f32>{{$}}
  velkir.raw_reg.store_unalign %f[%i], %v : !ubf, <f32>
  // CHECK: velkir.raw_reg.store_unalign_post %{{.*}}[%{{.*}}] : <<ub, f32>
  velkir.raw_reg.store_unalign_post %f[%i] : !ubf
  // CHECK: velkir.raw_reg.storealign_squeeze_status %{{.*}}[%{{.*}}] {post_update = true} : <<ub, f32>
  // GENERIC: "velkir.raw_reg.storealign_squeeze_status"({{.*}}) <{post_update = true}>
  velkir.raw_reg.storealign_squeeze_status %f[%i] {post_update = true} : !ubf
  // CHECK: velkir.raw_reg.squeeze_store_reg %{{.*}}, %{{.*}} : <f32>, !orvvec.mask -> <f32>
  // GENERIC: "velkir.raw_reg.squeeze_store_reg"({{.*}}) : (!orvvec.vreg<f32>, !orvvec.mask) -> !orvvec.vreg<f32>
  %0 = velkir.raw_reg.squeeze_store_reg %v, %m : <f32>, !orvvec.mask -> <f32>
  return
}

// CHECK-LABEL: func.func @gather_scatter
// GENERIC-LABEL: sym_name = "gather_scatter"
func.func @gather_scatter(%f: !ubf, %b: !ubb, %m: !orvvec.mask,
                          %v: !orvvec.vreg<f32>, %x: !orvvec.vreg<ui32>,
                          %x16: !orvvec.vreg<ui16>) {
  // CHECK: velkir.raw_reg.gather %{{.*}}, %{{.*}}, %{{.*}} : <<ub, f32>, {{.*}}, <ui32>, !orvvec.mask -> <f32>
  // GENERIC: "velkir.raw_reg.gather"({{.*}}) : ({{.*}}, !orvvec.vreg<ui32>, !orvvec.mask) -> !orvvec.vreg<f32>
  %0 = velkir.raw_reg.gather %f, %x, %m : !ubf, <ui32>, !orvvec.mask -> <f32>
  // CHECK: velkir.raw_reg.gather %{{.*}}, %{{.*}}, %{{.*}} : <<ub, ui8>, {{.*}}, <ui16>, !orvvec.mask -> <ui8>
  %1 = velkir.raw_reg.gather %b, %x16, %m : !ubb, <ui16>, !orvvec.mask -> <ui8>
  // A datablock gather without a mask has a single colon.
  // CHECK: velkir.raw_reg.gather_datablock %{{[a-z0-9_]+}}, %{{[a-z0-9_]+}} : <<ub, f32>, {{[^:]*}}, <ui32> -> <f32>
  // GENERIC: "velkir.raw_reg.gather_datablock"(%{{[a-z0-9_]+}}, %{{[a-z0-9_]+}}) : ({{.*}}, !orvvec.vreg<ui32>) -> !orvvec.vreg<f32>
  %2 = velkir.raw_reg.gather_datablock %f, %x : !ubf, <ui32> -> <f32>
  // CHECK: velkir.raw_reg.gather_datablock %{{.*}}, %{{.*}}, %{{.*}} : !orvvec.mask : <<ub, f32>, {{.*}}, <ui32> -> <f32>
  // GENERIC: "velkir.raw_reg.gather_datablock"({{.*}}) : ({{.*}}, !orvvec.vreg<ui32>, !orvvec.mask) -> !orvvec.vreg<f32>
  %3 = velkir.raw_reg.gather_datablock %f, %x, %m : !orvvec.mask : !ubf, <ui32> -> <f32>
  // CHECK: velkir.raw_reg.scatter %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} : <<ub, f32>, {{.*}}, <f32>, <ui32>, !orvvec.mask{{$}}
  // GENERIC: "velkir.raw_reg.scatter"({{.*}}) : ({{.*}}, !orvvec.vreg<f32>, !orvvec.vreg<ui32>, !orvvec.mask) -> ()
  velkir.raw_reg.scatter %f, %v, %x, %m : !ubf, <f32>, <ui32>, !orvvec.mask
  return
}

// CHECK-LABEL: func.func @barriers
// GENERIC-LABEL: sym_name = "barriers"
func.func @barriers() {
  // CHECK: velkir.raw_reg.mem_bar "vst_vld"{{$}}
  // GENERIC: "velkir.raw_reg.mem_bar"() <{mode = "vst_vld"}> : () -> ()
  velkir.raw_reg.mem_bar "vst_vld"
  // CHECK: velkir.raw_reg.mem_bar "vld_vst"{{$}}
  velkir.raw_reg.mem_bar "vld_vst"
  return
}
