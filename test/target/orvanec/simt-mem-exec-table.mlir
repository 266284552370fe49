// SIMT element loads and stores address the elements their tensors' types
// say: a table of generated kernels whose SIMT VFs (7 and 40 threads) walk
// a view of an input tensor x with a grid-stride loop over thread and
// block ids, read it at the coordinate of each index or at the mirrored one
// (signed i32 arithmetic sign-extended), and write the element (integers
// plus one) at that coordinate of an output tensor y. Element types i8,
// f16, bf16, f32, i32, i64; GM tensors of vector kernels and of pure-SIMT
// kernels, UB tensors of vector kernels; packed, padded and column-major
// rows, other strides, rank 3, run-time extents and strides; views of x by
// `tile_slice` (static and run-time coordinates, partial tiles whose
// extents the walk reads from the view's layout), `memref_slice` intervals
// at static and run-time starts and UB `local_slice` windows at static and
// run-time byte offsets. Every kernel goes through the default pipeline and
// the translator, runs on the host against the executable SIMT and copy
// stand-ins under the undefined-behaviour sanitizer for grids of 1 and 3
// blocks, and every byte of GM (inputs, outputs, guard bytes around them)
// and of UB is compared with what the strides and index expressions say.
//
// REQUIRES: orvanec-syntax-check
// RUN: %python %S/Inputs/simt_mem_table.py %t velkir-opt velkir-translate '%velkir_pipeline' %orvanec-host-link %S/Inputs/scalar-host-standin.h %velkir_src_root/test/orvanec-host-exec/copies.h %velkir_src_root/test/orvanec-host-exec/simt_exec.h | FileCheck %s --implicit-check-not=wrong --implicit-check-not=refused --implicit-check-not="run errors"

// A pure-SIMT kernel holds its element accesses in a SIMT-mode VF.
// CHECK: sgm_packed_colmajor_id_i8_t7 blocks 3 (n 0, o 0): ok
// CHECK: {{^}}[[N:[0-9]+]] of [[N]] runs store exactly their elements
