// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-slot-forms.table | FileCheck %s
//
// The spellings of a double buffer's slots the planner follows phase by
// phase and the verifiers match, as residues of the iteration: i & 1, the
// signed remainder of a non-negative induction variable, and integer
// toggles (1 - k, k xor 1) carried from 0, and quotients of the iteration
// taken modulo a constant ((i / 2) % 2, (i % 4) / 2), a shift by a
// constant among them ((i >> 1) % 2, (i >> 1) & 1). The table
// (Inputs/counter-model-slot-forms.table) is compiled by the default
// pipeline and run by the counter model for %d in {0, 1} and %n in 0..6
// (`rows=` in each kernel's header);
// a double buffer's rows also check that each copy-out reads the tile
// stored for it. The last row copies the current tile out before storing
// the next one.

// CHECK-NOT: NOT acceptable
// CHECK: kernel parity_mask: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel parity_signed_remainder: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel parity_toggle: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel parity_xor_toggle: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_mask: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_signed_remainder: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_toggle: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_copy_first: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel slot_of_half_step: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel slot_of_quarter: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel slot_of_masked_quarter: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel slot_shift: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel slot_shift_mask: acceptable (runs)
// CHECK-NOT: NOT acceptable
