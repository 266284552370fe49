// RUN: velkir-opt %s --test-velkir-cross-core-sync --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Counter queries of the cross-core verification (`test.counters` on an
// operation with operands a, b: proveSameCounter(a, b),
// isSecondAivCounterPair(a, b), mayCounterBe(b, a)) and the decoding of
// counter endpoints (`test.endpoint`).

// expected-remark @below {{cross-core verified true}}
func.func @counter_pairs(%p: i64, %q: i64) {
  %c3 = arith.constant 3 : i64
  %c8 = arith.constant 8 : i64
  %c16 = arith.constant 16 : i64
  // The second-AIV copy of a constant counter: stripped, it is the counter.
  %c3p16 = arith.addi %c3, %c16 : i64
  // expected-remark @below {{same false, second aiv pair true, may be true}}
  %t0 = arith.cmpi eq, %c3, %c3p16 {test.counters} : i64
  // (p + 8) + 8 pairs with p but is not stripped.
  %p8 = arith.addi %p, %c8 : i64
  %p16 = arith.addi %p8, %c8 : i64
  // expected-remark @below {{same false, second aiv pair true, may be false}}
  %t1 = arith.cmpi eq, %p, %p16 {test.counters} : i64
  // Two separately built sums over the same operands are one counter.
  %s0 = arith.addi %p, %q : i64
  %s1 = arith.addi %p, %q : i64
  // expected-remark @below {{same true, second aiv pair false, may be true}}
  %t2 = arith.cmpi eq, %s0, %s1 {test.counters} : i64
  // A select may be either of its counters.
  %sel = arith.select %t2, %p, %q : i64
  // expected-remark @below {{same false, second aiv pair false, may be true}}
  %t3 = arith.cmpi eq, %q, %sel {test.counters} : i64
  // An int_select with a constant selector is that candidate only.
  %c1 = arith.constant 1 : i64
  %isel = velkir.int_select %c1, %p, %q : i64
  // expected-remark @below {{same false, second aiv pair false, may be false}}
  %t4 = arith.cmpi eq, %p, %isel {test.counters} : i64
  return
}

// expected-remark @below {{cross-core verified true}}
func.func @endpoints(%p: i64) {
  %c16 = arith.constant 16 : i64
  // expected-remark @below {{endpoint core 1, pipe 11, wait, stripped false, second copy false}}
  orvcube.sync_intra_wait fixpipe, %p {test.endpoint}
  %p16 = arith.addi %c16, %p : i64
  // expected-remark @below {{endpoint core 1, pipe 11, wait, stripped true, second copy true}}
  orvcube.sync_intra_wait fixpipe, %p16 {test.endpoint}
  // A copy must follow an endpoint of the same direction and pipe.
  // expected-remark @below {{endpoint core 1, pipe 11, arrive, stripped true, second copy false}}
  orvcube.sync_intra_arrive fixpipe, %p16 {test.endpoint}
  // expected-remark @below {{endpoint core 0, pipe 6, arrive, stripped false, second copy false}}
  orvvec.sync_intra_arrive mte3, %p {test.endpoint}
  // expected-remark @below {{not an endpoint}}
  orvvec.sync_pipe all {test.endpoint}
  return
}

// The endpoints of one counter: the second-AIV copy of a cube wait is not a
// second wait; a select that may be the counter is listed; an endpoint on a
// different counter is not.
// expected-remark @below {{cross-core verified true}}
func.func @counter_endpoints(%p: i64, %q: i64, %b: i1) {
  %c16 = arith.constant 16 : i64
  %p16 = arith.addi %p, %c16 : i64
  orvcube.sync_intra_wait fixpipe, %p
  orvcube.sync_intra_wait fixpipe, %p16
  %sel = arith.select %b, %q, %p : i64
  orvvec.sync_intra_wait mte3, %sel
  orvvec.sync_intra_arrive mte3, %sel
  orvvec.sync_intra_wait v, %q
  orvcube.sync_intra_arrive fixpipe, %p
  orvcube.sync_intra_arrive fixpipe, %p16
  // expected-remark @below {{waits cube 1, vector 1, arrivals 2}}
  %t = arith.addi %p, %p {test.counter_endpoints} : i64
  return
}
