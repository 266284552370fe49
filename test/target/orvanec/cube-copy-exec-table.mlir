// Cube-side copies move exactly their tensors' bytes: a table of generated
// kernels (f16, bf16, f32 and i8 matrices at, below and above a fractal;
// GM->L1 through the dn2nz engine into ZN fractals; plain and transposed
// L1->L0A / L1->L0B loads including paired 8-bit fractals; L0C->GM and L0C->UB stores NZ to ND and L0C->L1 stores into NZ
// fractals for f32 and i32 accumulators at packed and padded row strides; a
// GM destination with run-time extents below, at and past the accumulator
// tile and past 32 bits; L1->UB fractals; L1->BIAS blocks with f16 widened
// to f32) goes through the default pipeline and the translator. The device
// bodies run on the host against the executable copy stand-in, and every
// byte of GM, UB, L1, L0A, L0B, L0C and BIAS is compared with what the
// types say (NZ and ZN fractal places). An 8-bit load whose fractal pairs
// overrun the L0 slot, and a store into a static GM matrix larger than the
// accumulator tile, are refused with what to write instead.
//
// Run-time GM extents (0, 1, a tile less one, a tile, a tile and one, rows
// past 32 bits) of nd2nz loads and dn2nz copies are clipped to the L1
// tensor; tile_slice views of L1 at static and run-time coordinates load
// into L0A / L0B (plain and transposed) and copy into UB from their
// fractals' places; raw L1->UB and L1->L0 copies and the convolution's zero
// matrix with run-time counts of 0 issue nothing. Convolution feature maps
// with run-time rows and channels (0, 1, what the L1 tensor holds, one more,
// past 32 bits) are clipped to the L1 tensor before the row product.
//
// REQUIRES: orvanec-syntax-check
// RUN: %python %S/Inputs/cube_copy_exec_table.py %t velkir-opt velkir-translate '%velkir_pipeline' %orvanec-host-link %S/Inputs/scalar-host-standin.h %velkir_src_root/test/orvanec-host-exec/copies.h | FileCheck %s --implicit-check-not=wrong --implicit-check-not="run errors" --implicit-check-not=refused

// CHECK: load_l0a_i8_32x32: refused: the paired-fractal 8-bit L1->L0 coverage (64 elements on the column axis, from element 0) exceeds the destination slot
// CHECK: load_l0b_i8_32x32: refused: the paired-fractal 8-bit L1->L0 coverage
// CHECK: store_gm_past_tile_f32: refused: {{.*}}L0C->GM moves 40 x 40 elements, more than the 32 x 32 of its L0C tensor; store into a tile_slice of the GM tensor the size of the accumulator tile
// CHECK: load_l0b_t_i8_64x64 (0, 0): ok
// CHECK: store_l1_i32_32x48_48 (0, 0): ok
// CHECK: store_ub_i32_20x40_64 (0, 0): ok
// CHECK: store_gm_runtime_f32 (40, 40): ok
// CHECK: store_gm_runtime_f32 (4294967299, 7): ok
// CHECK: dn2nz_f16_8x20 (0, 0): ok
// CHECK: dn2nz_i8_64x32 (0, 0): ok
// CHECK: bias_f16_40 (0, 0): ok
// CHECK: bias_i32_5 (0, 0): ok
// CHECK: l1ub_i8_32x64 (0, 0): ok
// CHECK: dn_runtime_f16_32x32 (33, 33): ok
// CHECK: dn_runtime_i8_64x32 (4294967360, 33): ok
// CHECK: view_l0b_f32_16x8_of_48x16_at_runtime (2, 1): ok
// CHECK: view_ub_f16_16x32_of_48x64_at_runtime (2, 1): ok
// CHECK: raw_l12ub_f16 (0, 2): ok
// CHECK: raw_l1_to_l0b_f32 (2, 0): ok
// CHECK: conv_zero_l1_to_l0a_f16 (17, 0): ok
// CHECK: fmap_f16_64x32_w8 (9, 33): ok
// CHECK: fmap_f16_64x32_w8 (4294967299, 32): ok
// CHECK: fmap_f16_64x32_w8 (1, 4294967299): ok
// CHECK: fmap_f16_48x16_w16 (4294967299, 16): ok
// CHECK: {{^}}[[N:[0-9]+]] of [[N]] runs move exactly their tensors' bytes
