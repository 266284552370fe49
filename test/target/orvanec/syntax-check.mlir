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
