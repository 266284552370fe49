// RUN: not velkir-opt %s --velkir-auto-buffer-sync 2>&1 | FileCheck %s

// Automatic synchronization turns each Channel into Buffers. A Channel taken
// by an operation that presents no declared layout cannot follow: refused
// before any rewrite, one error per Channel operand, as
// velkir-normalize-channel-state does, instead of a select left with
// operands of two types.

// CHECK-COUNT-2: error: explicit Channel kernels require Tensor data operands and views; call produce()/consume() first
// CHECK-NOT: error
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @undeclared_channel_select(%a: !ub, %b: !ub, %c: i1) {
  %ch0 = velkir.make_channel(%a, %b) : !ub, !ub -> <!ub, 2, same_core>
  %ch1 = velkir.make_channel(%b, %a) : !ub, !ub -> <!ub, 2, same_core>
  %s = arith.select %c, %ch0, %ch1 {velkir.channel.misspelt_layout} : !velkir.channel<!ub, 2, same_core>
  return
}
