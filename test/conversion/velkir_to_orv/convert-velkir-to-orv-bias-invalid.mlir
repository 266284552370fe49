// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// The bias table load refuses, once per operation and before building
// anything: an element pair the table does not take, a source longer than
// the table and a shape that is not one leaf. (An empty destination never
// reaches it: the pass refuses on-chip tensors without a positive static
// shape first.)

!b = !velkir.tensor<<bias, f32>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!b2 = !velkir.tensor<<bias, f32>, <<(2, 16)>, <(16, 1)>>, <<(2, 16)>, <(16, 1)>>, identity>
!h = !velkir.tensor<<l1, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!s = !velkir.tensor<<l1, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!i = !velkir.tensor<<l1, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @refused(%b: !b, %b2: !b2, %h: !h, %s: !s, %i: !i) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_load_bias' op L1 -> BIAS source extent 64 exceeds the BIAS destination extent 32}}
  velkir.cube_load_bias %b, %h : !b, !h
  // expected-error @+1 {{'velkir.cube_load_bias' op L1 -> BIAS supports float16/bfloat16/float32 -> float32 or int32 -> int32}}
  velkir.cube_load_bias %b, %i : !b, !i
  // expected-error @+1 {{'velkir.cube_load_bias' op L1 -> BIAS requires rank-1 logical shapes}}
  velkir.cube_load_bias %b2, %s : !b2, !s
  return
}
