// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null
// RUN: velkir-opt %s --test-velkir-op-models --mlir-print-op-on-diagnostic=false -o /dev/null 2>&1 | FileCheck %s --implicit-check-not=pipe=

// Models of the raw vector register operations: loads read their tensor
// (operand 0), stores write it; the unaligned sequences and the squeeze
// status also touch hidden state, listed after the tensor entry; the
// barrier and the register squeeze read and write memory as a whole. Only
// mask_load infers its result; none of them runs on a pipe of its own.

// CHECK-COUNT-25: remark: effects=

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubi = !velkir.tensor<<ub, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubh = !velkir.tensor<<ub, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @models(%f: !ubf, %h: !ubh, %u: !ubi, %i: index, %m: !orvvec.mask,
                  %v: !orvvec.vreg<f32>, %hv: !orvvec.vreg<f16>,
                  %x: !orvvec.vreg<ui32>) {
  // expected-remark @+1 {{effects=[Read #0]}}
  %0 = velkir.raw_reg.load %f[%i] : !ubf, index -> <f32>
  // expected-remark @+1 {{effects=[Read #0]}}
  %1 = velkir.raw_reg.load_upsample %h[%i] : !ubh, index -> <f16>
  // expected-remark @+1 {{effects=[Read #0]}}
  %2 = velkir.raw_reg.load_downsample %h[%i] : !ubh, index -> <f16>
  // expected-remark @+1 {{effects=[Read #0]}}
  %3 = velkir.raw_reg.load_brc %f[%i] : !ubf, index -> <f32>
  // expected-remark @+1 {{effects=[Read #0]}}
  %4:2 = velkir.raw_reg.load_deintlv %f[%i] : !ubf, index -> <f32>, <f32>
  // expected-remark @+1 {{effects=[Read #0]}}
  %5 = velkir.raw_reg.load_unpack %h[%i] "b16_to_b32" : !ubh, index -> <f16>
  // expected-remark @+1 {{effects=[Read #0, Write <Default>]}}
  velkir.raw_reg.load_unalign_init %f[%i] : !ubf, index
  // expected-remark @+1 {{effects=[Read #0]}}
  %6 = velkir.raw_reg.load_unalign %f[%i] : !ubf -> <f32>
  // expected-remark @+1 {{effects=[Read #0]}}
  %7 = velkir.raw_reg.load_strided %f[%i], %m, %i, %i : !ubf, !orvvec.mask -> <f32>
  // expected-remark @+1 {{effects=[Read #0] infer}}
  %8 = velkir.raw_reg.mask_load %f[%i] "norm" : !ubf -> !orvvec.mask
  // expected-remark @+1 {{effects=[Write #0]}}
  velkir.raw_reg.mask_store %u[%i], %m "norm" : !ubi, !orvvec.mask
  // expected-remark @+1 {{effects=[Write #0]}}
  velkir.raw_reg.store %f[%i], %v, %m : !ubf, index, <f32>, !orvvec.mask
  // expected-remark @+1 {{effects=[Write #0]}}
  velkir.raw_reg.store_first %f[%i], %v : !ubf, index, <f32>
  // expected-remark @+1 {{effects=[Write #0]}}
  velkir.raw_reg.store_pack %f[%i], %hv, %m "b32_to_b16" : !ubf, index, <f16>, !orvvec.mask
  // expected-remark @+1 {{effects=[Write #0]}}
  velkir.raw_reg.store_interleave %f[%i], %v, %v : !ubf, <f32>, <f32>
  // expected-remark @+1 {{effects=[Write #0]}}
  velkir.raw_reg.store_strided %f[%i], %v, %m, %i, %i : !ubf, <f32>, !orvvec.mask
  // expected-remark @+1 {{effects=[Write #0, Write <Default>]}}
  velkir.raw_reg.store_unalign_begin %f : !ubf
  // expected-remark @+1 {{effects=[Write #0, Read <Default>]}}
  velkir.raw_reg.store_unalign %f[%i], %v : !ubf, <f32>
  // expected-remark @+1 {{effects=[Write #0, Read <Default>]}}
  velkir.raw_reg.store_unalign_post %f[%i] : !ubf
  // expected-remark @+1 {{effects=[Write #0, Read <Default>]}}
  velkir.raw_reg.storealign_squeeze_status %f[%i] : !ubf
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>]}}
  %9 = velkir.raw_reg.squeeze_store_reg %v, %m : <f32>, !orvvec.mask -> <f32>
  // expected-remark @+1 {{effects=[Read #0]}}
  %10 = velkir.raw_reg.gather %f, %x, %m : !ubf, <ui32>, !orvvec.mask -> <f32>
  // expected-remark @+1 {{effects=[Read #0]}}
  %11 = velkir.raw_reg.gather_datablock %f, %x : !ubf, <ui32> -> <f32>
  // expected-remark @+1 {{effects=[Write #0]}}
  velkir.raw_reg.scatter %f, %v, %x, %m : !ubf, <f32>, <ui32>, !orvvec.mask
  // expected-remark @+1 {{effects=[Read <Default>, Write <Default>]}}
  velkir.raw_reg.mem_bar "vld_vst"
  return
}
