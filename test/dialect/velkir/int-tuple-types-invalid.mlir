// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+1 {{unknown  type `shapes` in dialect `velkir`}}
func.func private @f(!velkir.shapes<8>)

// -----

// expected-error @+1 {{expected valid keyword}}
func.func private @f(!velkir.<8>)

// -----

// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.shape<99999999999999999999>)

// -----

// One past INT64_MAX.
// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.shape<9223372036854775808>)

// -----

// One below INT64_MIN.
// expected-error @+1 {{integer value too large}}
func.func private @f(!velkir.stride<(-9223372036854775809, 1)>)

// -----

// expected-error @+1 {{expected ')'}}
func.func private @f(!velkir.shape<(4 8)>)

// -----

// An unclosed list inside the brackets is already rejected by MLIR's lexer.
// expected-error @+1 {{unbalanced '(' character in pretty dialect name}}
func.func private @f(!velkir.shape<(4, 8>)

// -----

// expected-error @+1 {{expected '>'}}
func.func private @f(!velkir.shape<()>)

// -----

// expected-error @+1 {{expected '>'}}
func.func private @f(!velkir.shape<(4,)>)

// -----

// expected-error @+1 {{expected an integer or a parenthesized tuple}}
func.func private @f(!velkir.coord<>)

// -----

// expected-error @+1 {{expected '>'}}
func.func private @f(!velkir.shape<(4, x)>)
