// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-integer-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Equality of integer SSA values: by structure, through structured control
// flow and by co-induction over loops. `test.equal` compares operands 0
// and 1 of the marked operation.

func.func @structure(%x: index, %y: index) {
  %a = arith.constant 4 : index
  %b = arith.constant 4 : index
  // expected-remark @+1 {{equal true: SSA or inductively equal bit-vector expressions}}
  "test.pair"(%a, %b) {test.equal} : (index, index) -> ()
  %i32 = arith.constant 4 : i32
  %i64 = arith.constant 4 : i64
  // expected-remark @+1 {{equal false: equality not established by available SSA and induction facts}}
  "test.pair"(%i32, %i64) {test.equal} : (i32, i64) -> ()
  %z32 = arith.constant 0 : i32
  %zix = arith.constant 0 : index
  // expected-remark @+1 {{equal false}}
  "test.pair"(%z32, %zix) {test.equal} : (i32, index) -> ()
  %xy = arith.addi %x, %y : index
  %yx = arith.addi %y, %x : index
  %xy2 = arith.addi %x, %y : index
  // No commutative matching.
  // expected-remark @+1 {{equal false}}
  "test.pair"(%xy, %yx) {test.equal} : (index, index) -> ()
  // expected-remark @+1 {{equal true}}
  "test.pair"(%xy, %xy2) {test.equal} : (index, index) -> ()
  %s1 = arith.subi %xy, %a : index
  %s2 = arith.subi %xy2, %b : index
  // expected-remark @+1 {{equal true}}
  "test.pair"(%s1, %s2) {test.equal} : (index, index) -> ()
  // Attributes take part: overflow flags differ.
  %n1 = arith.addi %x, %y overflow<nsw> : index
  // expected-remark @+1 {{equal false}}
  "test.pair"(%xy, %n1) {test.equal} : (index, index) -> ()
  // Only arith operations are compared structurally.
  %p1 = velkir.assume_positive %x : index
  %p2 = velkir.assume_positive %x : index
  // expected-remark @+1 {{equal false}}
  "test.pair"(%p1, %p2) {test.equal} : (index, index) -> ()
  return
}

