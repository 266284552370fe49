// RUN: velkir-opt %s --split-input-file --verify-diagnostics --test-velkir-verify-target-sync -o /dev/null

// Changes to the events of one function, each against the captured first
// module of its case. The reference of most cases:
//   %id = <counter>; get_buf (1); sync_pipe v (2); copy into %ub (3)
// with %ub's allocation stamped 1 and capture's observation IDs first.

module {
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1
      orvvec.sync_pipe v
      return
    }
  }
  module {
    // A marked barrier is gone: reported on the function.
    // expected-error @+1 {{target Buffer verification lost an access or synchronization event}}
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1 {velkir.buffer.target_event = 1 : i64}
      return
    }
  }
}

// -----

module {
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1
      return
    }
  }
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1 {velkir.buffer.target_event = 1 : i64}
      // Only plain barriers may be added without a marker.
      // expected-error @+1 {{target Buffer verification found an added or duplicated access/synchronization event}}
      orvvec.sync_block_wait mte3, %id
      return
    }
  }
}

// -----

module {
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1
      return
    }
  }
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1 {velkir.buffer.target_event = 1 : i64}
      // expected-error @+1 {{target Buffer verification found an added or duplicated access/synchronization event}}
      orvvec.get_buf mte2, %id, 1 {velkir.buffer.target_event = 1 : i64}
      return
    }
  }
}

// -----

module {
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1
      return
    }
  }
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      // expected-error @+1 {{target Buffer verification changed synchronization mode, PIPE or participants}}
      orvvec.get_buf mte3, %id, 1 {velkir.buffer.target_event = 1 : i64}
      return
    }
  }
}

// -----

module {
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      orvvec.get_buf mte2, %id, 1
      return
    }
  }
  module {
    func.func @k(%id: i64, %c: i1) attributes {velkir.buffer.auto_sync} {
      %other = arith.constant 3 : i64
      // expected-error @+1 {{target Buffer verification changed a synchronization resource or counter selection}}
      orvvec.get_buf mte2, %other, 1 {velkir.buffer.target_event = 1 : i64}
      return
    }
  }
}

// -----

// An event moved out of its branch changes its control path; the notes
// show both paths.
module {
  module {
    func.func @k(%id: i64, %c: i1, %x: index, %y: index) attributes {velkir.buffer.auto_sync} {
      // expected-note @+1 {{expected branch 0: <block argument> of type 'i1' at index: 1}}
      scf.if %c {
        %less = arith.cmpi ult, %x, %y : index
        // expected-note @+3 {{expected branch 1: }}
        // expected-note @+2 {{expected condition operand: <block argument> of type 'index' at index: 2}}
        // expected-note @+1 {{expected condition operand: <block argument> of type 'index' at index: 3}}
        scf.if %less {
        } else {
          orvvec.get_buf mte2, %id, 1
        }
      }
      return
    }
  }
  module {
    func.func @k(%id: i64, %c: i1, %x: index, %y: index) attributes {velkir.buffer.auto_sync} {
      // expected-note @+1 {{actual branch 0: <block argument> of type 'i1' at index: 1}}
      scf.if %c {
        // expected-error @+1 {{target Buffer verification changed an event's execution core or control path}}
        orvvec.get_buf mte2, %id, 1 {velkir.buffer.target_event = 1 : i64}
      }
      return
    }
  }
}

// -----

// Loops pair one to one: the same event under a loop of another trip count
// has another path.
module {
  module {
    func.func @k(%id: i64, %n: index) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      scf.for %i = %c0 to %n step %c1 {
        orvvec.get_buf mte2, %id, 1
      }
      return
    }
  }
  module {
    func.func @k(%id: i64, %n: index) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %c2 = arith.constant 2 : index
      scf.for %i = %c0 to %n step %c2 {
        // expected-error @+1 {{target Buffer verification changed an event's execution core or control path}}
        orvvec.get_buf mte2, %id, 1 {velkir.buffer.target_event = 1 : i64}
      }
      return
    }
  }
}

// -----

// The unit flag of a matrix multiply is a completion operand.
module {
  module {
    func.func @k(%l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %o: index, %x: i32, %f: i32) attributes {velkir.buffer.auto_sync} {
      orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %f {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      return
    }
  }
  module {
    func.func @k(%l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %o: index, %x: i32, %f: i32) attributes {velkir.buffer.auto_sync} {
      // expected-error @+1 {{target Buffer verification changed hardware completion or participant operands}}
      orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true, velkir.buffer.target_event = 1 : i64} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      return
    }
  }
}

// -----

