// RUN: velkir-opt %s --split-input-file --test-velkir-integer-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The layout side's ranges: an extracted dimension is bounded through the
// expression the view resolver gives for it (`range`), and a value is
// bounded by the conditions of the branches around it (`guarded`).

!lay = !velkir.layout<<(4, -1)>, <(-1, 1)>>

// A static leaf is exact; a dynamic one is the range of its make_shape
// operand; a layout without a shape source has no range and reports
// nothing.
func.func @extract_dims(%x: i64, %lay: !lay, %k: i64) {
  %s = velkir.make_shape() : <(4, 8)>
  // expected-remark @+1 {{constant none, range [8, 8], loop range [8, 8], guarded [8, 8]}}
  %d = velkir.extract_dim %s[1] {test.int} : !velkir.shape<(4, 8)>
  %c5 = arith.constant 5 : i64
  %m = arith.remui %x, %c5 : i64
  %sh = velkir.make_shape(%m) : <(4, -1)>
  %st = velkir.make_stride(%k) : <(-1, 1)>
  %l = velkir.make_layout %sh, %st : !velkir.shape<(4, -1)>, !velkir.stride<(-1, 1)> -> !lay
  %e = velkir.extract_shape %l : !lay -> !velkir.shape<(4, -1)>
  // expected-remark @+1 {{constant none, range [0, 4], loop range [0, 4], guarded [0, 4]}}
  %d1 = velkir.extract_dim %e[1] {test.int} : !velkir.shape<(4, -1)>
  %c = arith.constant 256 : i64
  %p = velkir.make_pointer %c : <ub, f16>
  %t = velkir.make_memref %p, %lay : <ub, f16>, !lay -> !velkir.tensor<<ub, f16>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>
  %tl = velkir.extract_layout %t : !velkir.tensor<<ub, f16>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>
  %ts = velkir.extract_shape %tl : !lay -> !velkir.shape<(4, -1)>
  // expected-remark @+1 {{constant none, range none, loop range none, guarded none}}
  %d2 = velkir.extract_dim %ts[1] {test.int} : !velkir.shape<(4, -1)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>

// The extent of a view: a local slice's dynamic tile leaf, bounded through
// the value feeding it.
func.func @view_extent(%u: !ub, %x: i64) {
  %c16 = arith.constant 16 : i64
  %k = arith.remui %x, %c16 : i64
  %t = velkir.make_tile(%k) : <(4, -1)>
  %v = velkir.local_slice %u, %t : !ub, <(4, -1)>
  %l = velkir.extract_layout %v : !velkir.tensor<<ub, f16>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>
  %s = velkir.extract_shape %l : !velkir.layout<<(4, -1)>, <(-1, 1)>> -> !velkir.shape<(4, -1)>
  // expected-remark @+1 {{constant none, range [0, 15], loop range [0, 15], guarded [0, 15]}}
  %d = velkir.extract_dim %s[1] {test.int} : !velkir.shape<(4, -1)>
  return
}

// -----

// Guards: the comparison of an enclosing branch bounds the value it tests
// (and sums of it), on either side of the branch.
func.func @guards(%n: i32) {
  %c0 = arith.constant 0 : i32
  %pos = arith.cmpi sgt, %n, %c0 : i32
  scf.if %pos {
    // expected-remark @+1 {{constant none, range none, loop range none, guarded [1, 2147483647]}}
    %a = arith.addi %n, %c0 {test.int} : i32
  } else {
    // expected-remark @+1 {{constant none, range none, loop range none, guarded [-2147483648, 0]}}
    %b = arith.addi %n, %c0 {test.int} : i32
  }
  return
}

// -----

// Conjunctions, disjunctions, negations and selections spread facts to
// their operands.
func.func @closure(%x: i64, %y: i64, %c: i1) {
  %c0 = arith.constant 0 : i64
  %c9 = arith.constant 9 : i64
  %true = arith.constant true
  %ge = arith.cmpi sge, %x, %c0 : i64
  %le = arith.cmpi sle, %x, %c9 : i64
  %both = arith.andi %ge, %le : i1
  scf.if %both {
    // expected-remark @+1 {{constant none, range none, loop range none, guarded [0, 9]}}
    %a = arith.addi %x, %c0 {test.int} : i64
  }
  %lt = arith.cmpi slt, %y, %c0 : i64
  %gt = arith.cmpi sgt, %y, %c9 : i64
  %either = arith.ori %lt, %gt : i1
  %inside = arith.xori %either, %true : i1
  scf.if %inside {
    // expected-remark @+1 {{constant none, range none, loop range none, guarded [0, 9]}}
    %b = arith.addi %y, %c0 {test.int} : i64
  }
  %false = arith.constant false
  %sel = arith.select %c, %ge, %false : i1
  scf.if %sel {
    // expected-remark @+1 {{constant none, range none, loop range none, guarded [0, 9223372036854775807]}}
    %d = arith.addi %x, %c0 {test.int} : i64
  }
  return
}

// -----

// Inside a loop that walks ceil(x / 16) chunks of 16, at least one element
// remains: x - 16 * i is in [1, x.hi].
func.func @remaining(%x: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c15 = arith.constant 15 : index
  %c16 = arith.constant 16 : index
  %c100 = arith.constant 100 : index
  %ge = arith.cmpi sge, %x, %c0 : index
  %le = arith.cmpi sle, %x, %c100 : index
  %in = arith.andi %ge, %le : i1
  scf.if %in {
    %sum = arith.addi %x, %c15 : index
    // expected-remark @+1 {{constant none, range none, loop range none, guarded [0, 7]}}
    %n = arith.divui %sum, %c16 {test.int} : index
    scf.for %i = %c0 to %n step %c1 {
      %off = arith.muli %c16, %i : index
      // expected-remark @+1 {{constant none, range none, loop range none, guarded [1, 100]}}
      %rest = arith.subi %x, %off {test.int} : index
    }
  }
  return
}

// -----

// A ceiling division whose addition may overflow its signed width is not
// recognized (120 + 16 > 2^7).
func.func @narrow_ceil(%x: i8) {
  %c0 = arith.constant 0 : i8
  %c15 = arith.constant 15 : i8
  %c16 = arith.constant 16 : i8
  %c120 = arith.constant 120 : i8
  %ge = arith.cmpi sge, %x, %c0 : i8
  %le = arith.cmpi sle, %x, %c120 : i8
  %in = arith.andi %ge, %le : i1
  scf.if %in {
    %sum = arith.addi %x, %c15 : i8
    // expected-remark @+1 {{constant none, range none, loop range none, guarded none}}
    %n = arith.divsi %sum, %c16 {test.int} : i8
  }
  return
}

// -----

// An extent carried through a loop: the initial value and one step. The
// guarded range looks through the extent to the iteration argument, which
// has no structural range.
func.func @carried(%x: i64) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c8 = arith.constant 8 : index
  %z = arith.constant 0 : i64
  %c4 = arith.constant 4 : i64
  %r = scf.for %i = %c0 to %c8 step %c1 iter_args(%a = %z) -> (i64) {
    %s = velkir.make_shape(%a) : <(4, -1)>
    // expected-remark @+1 {{constant none, range [0, 3], loop range [0, 3], guarded none}}
    %d = velkir.extract_dim %s[1] {test.int} : !velkir.shape<(4, -1)>
    %next = arith.addi %a, %x : i64
    %m = arith.remui %next, %c4 : i64
    scf.yield %m : i64
  }
  return
}

