// RUN: split-file %s %t
// RUN: velkir-opt %t/plan.mlir --orvcube-plan-state | FileCheck %t/plan.mlir
// RUN: velkir-opt %t/plan.mlir --orvcube-plan-state | velkir-opt --orvcube-plan-state | FileCheck %t/plan.mlir
// RUN: velkir-opt %t/errors.mlir --split-input-file --verify-diagnostics --orvcube-plan-state

//--- plan.mlir
!c = memref<256xf32, 5>
!a = memref<256xf16, 3>
!b = memref<256xf16, 4>

// Nothing managed: left alone, even with a plain MMAD.
// CHECK-LABEL: func.func @unmanaged_plain
// CHECK-NOT:   velkir.cube_state_planned
// CHECK:       return
func.func @unmanaged_plain(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) {
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : !c, !a, !b
  return
}

// CHECK-LABEL: func.func @mode_zero
// CHECK-SAME:  velkir.cube_state_planned
func.func @mode_zero(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) attributes {velkir.cube_state_mode = 0 : i64} {
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : !c, !a, !b
  return
}

// Each snapshot the setters before it name, in straight code and through
// structured control flow whose paths agree. Directly repeated setters go;
// a setter of another kind in between keeps both.
// CHECK-LABEL: func.func @snapshots
// CHECK-SAME:  velkir.cube_state_planned
// CHECK-NEXT:  orvcube.enable_zf32
// CHECK-NEXT:  orvcube.mmad {{.*}}zf32_mode = 2 : i32
// CHECK-NEXT:  orvcube.set_zf32_round_mode nearest_away
// CHECK-NEXT:  orvcube.mmad {{.*}}zf32_mode = 1 : i32
// CHECK-NEXT:  orvcube.set_fp32_mode
// CHECK-NEXT:  orvcube.mmad {{.*}}zf32_mode = 0 : i32
// CHECK-NEXT:  orvcube.enable_zf32
// CHECK-NEXT:  orvcube.enable_fp8
// CHECK-NEXT:  orvcube.enable_zf32
// CHECK-NEXT:  orvcube.set_mmad_direction n
// CHECK-NEXT:  orvcube.mmad {{.*}}cube_8bit_mode = 0 : i32, {{.*}}mmad_direction = 1 : i32, zf32_mode = 1 : i32
func.func @snapshots(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) attributes {velkir.cube_state_mode = 1 : i64} {
  orvcube.enable_zf32
  orvcube.enable_zf32
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 2 : i32} : !c, !a, !b
  orvcube.set_zf32_round_mode nearest_away
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 1 : i32} : !c, !a, !b
  orvcube.set_fp32_mode
  orvcube.set_fp32_mode
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 0 : i32} : !c, !a, !b
  orvcube.enable_zf32
  orvcube.enable_fp8
  orvcube.enable_zf32
  orvcube.set_mmad_direction n
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 1 : i32, cube_8bit_mode = 0 : i32, mmad_direction = 1 : i32} : !c, !a, !b
  return
}

// Both branches set the same format; a loop that sets what already holds
// before it keeps it, for its body and after it; a while loop too.
// CHECK-LABEL: func.func @paths
// CHECK-SAME:  velkir.cube_state_planned
func.func @paths(%c: !c, %a: !a, %b: !b, %o: index, %m: i32, %p: i1, %n: index) attributes {velkir.cube_state_mode = 1 : i64} {
  scf.if %p {
    orvcube.enable_zuf8
  } else {
    orvcube.enable_zuf8
  }
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, cube_8bit_mode = 1 : i32} : !c, !a, !b
  scf.for %i = %o to %n step %n {
    orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, cube_8bit_mode = 1 : i32} : !c, !a, !b
    orvcube.enable_zuf8
  }
  scf.while : () -> () {
    orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, cube_8bit_mode = 1 : i32} : !c, !a, !b
    scf.condition(%p)
  } do {
    orvcube.enable_zuf8
    scf.yield
  }
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, cube_8bit_mode = 1 : i32} : !c, !a, !b
  return
}

// A planned function is not looked at again.
// CHECK-LABEL: func.func @planned
// CHECK-NEXT:  orvcube.enable_fp8
// CHECK-NEXT:  orvcube.enable_fp8
func.func @planned(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) attributes {velkir.cube_state_mode = 1 : i64, velkir.cube_state_planned} {
  orvcube.enable_fp8
  orvcube.enable_fp8
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : !c, !a, !b
  return
}

//--- errors.mlir
!c = memref<256xf32, 5>
!a = memref<256xf16, 3>
!b = memref<256xf16, 4>

// expected-error @+1 {{'func.func' op requires velkir.cube_state_mode}}
func.func @no_mode(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) {
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 0 : i32} : !c, !a, !b
  return
}

