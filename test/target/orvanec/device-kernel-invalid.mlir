// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s
// RUN: not velkir-translate --mlir-to-orvanec %S/Inputs/declaration-beside-kernel.mlir 2>%t.err | count 0
// RUN: FileCheck %s --check-prefix=DECL < %t.err

// DECL: error: device kernel 'ext' has no body to translate
// DECL-NOT: error:

// On-chip allocations that have no C declaration.
module {
  func.func @k(%n: index) attributes {velkir.core = "aiv", velkir.device} {
    // expected-error @+1 {{on-chip allocation with a dynamic extent cannot be declared in OrvaneC}}
    %0 = memref.alloc(%n) : memref<?xf16, 1>
    return
  }
}

// -----

// The pooled storage starts at its root, so a root elsewhere would move
// every view.
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf16, 1>
    // expected-error @+1 {{on-chip space root must be placed at byte offset 0}}
    %1 = memref.alloc() {velkir.byte_offset = 128 : i64, velkir.onchip_space_root} : memref<64xf16, 1>
    orvsimt.vf {
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// A kernel parameter gets its value from the kernel's first host launch: an
// argument the kernel reads and no launch passes is refused, naming it.
// expected-error @+1 {{device kernel 'k' reads argument #1 of type 'i1', which no host kernel launch passes}}
func.func @k(%a: i64, %b: i1) attributes {velkir.core = "aiv", velkir.device} {
  %c = arith.extui %b : i1 to i32
  return
}
