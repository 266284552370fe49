// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+1 {{datastruct field "scale" has offset 4, expected natural-ABI offset 8}}
func.func private @f(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 4], 16, 8>)

// -----

// expected-error @+1 {{datastruct alignment 16 does not match natural-ABI alignment 8}}
func.func private @f(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 16>)

// -----

// expected-error @+1 {{datastruct size 24 does not match natural-ABI size 16}}
func.func private @f(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 24, 8>)

// -----

// expected-error @+1 {{datastruct size must be positive and a multiple of alignment}}
func.func private @f(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 12, 8>)

// -----

// The alignment is checked before any field.
// expected-error @+1 {{datastruct alignment must be a positive power of two}}
func.func private @f(!velkir.datastruct<"Params", ["n", "n"], [i32, index], [0, 8], 24, 12>)

// -----

// expected-error @+1 {{datastruct alignment must be a positive power of two}}
func.func private @f(!velkir.datastruct<"Params", ["n"], [i32], [0], 4, 0>)

// -----

// expected-error @+1 {{datastruct cName must be a non-keyword C identifier starting with a letter, got "int"}}
func.func private @f(!velkir.datastruct<"int", ["n"], [i32], [0], 4, 4>)

// -----

// expected-error @+1 {{datastruct cName must be a non-keyword C identifier starting with a letter, got "_params"}}
func.func private @f(!velkir.datastruct<"_params", ["n"], [i32], [0], 4, 4>)

// -----

// expected-error @+1 {{datastruct cName must be a non-keyword C identifier starting with a letter, got "a-b"}}
func.func private @f(!velkir.datastruct<"a-b", ["n"], [i32], [0], 4, 4>)

// -----

// expected-error @+1 {{datastruct field #0 must be a non-keyword C identifier starting with a letter, got "class"}}
func.func private @f(!velkir.datastruct<"Params", ["class"], [i32], [0], 4, 4>)

// -----

// expected-error @+1 {{datastruct field #1 must be a non-keyword C identifier starting with a letter, got ""}}
func.func private @f(!velkir.datastruct<"Params", ["n", ""], [i32, i32], [0, 4], 8, 4>)

// -----

// expected-error @+1 {{duplicate datastruct field name "n"}}
func.func private @f(!velkir.datastruct<"Params", ["n", "n"], [i32, i32], [0, 4], 8, 4>)

// -----

// expected-error @+1 {{unsupported datastruct field type for "n": 'index'}}
func.func private @f(!velkir.datastruct<"Params", ["n"], [index], [0], 8, 8>)

// -----

// expected-error @+1 {{unsupported datastruct field type for "h": 'f16'}}
func.func private @f(!velkir.datastruct<"Params", ["h"], [f16], [0], 2, 2>)

// -----

// expected-error @+1 {{unsupported datastruct field type for "q": 'i4'}}
func.func private @f(!velkir.datastruct<"Params", ["q"], [i4], [0], 1, 1>)

// -----

// expected-error @+1 {{unsupported datastruct field type for "v": '!velkir.array<2xf16>'}}
func.func private @f(!velkir.datastruct<"Params", ["v"], [!velkir.array<2xf16>], [0], 4, 2>)

// -----

// expected-error @+1 {{unsupported datastruct field type for "v": '!velkir.array<2x!velkir.array<2xi32>>'}}
func.func private @f(!velkir.datastruct<"Params", ["v"], [!velkir.array<2x!velkir.array<2xi32>>], [0], 16, 4>)

// -----

!inner = !velkir.datastruct<"Inner", ["x"], [i32], [0], 4, 4>
// expected-error @+1 {{unsupported datastruct field type for "v": '!velkir.array<2x!velkir.datastruct<"Inner", ["x"], [i32], [0], 4, 4>>'}}
func.func private @f(!velkir.datastruct<"Params", ["v"], [!velkir.array<2x!inner>], [0], 8, 4>)

// -----

// An array whose byte size does not fit int64_t has no natural layout.
// expected-error @+1 {{unsupported datastruct field type for "v": '!velkir.array<4611686018427387904xi32>'}}
func.func private @f(!velkir.datastruct<"Params", ["v"], [!velkir.array<4611686018427387904xi32>], [0], 4, 4>)

// -----

// expected-error @+1 {{datastruct layout offset overflow}}
func.func private @f(!velkir.datastruct<"Params", ["v", "w"], [!velkir.array<9223372036854775807xi8>, i16], [0, 0], 2, 2>)

// -----

// expected-error @+1 {{datastruct layout size overflow}}
func.func private @f(!velkir.datastruct<"Params", ["v", "w"], [!velkir.array<9223372036854775807xi8>, i8], [0, 9223372036854775807], 1, 1>)

// -----

