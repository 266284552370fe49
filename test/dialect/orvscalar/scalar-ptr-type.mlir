// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// The bytecode holds the types in their own encoding, not as text.
// RUN: velkir-opt %s --emit-bytecode | not grep -a "!orvscalar\."

// The scalar pointer type prints back byte for byte.

// CHECK-LABEL: func.func @scalar_ptr_types
// CHECK-SAME: (%{{.*}}: !orvscalar.scalar_ptr<gm, f32>, %{{.*}}: !orvscalar.scalar_ptr<ub, i8>, %{{.*}}: !orvscalar.scalar_ptr<ub, f16>, %{{.*}}: !orvscalar.scalar_ptr<gm, !orvscalar.scalar_ptr<ub, i32>>, %{{.*}}: !orvscalar.scalar_ptr<gm, memref<4xf32>>)
func.func @scalar_ptr_types(%a: !orvscalar.scalar_ptr<gm, f32>,
    // A quoted memory location is read like the keyword.
    %b: !orvscalar.scalar_ptr<"ub", i8>,
    // Blanks and line breaks between tokens are free.
    %c: !orvscalar.scalar_ptr< ub ,f16 >,
    // The element type is any type, another pointer included.
    %d: !orvscalar.scalar_ptr<gm, !orvscalar.scalar_ptr<ub, i32>>,
    %e: !orvscalar.scalar_ptr<gm, memref<4xf32>>) {
  return
}
