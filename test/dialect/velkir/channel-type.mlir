// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s

!slot = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// The slot tensor prints in full; a quoted kind reads like the keyword.
// CHECK-LABEL: func.func private @channels(!velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 2, cross_core>, !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 1, same_core>, !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 9223372036854775807, cross_core>)
func.func private @channels(!velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 2, cross_core>, !velkir.channel<!slot, 1, "same_core">, !velkir.channel<!slot, 9223372036854775807, "cross_core">)
