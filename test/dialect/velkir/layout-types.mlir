// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s

// CHECK-LABEL: func.func private @tiles(!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>, !velkir.tile<16>, !velkir.tile<(4, 8)>)
func.func private @tiles(!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>, !velkir.tile<16>, !velkir.tile<<(<4>, 8)>>)

// Dynamic leaves are not compared with their alignment; alignment 1 takes
// anything.
// CHECK-LABEL: func.func private @tile_dynamic(!velkir.tile<(-1, 6), align = [16, 1]>, !velkir.tile<(-9223372036854775808, 0), align = [8, 4]>)
func.func private @tile_dynamic(!velkir.tile<(-1, 6), align = [16, 1]>, !velkir.tile<(-9223372036854775808, 0), align = [8, 4]>)

// CHECK-LABEL: func.func private @tiler(!velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>, !velkir.partition_tiler<[64, 64], axis = 1, parts = 2, alignment = 1>)
func.func private @tiler(!velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>, !velkir.partition_tiler<[64, 64], axis = 1, parts = 2, alignment = 1>)

// The text parser does not check nesting.
// CHECK-LABEL: func.func private @layouts(!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 4)>, <1>>, !velkir.layout<<((2, 4), 8)>, <((4, 1), 8)>>)
func.func private @layouts(!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.layout<<(2, 4)>, <1>>, !velkir.layout<<((2, 4), 8)>, <((4, 1), 8)>>)
