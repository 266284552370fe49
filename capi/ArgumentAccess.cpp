//===- ArgumentAccess.cpp - C API kernel argument access ------------------===//
//
// Which tensor arguments of a kernel function the kernel reads and writes.
// Every memory effect of an operation in the function names the value it
// acts on (or, without one, all operands of the operation); an operation
// without declared effects and without recursive effects counts as reading
// and writing all its operands. Each such value is traced back through
// views, loop-carried values and branch results to the entry-block
// arguments it comes from.
//
// The trace only follows values that stand for tensor storage (tensors,
// pointers, channels, and the memrefs of a lowered kernel), and only tensor
// arguments are marked. A lowered kernel reaches its tensors through GM
// allocations that name the argument by position (`velkir.arg_index`); the
// trace ends at such an allocation as at the argument itself. It is one
// worklist walk per access bit with one visited set, so the work is linear
// in the function's values and operands however long its view chains are.
//
//===----------------------------------------------------------------------===//

#include "capi/ModuleCheck.h"
#include "capi/Velkir.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/verify/TargetEffects.h"

#include "mlir/CAPI/IR.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"

#include <algorithm>

using namespace mlir;

namespace {

constexpr int32_t kReadBit = 1;
constexpr int32_t kWriteBit = 2;

/// Operand `index` of the terminator of the first block of `region`, or null
/// when there is no such operand.
Value terminatorOperand(Region &region, unsigned index) {
  if (region.empty())
    return {};
  Block &block = region.front();
  if (block.empty())
    return {};
  Operation *terminator = &block.back();
  if (index >= terminator->getNumOperands())
    return {};
  return terminator->getOperand(index);
}

/// Argument `index` of the scf.condition of a while loop (its operands after
/// the condition), or null.
Value conditionArgument(scf::WhileOp whileOp, unsigned index) {
  return terminatorOperand(whileOp.getBefore(), index + 1);
}

Value operandOrNull(Operation *op, unsigned index) {
  return index < op->getNumOperands() ? op->getOperand(index) : Value();
}

/// One trace of the seeds of one access bit to the kernel's arguments.
class ArgumentTrace {
public:
  ArgumentTrace(func::FuncOp function, MutableArrayRef<int32_t> access,
                int32_t bit)
      : entry(&function.getBody().front()), access(access), bit(bit) {}

  void run(ArrayRef<Value> seeds) {
    worklist.assign(seeds.begin(), seeds.end());
    while (!worklist.empty())
      visit(worklist.pop_back_val());
  }

private:
  void push(Value value) {
    if (value)
      worklist.push_back(value);
  }

  void visit(Value value) {
    if (!llvm::isa<velkir::TensorType, velkir::PointerType,
                   velkir::ChannelType, BaseMemRefType>(value.getType()))
      return;
    if (!visited.insert(value).second)
      return;
    if (auto arg = llvm::dyn_cast<BlockArgument>(value))
      return visitBlockArgument(arg);
    visitResult(llvm::cast<OpResult>(value));
  }

  void markArgument(uint64_t index) {
    if (index < access.size() &&
        llvm::isa<velkir::TensorType>(entry->getArgument(index).getType()))
      access[index] |= bit;
  }

  void visitBlockArgument(BlockArgument arg) {
    Block *block = arg.getOwner();
    unsigned index = arg.getArgNumber();
    if (block == entry)
      return markArgument(index);
    Operation *parent = block->getParentOp();
    if (auto forOp = llvm::dyn_cast_or_null<scf::ForOp>(parent)) {
      // Argument 0 is the induction variable; the rest are iteration values.
      if (index == 0)
        return;
      push(operandOrNull(forOp, 3 + index - 1));
      push(terminatorOperand(forOp.getRegion(), index - 1));
      return;
    }
    if (auto whileOp = llvm::dyn_cast_or_null<scf::WhileOp>(parent)) {
      if (block == &whileOp.getBefore().front()) {
        push(operandOrNull(whileOp, index));
        push(terminatorOperand(whileOp.getAfter(), index));
      } else {
        push(conditionArgument(whileOp, index));
      }
    }
  }

