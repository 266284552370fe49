// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+1 {{tile alignment rank (1) must match the flattened leaf count (2)}}
func.func private @f(!velkir.tile<(4, 8), align = [4]>)

// -----

// expected-error @+1 {{static tile leaf 1 (6) must be a multiple of its alignment (4)}}
func.func private @f(!velkir.tile<(4, 6), align = [4, 4]>)

// -----

// expected-error @+1 {{tile alignment leaf 0 must be positive, got 0}}
func.func private @f(!velkir.tile<(4, 6), align = [0, 2]>)

// -----

// expected-error @+1 {{tile alignment leaf 1 must be positive, got -4}}
func.func private @f(!velkir.tile<(4, -1), align = [1, -4]>)

// -----

// An alignment clause needs at least one entry.
// expected-error @+1 {{expected integer value}}
func.func private @f(!velkir.tile<(4, 6), align = []>)

// -----

// expected-error @+1 {{expected 'align'}}
func.func private @f(!velkir.tile<(4, 6), alignment = [1, 1]>)

// -----

// expected-error @+1 {{expected an integer or a parenthesized tuple}}
func.func private @f(!velkir.tile<()>)

// -----

// expected-error @+1 {{partition_tiler currently requires rank-2 full_shape}}
func.func private @f(!velkir.partition_tiler<[64], axis = 0, parts = 2, alignment = 1>)

// -----

// expected-error @+1 {{partition_tiler currently supports axis=0 or axis=1}}
func.func private @f(!velkir.partition_tiler<[64, 64], axis = -1, parts = 2, alignment = 1>)

// -----

// The parts rule comes before the alignment rules.
// expected-error @+1 {{partition_tiler currently supports parts=2 only}}
func.func private @f(!velkir.partition_tiler<[64, 64], axis = 0, parts = 3, alignment = 0>)

// -----

// The alignment is checked before the extents.
// expected-error @+1 {{partition_tiler alignment must be positive}}
func.func private @f(!velkir.partition_tiler<[0, 64], axis = 0, parts = 2, alignment = 0>)

// -----

// expected-error @+1 {{partition_tiler axis=1 requires alignment=1; hardware N alignment is modeled separately}}
func.func private @f(!velkir.partition_tiler<[64, 64], axis = 1, parts = 2, alignment = 16>)

// -----

// expected-error @+1 {{partition_tiler full_shape[0] must be positive, got 0}}
func.func private @f(!velkir.partition_tiler<[0, 64], axis = 0, parts = 2, alignment = 1>)

// -----

// expected-error @+1 {{partition_tiler full_shape[1] must be positive, got -3}}
func.func private @f(!velkir.partition_tiler<[64, -3], axis = 0, parts = 2, alignment = 1>)

// -----

// Every field is mandatory and in order.
// expected-error @+1 {{expected 'axis'}}
func.func private @f(!velkir.partition_tiler<[64, 64], parts = 2, axis = 0, alignment = 1>)

// -----

// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.partition_tiler<[64, 64], axis = 0, parts = 2, alignment = 99999999999999999999>)

// -----

// A layout takes stripped shape and stride bodies.
// expected-error @+1 {{expected ','}}
func.func private @f(!velkir.layout<<(16, 32)>>)

// -----

// expected-error @+1 {{expected '>'}}
func.func private @f(!velkir.layout<<(16, 32)>, <(32, x)>>)
