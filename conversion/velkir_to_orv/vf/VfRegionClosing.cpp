//===- VfRegionClosing.cpp - closing lowered vector functions ===//
//
// `orvvec.vf` and `orvsimt.vf` are isolated regions, but the lowering builds
// them open: the body moves in as it is and keeps using the outer values,
// and the raw SIMD lowering may pass scalar constants in as operands. After
// every kernel is lowered, `closeVfRegion` makes each one closed again:
// scalar constants reaching the body (as operands or directly) are cloned
// to the start of its entry block, once each, and every other outer value
// becomes an extra operand with a matching entry-block argument. It works
// with a plain builder, outside any rewrite driver.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/Cleanups.h"

#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"


#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "llvm/ADT/MapVector.h"

using namespace mlir;

namespace {

/// Whether `value` is a scalar constant that can be re-created inside a
/// body: a one-result constant-like operation without operands or regions,
/// of index, integer or builtin floating-point type.
bool isSinkableScalarConstant(Value value) {
  Operation *def = value.getDefiningOp();
  if (!def || !def->hasTrait<OpTrait::ConstantLike>() ||
      def->getNumOperands() != 0 || def->getNumResults() != 1 ||
      def->getNumRegions() != 0)
    return false;
  Type type = value.getType();
  return type.isIntOrIndex() || isa<FloatType>(type);
}

/// The clone of constant `value` at the start of `block`, made once.
Value cloneConstantIntoBlock(Value value, Block *block, OpBuilder &builder,
                             llvm::DenseMap<Value, Value> &clones) {
  if (Value clone = clones.lookup(value))
    return clone;
  OpBuilder::InsertionGuard guard(builder);
  builder.setInsertionPointToStart(block);
  Value clone = builder.clone(*value.getDefiningOp())->getResult(0);
  clones[value] = clone;
  return clone;
}

/// Outer values used in the body, in order of first use, with their uses.
struct OuterValueUses {
  llvm::MapVector<Value, SmallVector<OpOperand *, 3>> constants;
  llvm::MapVector<Value, SmallVector<OpOperand *, 3>> others;
};

} // namespace

LogicalResult mlir::velkir::closeVfRegion(Operation *vf) {
  if (vf->getNumRegions() == 0 || vf->getRegion(0).empty())
    return success();
  Region &body = vf->getRegion(0);
  Block *entry = &body.front();
  OpBuilder builder(vf->getContext());
  llvm::DenseMap<Value, Value> clones;

  // Scalar constants passed in as operands are re-created in the body.
  if (vf->getNumOperands() == entry->getNumArguments()) {
    SmallVector<unsigned, 12> sunk;
    for (unsigned i = 0, e = vf->getNumOperands(); i < e; ++i) {
      Value operand = vf->getOperand(i);
      if (!isSinkableScalarConstant(operand))
        continue;
      Value clone = cloneConstantIntoBlock(operand, entry, builder, clones);
      entry->getArgument(i).replaceAllUsesWith(clone);
      sunk.push_back(i);
    }
    for (unsigned i : llvm::reverse(sunk)) {
      vf->eraseOperand(i);
      entry->eraseArgument(i);
    }
  }

  OuterValueUses uses;
  for (Block &block : body)
    for (Operation &top : block)
      top.walk([&](Operation *op) {
        for (OpOperand &operand : op->getOpOperands()) {
          Value value = operand.get();
          Region *owner = value.getParentRegion();
          if (owner && (owner == &body || body.isAncestor(owner)))
            continue;
          auto &table = isSinkableScalarConstant(value) ? uses.constants
                                                        : uses.others;
          table[value].push_back(&operand);
        }
      });

  for (auto &[value, slots] : uses.constants) {
    Value clone = cloneConstantIntoBlock(value, entry, builder, clones);
    for (OpOperand *slot : slots)
      slot->set(clone);
  }

  if (uses.others.empty())
    return success();
  SmallVector<Value> captured;
  for (auto &[value, slots] : uses.others) {
    BlockArgument argument = entry->addArgument(value.getType(), vf->getLoc());
    for (OpOperand *slot : slots)
      slot->set(argument);
    captured.push_back(value);
  }
  SmallVector<Value> operands(vf->getOperands());
  operands.append(captured);
  vf->setOperands(operands);
  return success();
}

LogicalResult mlir::velkir::closeVfRegions(Operation *root) {
  bool anyFailed = false;
  root->walk(
      [&](orvvec::VfOp vf) { anyFailed |= failed(closeVfRegion(vf)); });
  root->walk(
      [&](orvsimt::VfOp vf) { anyFailed |= failed(closeVfRegion(vf)); });
  return failure(anyFailed);
}
