//===- TestProofFacts.h - facts of marked operations in test passes -*- C++ -*-===//
//
// The test passes of the synchronization proofs ask their questions under
// the facts of the marked operation's path: the iteration facts its
// `test.iterations` states and the conditions of the `scf.if` branches
// around it (`collectEnclosingControlFacts`).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TEST_LIB_TESTPROOFFACTS_H
#define TOLVERNDSL_TEST_LIB_TESTPROOFFACTS_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"

#include "mlir/IR/Operation.h"

namespace mlir {
namespace velkir {
namespace test {

/// The iteration facts `test.iterations` states for the loops around `op`:
/// entry k for the k-th enclosing `scf.for` or `scf.while`, innermost
/// first; negative entries state nothing.
IterationFacts collectIterationFacts(Operation *op);

} // namespace test
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TEST_LIB_TESTPROOFFACTS_H
