//===- BufferAccessModel.cpp - Buffer accesses of a function -------------===//

#include "transforms/sync/proofs/BufferAccessModel.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/kernel/VfEffects.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ResourceRoots.h"

#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/STLExtras.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

// Decides which tensors take part in Buffer synchronization. A null value, a type other than
// TensorType, a tensor without a pointer and one in `gm` or `ssbuf` all give false; a tensor in
// another memory location gives true.
bool mlir::velkir::isBufferTensor(Value value) {
  // The null test has to come before `getType()`, which may not be called on a null Value.
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  if (!tensor)
    return false;
  PointerType pointer = tensor.getPointer();
  if (!pointer)
    return false;
  MemLoc memloc = pointer.getMemloc();
  return memloc != MemLoc::gm && memloc != MemLoc::ssbuf;
}

namespace {

/// Attributes the access of `op` to `tensor` to the first enclosing lock
/// scope of its own queue that locks the same resource.
void attributeToLockScope(BufferAccessCollector &collector, Operation *op,
                          Value tensor, CoreEndpoint endpoint) {
  BufferLockScopeModel &model = collector.proofContext.lockModel;
  for (uint32_t position : lookupAccessList(model.scopesAroundOp, op)) {
    if (position >= model.lockScopes.size())
      continue;
    const LockScopeRecord &scope = model.lockScopes[position];
    // The cheap field comparisons run before the resource proof. A scope without a release
    // operation, or one held by another queue, cannot cover this access.
    if (!scope.releaseOperation || scope.getEndpoint() != endpoint)
      continue;
    // A failed proof only rules out this scope; the search goes on with the remaining ones, and an
    // access that matches none stays unrecorded in the index.
    if (!collector.proofContext.proveSameResource(tensor, scope.identity))
      continue;
    // Returning after the first match keeps an access inside nested scopes of one resource from
    // being counted in more than one of them.
    recordScopedAccess(collector.scopedAccesses, op, tensor, scope);
    return;
  }
}

} // namespace

// Answers from what `recordScopedAccess` stored: `op` must be listed in a scope whose tensors
// include this very `tensor` value. Another tensor value over the same resource does not match
// unless it was recorded too.
bool ScopedAccessIndex::isScopedAccess(Operation *op, Value tensor) const {
  auto it = scopesOfOp.find(op);
  if (it == scopesOfOp.end())
    return false;
  return llvm::any_of(it->second, [&](uint32_t position) {
    return position < scopes.size() &&
           llvm::is_contained(scopes[position].tensors, tensor);
  });
}

// Merges the effects over every place `value` occupies in `op`. A `VfOp` is judged by its summary
// attribute alone, any other operation by its memory effect interface; with neither available, or
// a null `value`, both flags stay false.
TensorOperandEffects mlir::velkir::getTensorOperandEffects(Operation *op,
                                                           Value value) {
  TensorOperandEffects result;
  if (isa<VfOp>(op)) {
    // The summary array as it stands, complete or not: the masks of every
    // operand position it covers that holds `value`.
    auto masks = dyn_cast_or_null<ArrayAttr>(op->getAttr(attr::kVfArgEffects));
    if (!masks || !value)
      return result;
    // The smaller size bounds the loop, so a summary of 3 masks on 5 operands covers operands 0 to
    // 2 and neither array is read past its end.
    unsigned count = std::min<size_t>(masks.size(), op->getNumOperands());
    for (unsigned index = 0; index < count; ++index) {
      auto mask = dyn_cast<IntegerAttr>(masks[index]);
      // No early exit here, because one value may fill several operands: masks 1 and 2 on two such
      // positions add up to a read and a write.
      if (!mask || op->getOperand(index) != value)
        continue;
      // Bit 0 reads, bit 1 writes, whatever the element's width.
      const llvm::APInt &bits = mask.getValue();
      // The width is tested first because an APInt may not be indexed past its width. An i8 mask
      // of 3 sets both flags; a one-bit mask can only report a read.
      result.reads |= bits.getBitWidth() > 0 && bits[0];
      result.writes |= bits.getBitWidth() > 1 && bits[1];
    }
    return result;
  }
  auto interface = dyn_cast<MemoryEffectOpInterface>(op);
  if (!interface)
    return result;
  SmallVector<MemoryEffects::EffectInstance> effects;
  interface.getEffects(effects);
  for (const MemoryEffects::EffectInstance &effect : effects) {
    // `getValue` resolves an operand slot to the value it holds; symbol
    // and value-less instances give null.
    if (!value || effect.getValue() != value)
      continue;
    // Other effect kinds, such as allocate and free, set neither flag, so they do not count as
    // accesses.
    if (isa<MemoryEffects::Read>(effect.getEffect()))
      result.reads = true;
    else if (isa<MemoryEffects::Write>(effect.getEffect()))
      result.writes = true;
  }
  return result;
}

