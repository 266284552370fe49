//===- VelkirOpSupport.cpp - checks shared by velkir op rules -------------===//

#include "dialect/velkir/VelkirOpSupport.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Diagnostics.h"

using namespace mlir;

LogicalResult mlir::velkir::verifyIndexFitsUnsigned(Operation *op, Type type,
                                                    unsigned width,
                                                    StringRef name) {
  auto integer = dyn_cast_or_null<IntegerType>(type);
  if (integer && integer.isUnsigned() && integer.getWidth() == width)
    return success();
  return op->emitOpError() << name << " index must be ui" << width
                           << ", got " << type;
}

std::optional<APInt> mlir::velkir::getConstantIntValue(Value value) {
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (!def || !def->hasTrait<OpTrait::ConstantLike>())
    return std::nullopt;
  Attribute attr;
  if (auto constant = dyn_cast<arith::ConstantOp>(def))
    attr = constant.getProperties().value;
  else
    attr = def->getAttr("value");
  if (auto integer = dyn_cast_or_null<IntegerAttr>(attr))
    return integer.getValue();
  return std::nullopt;
}