// Accesses read from a write change their effect.
module {
  module {
    func.func @k(%l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %o: index, %x: i32) attributes {velkir.buffer.auto_sync} {
      orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      return
    }
  }
  module {
    func.func @k(%l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %o: index, %x: i32) attributes {velkir.buffer.auto_sync} {
      // expected-error @+1 {{target Buffer verification changed a memory PIPE or effect count}}
      orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = false, velkir.buffer.target_event = 1 : i64} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      return
    }
  }
}

// -----

// Two allocations with one storage identity.
module {
  module {
    func.func @k() attributes {velkir.buffer.auto_sync} {
      %ub = memref.alloc() : memref<256xf16, 1>
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification found a duplicated storage identity}}
    func.func @k() attributes {velkir.buffer.auto_sync} {
      %ub = memref.alloc() {velkir.buffer.target_storage = 1 : i64} : memref<256xf16, 1>
      %ub2 = memref.alloc() {velkir.buffer.target_storage = 1 : i64} : memref<256xf16, 1>
      return
    }
  }
}

// -----

// A captured kernel that is gone.
module {
  module {
    func.func @k() attributes {velkir.buffer.auto_sync} {
      return
    }
  }
  // expected-error @+1 {{target Buffer verification lost a checked kernel}}
  module {
    func.func @k() {
      return
    }
  }
}

// -----

// A marked kernel the capture never saw.
module {
  module {
    func.func @k() attributes {velkir.buffer.auto_sync} {
      return
    }
  }
  // expected-error @+1 {{target Buffer verification found a kernel with no checked source program}}
  module {
    func.func @k() attributes {velkir.buffer.auto_sync} {
      return
    }
    func.func @extra() attributes {velkir.buffer.auto_sync} {
      return
    }
  }
}

// -----

// A vector half must not add a barrier of the cube core.
module {
  module {
    func.func @k() attributes {velkir.buffer.auto_sync} {
      orvvec.sync_pipe v
      return
    }
  }
  module {
    func.func @k_aiv() attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.kernel_group = "k"} {
      orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
      orvvec.sync_pipe mte2
      // expected-error @+1 {{target Buffer verification found an added or duplicated access/synchronization event}}
      orvcube.sync_pipe m
      return
    }
  }
}

// -----

// A kernel whose accesses are all on the cube core needs no cross-core
// handshake of mode 2 once split: its absence is accepted...
module {
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64, %id: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() : memref<256xf16, 2>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a : memref<256xf16, 2>, memref<256xf16>
      orvcube.sync_block_arrive fixpipe, %id
      return
    }
  }
  module {
    func.func @k_aic(%gm: memref<256xf16>, %a: i32, %l: i64, %id: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() {velkir.buffer.target_storage = 1 : i64} : memref<256xf16, 2>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a {velkir.buffer.target_event = 2 : i64} : memref<256xf16, 2>, memref<256xf16>
      return
    }
  }
}

// -----

// ...and a marked one that is still there is an added event.
module {
  module {
    func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64, %id: i64) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() : memref<256xf16, 2>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a : memref<256xf16, 2>, memref<256xf16>
      orvcube.sync_block_arrive fixpipe, %id
      return
    }
  }
  module {
    func.func @k_aic(%gm: memref<256xf16>, %a: i32, %l: i64, %id: i64) attributes {velkir.buffer.auto_sync, velkir.core = "aic", velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      %l1 = memref.alloc() {velkir.buffer.target_storage = 1 : i64} : memref<256xf16, 2>
      orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %a, %a, %l, %a, %l, %l, %a l2_cache_ctl %a {velkir.buffer.target_event = 2 : i64} : memref<256xf16, 2>, memref<256xf16>
      // expected-error @+1 {{target Buffer verification found an added or duplicated access/synchronization event}}
      orvcube.sync_block_arrive fixpipe, %id {velkir.buffer.target_event = 3 : i64}
      return
    }
  }
}

// -----

// A copy from UB into L1 hands data to the cube core: a split of the kernel
// needs the cube half too, although every access is on the vector core.
module {
  module {
    func.func @k(%l1: memref<256xf16, 2>, %ub: memref<256xf16, 1>, %b: i32) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      orvvec.copy_ub2l1 %l1[%c0], %ub[%c0], %b : memref<256xf16, 2>, memref<256xf16, 1>
      return
    }
  }
  // expected-error @+1 {{target Buffer verification lost an execution-core participant}}
  module {
    func.func @k_aiv(%l1: memref<256xf16, 2>, %ub: memref<256xf16, 1>, %b: i32) attributes {velkir.buffer.auto_sync, velkir.core = "aiv", velkir.kernel_group = "k"} {
      %c0 = arith.constant 0 : index
      orvvec.copy_ub2l1 %l1[%c0], %ub[%c0], %b {velkir.buffer.target_event = 1 : i64} : memref<256xf16, 2>, memref<256xf16, 1>
      return
    }
  }
}