std::optional<TensorOperandEffects>
mlir::velkir::getBufferTensorEffects(Operation *op, Value value) {
  if (!isBufferTensor(value))
    return std::nullopt;
  TensorOperandEffects effects = getTensorOperandEffects(op, value);
  if (!effects.reads && !effects.writes)
    return std::nullopt;
  return effects;
}

// Adds one access and folds it into the summary of its resource. `usageIndex` maps a resource to
// its position in `usages`, so the two must always be passed as a pair and grow together.
void mlir::velkir::recordBufferAccess(
    llvm::DenseMap<Value, unsigned> &usageIndex,
    llvm::SmallVectorImpl<BufferResourceUsage> &usages,
    llvm::SmallVectorImpl<BufferAccess> &accesses, Operation *op,
    Value resource, Value tensor, CoreEndpoint endpoint,
    TensorOperandEffects effects) {
  // The size before the push is the position the new entry will get: the third distinct resource
  // is mapped to 2.
  auto [it, inserted] = usageIndex.try_emplace(resource, usages.size());
  if (inserted) {
    BufferResourceUsage usage;
    usage.resource = resource;
    usages.push_back(std::move(usage));
  }
  // This reference is taken after the push, which may reallocate `usages`.
  BufferResourceUsage &usage = usages[it->second];
  usage.written |= effects.writes;
  if (!llvm::is_contained(usage.corePipes, endpoint))
    usage.corePipes.push_back(endpoint);

  // Accesses are not deduplicated, unlike the endpoints above: each call appends one record.
  BufferAccess access;
  access.op = op;
  access.resource = resource;
  access.tensor = tensor;
  access.core = endpoint.getCore();
  access.pipe = endpoint.getPipe();
  access.reads = effects.reads;
  access.writes = effects.writes;
  accesses.push_back(access);
}

SharedByteGroups mlir::velkir::groupSharedByteResources(
    llvm::ArrayRef<BufferResourceUsage> usages) {
  llvm::SmallVector<Value> resources;
  resources.reserve(usages.size());
  for (const BufferResourceUsage &usage : usages)
    resources.push_back(usage.resource);
  return groupSharedByteResources(resources);
}

// Maps each resource that shares bytes to the first of its group. With `first` = {0, 1, 0},
// resources 0 and 2 both map to resource 0, while resource 1 has no entry.
SharedByteGroups
mlir::velkir::groupSharedByteResources(llvm::ArrayRef<Value> resources) {
  SharedByteGroups groups;
  if (resources.size() < 2)
    return groups;
  llvm::SmallVector<unsigned> first = groupOverlappingRoots(resources);
  llvm::SmallVector<bool> shared(resources.size(), false);
  for (unsigned position = 0; position < resources.size(); ++position)
    if (first[position] != position)
      shared[position] = shared[first[position]] = true;
  for (unsigned position = 0; position < resources.size(); ++position)
    if (shared[position])
      groups[resources[position]] = resources[first[position]];
  return groups;
}