// -----

// Thirty doublings, each adding the previous value to itself: every bound
// and range is computed once per (value, depth), so the queries stay linear.
// The bound of the extent gives up at its depth limit (each doubling costs
// two levels); the guarded range does not.
func.func @doublings(%x: i64) {
  %c2 = arith.constant 2 : i64
  %v0 = arith.remui %x, %c2 : i64
  %v1 = arith.addi %v0, %v0 : i64
  %v2 = arith.addi %v1, %v1 : i64
  %v3 = arith.addi %v2, %v2 : i64
  %v4 = arith.addi %v3, %v3 : i64
  %v5 = arith.addi %v4, %v4 : i64
  %v6 = arith.addi %v5, %v5 : i64
  %v7 = arith.addi %v6, %v6 : i64
  %v8 = arith.addi %v7, %v7 : i64
  %v9 = arith.addi %v8, %v8 : i64
  %v10 = arith.addi %v9, %v9 : i64
  %v11 = arith.addi %v10, %v10 : i64
  %v12 = arith.addi %v11, %v11 : i64
  %v13 = arith.addi %v12, %v12 : i64
  %v14 = arith.addi %v13, %v13 : i64
  %v15 = arith.addi %v14, %v14 : i64
  %v16 = arith.addi %v15, %v15 : i64
  %v17 = arith.addi %v16, %v16 : i64
  %v18 = arith.addi %v17, %v17 : i64
  %v19 = arith.addi %v18, %v18 : i64
  %v20 = arith.addi %v19, %v19 : i64
  %v21 = arith.addi %v20, %v20 : i64
  %v22 = arith.addi %v21, %v21 : i64
  %v23 = arith.addi %v22, %v22 : i64
  %v24 = arith.addi %v23, %v23 : i64
  %v25 = arith.addi %v24, %v24 : i64
  %v26 = arith.addi %v25, %v25 : i64
  %v27 = arith.addi %v26, %v26 : i64
  %v28 = arith.addi %v27, %v27 : i64
  %v29 = arith.addi %v28, %v28 : i64
  %v30 = arith.addi %v29, %v29 : i64
  %s = velkir.make_shape(%v30) : <(4, -1)>
  // expected-remark @+1 {{constant none, range none, loop range none, guarded [0, 1073741824]}}
  %d = velkir.extract_dim %s[1] {test.int} : !velkir.shape<(4, -1)>
  %s14 = velkir.make_shape(%v14) : <(4, -1)>
  // expected-remark @+1 {{constant none, range [0, 16384], loop range [0, 16384], guarded [0, 16384]}}
  %d14 = velkir.extract_dim %s14[1] {test.int} : !velkir.shape<(4, -1)>
  return
}