// Every function is planned: the later ones get their own diagnostics.
// expected-error @+1 {{'func.func' op requires velkir.cube_state_mode}}
func.func @string_mode() attributes {velkir.cube_state_mode = "1"} {
  orvcube.enable_fp8
  return
}

// expected-error @+1 {{'func.func' op has invalid velkir.cube_state_mode}}
func.func @mode_two() attributes {velkir.cube_state_mode = 2 : i64} {
  return
}

// Not truncated to 32 bits (that would read it as 0).
// expected-error @+1 {{'func.func' op has invalid velkir.cube_state_mode}}
func.func @mode_wide() attributes {velkir.cube_state_mode = 4294967296 : i64} {
  return
}

// expected-error @+1 {{'func.func' op UNMANAGED Cube state mode cannot contain setters or managed MMAD attributes}}
func.func @unmanaged_setter() attributes {velkir.cube_state_mode = 0 : i64} {
  orvcube.enable_fp8
  return
}

// expected-error @+1 {{'func.func' op EXPLICIT Cube state mode requires at least one Cube setter}}
func.func @explicit_bare(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) attributes {velkir.cube_state_mode = 1 : i64} {
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : !c, !a, !b
  return
}

// -----

!c = memref<256xf32, 5>
!a = memref<256xf16, 3>
!b = memref<256xf16, 4>

func.func @snapshot_mismatches(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) attributes {velkir.cube_state_mode = 1 : i64} {
  // expected-error @+1 {{'orvcube.set_zf32_round_mode' op requires orvcube.enable_zf32 on every incoming path}}
  orvcube.set_zf32_round_mode nearest_away
  orvcube.enable_zf32
  // expected-error @+1 {{'orvcube.mmad' op ZF32 state snapshot does not match preceding setters}}
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 2 : i32} : !c, !a, !b
  orvcube.enable_fp8
  // expected-error @+1 {{'orvcube.mmad' op 8-bit Cube state snapshot does not match preceding setters}}
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 1 : i32} : !c, !a, !b
  orvcube.set_mmad_direction m
  // expected-error @+1 {{'orvcube.mmad' op MMAD direction snapshot does not match preceding setter}}
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, zf32_mode = 1 : i32, cube_8bit_mode = 0 : i32, mmad_direction = 1 : i32} : !c, !a, !b
  return
}

// -----

!c = memref<256xf32, 5>
!a = memref<256xf16, 3>
!b = memref<256xf16, 4>

func.func @enabled_needs_snapshot(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) attributes {velkir.cube_state_mode = 1 : i64} {
  orvcube.enable_zf32
  // expected-error @+1 {{'orvcube.mmad' op ZF32 state snapshot does not match preceding setters}}
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : !c, !a, !b
  return
}

// -----

!c = memref<256xf32, 5>
!a = memref<256xf16, 3>
!b = memref<256xf16, 4>

func.func @one_branch(%c: !c, %a: !a, %b: !b, %o: index, %m: i32, %p: i1) attributes {velkir.cube_state_mode = 1 : i64} {
  scf.if %p {
    orvcube.enable_fp8
  }
  // expected-error @+1 {{'orvcube.mmad' op follows a Cube control-flow merge with Unknown state; execute explicit setters on every path before math.matmul}}
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, cube_8bit_mode = 0 : i32} : !c, !a, !b
  return
}

// -----

!c = memref<256xf32, 5>
!a = memref<256xf16, 3>
!b = memref<256xf16, 4>

// The second iteration runs the MMAD with fp8 set by the first: its
// snapshot cannot hold on every iteration.
func.func @loop_back_edge(%c: !c, %a: !a, %b: !b, %o: index, %m: i32, %n: index) attributes {velkir.cube_state_mode = 1 : i64} {
  scf.for %i = %o to %n step %n {
    // expected-error @+1 {{'orvcube.mmad' op follows a Cube control-flow merge with Unknown state; execute explicit setters on every path before math.matmul}}
    orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : !c, !a, !b
    orvcube.enable_fp8
  }
  return
}

// -----

!c = memref<256xf32, 5>
!a = memref<256xf16, 3>
!b = memref<256xf16, 4>

func.func @other_region(%c: !c, %a: !a, %b: !b, %o: index, %m: i32) attributes {velkir.cube_state_mode = 1 : i64} {
  // expected-error @+1 {{'scf.execute_region' op Cube control state in this region operation is unsupported; use scf.if, scf.for, or scf.while}}
  scf.execute_region {
    orvcube.enable_fp8
    scf.yield
  }
  // expected-error @+1 {{'orvcube.mmad' op follows a Cube control-flow merge with Unknown state}}
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, cube_8bit_mode = 0 : i32} : !c, !a, !b
  return
}
