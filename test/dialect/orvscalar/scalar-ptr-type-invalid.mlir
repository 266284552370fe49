// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+2 {{invalid Orv pointer memory location specification: l1}}
// expected-error @+1 {{failed to parse ScalarPtrType parameter 'memloc' which is to be a `::mlir::orvenum::MemLoc`}}
func.func private @memloc_unknown(!orvscalar.scalar_ptr<l1, f32>)

// -----

// Keywords are case-sensitive.
// expected-error @+2 {{invalid Orv pointer memory location specification: GM}}
// expected-error @+1 {{failed to parse ScalarPtrType parameter 'memloc'}}
func.func private @memloc_upper_case(!orvscalar.scalar_ptr<GM, f32>)

// -----

// expected-error @+2 {{expected keyword for Orv pointer memory location}}
// expected-error @+1 {{failed to parse ScalarPtrType parameter 'memloc' which is to be a `::mlir::orvenum::MemLoc`}}
func.func private @memloc_integer(!orvscalar.scalar_ptr<3, f32>)

// -----

// expected-error @+2 {{expected non-function type}}
// expected-error @+1 {{failed to parse ScalarPtrType parameter 'dtype' which is to be a `Type`}}
func.func private @dtype_integer(!orvscalar.scalar_ptr<gm, 5>)

// -----

// expected-error @+1 {{expected ','}}
func.func private @missing_dtype(!orvscalar.scalar_ptr<gm>)

// -----

// expected-error @+1 {{unbalanced '<' character in pretty dialect name}}
func.func private @missing_close(!orvscalar.scalar_ptr<gm, f32)

// -----

// expected-error @+1 {{unknown  type `ptr` in dialect `orvscalar`}}
func.func private @unknown_mnemonic(!orvscalar.ptr<gm, f32>)

// -----

// expected-error @+1 {{expected '<'}}
func.func private @missing_open(!orvscalar.scalar_ptr)

// -----

// The dialect has no attributes.
// expected-error @+1 {{dialect 'orvscalar' provides no attribute parsing hook}}
func.func private @no_attributes() attributes {x = #orvscalar.thing}
