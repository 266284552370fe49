// RUN: velkir-opt %s --test-velkir-buffer-coverage=plan=true --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s

// The plan check keeps one record for accesses left pending alike by
// operations it has passed (the same access, path, loops and handoff), so
// that long runs of alike guards or loops do not grow its state. Records
// that differ stay apart: here a store on the path %q is followed by twenty
// alike stores on the path %p (enough to make the walk look for alike
// records), and the read on the path "not %p" must still see the store on
// %q and keep its barrier; merged with the %p stores, the %q store would be
// excluded by the path and the barrier lost.
//
// A fact on a condition that no other `scf.if` can test is never read again
// once the walk has passed its `scf.if`, so records differing only in such
// facts are alike too (the twenty-one stores on "%k < %n" below). A condition
// that a later `scf.if` tests again, through another value (%a and %a2), is
// read: the store on %a stays apart from them, and the read on "not %a2"
// keeps its barrier for the stores on "%k < %n". (With twenty-one of them
// the walk has just looked for alike records when it meets the read, so a
// store on %a taken for one of them would leave only itself, excluded by
// the path.)

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!fb = !velkir.tensor<<fbuf, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK: remark: plan true; barriers [r]
// CHECK: remark: plan true; barriers [r]
// CHECK: remark: plan true; barriers [r]
// CHECK: remark: plan true; barriers [r]
// CHECK-LABEL: func.func @paths_kept_apart(%arg0
// CHECK: velkir.raw_l12fb {{.*}}velkir.buffer.sync_reasons = ["possible RAW/WAR/WAW without a covering completion; retain same-PIPE barrier"]
func.func @paths_kept_apart(%c: !l0c, %l: !l1, %f: !fb, %p: i1, %q: i1) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %q {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  scf.if %p {
  } else {
    velkir.raw_l12fb %f, %l, %z, %z, %z, %z {test.name = "r"} : !fb, !l1
  }
  return
}

// CHECK-LABEL: func.func @tested_again_kept_apart(%arg0
// CHECK: velkir.raw_l12fb {{.*}}velkir.buffer.sync_reasons = ["possible RAW/WAR/WAW without a covering completion; retain same-PIPE barrier"]
func.func @tested_again_kept_apart(%c: !l0c, %l: !l1, %f: !fb, %n: index) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %c3 = arith.constant 3 : index
  %a = arith.cmpi slt, %c3, %n : index
  scf.if %a {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k0 = arith.constant 10 : index
  %b0 = arith.cmpi slt, %k0, %n : index
  scf.if %b0 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k1 = arith.constant 11 : index
  %b1 = arith.cmpi slt, %k1, %n : index
  scf.if %b1 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k2 = arith.constant 12 : index
  %b2 = arith.cmpi slt, %k2, %n : index
  scf.if %b2 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k3 = arith.constant 13 : index
  %b3 = arith.cmpi slt, %k3, %n : index
  scf.if %b3 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k4 = arith.constant 14 : index
  %b4 = arith.cmpi slt, %k4, %n : index
  scf.if %b4 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k5 = arith.constant 15 : index
  %b5 = arith.cmpi slt, %k5, %n : index
  scf.if %b5 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k6 = arith.constant 16 : index
  %b6 = arith.cmpi slt, %k6, %n : index
  scf.if %b6 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k7 = arith.constant 17 : index
  %b7 = arith.cmpi slt, %k7, %n : index
  scf.if %b7 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k8 = arith.constant 18 : index
  %b8 = arith.cmpi slt, %k8, %n : index
  scf.if %b8 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k9 = arith.constant 19 : index
  %b9 = arith.cmpi slt, %k9, %n : index
  scf.if %b9 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k10 = arith.constant 20 : index
  %b10 = arith.cmpi slt, %k10, %n : index
  scf.if %b10 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k11 = arith.constant 21 : index
  %b11 = arith.cmpi slt, %k11, %n : index
  scf.if %b11 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k12 = arith.constant 22 : index
  %b12 = arith.cmpi slt, %k12, %n : index
  scf.if %b12 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k13 = arith.constant 23 : index
  %b13 = arith.cmpi slt, %k13, %n : index
  scf.if %b13 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k14 = arith.constant 24 : index
  %b14 = arith.cmpi slt, %k14, %n : index
  scf.if %b14 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k15 = arith.constant 25 : index
  %b15 = arith.cmpi slt, %k15, %n : index
  scf.if %b15 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k16 = arith.constant 26 : index
  %b16 = arith.cmpi slt, %k16, %n : index
  scf.if %b16 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k17 = arith.constant 27 : index
  %b17 = arith.cmpi slt, %k17, %n : index
  scf.if %b17 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k18 = arith.constant 28 : index
  %b18 = arith.cmpi slt, %k18, %n : index
  scf.if %b18 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k19 = arith.constant 29 : index
  %b19 = arith.cmpi slt, %k19, %n : index
  scf.if %b19 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k20 = arith.constant 30 : index
  %b20 = arith.cmpi slt, %k20, %n : index
  scf.if %b20 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %a2 = arith.cmpi slt, %c3, %n : index
  scf.if %a2 {
  } else {
    velkir.raw_l12fb %f, %l, %z, %z, %z, %z {test.name = "r"} : !fb, !l1
  }
  return
}

