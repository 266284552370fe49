//===- LaunchBounds.cpp - block counts a kernel is launched with ----------===//
//
// One walk per module: the symbol uses of the module's scope are collected
// once and sorted to the functions they name. A function's bounds exist
// only when every use of its symbol is the callee of a `velkir.kernel_launch`
// with a constant block count in 1..2147483647.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/LaunchBounds.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/IntegerValues.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/SmallVector.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The largest accepted block count.
constexpr int64_t kMaxBlockCount = 2147483647;

/// What the uses of one function's symbol have shown so far.
struct LaunchState {
  bool failed = false;
  bool used = false;
  bool counted = false;
  int64_t minimum = 0;
  int64_t maximum = 0;

  /// Adds one use of `name`.
  void addUse(const SymbolTable::SymbolUse &use, StringAttr name) {
    if (failed)
      return;
    used = true;
    auto launch = dyn_cast<KernelLaunchOp>(use.getUser());
    auto ref = dyn_cast<FlatSymbolRefAttr>(use.getSymbolRef());
    auto callee = launch ? launch->getAttrOfType<FlatSymbolRefAttr>(
                               launch.getCalleeAttrName())
                         : FlatSymbolRefAttr();
    if (!launch || !ref || !callee || callee.getAttr() != name ||
        launch->getNumOperands() < 1) {
      failed = true;
      return;
    }
    std::optional<int64_t> count =
        getConstantIntThroughCasts(launch->getOperand(0));
    if (!count || *count < 1 || *count > kMaxBlockCount) {
      failed = true;
      return;
    }
    minimum = counted ? std::min(minimum, *count) : *count;
    maximum = counted ? std::max(maximum, *count) : *count;
    counted = true;
  }
};

/// The bounds of `function` against the uses of its symbol within `scope`,
/// one symbol-use walk for this function alone (functions that are not
/// direct children of their module).
std::optional<LaunchBounds> computeAlone(Operation *function, ModuleOp scope) {
  auto name =
      function->getAttrOfType<StringAttr>(SymbolTable::getSymbolAttrName());
  if (!name)
    return std::nullopt;
  std::optional<SymbolTable::UseRange> uses =
      SymbolTable::getSymbolUses(function, scope);
  if (!uses)
    return std::nullopt;
  LaunchState state;
  for (const SymbolTable::SymbolUse &use : *uses)
    state.addUse(use, name);
  if (state.failed || !state.used)
    return std::nullopt;
  return LaunchBounds{state.minimum, state.maximum};
}
} // namespace

LaunchBoundsTable::LaunchBoundsTable(Operation *root) {
  if (!root)
    return;
  llvm::SmallVector<ModuleOp> modules;
  root->walk([&](ModuleOp module) { modules.push_back(module); });
  for (ModuleOp module : modules) {
    // The functions directly in this module, by name; their uses are those
    // of the module's scope whose root reference names them.
    llvm::DenseMap<StringAttr, llvm::SmallVector<Operation *, 1>> byName;
    llvm::SmallVector<Operation *> nested;
    module.walk([&](func::FuncOp function) {
      if (function->getParentOp() == module.getOperation()) {
        if (StringAttr name = function.getSymNameAttr())
          byName[name].push_back(function);
      } else if (function->getParentOfType<ModuleOp>() == module) {
        nested.push_back(function);
      }
    });
    for (Operation *function : nested)
      if (std::optional<LaunchBounds> bounds = computeAlone(function, module))
        this->bounds[function] = *bounds;
    if (byName.empty())
      continue;
    std::optional<SymbolTable::UseRange> uses =
        SymbolTable::getSymbolUses(&module.getBodyRegion());
    // Uses that cannot be collected (an unknown operation that may hold
    // references) give no bounds to any function of the module.
    if (!uses)
      continue;
    llvm::DenseMap<StringAttr, LaunchState> states;
    for (const SymbolTable::SymbolUse &use : *uses) {
      StringAttr root = use.getSymbolRef().getRootReference();
      if (byName.count(root))
        states[root].addUse(use, root);
    }
    for (auto &[name, functions] : byName) {
      auto found = states.find(name);
      if (found == states.end() || found->second.failed || !found->second.used)
        continue;
      for (Operation *function : functions)
        this->bounds[function] =
            LaunchBounds{found->second.minimum, found->second.maximum};
    }
  }
}

std::optional<LaunchBounds>
LaunchBoundsTable::lookup(Operation *function) const {
  auto found = bounds.find(function);
  if (found == bounds.end())
    return std::nullopt;
  return found->second;
}

std::optional<LaunchBounds>
mlir::velkir::getKernelLaunchBounds(Operation *function,
                                    const LaunchBoundsTable *table) {
  if (!table || !function)
    return std::nullopt;
  return table->lookup(function);
}