// Presents each group as a single resource, named by its first member. Without groups the inputs
// are used as they are and nothing is merged.
mlir::velkir::SharedByteResources::SharedByteResources(
    const SharedByteGroups &groups,
    llvm::ArrayRef<BufferResourceUsage> usages,
    llvm::ArrayRef<BufferAccess> accesses)
    : usages(usages), accesses(accesses) {
  if (groups.empty())
    return;
  // A resource outside the groups looks up as a null Value and stands for itself.
  auto representative = [&](Value resource) {
    Value first = groups.lookup(resource);
    return first ? first : resource;
  };
  llvm::DenseMap<Value, unsigned> index;
  for (const BufferResourceUsage &usage : usages) {
    Value resource = representative(usage.resource);
    auto [it, inserted] = index.try_emplace(resource, mergedUsages.size());
    if (inserted) {
      mergedUsages.emplace_back();
      mergedUsages.back().resource = resource;
    }
    // A group counts as written when one member is, and gets the union of the endpoints. A root
    // written on one core and another read on the other thus become one written resource with both
    // cores.
    BufferResourceUsage &into = mergedUsages[it->second];
    into.written |= usage.written;
    for (CoreEndpoint endpoint : usage.corePipes)
      if (!llvm::is_contained(into.corePipes, endpoint))
        into.corePipes.push_back(endpoint);
  }
  // Only the resource is replaced; order and number stay, so a position means the same access in
  // both lists.
  mergedAccesses.assign(accesses.begin(), accesses.end());
  for (BufferAccess &access : mergedAccesses)
    access.resource = representative(access.resource);
  // The parameters hide the members of the same name, hence `this->`.
  this->usages = mergedUsages;
  this->accesses = mergedAccesses;
}

void mlir::velkir::recordScopedAccess(ScopedAccessIndex &index, Operation *op,
                                      Value tensor,
                                      const LockScopeRecord &scope) {
  // The acquire operation is the key of a scope, so later accesses under the same acquire join the
  // existing record.
  auto [found, added] = index.scopeOfAcquire.try_emplace(
      scope.acquireOperation, static_cast<uint32_t>(index.scopes.size()));
  uint32_t position = found->second;
  if (added) {
    LockScopeAccesses record;
    record.core = uint32_t(scope.core);
    record.pipe = uint32_t(scope.pipe);
    record.acquire = scope.acquireOperation;
    record.release = scope.releaseOperation;
    record.resource = scope.identity;
    record.condition = scope.guard;
    index.scopes.push_back(std::move(record));
  }
  LockScopeAccesses &record = index.scopes[position];
  if (!llvm::is_contained(record.tensors, tensor))
    record.tensors.push_back(tensor);
  // The tensor is recorded before this exit, so a second tensor of the same operation is kept,
  // while the scope's position enters `scopesOfOp` only once per operation.
  if (llvm::is_contained(record.ops, op))
    return;
  record.ops.push_back(op);
  index.scopesOfOp[op].push_back(position);
}

void mlir::velkir::collectBufferAccesses(BufferAccessCollector &collector,
                                         Operation *op) {
  // A VF body is accounted for by its `velkir.vf` alone.
  if (op->getParentOfType<VfOp>())
    return;
  // An operation without a core and pipe is performed by no queue and contributes no access.
  std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op);
  if (!endpoint)
    return;
  // Unknown, missing, mis-sized or malformed summaries (an element that is
  // not an i8 mask of the read and write bits) are all incomplete.
  if (isa<VfOp>(op)) {
    // This must precede the operand loop, since `getTensorOperandEffects` accepts a partial
    // summary and would silently miss accesses.
    if (!readVfArgEffects(op)) {
      op->emitError(kIncompleteVfEffectsMessage);
      collector.failed = true;
      return;
    }
  }

  for (Value value : op->getOperands()) {
    std::optional<TensorOperandEffects> effects =
        getBufferTensorEffects(op, value);
    if (!effects)
      continue;

    SmallVector<Value, 6> resources;
    // Continuing lets the other operands still be recorded and diagnosed; `failed` keeps the
    // overall result negative.
    if (!collector.declarations.collect(value, resources)) {
      op->emitError(kUnresolvedTensorResourceMessage);
      collector.failed = true;
      continue;
    }
    attributeToLockScope(collector, op, value, *endpoint);

    // A tensor that may stand for two resources yields two accesses with the same operation,
    // tensor and effects.
    for (Value resource : resources)
      recordBufferAccess(collector.usageIndex, collector.usages,
                         collector.accesses, op, resource, value, *endpoint,
                         *effects);
  }
}

void mlir::velkir::collectFunctionBufferAccesses(
    BufferAccessCollector &collector, Operation *function) {
  // The default walk is post-order: nested regions block by block before
  // the operation that holds them, the function itself last.
  function->walk([&](Operation *op) { collectBufferAccesses(collector, op); });
}

// The walk does not stop at an error, so several can be reported in one run; after a false result
// the collected lists may be incomplete.
bool mlir::velkir::FunctionBufferAccesses::collect(Operation *function) {
  collectFunctionBufferAccesses(collector, function);
  return !failed;
}
