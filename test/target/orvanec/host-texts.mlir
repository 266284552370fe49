// The fixed host texts: the host ABI declarations in every module with host
// functions, the cross-core configuration helper in every module whose
// kernels synchronize across cores, in that order after the data
// structures. Both texts parse on their own against the stand-in tree, and
// the helper packs its configuration word as documented.
//
// REQUIRES: orvanec-syntax-check
// RUN: split-file %s %t
// RUN: not velkir-translate --mlir-to-orvanec --orvanec-print-partial-output %t/module.mlir 2>/dev/null | FileCheck %s
// RUN: %orvanec-syntax-check -include c_api/orv_simd.h %velkir_src_root/target/orvanec/resources/host_abi_declarations.h
// RUN: %orvanec-syntax-check -include c_api/orv_simd.h %velkir_src_root/target/orvanec/resources/cross_core_ffts_helper.h
// RUN: %orvanec-host-compile -include c_api/orv_simd.h -include cstdio -include %velkir_src_root/target/orvanec/resources/cross_core_ffts_helper.h %t/ffts.cpp -o %t/ffts.o
// RUN: %orvanec-host-link %t/ffts.o -o %t/ffts
// RUN: %t/ffts | FileCheck %s --check-prefix=WORD

// CHECK: // TOLVERNDSL_HOST_ABI_VERSION=9
// CHECK: static_assert(offsetof(Params, n) == 0
// CHECK: struct ProfilingTensorV1 {
// CHECK: static_assert(sizeof(TolvernHostSlotSchemaV2) == 128, "TolvernDSL ABI v9 slot schema size mismatch");
// CHECK: __aicore__ inline uint16_t tolverndsl_get_ffts_config(uint16_t flagId, uint16_t mode)
// CHECK-NEXT: {
// CHECK-NEXT: constexpr uint16_t SYNC_MODE_SHIFT_VALUE = 4;
// CHECK-NEXT: constexpr uint16_t SYNC_FLAG_SHIFT_VALUE = 8;
// CHECK-NEXT: return 0x1 + ((mode & 0x3) << SYNC_MODE_SHIFT_VALUE) + ((flagId & 0xf) << SYNC_FLAG_SHIFT_VALUE);
// CHECK-NEXT: }
// CHECK: struct KernelArgTensor_float_1d {

// WORD: 0x321 0x1 0xf31

//--- module.mlir
!t = !velkir.tensor<<gm, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!ds = !velkir.datastruct<"Params", ["n"], [i32], [0], 4, 4>
module {
  func.func @k(%id: i64) attributes {velkir.core = "aiv", velkir.device} {
    orvvec.sync_block_arrive aic_mte1, %id {mode = 2 : i32}
    return
  }
  func.func @h(%s: !ds, %t: !t) attributes {velkir.host} {
    return
  }
}

//--- ffts.cpp
int main() {
    std::printf("%#x %#x %#x\n", tolverndsl_get_ffts_config(3, 2),
                tolverndsl_get_ffts_config(0, 0),
                tolverndsl_get_ffts_config(0x1f, 0x7));
    return 0;
}
