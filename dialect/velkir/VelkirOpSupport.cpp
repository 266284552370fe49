//===- VelkirOpSupport.cpp - checks shared by velkir op rules -------------===//

#include "dialect/velkir/VelkirOpSupport.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Matchers.h"

using namespace mlir;

// Checks shared by operation rules: two report a broken rule as a diagnostic and fail, while the
// constant lookup stays silent and answers with an empty optional.
LogicalResult mlir::velkir::verifyIndexFitsUnsigned(Operation *op, Type type,
                                                    unsigned width,
                                                    StringRef name) {
  auto integer = dyn_cast_or_null<IntegerType>(type);
  // Signedness counts as well as width: for width 32, ui32 passes while i32, si32 and ui64 fail; a
  // null type fails too.
  if (integer && integer.isUnsigned() && integer.getWidth() == width)
    return success();
  return op->emitOpError() << name << " index must be ui" << width
                           << ", got " << type;
}

std::optional<APInt> mlir::velkir::getConstantIntValue(Value value) {
  // A null value and a block argument both end up with no producer.
  Operation *producer = value ? value.getDefiningOp() : nullptr;
  if (!producer || !producer->hasTrait<OpTrait::ConstantLike>())
    return std::nullopt;
  // Folding a constant that lacks an inherent attribute (an unverified
  // `arith.constant` without `value`) reads the missing attribute and
  // crashes: such a producer is no constant to match.
  if (llvm::any_of(producer->getName().getAttributeNames(),
                   [&](StringAttr name) { return !producer->getAttr(name); }))
    return std::nullopt;
  APInt constant;
  // A splat vector or tensor constant matches too and yields its element; the APInt keeps the bit
  // width of the constant's type.
  if (!matchPattern(value, m_ConstantInt(&constant)))
    return std::nullopt;
  return constant;
}

LogicalResult velkir::verifyNoNestedModule(Operation *module, StringRef reader) {
  Operation *nested = nullptr;
  module->walk([&](Operation *op) {
    // The walk also visits its root, hence the exclusion. It is post-order, so with A holding B
    // holding C, the error lands on C.
    if (op == module || !isa<ModuleOp>(op))
      return WalkResult::advance();
    nested = op;
    return WalkResult::interrupt();
  });
  if (!nested)
    return success();
  return nested->emitError()
         << reader
         << " reads the functions of the module it is given, not of a module "
            "nested in it; give the nested module on its own";
}
