// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s
// A failed translation writes no text to its output.
// RUN: not velkir-translate --mlir-to-orvanec --split-input-file %s 2>/dev/null | FileCheck --allow-empty --check-prefix=EMPTY %s
// EMPTY-NOT: {{[^[:space:]]}}

// A post-update access strides by its offset, which must be a scalar.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %ar = orvvec.addr_gen %o : !orvvec.addr_reg
      // expected-error @+1 {{'orvvec.loadalign' op post_update stride must be an index scalar (the offset operand is the stride), not addr_reg}}
      %v = orvvec.loadalign %b[%ar] {post_update = true} : memref<256xf32, 1>, !orvvec.addr_reg -> <f32>
      orvvec.vf_yield
    }
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      // expected-error @+1 {{'orvvec.loadalign_brc' op post_update is not supported with e2b brc mode (vlds has no post-update form)}}
      %v = orvvec.loadalign_brc %b[%o] {brc_width = "e2b_b32", post_update = true} : memref<256xf32, 1>, index -> <f32>
      orvvec.vf_yield
    }
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      // expected-error @+1 {{'orvvec.loadalign_unpack' op unsupported b16_to_b32 unpack element type}}
      %v = orvvec.loadalign_unpack %b[%o] : memref<256xf32, 1>, index -> <f32>
      orvvec.vf_yield
    }
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xi64, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xi64, 1>, index) {
    ^bb0(%b: memref<256xi64, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 64 : !orvvec.mask
      %v = orvvec.loadalign %b[%o] : memref<256xi64, 1>, index -> <i64>
      %ar = orvvec.addr_gen %o : !orvvec.addr_reg
      // expected-error @+1 {{'orvvec.storealign' op b64 store with addr_reg is not supported}}
      orvvec.storealign %b[%ar], %v, %m : memref<256xi64, 1>, !orvvec.addr_reg, <i64>
      orvvec.vf_yield
    }
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      // expected-error @+1 {{'orvvec.storealign_mask' op mask store requires 8/16/32-bit integer storage}}
      orvvec.storealign_mask %b[%o], %m "norm" : memref<256xf32, 1>, !orvvec.mask
      orvvec.vf_yield
    }
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
    %ub = memref.alloc() : memref<256xf16, 1>
    %c0 = arith.constant 0 : index
    %a = arith.constant 1 : i32
    %l = arith.constant 1 : i64
    %p = arith.constant 1.0 : f16
    // expected-error @+1 {{NDDMA lowering requires five hardware padding slots}}
    orvvec.copy_gm2ub_nddma %ub[%c0], %gm[%c0], %a, %a, %a, %a, %a, %l, %l, %l, %l, %l, %l, %l, %l, %l, %l l2_cache_ctl %a left_padding(%a, %a, %a, %a) right_padding(%a, %a, %a, %a, %a) pad_value %p : f16 : memref<256xf16, 1>, memref<256xf16>
    return
  }
}

// -----

// Atomic accumulation exists only for the element types that name a mode.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xui32>
    %ub = memref.alloc() : memref<256xui32, 1>
    %c0 = arith.constant 0 : index
    %a = arith.constant 1 : i32
    %l = arith.constant 1 : i64
    // expected-error @+1 {{unsupported GM element type for atomic_add}}
    orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %a, %a, %l, %a l2_cache_ctl %a {atomic_add = true} : memref<256xui32>, memref<256xui32, 1>
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xi1>
    %ub = memref.alloc() : memref<256xi1, 1>
    %c0 = arith.constant 0 : index
    %a = arith.constant 1 : i32
    %l = arith.constant 1 : i64
    // expected-error @+1 {{unsupported GM element type for atomic_add}}
    orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %a, %a, %l, %a l2_cache_ctl %a {atomic_add = true} : memref<256xi1>, memref<256xi1, 1>
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = orvvec.loadalign %b[%o] : memref<256xf32, 1>, index -> <f32>
      %h = orvvec.cast %v, %m : <f32> -> <f16>
      // expected-error @+1 {{vdiv precision_mode only supports f32 operands}}
      %d = orvvec.div %h, %h, %m {precision_mode = true} : <f16>
      orvvec.vf_yield
    }
    return
  }
}

// -----

// Casts without a conversion are refused, not written as a call of a name
// that does not exist.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = orvvec.loadalign %b[%o] : memref<256xf32, 1>, index -> <f32>
      %u = orvvec.reinterpret %v : <f32> -> <ui16>
      // expected-error @+1 {{'orvvec.cast' op unsupported cast configuration for source/destination type}}
      %h = orvvec.cast %u, %m : <ui16> -> <f16>
      orvvec.vf_yield
    }
    return
  }
}

