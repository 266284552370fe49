//===- IterationFactRelevance.cpp - loops whose iteration facts matter ----===//

#include "transforms/sync/proofs/IterationFactRelevance.h"

#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Region.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Values no proof asks about unless through a value of another type: loop
/// counters, offsets, integer tuples, tiles, layouts and GM Tensors.
bool isInertType(Type type) {
  if (isa<IntegerType, IndexType, velkir::ShapeType, velkir::StrideType,
          velkir::CoordType, velkir::TileType, velkir::LayoutType>(type))
    return true;
  auto tensor = dyn_cast<velkir::TensorType>(type);
  return tensor && tensor.getPointer().getMemloc() == MemLoc::gm;
}

/// Whether the use of a value as `operand` of `user` makes it a branch
/// condition, a loop bound or a control transfer, which the walks decide
/// on.
bool decidesControl(Operation *user, unsigned operand) {
  if (isa<scf::IfOp, scf::IndexSwitchOp>(user))
    return true;
  if (auto loop = dyn_cast<scf::ForOp>(user))
    return operand < loop.getNumControlOperands();
  if (isa<scf::ConditionOp>(user))
    return operand == 0;
  return user->getNumSuccessors() != 0;
}

class Dependents {
public:
  /// Adds `value`; false when it is one a proof may ask about.
  bool add(Value value) {
    if (!seen.insert(value).second)
      return true;
    if (!isInertType(value.getType()))
      return false;
    pending.push_back(value);
    return true;
  }

  /// Adds the results of `op` and the arguments of its regions' blocks.
  bool addResultsAndArguments(Operation *op) {
    for (Value result : op->getResults())
      if (!add(result))
        return false;
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (BlockArgument argument : block.getArguments())
          if (!add(argument))
            return false;
    return true;
  }

  /// Adds the results of `op` and the entry arguments it forwards `value`
  /// to.
  bool addForwarded(RegionArgumentForwardingOpInterface op, Value value) {
    for (Value result : op->getResults())
      if (!add(result))
        return false;
    for (Region &region : op->getRegions())
      if (!region.empty())
        for (BlockArgument argument : region.front().getArguments())
          if (op.getForwardedOperand(argument) == value && !add(argument))
            return false;
    return true;
  }

  /// Follows every value added until none is left; false as soon as one a
  /// proof may ask about depends on them.
  bool closeOverUses(Operation *loop) {
    while (!pending.empty()) {
      Value value = pending.pop_back_val();
      for (OpOperand &use : value.getUses()) {
        Operation *user = use.getOwner();
        // The condition of `loop` itself decides only whether the loop is
        // entered, which its walk asks under the first iteration's fact
        // whatever the answer here; the condition hands nothing on.
        if (isa<scf::ConditionOp>(user) && user->getParentOp() == loop &&
            use.getOperandNumber() == 0)
          continue;
        if (decidesControl(user, use.getOperandNumber()))
          return false;
        // An operation that forwards its operands to its region (a
        // `velkir.vf`, isolated from above) hands the value to the entry
        // arguments that receive it and to its results.
        if (auto forwarding =
                dyn_cast<RegionArgumentForwardingOpInterface>(user)) {
          if (!addForwarded(forwarding, value))
            return false;
          continue;
        }
        // A terminator hands the value to its parent: to the parent's
        // results and, for a loop, to the next iteration's arguments.
        // What a function returns stays outside it.
        bool terminator = user->hasTrait<OpTrait::IsTerminator>();
        Operation *holder = terminator ? user->getParentOp() : user;
        if (!holder)
          return false;
        if (terminator && holder->hasTrait<OpTrait::IsIsolatedFromAbove>())
          continue;
        if (!addResultsAndArguments(holder))
          return false;
      }
    }
    return true;
  }

private:
  llvm::DenseSet<Value> seen;
  llvm::SmallVector<Value> pending;
};

bool computeMayMatter(Operation *loop) {
  Dependents dependents;
  for (Region &region : loop->getRegions())
    for (Block &block : region)
      for (BlockArgument argument : block.getArguments())
        if (!dependents.add(argument))
          return true;
  return !dependents.closeOverUses(loop);
}

} // namespace

bool IterationFactRelevance::mayMatter(Operation *loop) {
  auto [it, inserted] = answers.try_emplace(loop, true);
  if (inserted)
    it->second = computeMayMatter(loop);
  return it->second;
}
