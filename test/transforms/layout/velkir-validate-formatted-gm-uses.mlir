// RUN: velkir-opt %s -split-input-file -verify-diagnostics -pass-pipeline='builtin.module(func.func(velkir-validate-formatted-gm-uses))' | FileCheck %s

// Private-format GM arguments may be used only by the metadata consumers
// and the raw GM -> L1 copy.

!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// Metadata consumers pass, and so does a value derived from the argument.
// CHECK-LABEL: func.func @consumers
func.func @consumers(%nz: !nz) {
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(0, 0)>
  %s = velkir.tile_slice %nz, %t, %c : !nz, <(16, 16)>, <(0, 0)>
  %l = velkir.extract_layout %nz : !nz
  %p = velkir.extract_physical_layout %s : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
  return
}

// -----

!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// Only the first offending use is reported.
func.func @copy(%l1: !l1, %nz: !nz) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.mem_copy' op formatted GM storage is allocation-root/read-only and supports only declared metadata extraction and GM->L1 raw copy; unsupported consumer operand #1}}
  velkir.mem_copy %l1, %nz l2_cache_ctl %z unit_flag %z : !l1, !nz
  velkir.mem_copy %l1, %nz l2_cache_ctl %z unit_flag %z : !l1, !nz
  return
}

// -----

!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// A use in a loop body is a use of the argument.
func.func @in_loop(%l1: !l1, %nz: !nz, %n: index) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-error @+1 {{unsupported consumer operand #1}}
    velkir.mem_copy %l1, %nz l2_cache_ctl %z unit_flag %z : !l1, !nz
  }
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// Identity GM and formatted UB arguments are never reported; neither is a
// host launcher.
// CHECK-LABEL: func.func @unformatted
func.func @unformatted(%g: !gm, %u: !ubnz) {
  velkir.ub_copy %u, %u : !ubnz, !ubnz
  %z = arith.constant 0 : i32
  velkir.mem_copy %u, %g l2_cache_ctl %z unit_flag %z : !ubnz, !gm
  return
}

func.func private @kernel(!nz)

// CHECK-LABEL: func.func @launcher
func.func @launcher(%l1: !l1, %nz: !nz, %n: i64) attributes {velkir.host} {
  %z = arith.constant 0 : i32
  velkir.mem_copy %l1, %nz l2_cache_ctl %z unit_flag %z : !l1, !nz
  velkir.kernel_launch @kernel(%n) [%nz] : !nz
  return
}

// -----

!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// A host function without a launch is checked like any other.
func.func @host_without_launch(%l1: !l1, %nz: !nz) attributes {velkir.host} {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{unsupported consumer operand #1}}
  velkir.mem_copy %l1, %nz l2_cache_ctl %z unit_flag %z : !l1, !nz
  return
}
