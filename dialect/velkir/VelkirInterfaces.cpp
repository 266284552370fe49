//===- VelkirInterfaces.cpp - velkir operation interfaces ----------------===//

#include "dialect/velkir/VelkirInterfaces.h"

#include "dialect/velkir/VelkirInterfaces.cpp.inc"

// Resolves one level only: the operand returned may itself be a region argument of an enclosing
// operation.
mlir::Value mlir::velkir::getRegionForwardedOperand(Value value) {
  auto arg = dyn_cast_or_null<BlockArgument>(value);
  if (!arg)
    return {};
  Block *block = arg.getOwner();
  // A block in no region has no parent operation, and the null ends in a null answer.
  Operation *parent = block ? block->getParentOp() : nullptr;
  if (auto forwarding =
          dyn_cast_or_null<RegionArgumentForwardingOpInterface>(parent))
    return forwarding.getForwardedOperand(arg);
  return {};
}