// -----

// The scale cast cannot convert into part of a register: a new register
// would lose the partial register's other lanes.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = orvvec.loadalign %b[%o] : memref<256xf32, 1>, index -> <f32>
      %h = orvvec.reinterpret %v : <f32> -> <bf16>
      %p = orvvec.reinterpret %v : <f32> -> <!velkir.fp8_e8m0>
      // expected-error @+1 {{'orvvec.cast' op unsupported cast configuration for source/destination type}}
      %e = orvvec.cast %h, %m partial %p : !orvvec.vreg<!velkir.fp8_e8m0> : <bf16> -> <!velkir.fp8_e8m0>
      orvvec.vf_yield
    }
    return
  }
}

// -----

// The helper library packs 16 to 8 and 32 to 16 bits, and masks; nothing
// else.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %v = orvvec.loadalign %b[%o] : memref<256xf32, 1>, index -> <f32>
      %u = orvvec.reinterpret %v : <f32> -> <ui16>
      // expected-error @+1 {{'orvvec.pack' op unsupported pack element widths}}
      %p = orvvec.pack %u src_elem_bits 16 dst_elem_bits 32 {part = "low"} : <ui16> -> <ui32>
      orvvec.vf_yield
    }
    return
  }
}

// -----

// Merging keeps lanes of `merge_src`; without one there is nothing to keep.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = orvvec.loadalign %b[%o] : memref<256xf32, 1>, index -> <f32>
      // expected-error @+1 {{'orvvec.duplicate' op duplicate merging requires merge_src}}
      %d = orvvec.duplicate %v, %m {pos = "highest", mode = "merging"} : <f32> -> <f32>
      orvvec.vf_yield
    }
    return
  }
}

// -----

// An unaligned-load register primed inside a loop body is out of scope
// after the loop.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %ub = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %c4 = arith.constant 4 : index
    scf.for %j = %c0 to %c4 step %c1 {
      orvvec.loadunalign_init %ub[%c0] : memref<256xf32, 1>
    }
    // expected-error @+1 {{'orvvec.loadunalign' op unaligned load has no loadunalign_init on the same base and offset in scope}}
    %u = orvvec.loadunalign %ub[%c0] : memref<256xf32, 1> -> <f32>
    return
  }
}

// -----

// A squeeze store needs the cursor of a begin on the same base.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %ub = memref.alloc() : memref<256xf32, 1>
    %other = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%ub, %other, %c0 : memref<256xf32, 1>, memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: memref<256xf32, 1>, %i: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = orvvec.loadalign %b[%i] : memref<256xf32, 1>, index -> <f32>
      orvvec.store_unalign_begin %o : memref<256xf32, 1>
      %q = orvvec.squeeze_store_reg %v, %m : <f32>, !orvvec.mask -> <f32>
      // expected-error @+1 {{'orvvec.store_unalign' op unaligned store has no store_unalign_begin on the same base in scope}}
      orvvec.store_unalign %b[%i], %q : memref<256xf32, 1>, <f32>
      orvvec.vf_yield
    }
    return
  }
}

// -----

// A value carried by scf.for, or produced by scf.if, whose type has no C
// text fails the translation at the loop or branch; no placeholder type name
// reaches the text.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %c4 = arith.constant 4 : index
      %c1 = arith.constant 1 : index
      %ar = orvvec.addr_gen %o : !orvvec.addr_reg
      // expected-error @+1 {{OrvaneC translation has no C type for '!orvvec.addr_reg'}}
      %r = scf.for %i = %o to %c4 step %c1 iter_args(%a = %ar) -> (!orvvec.addr_reg) {
        scf.yield %a : !orvvec.addr_reg
      }
      orvvec.vf_yield
    }
    return
  }
}

// -----

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %t = arith.cmpi eq, %o, %o : index
      // expected-error @+1 {{OrvaneC translation has no C type for '!orvvec.addr_reg'}}
      %r = scf.if %t -> (!orvvec.addr_reg) {
        %x = orvvec.addr_gen %o : !orvvec.addr_reg
        scf.yield %x : !orvvec.addr_reg
      } else {
        %y = orvvec.addr_gen %o : !orvvec.addr_reg
        scf.yield %y : !orvvec.addr_reg
      }
      orvvec.vf_yield
    }
    return
  }
}
