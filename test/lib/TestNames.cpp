//===- TestNames.cpp - names of operations and values in test remarks -----===//

#include "test/lib/TestNames.h"

#include "mlir/IR/BuiltinAttributes.h"

using namespace mlir;

// Produces the text that identifies operations and values in test remarks. The value overloads
// resolve block arguments first, since these have no defining operation, and pass the rest to the
// operation overloads.
std::string mlir::velkir::test::getTestName(Operation *op) {
  if (auto name = op->getAttrOfType<StringAttr>("test.name"))
    return name.getValue().str();
  return op->getName().getStringRef().str();
}

std::string mlir::velkir::test::getTestName(Value value) {
  if (auto arg = dyn_cast<BlockArgument>(value))
    return "arg" + std::to_string(arg.getArgNumber());
  return getTestName(value.getDefiningOp());
}

std::string mlir::velkir::test::getTestLabel(Operation *op) {
  // A null operation is accepted here and yields `?`, whereas `getTestName` dereferences its
  // operation unconditionally.
  if (op)
    if (auto name = op->getAttrOfType<StringAttr>("test.name"))
      return name.getValue().str();
  return "?";
}

std::string mlir::velkir::test::getTestLabel(Value value) {
  if (auto arg = dyn_cast<BlockArgument>(value))
    return "arg" + std::to_string(arg.getArgNumber());
  return getTestLabel(value.getDefiningOp());
}
