// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+1 {{unsupported SIMT short vector type: double2}}
func.func private @f(!velkir.simt_vector<"double2">)

// -----

// expected-error @+1 {{unsupported SIMT short vector type: half4}}
func.func private @f(!velkir.simt_vector<"half4">)

// -----

// expected-error-re @+1 {{unsupported SIMT short vector type: {{$}}}}
func.func private @f(!velkir.simt_vector<"">)

// -----

// expected-error @+2 {{expected string}}
// expected-error @+1 {{failed to parse SimtVectorType parameter 'name' which is to be a `::llvm::StringRef`}}
func.func private @f(!velkir.simt_vector<float4>)

// -----

// expected-error @+1 {{expected '>'}}
func.func private @f(!velkir.simt_vector<"float4", "half2">)

// -----

// Tuple types are not memref elements.
// expected-error @+1 {{invalid memref element type}}
func.func private @f(memref<4x!velkir.shape<8>>)
