// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s

// CHECK-LABEL: func.func private @leaf(!velkir.shape<8>)
func.func private @leaf(!velkir.shape<8>)

// Inner brackets are accepted and never printed.
// CHECK-LABEL: func.func private @inner_brackets(!velkir.shape<(4, 8)>)
func.func private @inner_brackets(!velkir.shape<(<4>, 8)>)

// A one-child list is not a leaf.
// CHECK-LABEL: func.func private @one_child(!velkir.shape<(8)>, !velkir.shape<8>)
func.func private @one_child(!velkir.shape<(8)>, !velkir.shape<8>)

// CHECK-LABEL: func.func private @nested(!velkir.shape<((2, 4), 8)>, !velkir.stride<(8, 1)>, !velkir.coord<(0, -1)>)
func.func private @nested(!velkir.shape<((2, 4), 8)>, !velkir.stride<(8, 1)>, !velkir.coord<(0, -1)>)

// The dynamic sentinel is printed as its value and reads back.
// CHECK-LABEL: func.func private @dynamic(!velkir.shape<(-1, 4)>, !velkir.stride<(-9223372036854775808, 1)>)
func.func private @dynamic(!velkir.shape<(-1, 4)>, !velkir.stride<(-9223372036854775808, 1)>)

// Discardable velkir attributes pass dialect attribute verification.
// CHECK-LABEL: func.func @marked() attributes {velkir.buffer.auto_sync}
func.func @marked() attributes {velkir.buffer.auto_sync} {
  return
}
