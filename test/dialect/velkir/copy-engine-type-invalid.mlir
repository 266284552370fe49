// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+1 {{duplicate copy engine field: relu}}
func.func private @f(!velkir.copy_engine<nd2nz, relu = true, relu = true>)

// -----

// expected-error @+1 {{unknown copy engine field: layout_transform}}
func.func private @f(!velkir.copy_engine<nd2nz, layout_transform = none>)

// -----

// expected-error @+1 {{invalid Format transform kind for CopyEngine specification: split_axis}}
func.func private @f(!velkir.copy_engine<split_axis = 0>)

// -----

// expected-error @+1 {{expected keyword for Format transform kind for CopyEngine}}
func.func private @f(!velkir.copy_engine<>)

// -----

// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.copy_engine<nd2nz, split_axis = 2147483648>)

// -----

// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.copy_engine<nd2nz, split_alignment = -2147483649>)

// -----

// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.copy_engine<nd2nz, relu = 2>)

// -----

// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.copy_engine<nd2nz, smallc0 = -1>)

// -----

// expected-error @+1 {{expected integer value}}
func.func private @f(!velkir.copy_engine<nd2nz, relu = yes>)

// -----

// expected-error @+1 {{expected integer value}}
func.func private @f(!velkir.copy_engine<nd2nz, split_axis = x>)

// -----

// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.copy_engine<nd2nz, block_mapping = [1, 9223372036854775808]>)

// -----

// expected-error @+1 {{expected keyword for Physical data-movement engine selected explicitly by CopyEngine}}
func.func private @f(!velkir.copy_engine<nd2nz, kind = 1>)

// -----

// expected-error @+1 {{invalid Padding mode used by the NDDMA copy engine specification: edge}}
func.func private @f(!velkir.copy_engine<nd2nz, padding_mode = edge>)

// -----

// expected-error @+1 {{expected '='}}
func.func private @f(!velkir.copy_engine<nd2nz, relu>)

// -----

// expected-error @+1 {{expected valid keyword}}
func.func private @f(!velkir.copy_engine<nd2nz, = true>)

// -----

// expected-error @+1 {{expected '>'}}
func.func private @f(!velkir.copy_engine<nd2nz relu = true>)
