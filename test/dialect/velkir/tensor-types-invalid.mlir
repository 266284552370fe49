// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+2 {{invalid Memory location for VELKIR Pointer specification: hbm}}
// expected-error @+1 {{failed to parse PointerType parameter 'memloc' which is to be a `MemLoc`}}
func.func private @f(!velkir.ptr<hbm, f16>)

// -----

// expected-error @+2 {{expected keyword for Memory location for VELKIR Pointer}}
// expected-error @+1 {{failed to parse PointerType parameter 'memloc' which is to be a `MemLoc`}}
func.func private @f(!velkir.ptr<3, f16>)

// -----

// expected-error @+2 {{expected non-function type}}
// expected-error @+1 {{failed to parse PointerType parameter 'dtype' which is to be a `Type`}}
func.func private @f(!velkir.ptr<gm, 16>)

// -----

// expected-error @+1 {{identity layout map requires physical shape leaf [1] (28) >= logical (30)}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 28)>, <(32, 1)>>, identity>)

// -----

// Equal shapes do not excuse different strides.
// expected-error @+1 {{identity layout map requires logical_layout and physical_layout to share strides (memory walk is identical)}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 30)>, <(30, 1)>>, identity>)

// -----

// expected-error @+1 {{identity layout map requires logical and physical shapes to share rank (got 2 vs 3)}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 16, 32)>, <(32, 1)>>, identity>)

// -----

// expected-error @+1 {{nd2nz trailing physical shape must match the canonical (N1, M1, M0, N0) layout for 'f16'}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>)

// -----

// expected-error @+1 {{dn2nz trailing physical shape must match the canonical (M1, N1, N0, M0) layout for 'f16'}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>)

// -----

// The L0C rule comes before any rank check.
// expected-error @+1 {{FP32/signed INT32 L0C requires nd2nz with 16x16 physical fractals; dn2nz is unsupported}}
func.func private @f(!velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, dn2nz>)

// -----

// expected-error @+1 {{FP32/signed INT32 L0C requires nd2nz with 16x16 physical fractals; dn2nz is unsupported}}
func.func private @f(!velkir.tensor<<l0c, si32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, dn2nz>)

// -----

// expected-error @+1 {{nd2nz requires logical/physical rank 2/4 or 3/5}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16, 1)>, <(256, 256, 16, 1, 1)>>, nd2nz>)

// -----

// expected-error @+1 {{nd2nz requires matching logical and physical batch extents}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(2, 16, 32)>, <(512, 32, 1)>>, <<(3, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>)

// -----

// expected-error @+1 {{zn2nd requires logical rank 4 and physical rank 2}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(2, 3, 16, 16)>, <(768, 256, 16, 1)>>, <<(1, 32, 48)>, <(48, 48, 1)>>, zn2nd>)

// -----

// A SmallC0-shaped physical layout must be exactly the compact one.
// expected-error @+1 {{SmallC0 requires a compact rank-2 L1 DN2NZ layout with D in [1, 4]}}
func.func private @f(!velkir.tensor<<l1, f16>, <<(3, 20)>, <(20, 1)>>, <<(1, 5, 4, 4)>, <(80, 16, 4, 2)>>, dn2nz>)

// -----

// expected-error @+1 {{SmallC0 requires a compact rank-2 L1 DN2NZ layout with D in [1, 4]}}
func.func private @f(!velkir.tensor<<l1, f16>, <<(5, 20)>, <(20, 1)>>, <<(1, 5, 4, 4)>, <(80, 16, 4, 1)>>, dn2nz>)

// -----

// expected-error @+1 {{cannot verify nd2nz without a static int/float dtype width}}
func.func private @f(!velkir.tensor<<gm, index>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>)

// -----

// The unrounded FP8 shape is accepted only in GM.
// expected-error @+1 {{nd2nz trailing physical shape must match the canonical (N1, M1, M0, N0) layout for 'f8E4M3FN'}}
func.func private @f(!velkir.tensor<<ub, f8E4M3FN>, <<(16, 20)>, <(20, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>)

// -----

// expected-error @+2 {{invalid kind of Type specified}}
// expected-error @+1 {{failed to parse TensorType parameter 'pointer' which is to be a `PointerType`}}
func.func private @f(!velkir.tensor<!velkir.layout<<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>)

// -----

// expected-error @+2 {{invalid kind of Type specified}}
// expected-error @+1 {{failed to parse TensorType parameter 'physical_layout' which is to be a `LayoutType`}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, !velkir.ptr<gm, f16>, identity>)

// -----

// expected-error @+2 {{expected ','}}
// expected-error @+1 {{failed to parse TensorType parameter 'logical_layout' which is to be a `LayoutType`}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>>, <<(16, 32)>, <(32, 1)>>, identity>)

// -----

// expected-error @+2 {{invalid Logical-to-physical layout map kind specification: nz}}
// expected-error @+1 {{failed to parse TensorType parameter 'layout_map_kind' which is to be a `LayoutMapKind`}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, nz>)

// -----

// expected-error @+1 {{expected ','}}
func.func private @f(!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>>)
