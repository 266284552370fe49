//===- VelkirOpSupport.cpp - checks shared by velkir op rules -------------===//

#include "dialect/velkir/VelkirOpSupport.h"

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
