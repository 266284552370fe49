// An element access of a fractal (NZ) tensor through the default pipeline:
// one packed fractal column of full rows holds its rows row-major, so a
// SIMT store into it addresses (m, 3) at m * 16 + 3. Accesses of other
// fractal tensors are refused (convert-velkir-to-orv-scalar-invalid.mlir).
//
// RUN: split-file %s %t
// RUN: velkir-opt %t/one-column.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec | FileCheck %s

// CHECK-LABEL: inline void nz_store_vf0(
// CHECK: uint32_t [[TID:tid[0-9]+]] = threadIdx.x;
// CHECK-NEXT: int64_t [[M:t[0-9]+]] = (int64_t)(uint32_t)[[TID]];
// CHECK-NEXT: int64_t [[M2:t[0-9]+]] = [[M]];
// CHECK-NEXT: int64_t [[ROW:t[0-9]+]] = (int64_t)((uint64_t)[[M2]] * (uint64_t)16);
// CHECK-NEXT: int64_t [[AT:t[0-9]+]] = (int64_t)((uint64_t)[[ROW]] + (uint64_t)3);
// CHECK-NEXT: buf{{[0-9]+}}[[[AT]]] = c{{[0-9]+}};

//--- one-column.mlir
!nz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @nz_store(%g: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !nz
  velkir.vf(%u : !nz) {
  ^bb0(%v: !nz):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    %m = arith.extui %t : i32 to i64
    %x = arith.constant 1.0 : f16
    %c3 = arith.constant 3 : i64
    %at = velkir.make_coord(%m, %c3) : <(-1, -1)>
    velkir.memref_store %x, %v, %at : f16, !nz, <(-1, -1)>
    velkir.vf_yield
  } {velkir.vf_mode = "simt", velkir.vf_threads = 16 : i64}
  return
}
func.func @h(%g: !gm) attributes {velkir.host} {
  %n = arith.constant 1 : i64
  velkir.kernel_launch @nz_store(%n) [%g] : !gm
  return
}
