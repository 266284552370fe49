//===- VfGroups.cpp - VF scopes and groups of the layout inference --------===//

#include "transforms/layout/VfGroups.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// VF scopes and groups
//===----------------------------------------------------------------------===//

static bool isVectorMode(StringRef mode) {
  return mode == "simd" || mode == "simt";
}

bool mlir::velkir::hasVectorModeAttr(Operation *op) {
  auto mode = op->getAttrOfType<StringAttr>(attr::kVfMode);
  return mode && isVectorMode(mode.getValue());
}

/// The scope open at `op` within its own block. One forward scan of the
/// block answers every operation in it; an operation inserted after the scan
/// misses the memo and triggers a new scan of its block.
static Operation *openScopeInBlock(LayoutInferenceState &state,
                                   Operation *op) {
  auto it = state.openVfScopes.find(op);
  if (it != state.openVfScopes.end())
    return it->second;
  Operation *open = nullptr;
  for (Operation &current : *op->getBlock()) {
    if (isa<VfScopeBeginOp>(current))
      open = &current;
    else if (isa<VfScopeEndOp>(current))
      open = nullptr;
    state.openVfScopes[&current] = open;
  }
  return state.openVfScopes.lookup(op);
}

Operation *mlir::velkir::enclosingVfScope(LayoutInferenceState &state,
                                          Operation *op) {
  for (Operation *current = op; current; current = current->getParentOp()) {
    // A scope never spans an operation isolated from above (a function is
    // not inside a scope opened around it); stopping there also keeps the
    // walk inside the function being inferred, instead of scanning the
    // module's block once per function.
    if (!current->getBlock() ||
        current->hasTrait<OpTrait::IsIsolatedFromAbove>())
      return nullptr;
    if (Operation *scope = openScopeInBlock(state, current))
      return scope;
  }
  return nullptr;
}

/// The open scope at `op` when its mode is SIMD or SIMT.
static std::optional<VfScopeBeginOp> vectorScope(LayoutInferenceState &state,
                                                 Operation *op) {
  auto scope =
      dyn_cast_or_null<VfScopeBeginOp>(enclosingVfScope(state, op));
  if (scope && isVectorMode(scope.getMode()))
    return scope;
  return std::nullopt;
}

/// Whether `op` or an operation containing it carries a SIMD or SIMT mode.
static bool hasVectorModeAncestor(LayoutInferenceState &state, Operation *op) {
  SmallVector<Operation *, 8> path;
  bool answer = false;
  for (Operation *current = op; current; current = current->getParentOp()) {
    auto it = state.vfModeAncestors.find(current);
    if (it != state.vfModeAncestors.end()) {
      answer = it->second;
      break;
    }
    path.push_back(current);
    if (hasVectorModeAttr(current)) {
      answer = true;
      break;
    }
  }
  // Every operation on the path is inside the answering one (or above the
  // top when nothing was found), so all share the answer.
  for (Operation *visited : path)
    state.vfModeAncestors[visited] = answer;
  return answer;
}

bool mlir::velkir::isInVf(LayoutInferenceState &state, Operation *op) {
  return vectorScope(state, op).has_value() ||
         hasVectorModeAncestor(state, op);
}

std::optional<int64_t> mlir::velkir::vfGroupOf(LayoutInferenceState &state,
                                               Operation *op) {
  if (std::optional<VfScopeBeginOp> scope = vectorScope(state, op))
    return static_cast<int64_t>(scope->getGroup());
  for (Operation *current = op; current; current = current->getParentOp()) {
    if (!hasVectorModeAttr(current))
      continue;
    if (auto group = current->getAttrOfType<IntegerAttr>(attr::kVfGroup))
      return group.getInt();
  }
  return std::nullopt;
}

void mlir::velkir::recordVfGroup(LayoutInferenceState &state, Operation *op) {
  if (std::optional<int64_t> group = vfGroupOf(state, op))
    state.vfGroupOps.try_emplace(*group, op);
}

Operation *mlir::velkir::vfGroupAnchor(LayoutInferenceState &state,
                                       Operation *op) {
  if (std::optional<int64_t> group = vfGroupOf(state, op))
    if (Operation *first = state.vfGroupOps.lookup(*group))
      return first;
  return op;
}
