// Copies move exactly their tensors' bytes: a table of generated kernels
// (element types, packed and padded UB rows, a physical layout wider than
// the logical rows, static and run-time extents from 0 past 32 bits, tile
// views at offsets, dense GM views of another shape moved flat into padded
// UB rows (whole rows, a last partial row, a run-time length), the NDDMA
// engine with constant paddings of the pad value or the nearest element, GM->L1 through the nd2nz engine into NZ fractals
// and unchanged rows, UB->L1 rows) goes through the default pipeline and the
// translator; the device bodies run on the host against the executable copy
// stand-in, and every byte of GM, UB and L1 is compared with what the types
// say. Tiles past a GM tensor, GM rows moved by their strides into shorter
// UB rows and paddings without the NDDMA engine are refused with what to
// write instead.
//
// REQUIRES: orvanec-syntax-check
// RUN: %python %S/Inputs/copy_exec_table.py %t velkir-opt velkir-translate '%velkir_pipeline' %orvanec-host-link %S/Inputs/scalar-host-standin.h %velkir_src_root/test/orvanec-host-exec/copies.h | FileCheck %s --implicit-check-not=wrong --implicit-check-not=unexpected --implicit-check-not="expected a refusal" --implicit-check-not="run errors"

// CHECK: tile_past_f32: refused: {{.*}}selects a tile past the GM extent 8 (tile leaf 8); write a coordinate from 0 to 0 on that axis
// CHECK: tile_past_rows_f16: refused: {{.*}}write a coordinate from 0 to 1 on that axis
// CHECK: tile_past_l1_nd2nz_f16: refused: {{.*}}selects a tile past the GM extent 16 (tile leaf 16); write a coordinate from 0 to 0 on that axis
// CHECK: wide_tile_rows_f32: refused: {{.*}}moves GM rows of 16 elements into UB rows of 8: slice the GM view to 8 columns or give the UB tensor rows of 16
// CHECK: packed_4bit: refused: {{.*}}requires byte-addressable elements
// CHECK: padding_f32: refused: {{.*}}left_padding and right_padding need the NDDMA engine: write `using
// CHECK: {{^}}[[N:[0-9]+]] of [[N]] runs move exactly their tensors' bytes
