// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Names outside the 38 accepted ones, with the name as written.

// expected-error @+1 {{unsupported SIMT short vector type: float5}}
func.func private @float5(!orvsimt.simt_vector<"float5">)

// -----

// expected-error @+1 {{unsupported SIMT short vector type: half3}}
func.func private @half3(!orvsimt.simt_vector<"half3">)

// -----

// expected-error @+1 {{unsupported SIMT short vector type: half}}
func.func private @half(!orvsimt.simt_vector<"half">)

// -----

// expected-error @+1 {{unsupported SIMT short vector type: int}}
func.func private @int(!orvsimt.simt_vector<"int">)

// -----

// expected-error @+1 {{unsupported SIMT short vector type: Float4}}
func.func private @capital(!orvsimt.simt_vector<"Float4">)

// -----

// expected-error @+1 {{unsupported SIMT short vector type: float8_e4m3}}
func.func private @float8_no_pair(!orvsimt.simt_vector<"float8_e4m3">)

// -----

// expected-error-re @+1 {{unsupported SIMT short vector type: {{$}}}}
func.func private @empty(!orvsimt.simt_vector<"">)

// -----

// expected-error @+2 {{expected string}}
// expected-error @+1 {{failed to parse SimtVectorType parameter 'name' which is to be a `::llvm::StringRef`}}
func.func private @unquoted(!orvsimt.simt_vector<float4>)

// -----

// expected-error @+1 {{unknown  type `simt_vectors` in dialect `orvsimt`}}
func.func private @mnemonic(!orvsimt.simt_vectors<"half2">)
