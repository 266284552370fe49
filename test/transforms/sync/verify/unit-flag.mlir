// RUN: velkir-opt %s --test-velkir-coverage-prover --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The unit-flag value test (`test.unit_flag` of
// `--test-velkir-coverage-prover`): is operand 0 2 or 3 on every execution?

func.func private @use(i32)
func.func private @use_index(index)
func.func private @use_i1(i1)
func.func private @use_vector(vector<4xi32>)
func.func private @use_i128(i128)

func.func @unit_flags(%p: i1, %x: i32) {
  %c2 = arith.constant 2 : i32
  %c3 = arith.constant 3 : i32
  %c4 = arith.constant 4 : i32
  %cm1 = arith.constant -1 : i32
  // expected-remark @below {{unit flag true}}
  func.call @use(%c3) {test.unit_flag} : (i32) -> ()
  // expected-remark @below {{unit flag false}}
  func.call @use(%c4) {test.unit_flag} : (i32) -> ()
  // expected-remark @below {{unit flag false}}
  func.call @use(%cm1) {test.unit_flag} : (i32) -> ()
  // expected-remark @below {{unit flag false}}
  func.call @use(%x) {test.unit_flag} : (i32) -> ()

  // Casts pass the value on, except to i1.
  %i = arith.index_cast %c2 : i32 to index
  // expected-remark @below {{unit flag true}}
  func.call @use_index(%i) {test.unit_flag} : (index) -> ()
  %t = arith.trunci %c2 : i32 to i1
  // expected-remark @below {{unit flag false}}
  func.call @use_i1(%t) {test.unit_flag} : (i1) -> ()
  %xi = arith.index_cast %x : i32 to index
  // expected-remark @below {{unit flag false}}
  func.call @use_index(%xi) {test.unit_flag} : (index) -> ()

  // A selection qualifies when both arms do, whatever the condition.
  %s23 = arith.select %p, %c2, %c3 : i32
  // expected-remark @below {{unit flag true}}
  func.call @use(%s23) {test.unit_flag} : (i32) -> ()
  %s2x = arith.select %p, %c2, %x : i32
  // expected-remark @below {{unit flag false}}
  func.call @use(%s2x) {test.unit_flag} : (i32) -> ()
  %if23 = scf.if %p -> i32 {
    scf.yield %c2 : i32
  } else {
    scf.yield %c3 : i32
  }
  // expected-remark @below {{unit flag true}}
  func.call @use(%if23) {test.unit_flag} : (i32) -> ()
  %if2x = scf.if %p -> i32 {
    scf.yield %c2 : i32
  } else {
    scf.yield %x : i32
  }
  // expected-remark @below {{unit flag false}}
  func.call @use(%if2x) {test.unit_flag} : (i32) -> ()

  // Constants the cast matcher does not read: a splat and a wide integer.
  %v3 = arith.constant dense<3> : vector<4xi32>
  // expected-remark @below {{unit flag true}}
  func.call @use_vector(%v3) {test.unit_flag} : (vector<4xi32>) -> ()
  %v5 = arith.constant dense<5> : vector<4xi32>
  // expected-remark @below {{unit flag false}}
  func.call @use_vector(%v5) {test.unit_flag} : (vector<4xi32>) -> ()
  %w3 = arith.constant 3 : i128
  // expected-remark @below {{unit flag true}}
  func.call @use_i128(%w3) {test.unit_flag} : (i128) -> ()
  return
}