// Rounding the end up to the struct alignment overflows.
// expected-error @+1 {{datastruct layout size overflow}}
func.func private @f(!velkir.datastruct<"Params", ["h", "v"], [i16, !velkir.array<9223372036854775805xi8>], [0, 2], 2, 2>)

// -----

// expected-error @+1 {{datastruct must contain at least one field}}
func.func private @f(!velkir.datastruct<"Params", [], [], [], 4, 4>)

// -----

// expected-error @+1 {{datastruct fieldNames, fieldTypes, and fieldOffsets must have equal lengths}}
func.func private @f(!velkir.datastruct<"Params", ["n", "m"], [i32], [0, 4], 8, 4>)

// -----

// expected-error @+1 {{datastruct fieldNames, fieldTypes, and fieldOffsets must have equal lengths}}
func.func private @f(!velkir.datastruct<"Params", ["n"], [i32], [0, 4], 8, 4>)

// -----

// expected-error @+1 {{datastruct field names must be StringAttr and field types must be TypeAttr}}
func.func private @f(!velkir.datastruct<"Params", [1], [i32], [0], 4, 4>)

// -----

// expected-error @+1 {{datastruct field names must be StringAttr and field types must be TypeAttr}}
func.func private @f(!velkir.datastruct<"Params", ["n"], ["i32"], [0], 4, 4>)

// -----

// expected-error @+2 {{invalid kind of attribute specified}}
// expected-error @+1 {{failed to parse DataStructType parameter 'cName' which is to be a `StringAttr`}}
func.func private @f(!velkir.datastruct<1, ["n"], [i32], [0], 4, 4>)

// -----

// expected-error @+2 {{invalid kind of attribute specified}}
// expected-error @+1 {{failed to parse DataStructType parameter 'fieldNames' which is to be a `ArrayAttr`}}
func.func private @f(!velkir.datastruct<"Params", "n", [i32], [0], 4, 4>)

// -----

#offsets = [0]
// expected-error @+2 {{invalid kind of attribute specified}}
// expected-error @+1 {{failed to parse DataStructType parameter 'fieldOffsets' which is to be a `DenseI64ArrayAttr`}}
func.func private @f(!velkir.datastruct<"Params", ["n"], [i32], #offsets, 4, 4>)

// -----

// expected-error @+2 {{integer value too large}}
// expected-error @+1 {{failed to parse DataStructType parameter 'size' which is to be a `int64_t`}}
func.func private @f(!velkir.datastruct<"Params", ["n"], [i32], [0], 9223372036854775808, 4>)

// -----

// expected-error @+2 {{expected integer value}}
// expected-error @+1 {{failed to parse DataStructType parameter 'alignment' which is to be a `int64_t`}}
func.func private @f(!velkir.datastruct<"Params", ["n"], [i32], [0], 4, four>)

// -----

// expected-error @+1 {{datastruct_ref currently requires GM address space}}
func.func private @f(!velkir.datastruct_ref<ub, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>)

// -----

// expected-error @+2 {{invalid Memory location for VELKIR Pointer specification: hbm}}
// expected-error @+1 {{failed to parse DataStructRefType parameter 'addressSpace' which is to be a `MemLoc`}}
func.func private @f(!velkir.datastruct_ref<hbm, readwrite, <"Params", ["n"], [i32], [0], 4, 4>>)

// -----

// expected-error @+2 {{invalid Access mode for a provider-backed datastruct reference specification: readonly}}
// expected-error @+1 {{failed to parse DataStructRefType parameter 'access' which is to be a `DataStructRefAccess`}}
func.func private @f(!velkir.datastruct_ref<gm, readonly, <"Params", ["n"], [i32], [0], 4, 4>>)

// -----

// expected-error @+2 {{expected keyword for Access mode for a provider-backed datastruct reference}}
// expected-error @+1 {{failed to parse DataStructRefType parameter 'access' which is to be a `DataStructRefAccess`}}
func.func private @f(!velkir.datastruct_ref<gm, 0, <"Params", ["n"], [i32], [0], 4, 4>>)

// -----

// expected-error @+2 {{invalid kind of Type specified}}
// expected-error @+1 {{failed to parse DataStructRefType parameter 'schema' which is to be a `DataStructType`}}
func.func private @f(!velkir.datastruct_ref<gm, readwrite, !velkir.array<8xi32>>)

// -----

// The schema body is verified like a datastruct of its own.
// expected-error @+2 {{datastruct size 8 does not match natural-ABI size 4}}
// expected-error @+1 {{failed to parse DataStructRefType parameter 'schema' which is to be a `DataStructType`}}
func.func private @f(!velkir.datastruct_ref<gm, readwrite, <"Params", ["n"], [i32], [0], 8, 4>>)
