// RUN: velkir-opt %s -verify-diagnostics
%r = velkir.stale_example %a : i64
