// Every velkir type kind survives bytecode unchanged, in the current and
// older bytecode versions, and the bytecode holds the types in their own
// encoding rather than as text (but for version 0, which cannot carry the
// encoding's version). Bytecode written before that encoding
// existed (the types as text; Inputs/text-encoded-types.mlirbc was written
// from this file then) still reads.
//
// RUN: velkir-opt %s -o %t.txt
// RUN: FileCheck %s --input-file=%t.txt
// RUN: velkir-opt %s --emit-bytecode -o %t.mlirbc
// RUN: velkir-opt %t.mlirbc | diff %t.txt -
// RUN: velkir-opt %t.mlirbc --emit-bytecode | velkir-opt | diff %t.txt -
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | diff %t.txt -
// Bytecode version 0 has no dialect versions, so the types go as text.
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=0 -o %t.v0.mlirbc
// RUN: velkir-opt %t.v0.mlirbc | diff %t.txt -
// RUN: grep -a -q "velkir\.[a-z]" %t.v0.mlirbc
// RUN: velkir-opt %S/Inputs/text-encoded-types.mlirbc | diff %t.txt -
// RUN: not grep -a "velkir\.[a-z]" %t.mlirbc

// Tensor types print as aliases, defined once at the top of the module.
// CHECK-DAG: ![[GM_PADDED:gm_f16_tensor[0-9]*]] = !velkir.tensor<<gm, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>{{$}}
// CHECK-DAG: ![[GM_NZ:gm_f16_tensor[0-9]*]] = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>{{$}}
// CHECK-DAG: ![[UB:ub_f32_tensor[0-9]*]] = !velkir.tensor<<ub, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>{{$}}
// CHECK-DAG: !Outer = !velkir.datastruct<"Outer", ["a", "b", "c"], [!velkir.datastruct<"Inner", ["x", "y"], [i8, f64], [0, 8], 16, 8>, !velkir.array<3xi16>, !velkir.datastruct<"Inner", ["x", "y"], [i8, f64], [0, 8], 16, 8>], [0, 16, 24], 40, 8>
// CHECK: @tuples(!velkir.shape<((2, 4), 8)>, !velkir.stride<(8, 1)>, !velkir.coord<(0, -1)>, !velkir.shape<-9223372036854775808>, !velkir.coord<9223372036854775807>)
// CHECK: @tiles(!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>, !velkir.tile<16>, !velkir.tile<(-1, 6), align = [16, 1]>)
// CHECK: @tiler(!velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>)
// CHECK: @layout(!velkir.layout<<((2, 4), 8)>, <((4, 1), 8)>>)
// CHECK: @storage(!velkir.fp8_e8m0, !velkir.zufloat8, !velkir.fp4x2_e2m1, !velkir.fp4x2_e1m2, !velkir.int4x2, !velkir.simt_vector<"float4">, !velkir.simt_vector<"half2">)
// CHECK: @pointers(!velkir.ptr<ub, f16>, !velkir.ptr<l1, !velkir.fp8_e8m0>, !velkir.ptr<fbuf, index>)
// CHECK: @tensors(![[GM_PADDED]], ![[GM_NZ]])
// CHECK: @engines(!velkir.copy_engine<identity>, !velkir.copy_engine<dn2nz, layout = nz_fold_n_to_m, split_axis = -2147483648, split_alignment = 2147483647, kind = nddma, tail_alignment = ub, relu = true, padding_mode = nearest, smallc0 = true, block_mapping = [16, 16, 4, 0, 16, 0, 32], dst_nd_arrangement = stack_m>)
// CHECK: @channels(!velkir.channel<![[UB]], 2, cross_core>)
// CHECK: @arrays(!velkir.array<4xf32>, !velkir.array<0x!velkir.array<2xi8>>)
// CHECK: @structs(!Outer, !velkir.datastruct_ref<gm, readwrite, <"Inner", ["x", "y"], [i8, f64], [0, 8], 16, 8>>)
// CHECK: @mixed(tuple<!velkir.int4x2, memref<4x!velkir.fp8_e8m0>>)

!Inner = !velkir.datastruct<"Inner", ["x", "y"], [i8, f64], [0, 8], 16, 8>
!Outer = !velkir.datastruct<"Outer", ["a", "b", "c"], [!Inner, !velkir.array<3xi16>, !Inner], [0, 16, 24], 40, 8>
func.func private @tuples(!velkir.shape<((2, 4), 8)>, !velkir.stride<(8, 1)>, !velkir.coord<(0, -1)>, !velkir.shape<-9223372036854775808>, !velkir.coord<9223372036854775807>)
func.func private @tiles(!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>, !velkir.tile<16>, !velkir.tile<(-1, 6), align = [16, 1]>)
func.func private @tiler(!velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>)
func.func private @layout(!velkir.layout<<((2, 4), 8)>, <((4, 1), 8)>>)
func.func private @storage(!velkir.fp8_e8m0, !velkir.zufloat8, !velkir.fp4x2_e2m1, !velkir.fp4x2_e1m2, !velkir.int4x2, !velkir.simt_vector<"float4">, !velkir.simt_vector<"half2">)
func.func private @pointers(!velkir.ptr<ub, f16>, !velkir.ptr<l1, !velkir.fp8_e8m0>, !velkir.ptr<fbuf, index>)
func.func private @tensors(!velkir.tensor<<gm, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>)
func.func private @engines(!velkir.copy_engine<identity>, !velkir.copy_engine<dn2nz, layout = nz_fold_n_to_m, split_axis = -2147483648, split_alignment = 2147483647, kind = nddma, tail_alignment = ub, relu = true, padding_mode = nearest, smallc0 = true, block_mapping = [16, 16, 4, 0, 16, 0, 32], dst_nd_arrangement = stack_m>)
func.func private @channels(!velkir.channel<!velkir.tensor<<ub, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>, 2, cross_core>)
func.func private @arrays(!velkir.array<4xf32>, !velkir.array<0x!velkir.array<2xi8>>)
func.func private @structs(!Outer, !velkir.datastruct_ref<gm, readwrite, <"Inner", ["x", "y"], [i8, f64], [0, 8], 16, 8>>)
func.func private @mixed(tuple<!velkir.int4x2, memref<4x!velkir.fp8_e8m0>>)
