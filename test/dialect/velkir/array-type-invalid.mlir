// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+1 {{velkir.array expects a 1-D shape <NxT>}}
func.func private @f(!velkir.array<2x3xi32>)

// -----

// expected-error @+1 {{velkir.array expects a 1-D shape <NxT>}}
func.func private @f(!velkir.array<i32>)

// -----

// expected-error @+1 {{expected static shape}}
func.func private @f(!velkir.array<?xi32>)

// -----

// expected-error @+1 {{invalid dimension}}
func.func private @f(!velkir.array<99999999999999999999xi32>)

// -----

// expected-error @+1 {{expected 'x' in dimension list}}
func.func private @f(!velkir.array<8 i32>)
