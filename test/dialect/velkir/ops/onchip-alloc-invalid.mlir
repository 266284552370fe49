// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @custom_form(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{custom op 'velkir.onchip_alloc' has no custom assembly form}}
  %a = velkir.onchip_alloc %l
  return
}

// -----

// Generated checks: attributes in declaration order, then the operand, then
// every result.

func.func @fixed_addr_i32(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op attribute 'fixed_addr' failed to satisfy constraint: 64-bit signless integer attribute}}
  %a = "velkir.onchip_alloc"(%l) {fixed_addr = 4 : i32, storage_type = 3} : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @second_slot_not_tensor(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op result #1 must be variadic of VELKIR Tensor type, but got 'i64'}}
  %a:2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, i64)
  return
}

// -----

// The hand-written rules, in order.

func.func @no_slot(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op must produce at least one tensor slot}}
  "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> ()
  return
}

// -----

func.func @reg_slot(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op supports only on-chip memory spaces}}
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<reg, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @gm_slot(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op supports only on-chip memory spaces}}
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @layout_mismatch(%l: !velkir.layout<<(32, 16)>, <(16, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op layout operand type must match the slot Tensor logical layout}}
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 16)>, <(16, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @storage_type_not_tensor(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op storage_type must be a VELKIR Tensor type}}
  %a = "velkir.onchip_alloc"(%l) <{storage_type = i64}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @storage_type_other_pointer(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op storage_type must match the slot pointer and layout map kind}}
  %a = "velkir.onchip_alloc"(%l) <{storage_type = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dynamic_slot(%l: !velkir.layout<<(-1, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op requires a positive fully static physical layout with a valid stride}}
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(-1, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(-1, 32)>, <(32, 1)>>, <<(-1, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @backing_too_small(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op slot Tensor requires 1024 bytes, exceeding backing storage capacity 512 bytes}}
  %a = "velkir.onchip_alloc"(%l) <{storage_type = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @mixed_slots(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op all slots in one allocation group must have the same Tensor type}}
  %a:2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>)
  return
}

// -----

func.func @negative_fixed_addr(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.onchip_alloc' op fixed_addr must be non-negative}}
  %a = "velkir.onchip_alloc"(%l) <{fixed_addr = -4 : i64}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}
