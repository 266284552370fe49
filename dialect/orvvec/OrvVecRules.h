//===- OrvVecRules.h - rules shared by the orvvec operations ----*- C++ -*-===//
//
// The hand-written checks that several orvvec operations share: the VF body
// rules and the two shared element-type failures. The 64-bit element rule
// is declared with its trait in OrvVecTraits.h.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVVEC_ORVVECRULES_H
#define TOLVERNDSL_DIALECT_ORVVEC_ORVVECRULES_H

#include "mlir/IR/Operation.h"
#include "mlir/Support/LogicalResult.h"

namespace mlir::orvvec {

/// Checks every operation nested (at any depth) in the body of the
/// `orvvec.vf` operation `vf` against the VF body rules, in post-order
/// (an operation's regions before the operation, block order within a
/// block). Stops at the first operation rejected, reporting on it
/// "orvvec.vf cannot be nested inside another orvvec.vf" or
/// "op '<name>' is not allowed inside orvvec.vf".
LogicalResult verifyVfNesting(Operation *vf);

/// Whether `op` may stand inside a VF body: a registered orvvec operation
/// other than `orvvec.vf` and the operations that must stay outside, the
/// registered `scf.for`, `scf.if`, `scf.yield`, or any operation of the
/// `arith` or `index` dialect. An unregistered operation never matches an
/// operation of the first two kinds.
bool isAllowedInVfBody(Operation *op);

/// Emits "requires an f16, bf16, or f32 vector register" on `op`.
LogicalResult emitRequiresFloatVRegError(Operation *op);

/// Emits "source and destination element types must differ" on `op`.
LogicalResult emitCastSameElementTypeError(Operation *op);

} // namespace mlir::orvvec

#endif // TOLVERNDSL_DIALECT_ORVVEC_ORVVECRULES_H
