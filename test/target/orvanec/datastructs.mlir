// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s

// Data-structure naming: reserved and conflicting C names.

// expected-error @+1 {{datastruct C name 'IntraBlock' is reserved by TolvernDSL codegen}}
func.func private @reserved(%s: !velkir.datastruct<"IntraBlock", ["x"], [i32], [0], 4, 4>)

// -----

// expected-error @+1 {{datastruct C name 'KernelArgTensor_x' is reserved by TolvernDSL codegen}}
func.func private @reserved(%s: !velkir.datastruct<"KernelArgTensor_x", ["x"], [i32], [0], 4, 4>)

// -----

// A reserved name nested in another structure is found too, at the user.
func.func private @nested_reserved() {
  // expected-error @+1 {{datastruct C name 'KernelArgTensor_y' is reserved by TolvernDSL codegen}}
  %0 = velkir.datastruct_alloc : !velkir.datastruct<"Outer", ["in"], [!velkir.datastruct<"KernelArgTensor_y", ["x"], [i32], [0], 4, 4>], [0], 4, 4>
  return
}

// -----

// Names that merely start like a reserved one are free.
func.func @free(%a: !velkir.datastruct<"IntraBlockX", ["x"], [i32], [0], 4, 4>,
                %b: !velkir.datastruct<"KernelArgTensor", ["x"], [i32], [0], 4, 4>) {
  return
}

// -----

// Two schemas under one C name: reported where the second one is met.
module {
  func.func private @one(%s: !velkir.datastruct<"S", ["x"], [i32], [0], 4, 4>)
  // expected-error @+1 {{conflicting datastruct schemas use the same C name 'S'}}
  func.func private @two(%s: !velkir.datastruct<"S", ["y"], [i32], [0], 4, 4>)
}
