//===- VfOps.cpp - the SIMT VF region -------------------------------------===//
//
// The generated classes of ops/VfOps.td and the rules of a VF: a positive
// thread count, one block argument per operand of the operand's type, and a
// body of operations of the orvsimt, orvscalar, arith, index and scf
// dialects only.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvsimt/OrvSimtOps.h"

using namespace mlir;
using namespace mlir::orvsimt;

#define GET_OP_CLASSES
#include "dialect/orvsimt/VfOps.cpp.inc"

/// The dialects whose operations may stand in a VF body. The namespace is
/// taken from the operation name, so an operation of a dialect that is not
/// loaded (which has no dialect object) is judged by its name prefix.
static bool isAllowedInSimtVf(Operation *op) {
  if (isa<VfOp>(op))
    return false;
  StringRef ns = op->getName().getDialectNamespace();
  return ns == "orvsimt" || ns == "orvscalar" || ns == "arith" ||
         ns == "index" || ns == "scf";
}

/// The body rule of `orvsimt.vf`: true when `op` and every operation nested
/// in it belong to the orvsimt, orvscalar, arith, index or scf dialect and
/// none is an `orvsimt.vf`. Visits in post-order and reports "operation is
/// not allowed inside SIMT VF" on the first operation that is not allowed.
static bool verifySimtVfNesting(Operation *op) {
  WalkResult result = op->walk<WalkOrder::PostOrder>([](Operation *nested) {
    if (isAllowedInSimtVf(nested))
      return WalkResult::advance();
    nested->emitOpError("operation is not allowed inside SIMT VF");
    return WalkResult::interrupt();
  });
  return !result.wasInterrupted();
}

LogicalResult VfOp::verify() {
  // The thread count becomes the launch bounds of the emitted function: a
  // value that is not positive as a signed number would read as a huge
  // unsigned count there.
  if (!getThreadsAttr().getValue().isStrictlyPositive())
    return emitOpError("threads must be positive");
  Block &body = getBody().front();
  if (body.getNumArguments() != getNumOperands())
    return emitOpError("entry block argument count must match operand count");
  for (auto [operand, argument] :
       llvm::zip_equal(getOperandTypes(), body.getArgumentTypes()))
    if (operand != argument)
      return emitOpError("operand and block argument types must match");
  for (Operation &op : body)
    if (!verifySimtVfNesting(&op))
      return failure();
  return success();
}
