// RUN: velkir-opt %s --test-velkir-control-predicates --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Which vector sub-blocks run an operation (`test.aiv`: the AIV mask, bit 0
// sub-block 0, bit 1 sub-block 1) and the per-sub-block value of a
// condition (`test.lanes`: 0 false, 1 true, 2 either).

func.func private @sink0()

func.func @subblock_branches(%k: i64) {
  %id = velkir.get_subblock_id
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  // expected-remark @below {{lanes (1, 0)}}
  %first = arith.cmpi eq, %id, %c0 {test.lanes} : i64
  scf.if %first {
    // expected-remark @below {{aiv mask 1}}
    func.call @sink0() {test.aiv} : () -> ()
  } else {
    // expected-remark @below {{aiv mask 2}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  // expected-remark @below {{lanes (1, 0)}}
  %notSecond = arith.cmpi ne, %id, %c1 {test.lanes} : i64
  scf.if %notSecond {
    // expected-remark @below {{aiv mask 1}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  // No sub-block has id 2: neither runs the then region.
  // expected-remark @below {{lanes (0, 0)}}
  %none = arith.cmpi eq, %id, %c2 {test.lanes} : i64
  scf.if %none {
    // expected-remark @below {{aiv mask 0}}
    func.call @sink0() {test.aiv} : () -> ()
  } else {
    // expected-remark @below {{aiv mask 3}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  // A comparison with a value that is not a constant is undecided; the
  // analysis then assumes both sub-blocks and names the condition.
  // expected-remark @below {{lanes undecided}}
  %unknown = arith.cmpi eq, %id, %k {test.lanes} : i64
  scf.if %unknown {
    // expected-remark @below {{aiv mask 3, undecided}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  // A cast of the id compares like the id; a constant on the left too.
  %idx = arith.index_cast %id : i64 to index
  %zero = arith.constant 0 : index
  // expected-remark @below {{lanes (1, 0)}}
  %castFirst = arith.cmpi eq, %zero, %idx {test.lanes} : index
  return
}

// Conditions independent of the id, and the connectives.
func.func @connectives(%u: i1, %n: i64) {
  %id = velkir.get_subblock_id
  %c0 = arith.constant 0 : i64
  %true = arith.constant true
  // expected-remark @below {{lanes (2, 2)}}
  %indep = arith.cmpi slt, %n, %c0 {test.lanes} : i64
  scf.if %u {
    // expected-remark @below {{aiv mask 3}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  %first = arith.cmpi eq, %id, %c0 : i64
  // expected-remark @below {{lanes (2, 0)}}
  %and = arith.andi %first, %u {test.lanes} : i1
  scf.if %and {
    // expected-remark @below {{aiv mask 1}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  // expected-remark @below {{lanes (1, 2)}}
  %or = arith.ori %first, %u {test.lanes} : i1
  // Negation through the i1 constant true.
  // expected-remark @below {{lanes (0, 1)}}
  %second = arith.xori %first, %true {test.lanes} : i1
  scf.if %second {
    // expected-remark @below {{aiv mask 2}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  return
}

// Parity: id + 2 * j has the parity of the id.
func.func @parity(%j: i64) {
  %id = velkir.get_subblock_id
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c4 = arith.constant 4 : i64
  %c5 = arith.constant 5 : i64
  %twoj = arith.muli %j, %c2 : i64
  %x = arith.addi %id, %twoj : i64
  // expected-remark @below {{lanes (2, 2)}}
  %lt4 = arith.cmpi slt, %x, %c4 {test.lanes} : i64
  // expected-remark @below {{lanes undecided}}
  %lt5 = arith.cmpi slt, %x, %c5 {test.lanes} : i64
  // expected-remark @below {{lanes (2, 2)}}
  %le5 = arith.cmpi sle, %x, %c5 {test.lanes} : i64
  // With the constant on the left the comparison is mirrored first: 4 < x
  // is x > 4, on which the sub-blocks may disagree (x = 4 and x = 5).
  // expected-remark @below {{lanes undecided}}
  %gt4 = arith.cmpi slt, %c4, %x {test.lanes} : i64
  // 5 > x is x < 5: undecided too; 5 >= x is x <= 5: agreed.
  // expected-remark @below {{lanes (2, 2)}}
  %ge5 = arith.cmpi sge, %c5, %x {test.lanes} : i64
  // An even value never equals an odd constant on sub-block 0.
  // expected-remark @below {{lanes (0, 2)}}
  %eq3 = arith.cmpi eq, %x, %c3 {test.lanes} : i64
  // expected-remark @below {{lanes (1, 2)}}
  %ne3 = arith.cmpi ne, %x, %c3 {test.lanes} : i64
  // expected-remark @below {{lanes undecided}}
  %eq4 = arith.cmpi eq, %x, %c4 {test.lanes} : i64
  // Three times the id does not have the id's parity form.
  %three = arith.muli %id, %c3 : i64
  // expected-remark @below {{lanes undecided}}
  %odd = arith.cmpi slt, %three, %c4 {test.lanes} : i64
  return
}

// -----

// Every spelling of a test of the id against a constant is decided per
// sub-block by its predicate, and so is the id truncated to i1.
func.func @subblock_test_spellings() {
  %id = velkir.get_subblock_id
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  // expected-remark @below {{lanes (0, 1)}}
  %ugt = arith.cmpi ugt, %id, %c0 {test.lanes} : i64
  // expected-remark @below {{lanes (0, 1)}}
  %sgt = arith.cmpi sgt, %id, %c0 {test.lanes} : i64
  // expected-remark @below {{lanes (0, 1)}}
  %uge = arith.cmpi uge, %id, %c1 {test.lanes} : i64
  // expected-remark @below {{lanes (0, 1)}}
  %ult = arith.cmpi ult, %c0, %id {test.lanes} : i64
  // expected-remark @below {{lanes (1, 1)}}
  %sle = arith.cmpi sle, %id, %c1 {test.lanes} : i64
  // expected-remark @below {{lanes (0, 1)}}
  %low = arith.trunci %id {test.lanes} : i64 to i1
  scf.if %low {
    // expected-remark @below {{aiv mask 2}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  return
}