// Facts on lone conditions are read where a Tensor is chosen at run time:
// the store through %t on %a writes %l (disjoint from the read of %m), the
// one on %b may write %m and keeps the barrier. The walk takes no fact for
// unread while some access's Tensor passes a two-way choice.
// CHECK-LABEL: func.func @choice_reads_facts(%arg0
// CHECK: velkir.raw_l12fb {{.*}}velkir.buffer.sync_reasons = ["disjoint resource expressions under control and bounded modular facts", "possible RAW/WAR/WAW without a covering completion; retain same-PIPE barrier"]
func.func @choice_reads_facts(%c: !l0c, %l: !l1, %m: !l1, %f: !fb, %n: index) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %c3 = arith.constant 3 : index
  %a = arith.cmpi slt, %c3, %n : index
  %t = arith.select %a, %l, %m : !l1
  scf.if %a {
    velkir.cube_store_l1 %t, %c unit_flag %z : !l1, !l0c
  }
  %c4 = arith.constant 4 : index
  %b = arith.cmpi slt, %c4, %n : index
  scf.if %b {
    velkir.cube_store_l1 %t, %c unit_flag %z : !l1, !l0c
  }
  %k0 = arith.constant 10 : index
  %q0 = arith.cmpi slt, %k0, %n : index
  scf.if %q0 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k1 = arith.constant 11 : index
  %q1 = arith.cmpi slt, %k1, %n : index
  scf.if %q1 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k2 = arith.constant 12 : index
  %q2 = arith.cmpi slt, %k2, %n : index
  scf.if %q2 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k3 = arith.constant 13 : index
  %q3 = arith.cmpi slt, %k3, %n : index
  scf.if %q3 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k4 = arith.constant 14 : index
  %q4 = arith.cmpi slt, %k4, %n : index
  scf.if %q4 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k5 = arith.constant 15 : index
  %q5 = arith.cmpi slt, %k5, %n : index
  scf.if %q5 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  %k6 = arith.constant 16 : index
  %q6 = arith.cmpi slt, %k6, %n : index
  scf.if %q6 {
    velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  }
  velkir.raw_l12fb %f, %m, %z, %z, %z, %z {test.name = "r"} : !fb, !l1
  return
}

// Inside a loop the walk drops alike records too, but a fact on a lone
// condition that does not change with the loop stays on the records that
// reach the next trip, and that trip's `scf.if` reads it again. Here the
// store on %a is the first of fifteen alike stores, fourteen of them on
// lone conditions "%k < %n"; on the next trip the read on "not %a" must
// still see the fourteen and keep its barrier. (Taken for unread, their
// facts would let the walk keep the store on %a for all of them; the path
// would then exclude it, and the barrier would be lost.)
// CHECK-LABEL: func.func @invariant_guard_read_next_trip(%arg0
// CHECK: velkir.raw_l12fb {{.*}}velkir.buffer.sync_reasons = ["possible RAW/WAR/WAW without a covering completion; retain same-PIPE barrier"]
func.func @invariant_guard_read_next_trip(%c: !l0c, %l: !l1, %f: !fb, %n: index) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c3 = arith.constant 3 : index
  %a = arith.cmpi slt, %c3, %n : index
  %k0 = arith.constant 10 : index
  %b0 = arith.cmpi slt, %k0, %n : index
  %k1 = arith.constant 11 : index
  %b1 = arith.cmpi slt, %k1, %n : index
  %k2 = arith.constant 12 : index
  %b2 = arith.cmpi slt, %k2, %n : index
  %k3 = arith.constant 13 : index
  %b3 = arith.cmpi slt, %k3, %n : index
  %k4 = arith.constant 14 : index
  %b4 = arith.cmpi slt, %k4, %n : index
  %k5 = arith.constant 15 : index
  %b5 = arith.cmpi slt, %k5, %n : index
  %k6 = arith.constant 16 : index
  %b6 = arith.cmpi slt, %k6, %n : index
  %k7 = arith.constant 17 : index
  %b7 = arith.cmpi slt, %k7, %n : index
  %k8 = arith.constant 18 : index
  %b8 = arith.cmpi slt, %k8, %n : index
  %k9 = arith.constant 19 : index
  %b9 = arith.cmpi slt, %k9, %n : index
  %k10 = arith.constant 20 : index
  %b10 = arith.cmpi slt, %k10, %n : index
  %k11 = arith.constant 21 : index
  %b11 = arith.cmpi slt, %k11, %n : index
  %k12 = arith.constant 22 : index
  %b12 = arith.cmpi slt, %k12, %n : index
  %k13 = arith.constant 23 : index
  %b13 = arith.cmpi slt, %k13, %n : index
  scf.for %i = %c0 to %n step %c1 {
    scf.if %a {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    } else {
      velkir.raw_l12fb %f, %l, %z, %z, %z, %z {test.name = "r"} : !fb, !l1
      orvcube.sync_pipe fixpipe
    }
    scf.if %b0 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b1 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b2 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b3 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b4 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b5 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b6 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b7 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b8 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b9 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b10 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b11 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b12 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    scf.if %b13 {
      velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
    }
    %w = arith.constant 0 : index
  }
  return
}
