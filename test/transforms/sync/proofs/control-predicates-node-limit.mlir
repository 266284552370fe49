// RUN: velkir-opt %s --test-velkir-control-predicates="node-limit=3" --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// A node table bounded at three entries (the two terminals and one node):
// a decided condition needs no node, but a literal and its negation (kept
// for rebuilding the condition) do not fit, and the algebra says so
// instead of answering.

func.func private @sink1(i1)

func.func @decided(%x: index) {
  %lt = arith.cmpi slt, %x, %x : index
  // expected-remark @below {{predicate false, atoms 0}}
  func.call @sink1(%lt) {test.condition} : (i1) -> ()
  return
}

func.func @two_literals(%c: i1, %d: i1) {
  %and = arith.andi %c, %d : i1
  // expected-remark @below {{predicate exhausted, atoms 2}}
  func.call @sink1(%and) {test.condition} : (i1) -> ()
  return
}
