// RUN: velkir-opt %s --split-input-file --verify-diagnostics --test-velkir-verify-target-sync | FileCheck %s
// RUN: velkir-opt %s --split-input-file --verify-diagnostics --test-velkir-verify-target-sync=strip=true | FileCheck %s --check-prefix=STRIP

// Each case holds two modules: the first is captured, the second carries
// the markers that capture stamped and is checked against it.

// A kernel split into its two cores: each half is compared with the
// reference events of its own core. Without `strip` the markers stay.
// CHECK-LABEL: func.func @k_aic
// CHECK: orvcube.copy_gm2l1 {{.*}}velkir.buffer.target_event = 3
// STRIP-LABEL: func.func @k_aic
// STRIP-NOT: velkir.buffer.target
// STRIP-LABEL: func.func @k_aiv
// STRIP-NOT: velkir.buffer.target
// STRIP: return
module {
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() : memref<256xf16, 2>
      %ub = memref.alloc() : memref<256xf16, 1>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a : memref<256xf16, 2>, memref<256xf16>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
  module {
    func.func @k_aic(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() {velkir.buffer.target_storage = 1 : i64} : memref<256xf16, 2>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a {velkir.buffer.target_event = 3 : i64} : memref<256xf16, 2>, memref<256xf16>
      return
    }
    func.func @k_aiv(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64} : memref<256xf16, 1>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a {velkir.buffer.target_event = 4 : i64} : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
}

// -----

module {
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() : memref<256xf16, 2>
      %ub = memref.alloc() : memref<256xf16, 1>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a : memref<256xf16, 2>, memref<256xf16>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
  module {
    func.func @k_aiv(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64} : memref<256xf16, 1>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a {velkir.buffer.target_event = 4 : i64} : memref<256xf16, 1>, memref<256xf16>
      return
    }
    // expected-error @+1 {{target Buffer verification found duplicate execution-core participants}}
    func.func @k_aiv2(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.kernel_group = "k"} {
      return
    }
  }
}

// -----

module {
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %ub = memref.alloc() : memref<256xf16, 1>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification found an invalid execution-core participant}}
    func.func @k_aix(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aix", velkir.kernel_group = "k"} {
      return
    }
  }
}

// -----

// Only the vector half is left: it passes its own check, and then the cube
// core is missing from the group.
module {
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() : memref<256xf16, 2>
      %ub = memref.alloc() : memref<256xf16, 1>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a : memref<256xf16, 2>, memref<256xf16>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
  // expected-error @+1 {{target Buffer verification lost an execution-core participant}}
  module {
    func.func @k_aiv(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %ub = memref.alloc() {velkir.buffer.target_storage = 2 : i64} : memref<256xf16, 1>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a {velkir.buffer.target_event = 4 : i64} : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
}

// -----

// Two functions of one group need both a core.
module {
  module {
    func.func @k() attributes {velkir.buffer.auto_sync} {
      return
    }
  }
  module {
    func.func @k_aiv() attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.kernel_group = "k"} {
      return
    }
    // expected-error @+1 {{target Buffer verification requires explicit split execution cores}}
    func.func @k_other() attributes {velkir.buffer.auto_sync, velkir.kernel_group = "k"} {
      return
    }
  }
}

// -----

// The copy now writes another allocation than the captured one.
module {
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %ub = memref.alloc() : memref<256xf16, 1>
      orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %ub = memref.alloc() {velkir.buffer.target_storage = 1 : i64} : memref<256xf16, 1>
      %other = memref.alloc() : memref<256xf16, 1>
      // expected-error @+1 {{target Buffer verification changed a resource selection or read/write effect}}
      orvvec.copy_gm2ub %other[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a {velkir.buffer.target_event = 2 : i64} : memref<256xf16, 1>, memref<256xf16>
      return
    }
  }
}

// -----

// Two barriers of one branch swapped.
module {
  module {
    func.func @k(%c: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        orvvec.sync_pipe v
        orvvec.sync_pipe mte2
      }
      return
    }
  }
  module {
    func.func @k(%c: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        orvvec.sync_pipe mte2 {velkir.buffer.target_event = 2 : i64}
        // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
        orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
      }
      return
    }
  }
}

// -----

// Events of the two branches of one condition may change places; a nested
// pair of conditions is the conjunction of the two; unmarked plain barriers
// of the function's own core may be added.
// CHECK-LABEL: func.func @k
// CHECK: orvvec.mem_bar
module {
  module {
    func.func @k(%c: i1, %x: i1, %y: i1) attributes {velkir.buffer.auto_sync} {
      scf.if %c {
        orvvec.sync_pipe v
      } else {
        orvvec.sync_pipe mte2
      }
      %both = arith.andi %x, %y : i1
      scf.if %both {
        orvvec.sync_pipe mte3
      }
      return
    }
  }
  module {
    func.func @k(%c: i1, %x: i1, %y: i1) attributes {velkir.buffer.auto_sync} {
      %true = arith.constant true
      %not = arith.xori %c, %true : i1
      scf.if %not {
        orvvec.sync_pipe mte2 {velkir.buffer.target_event = 2 : i64}
      } else {
        orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
      }
      orvvec.mem_bar vv_all
      scf.if %y {
        scf.if %x {
          orvvec.sync_pipe mte3 {velkir.buffer.target_event = 3 : i64}
          orvvec.sync_pipe v
        }
      }
      return
    }
  }
}
