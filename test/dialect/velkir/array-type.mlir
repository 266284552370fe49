// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s

// CHECK-LABEL: func.func private @arrays(!velkir.array<8xi32>, !velkir.array<0xi32>, !velkir.array<4xf32>)
func.func private @arrays(!velkir.array<8xi32>, !velkir.array<0xi32>, !velkir.array<4xf32>)

// The element type prints in full; the type itself does not restrict it.
// CHECK-LABEL: func.func private @nested(!velkir.array<2x!velkir.array<3xi16>>, !velkir.array<9223372036854775807xindex>)
func.func private @nested(!velkir.array<2x!velkir.array<3xi16>>, !velkir.array<9223372036854775807xindex>)