// Co-induction: two iteration arguments are equal when their initial values
// are and the yielded values are equal under that assumption.
func.func @loops(%n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %z = arith.constant 0 : index
  %r:4 = scf.for %i = %c0 to %n step %c1
      iter_args(%a = %c0, %b = %z, %c = %c1, %d = %c0) -> (index, index, index, index) {
    // expected-remark @+1 {{equal true}}
    "test.pair"(%a, %b) {test.equal} : (index, index) -> ()
    // expected-remark @+1 {{equal false}}
    "test.pair"(%a, %c) {test.equal} : (index, index) -> ()
    // An induction variable is never an iteration argument.
    // expected-remark @+1 {{equal false}}
    "test.pair"(%i, %d) {test.equal} : (index, index) -> ()
    %a1 = arith.addi %a, %c1 : index
    %b1 = arith.addi %b, %c1 : index
    %c2 = arith.addi %c, %c1 : index
    scf.yield %a1, %b1, %c2, %i : index, index, index, index
  }
  // expected-remark @+1 {{equal true}}
  "test.pair"(%r#0, %r#1) {test.equal} : (index, index) -> ()
  // expected-remark @+1 {{equal false}}
  "test.pair"(%r#0, %r#2) {test.equal} : (index, index) -> ()
  return
}

// While loops: after-region arguments follow what the condition forwards;
// before-region arguments are proved by co-induction.
func.func @while_loops(%n: index, %x: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %w:2 = scf.while (%p = %c0, %q = %c0) : (index, index) -> (index, index) {
    // expected-remark @+1 {{equal true}}
    "test.pair"(%p, %q) {test.equal} : (index, index) -> ()
    %lt = arith.cmpi slt, %p, %n : index
    %p2 = arith.addi %p, %x : index
    %q2 = arith.addi %q, %x : index
    scf.condition(%lt) %p2, %q2 : index, index
  } do {
  ^bb0(%u: index, %v: index):
    // expected-remark @+1 {{equal true}}
    "test.pair"(%u, %v) {test.equal} : (index, index) -> ()
    scf.yield %u, %v : index, index
  }
  // expected-remark @+1 {{equal true}}
  "test.pair"(%w#0, %w#1) {test.equal} : (index, index) -> ()
  return
}

// An scf.if's results are equal only when both arms yield equal values.
func.func @branches(%c: i1, %x: index, %y: index) {
  %r:3 = scf.if %c -> (index, index, index) {
    scf.yield %x, %x, %x : index, index, index
  } else {
    scf.yield %y, %y, %x : index, index, index
  }
  // expected-remark @+1 {{equal true}}
  "test.pair"(%r#0, %r#1) {test.equal} : (index, index) -> ()
  // expected-remark @+1 {{equal false}}
  "test.pair"(%r#0, %r#2) {test.equal} : (index, index) -> ()
  return
}

// Two equal chains of 60 additions: proved within the depth bound.
func.func @chain_within_bound(%x: index) {
  %c1 = arith.constant 1 : index
  %a0 = arith.addi %x, %c1 : index
  %b0 = arith.addi %x, %c1 : index
  %a1 = arith.addi %a0, %c1 : index
  %b1 = arith.addi %b0, %c1 : index
  %a2 = arith.addi %a1, %c1 : index
  %b2 = arith.addi %b1, %c1 : index
  %a3 = arith.addi %a2, %c1 : index
  %b3 = arith.addi %b2, %c1 : index
  %a4 = arith.addi %a3, %c1 : index
  %b4 = arith.addi %b3, %c1 : index
  %a5 = arith.addi %a4, %c1 : index
  %b5 = arith.addi %b4, %c1 : index
  %a6 = arith.addi %a5, %c1 : index
  %b6 = arith.addi %b5, %c1 : index
  %a7 = arith.addi %a6, %c1 : index
  %b7 = arith.addi %b6, %c1 : index
  %a8 = arith.addi %a7, %c1 : index
  %b8 = arith.addi %b7, %c1 : index
  %a9 = arith.addi %a8, %c1 : index
  %b9 = arith.addi %b8, %c1 : index
  %a10 = arith.addi %a9, %c1 : index
  %b10 = arith.addi %b9, %c1 : index
  %a11 = arith.addi %a10, %c1 : index
  %b11 = arith.addi %b10, %c1 : index
  %a12 = arith.addi %a11, %c1 : index
  %b12 = arith.addi %b11, %c1 : index
  %a13 = arith.addi %a12, %c1 : index
  %b13 = arith.addi %b12, %c1 : index
  %a14 = arith.addi %a13, %c1 : index
  %b14 = arith.addi %b13, %c1 : index
  %a15 = arith.addi %a14, %c1 : index
  %b15 = arith.addi %b14, %c1 : index
  %a16 = arith.addi %a15, %c1 : index
  %b16 = arith.addi %b15, %c1 : index
  %a17 = arith.addi %a16, %c1 : index
  %b17 = arith.addi %b16, %c1 : index
  %a18 = arith.addi %a17, %c1 : index
  %b18 = arith.addi %b17, %c1 : index
  %a19 = arith.addi %a18, %c1 : index
  %b19 = arith.addi %b18, %c1 : index
  %a20 = arith.addi %a19, %c1 : index
  %b20 = arith.addi %b19, %c1 : index
  %a21 = arith.addi %a20, %c1 : index
  %b21 = arith.addi %b20, %c1 : index
  %a22 = arith.addi %a21, %c1 : index
  %b22 = arith.addi %b21, %c1 : index
  %a23 = arith.addi %a22, %c1 : index
  %b23 = arith.addi %b22, %c1 : index
  %a24 = arith.addi %a23, %c1 : index
  %b24 = arith.addi %b23, %c1 : index
  %a25 = arith.addi %a24, %c1 : index
  %b25 = arith.addi %b24, %c1 : index
  %a26 = arith.addi %a25, %c1 : index
  %b26 = arith.addi %b25, %c1 : index
  %a27 = arith.addi %a26, %c1 : index
  %b27 = arith.addi %b26, %c1 : index
  %a28 = arith.addi %a27, %c1 : index
  %b28 = arith.addi %b27, %c1 : index
  %a29 = arith.addi %a28, %c1 : index
  %b29 = arith.addi %b28, %c1 : index
  %a30 = arith.addi %a29, %c1 : index
  %b30 = arith.addi %b29, %c1 : index
  %a31 = arith.addi %a30, %c1 : index
  %b31 = arith.addi %b30, %c1 : index
  %a32 = arith.addi %a31, %c1 : index
  %b32 = arith.addi %b31, %c1 : index
  %a33 = arith.addi %a32, %c1 : index
  %b33 = arith.addi %b32, %c1 : index
  %a34 = arith.addi %a33, %c1 : index
  %b34 = arith.addi %b33, %c1 : index
  %a35 = arith.addi %a34, %c1 : index
  %b35 = arith.addi %b34, %c1 : index
  %a36 = arith.addi %a35, %c1 : index
  %b36 = arith.addi %b35, %c1 : index
  %a37 = arith.addi %a36, %c1 : index
  %b37 = arith.addi %b36, %c1 : index
  %a38 = arith.addi %a37, %c1 : index
  %b38 = arith.addi %b37, %c1 : index
  %a39 = arith.addi %a38, %c1 : index
  %b39 = arith.addi %b38, %c1 : index
  %a40 = arith.addi %a39, %c1 : index
  %b40 = arith.addi %b39, %c1 : index
  %a41 = arith.addi %a40, %c1 : index
  %b41 = arith.addi %b40, %c1 : index
  %a42 = arith.addi %a41, %c1 : index
  %b42 = arith.addi %b41, %c1 : index
  %a43 = arith.addi %a42, %c1 : index
  %b43 = arith.addi %b42, %c1 : index
  %a44 = arith.addi %a43, %c1 : index
  %b44 = arith.addi %b43, %c1 : index
  %a45 = arith.addi %a44, %c1 : index
  %b45 = arith.addi %b44, %c1 : index
  %a46 = arith.addi %a45, %c1 : index
  %b46 = arith.addi %b45, %c1 : index
  %a47 = arith.addi %a46, %c1 : index
  %b47 = arith.addi %b46, %c1 : index
  %a48 = arith.addi %a47, %c1 : index
  %b48 = arith.addi %b47, %c1 : index
  %a49 = arith.addi %a48, %c1 : index
  %b49 = arith.addi %b48, %c1 : index
  %a50 = arith.addi %a49, %c1 : index
  %b50 = arith.addi %b49, %c1 : index
  %a51 = arith.addi %a50, %c1 : index
  %b51 = arith.addi %b50, %c1 : index
  %a52 = arith.addi %a51, %c1 : index
  %b52 = arith.addi %b51, %c1 : index
  %a53 = arith.addi %a52, %c1 : index
  %b53 = arith.addi %b52, %c1 : index
  %a54 = arith.addi %a53, %c1 : index
  %b54 = arith.addi %b53, %c1 : index
  %a55 = arith.addi %a54, %c1 : index
  %b55 = arith.addi %b54, %c1 : index
  %a56 = arith.addi %a55, %c1 : index
  %b56 = arith.addi %b55, %c1 : index
  %a57 = arith.addi %a56, %c1 : index
  %b57 = arith.addi %b56, %c1 : index
  %a58 = arith.addi %a57, %c1 : index
  %b58 = arith.addi %b57, %c1 : index
  %a59 = arith.addi %a58, %c1 : index
  %b59 = arith.addi %b58, %c1 : index
  // expected-remark @+1 {{equal true}}
  "test.pair"(%a59, %b59) {test.equal} : (index, index) -> ()
  return
}

// Two equal chains of 70 additions: beyond the depth bound of 64, not proved.
func.func @chain_beyond_bound(%x: index) {
  %c1 = arith.constant 1 : index
  %a0 = arith.addi %x, %c1 : index
  %b0 = arith.addi %x, %c1 : index
  %a1 = arith.addi %a0, %c1 : index
  %b1 = arith.addi %b0, %c1 : index
  %a2 = arith.addi %a1, %c1 : index
  %b2 = arith.addi %b1, %c1 : index
  %a3 = arith.addi %a2, %c1 : index
  %b3 = arith.addi %b2, %c1 : index
  %a4 = arith.addi %a3, %c1 : index
  %b4 = arith.addi %b3, %c1 : index
  %a5 = arith.addi %a4, %c1 : index
  %b5 = arith.addi %b4, %c1 : index
  %a6 = arith.addi %a5, %c1 : index
  %b6 = arith.addi %b5, %c1 : index
  %a7 = arith.addi %a6, %c1 : index
  %b7 = arith.addi %b6, %c1 : index
  %a8 = arith.addi %a7, %c1 : index
  %b8 = arith.addi %b7, %c1 : index
  %a9 = arith.addi %a8, %c1 : index
  %b9 = arith.addi %b8, %c1 : index
  %a10 = arith.addi %a9, %c1 : index
  %b10 = arith.addi %b9, %c1 : index
  %a11 = arith.addi %a10, %c1 : index
  %b11 = arith.addi %b10, %c1 : index
  %a12 = arith.addi %a11, %c1 : index
  %b12 = arith.addi %b11, %c1 : index
  %a13 = arith.addi %a12, %c1 : index
  %b13 = arith.addi %b12, %c1 : index
  %a14 = arith.addi %a13, %c1 : index
  %b14 = arith.addi %b13, %c1 : index
  %a15 = arith.addi %a14, %c1 : index
  %b15 = arith.addi %b14, %c1 : index
  %a16 = arith.addi %a15, %c1 : index
  %b16 = arith.addi %b15, %c1 : index
  %a17 = arith.addi %a16, %c1 : index
  %b17 = arith.addi %b16, %c1 : index
  %a18 = arith.addi %a17, %c1 : index
  %b18 = arith.addi %b17, %c1 : index
  %a19 = arith.addi %a18, %c1 : index
  %b19 = arith.addi %b18, %c1 : index
  %a20 = arith.addi %a19, %c1 : index
  %b20 = arith.addi %b19, %c1 : index
  %a21 = arith.addi %a20, %c1 : index
  %b21 = arith.addi %b20, %c1 : index
  %a22 = arith.addi %a21, %c1 : index
  %b22 = arith.addi %b21, %c1 : index
  %a23 = arith.addi %a22, %c1 : index
  %b23 = arith.addi %b22, %c1 : index
  %a24 = arith.addi %a23, %c1 : index
  %b24 = arith.addi %b23, %c1 : index
  %a25 = arith.addi %a24, %c1 : index
  %b25 = arith.addi %b24, %c1 : index
  %a26 = arith.addi %a25, %c1 : index
  %b26 = arith.addi %b25, %c1 : index
  %a27 = arith.addi %a26, %c1 : index
  %b27 = arith.addi %b26, %c1 : index
  %a28 = arith.addi %a27, %c1 : index
  %b28 = arith.addi %b27, %c1 : index
  %a29 = arith.addi %a28, %c1 : index
  %b29 = arith.addi %b28, %c1 : index
  %a30 = arith.addi %a29, %c1 : index
  %b30 = arith.addi %b29, %c1 : index
  %a31 = arith.addi %a30, %c1 : index
  %b31 = arith.addi %b30, %c1 : index
  %a32 = arith.addi %a31, %c1 : index
  %b32 = arith.addi %b31, %c1 : index
  %a33 = arith.addi %a32, %c1 : index
  %b33 = arith.addi %b32, %c1 : index
  %a34 = arith.addi %a33, %c1 : index
  %b34 = arith.addi %b33, %c1 : index
  %a35 = arith.addi %a34, %c1 : index
  %b35 = arith.addi %b34, %c1 : index
  %a36 = arith.addi %a35, %c1 : index
  %b36 = arith.addi %b35, %c1 : index
  %a37 = arith.addi %a36, %c1 : index
  %b37 = arith.addi %b36, %c1 : index
  %a38 = arith.addi %a37, %c1 : index
  %b38 = arith.addi %b37, %c1 : index
  %a39 = arith.addi %a38, %c1 : index
  %b39 = arith.addi %b38, %c1 : index
  %a40 = arith.addi %a39, %c1 : index
  %b40 = arith.addi %b39, %c1 : index
  %a41 = arith.addi %a40, %c1 : index
  %b41 = arith.addi %b40, %c1 : index
  %a42 = arith.addi %a41, %c1 : index
  %b42 = arith.addi %b41, %c1 : index
  %a43 = arith.addi %a42, %c1 : index
  %b43 = arith.addi %b42, %c1 : index
  %a44 = arith.addi %a43, %c1 : index
  %b44 = arith.addi %b43, %c1 : index
  %a45 = arith.addi %a44, %c1 : index
  %b45 = arith.addi %b44, %c1 : index
  %a46 = arith.addi %a45, %c1 : index
  %b46 = arith.addi %b45, %c1 : index
  %a47 = arith.addi %a46, %c1 : index
  %b47 = arith.addi %b46, %c1 : index
  %a48 = arith.addi %a47, %c1 : index
  %b48 = arith.addi %b47, %c1 : index
  %a49 = arith.addi %a48, %c1 : index
  %b49 = arith.addi %b48, %c1 : index
  %a50 = arith.addi %a49, %c1 : index
  %b50 = arith.addi %b49, %c1 : index
  %a51 = arith.addi %a50, %c1 : index
  %b51 = arith.addi %b50, %c1 : index
  %a52 = arith.addi %a51, %c1 : index
  %b52 = arith.addi %b51, %c1 : index
  %a53 = arith.addi %a52, %c1 : index
  %b53 = arith.addi %b52, %c1 : index
  %a54 = arith.addi %a53, %c1 : index
  %b54 = arith.addi %b53, %c1 : index
  %a55 = arith.addi %a54, %c1 : index
  %b55 = arith.addi %b54, %c1 : index
  %a56 = arith.addi %a55, %c1 : index
  %b56 = arith.addi %b55, %c1 : index
  %a57 = arith.addi %a56, %c1 : index
  %b57 = arith.addi %b56, %c1 : index
  %a58 = arith.addi %a57, %c1 : index
  %b58 = arith.addi %b57, %c1 : index
  %a59 = arith.addi %a58, %c1 : index
  %b59 = arith.addi %b58, %c1 : index
  %a60 = arith.addi %a59, %c1 : index
  %b60 = arith.addi %b59, %c1 : index
  %a61 = arith.addi %a60, %c1 : index
  %b61 = arith.addi %b60, %c1 : index
  %a62 = arith.addi %a61, %c1 : index
  %b62 = arith.addi %b61, %c1 : index
  %a63 = arith.addi %a62, %c1 : index
  %b63 = arith.addi %b62, %c1 : index
  %a64 = arith.addi %a63, %c1 : index
  %b64 = arith.addi %b63, %c1 : index
  %a65 = arith.addi %a64, %c1 : index
  %b65 = arith.addi %b64, %c1 : index
  %a66 = arith.addi %a65, %c1 : index
  %b66 = arith.addi %b65, %c1 : index
  %a67 = arith.addi %a66, %c1 : index
  %b67 = arith.addi %b66, %c1 : index
  %a68 = arith.addi %a67, %c1 : index
  %b68 = arith.addi %b67, %c1 : index
  %a69 = arith.addi %a68, %c1 : index
  %b69 = arith.addi %b68, %c1 : index
  // expected-remark @+1 {{equal false}}
  "test.pair"(%a69, %b69) {test.equal} : (index, index) -> ()
  return
}