  void visitResult(OpResult result) {
    Operation *owner = result.getOwner();
    unsigned index = result.getResultNumber();
    if (auto ifOp = llvm::dyn_cast<scf::IfOp>(owner)) {
      push(terminatorOperand(ifOp.getThenRegion(), index));
      push(terminatorOperand(ifOp.getElseRegion(), index));
      return;
    }
    if (auto forOp = llvm::dyn_cast<scf::ForOp>(owner)) {
      push(operandOrNull(forOp, 3 + index));
      push(terminatorOperand(forOp.getRegion(), index));
      return;
    }
    if (auto whileOp = llvm::dyn_cast<scf::WhileOp>(owner)) {
      push(conditionArgument(whileOp, index));
      return;
    }
    if (auto alloc = llvm::dyn_cast<memref::AllocOp>(owner)) {
      if (auto position =
              alloc->getAttrOfType<IntegerAttr>(velkir::attr::kArgIndex);
          position && !position.getValue().isNegative())
        markArgument(position.getValue().getLimitedValue());
      return;
    }
    // Every result of any other operation comes from all its operands; an
    // operation is expanded once, whichever of its results is reached.
    if (!expanded.insert(owner).second)
      return;
    for (Value operand : owner->getOperands())
      push(operand);
  }

  Block *entry;
  MutableArrayRef<int32_t> access;
  int32_t bit;
  SmallVector<Value> worklist;
  llvm::DenseSet<Value> visited;
  llvm::DenseSet<Operation *> expanded;
};

/// Adds the values that `op` reads and writes to the seeds of each bit.
void collectEffectSeeds(Operation *op, func::FuncOp function,
                        SmallVectorImpl<Value> &readSeeds,
                        SmallVectorImpl<Value> &writeSeeds) {
  auto addOperands = [&](SmallVectorImpl<Value> &seeds) {
    seeds.append(op->operand_begin(), op->operand_end());
  };
  // A lowered instruction: the memrefs the target model says it accesses.
  if (std::optional<velkir::TargetInstructionEffects> lowered =
          velkir::getModelledMemRefAccesses(op)) {
    for (const velkir::TargetAccess &access : lowered->accesses) {
      if (access.reads)
        readSeeds.push_back(access.resource);
      if (access.writes)
        writeSeeds.push_back(access.resource);
    }
    return;
  }
  if (auto effectOp = llvm::dyn_cast<MemoryEffectOpInterface>(op)) {
    SmallVector<MemoryEffects::EffectInstance> effects;
    effectOp.getEffects(effects);
    for (const MemoryEffects::EffectInstance &effect : effects) {
      SmallVectorImpl<Value> *seeds = nullptr;
      if (llvm::isa<MemoryEffects::Read>(effect.getEffect()))
        seeds = &readSeeds;
      else if (llvm::isa<MemoryEffects::Write>(effect.getEffect()))
        seeds = &writeSeeds;
      else
        continue;
      // A symbol or no value at all stands for every operand.
      if (Value value = effect.getValue())
        seeds->push_back(value);
      else
        addOperands(*seeds);
    }
    return;
  }
  if (op == function.getOperation() ||
      op->hasTrait<OpTrait::HasRecursiveMemoryEffects>() ||
      op->getNumOperands() == 0)
    return;
  // Unknown effects: taken to read and write everything the operation gets.
  addOperands(readSeeds);
  addOperands(writeSeeds);
}

} // namespace

bool velkirInferKernelArgumentAccess(MlirOperation function, intptr_t count,
                                     int32_t *access) {
  if (mlirOperationIsNull(function) || count < 0 || (count != 0 && !access))
    return false;
  Operation *op = unwrap(function);
  std::optional<RegisteredOperationName> name = op->getRegisteredInfo();
  if (!name || name->getTypeID() != TypeID::get<func::FuncOp>())
    return false;
  auto funcOp = llvm::cast<func::FuncOp>(op);
  if (!velkir::capi::isVerified(funcOp) || funcOp.getBody().empty())
    return false;
  if (static_cast<intptr_t>(funcOp.getFunctionType().getNumInputs()) != count)
    return false;

  MutableArrayRef<int32_t> codes(access, static_cast<size_t>(count));
  std::fill(codes.begin(), codes.end(), 0);

  SmallVector<Value> readSeeds, writeSeeds;
  funcOp->walk([&](Operation *nested) {
    collectEffectSeeds(nested, funcOp, readSeeds, writeSeeds);
  });
  ArgumentTrace(funcOp, codes, kReadBit).run(readSeeds);
  ArgumentTrace(funcOp, codes, kWriteBit).run(writeSeeds);
  return true;
}
