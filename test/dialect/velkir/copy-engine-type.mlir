// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s

// Non-default fields print in parameter order, whatever order they were
// written in; fields at their defaults are left out.
// CHECK-LABEL: func.func private @order(!velkir.copy_engine<identity, layout = nz_fold_n_to_m, kind = nddma>)
func.func private @order(!velkir.copy_engine<identity, kind = nddma, layout = nz_fold_n_to_m>)

// CHECK-LABEL: func.func private @defaults(!velkir.copy_engine<nd2nz>, !velkir.copy_engine<identity>)
func.func private @defaults(!velkir.copy_engine<nd2nz, relu = false, split_axis = -1, split_alignment = 1, block_mapping = []>, !velkir.copy_engine<identity>)

// Every field away from its default; quoted keywords, integer flags and the
// extreme 32-bit split values are accepted.
// CHECK-LABEL: func.func private @all_fields(!velkir.copy_engine<dn2nz, split_axis = -2147483648, split_alignment = 2147483647, kind = nddma, tail_alignment = ub, relu = true, padding_mode = nearest, smallc0 = true, block_mapping = [16, 16, 4, 0, 16, 0, 32], dst_nd_arrangement = stack_m>)
func.func private @all_fields(!velkir.copy_engine<"dn2nz", dst_nd_arrangement = stack_m, block_mapping = [16, 16, 4, 0, 16, 0, 32], smallc0 = 1, padding_mode = "nearest", relu = true, tail_alignment = ub, kind = "nddma", split_alignment = 2147483647, split_axis = -2147483648>)

// CHECK-LABEL: func.func private @flags(!velkir.copy_engine<nd2nz, relu = true>, !velkir.copy_engine<nd2nz, split_axis = 0, split_alignment = 16, relu = true>, !velkir.copy_engine<auto>)
func.func private @flags(!velkir.copy_engine<nd2nz, relu = 1, smallc0 = false>, !velkir.copy_engine<nd2nz, split_axis = 0, split_alignment = 16, relu = true>, !velkir.copy_engine<auto>)

// The type accepts combinations the copy operations reject.
// CHECK-LABEL: func.func private @unjudged(!velkir.copy_engine<nz2nd, smallc0 = true>)
func.func private @unjudged(!velkir.copy_engine<nz2nd, smallc0 = true>)

// Block mapping values span the whole signed 64-bit range.
// CHECK-LABEL: func.func private @extremes(!velkir.copy_engine<identity, block_mapping = [-9223372036854775808, 9223372036854775807]>)
func.func private @extremes(!velkir.copy_engine<identity, block_mapping = [-9223372036854775808, 9223372036854775807]>)
