// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The depth is checked before the element.
// expected-error @+1 {{channel depth must be >= 1, got 0}}
func.func private @f(!velkir.channel<i32, 0, same_core>)

// -----

// A negative depth is a verification failure, not a parse error.
// expected-error @+1 {{channel depth must be >= 1, got -3}}
func.func private @f(!velkir.channel<i32, -3, same_core>)

// -----

// expected-error @+1 {{channel element must be a velkir.memref type, got 'i32'}}
func.func private @f(!velkir.channel<i32, 2, same_core>)

// -----

// expected-error @+1 {{channel element must be a velkir.memref type, got '!velkir.ptr<ub, f16>'}}
func.func private @f(!velkir.channel<!velkir.ptr<ub, f16>, 2, same_core>)

// -----

// expected-error @+2 {{expected keyword for Channel topology kind — determines sync lowering strategy}}
// expected-error @+1 {{failed to parse ChannelType parameter 'kind' which is to be a `ChannelKind`}}
func.func private @f(!velkir.channel<i32, 2, 1>)

// -----

// expected-error @+2 {{invalid Channel topology kind — determines sync lowering strategy specification: both}}
// expected-error @+1 {{failed to parse ChannelType parameter 'kind' which is to be a `ChannelKind`}}
func.func private @f(!velkir.channel<i32, 2, both>)

// -----

// expected-error @+2 {{integer value too large}}
// expected-error @+1 {{failed to parse ChannelType parameter 'depth' which is to be a `int64_t`}}
func.func private @f(!velkir.channel<i32, 9223372036854775808, same_core>)

// -----

// expected-error @+2 {{expected integer value}}
// expected-error @+1 {{failed to parse ChannelType parameter 'depth' which is to be a `int64_t`}}
func.func private @f(!velkir.channel<i32, two, same_core>)

// -----

// expected-error @+2 {{expected non-function type}}
// expected-error @+1 {{failed to parse ChannelType parameter 'element' which is to be a `Type`}}
func.func private @f(!velkir.channel<, 2, same_core>)
