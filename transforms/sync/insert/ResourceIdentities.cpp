//===- ResourceIdentities.cpp - shared Buffers and their identities -------===//
//
// The alias closure adds to a class every declaration that a Tensor
// accessing a member may also select, until nothing changes. That fixed
// point is the union of the connected components (declarations linked by
// an accessed Tensor that may select them all) holding an original member,
// so it is computed with one union-find per class over the declarations of
// each distinct Tensor, looked up once.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/insert/ResourceIdentities.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Dominance.h"
#include "mlir/IR/IRMapping.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <functional>
#include <iterator>
#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Union-find over the declarations of one class.
class DeclarationClasses {
public:
  unsigned add(Value value) {
    auto [it, inserted] = index.try_emplace(value, parent.size());
    if (inserted) {
      parent.push_back(it->second);
      values.push_back(value);
    }
    return it->second;
  }
  unsigned find(unsigned x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  }
  void unite(unsigned a, unsigned b) {
    a = find(a);
    b = find(b);
    if (a != b)
      parent[b] = a;
  }
  std::optional<unsigned> lookup(Value value) const {
    auto it = index.find(value);
    if (it == index.end())
      return std::nullopt;
    return it->second;
  }
  llvm::ArrayRef<Value> getValues() const { return values; }

private:
  llvm::DenseMap<Value, unsigned> index;
  llvm::SmallVector<unsigned> parent;
  llvm::SmallVector<Value> values;
};

using DeclarationLists = llvm::DenseMap<Value, SmallVector<Value, 6>>;

/// Closes `members` over the declarations of the Tensors of the accesses
/// `selected` admits and over the groups of resources sharing bytes.
void closeOverAliases(llvm::ArrayRef<BufferAccess> accesses,
                      const DeclarationLists &declarations,
                      const SharedByteGroups &sharedByteGroups,
                      llvm::function_ref<bool(const BufferAccess &)> selected,
                      llvm::DenseSet<Value> &members) {
  DeclarationClasses classes;
  for (auto [member, first] : sharedByteGroups)
    classes.unite(classes.add(first), classes.add(member));
  for (const BufferAccess &access : accesses) {
    if (!selected(access))
      continue;
    auto found = declarations.find(access.tensor);
    if (found == declarations.end() || found->second.empty())
      continue;
    unsigned first = classes.add(found->second.front());
    for (Value declaration : found->second)
      classes.unite(first, classes.add(declaration));
  }
  llvm::DenseSet<unsigned> joined;
  for (Value member : members)
    if (std::optional<unsigned> position = classes.lookup(member))
      joined.insert(classes.find(*position));
  for (auto [position, value] : llvm::enumerate(classes.getValues()))
    if (joined.contains(classes.find(position)))
      members.insert(value);
}

/// Whether `resource` already is a run-time identity.
bool isIdentityValue(Value resource) {
  return isa_and_nonnull<BufferResourceOp, SyncMutexResourceOp>(
      resource.getDefiningOp());
}

} // namespace

void mlir::velkir::classifyResources(llvm::ArrayRef<BufferResourceUsage> usages,
                                     llvm::ArrayRef<BufferAccess> accesses,
                                     ResourceClasses &classes) {
  // A group of resources sharing bytes is classified as one resource, under
  // its first member; the closure below extends the classes to the others.
  classes.sharedByteGroups = groupSharedByteResources(usages);
  SharedByteResources grouped(classes.sharedByteGroups, usages, accesses);

  ResourceSet unitFlagResources =
      selectUnitFlagResources(grouped.usages, grouped.accesses);
  for (const BufferResourceUsage &usage : grouped.usages) {
    if (!usage.written)
      continue;
    auto countCore = [&](uint32_t core) {
      return llvm::count_if(usage.corePipes, [&](CoreEndpoint endpoint) {
        return endpoint.getCore() == core;
      });
    };
    if (countCore(kCubeCore) != 0 && countCore(kVectorCore) != 0)
      classes.crossCoreResources.insert(usage.resource);
    if (usage.corePipes.size() <= 1)
      continue;
    if (unitFlagResources.contains(usage.resource)) {
      classes.unitFlagResources.insert(usage.resource);
      continue;
    }
    if (countCore(kCubeCore) > 1) {
      classes.multiPipeResources.insert(usage.resource);
      classes.cubeMultiPipeResources.insert(usage.resource);
    }
    if (countCore(kVectorCore) > 1) {
      classes.multiPipeResources.insert(usage.resource);
      classes.vectorMultiPipeResources.insert(usage.resource);
    }
  }

  DeclarationLists declarations;
  for (const BufferAccess &access : accesses) {
    auto [it, inserted] = declarations.try_emplace(access.tensor);
    // The list is used as the search leaves it: the collection already
    // traced every accessed Tensor.
    if (inserted)
      (void)collectBufferDeclarations(access.tensor, it->second);
  }
  const SharedByteGroups &groups = classes.sharedByteGroups;
  for (auto [member, first] : groups)
    if (classes.unitFlagResources.contains(first))
      classes.unitFlagResources.insert(member);
  closeOverAliases(
      accesses, declarations, groups,
      [](const BufferAccess &) { return true; }, classes.crossCoreResources);
  closeOverAliases(
      accesses, declarations, groups,
      [](const BufferAccess &access) { return access.core == kCubeCore; },
      classes.cubeMultiPipeResources);
  closeOverAliases(
      accesses, declarations, groups,
      [](const BufferAccess &access) { return access.core != kCubeCore; },
      classes.vectorMultiPipeResources);
  classes.multiPipeResources.insert(classes.cubeMultiPipeResources.begin(),
                                    classes.cubeMultiPipeResources.end());
  classes.multiPipeResources.insert(classes.vectorMultiPipeResources.begin(),
                                    classes.vectorMultiPipeResources.end());
}

LogicalResult
mlir::velkir::refuseArgumentResources(Operation *function,
                                      const ResourceClasses &classes) {
  auto isArgument = [](Value value) { return isa<BlockArgument>(value); };
  if (llvm::none_of(classes.multiPipeResources, isArgument) &&
      llvm::none_of(classes.crossCoreResources, isArgument))
    return success();
  return function->emitError(kArgumentResourceMessage);
}

LogicalResult mlir::velkir::refuseCrossCoreSharedBytes(
    llvm::ArrayRef<BufferResourceUsage> usages,
    const ResourceClasses &classes) {
  bool refused = false;
  for (const BufferResourceUsage &usage : usages) {
    Value first = classes.sharedByteGroups.lookup(usage.resource);
    if (!first || first == usage.resource ||
        !classes.crossCoreResources.contains(first))
      continue;
    InFlightDiagnostic diagnostic =
        emitError(usage.resource.getLoc(), kCrossCoreSharedBytesMessage);
    diagnostic.attachNote(first.getLoc())
        << kCrossCoreSharedBytesNote << first;
    refused = true;
  }
  return failure(refused);
}

namespace {

/// A new `velkir.buffer_resource` of `resource` right after its definition.
Value createIdentity(Value resource) {
  Operation *definition = resource.getDefiningOp();
  OpBuilder builder(definition->getContext());
  builder.setInsertionPointAfter(definition);
  return builder
      .create<BufferResourceOp>(definition->getLoc(), builder.getI64Type(),
                                resource, UnitAttr())
      .getResult();
}

/// A copy of the first of `members` (a `velkir.make_memref` over a
/// `velkir.make_pointer`) in the nearest block dominating all their
/// definitions, before the first operation there that holds one of them:
/// roots placed over the same bytes in sibling regions (the branches of an
/// `scf.if`) have no member whose identity dominates the others. Null when
/// the copy's operands are not available there (a constant address is
/// copied along).
Value clonePlacedRootAbove(llvm::ArrayRef<Value> members,
                           DominanceInfo &dominance) {
  Block *common = members.front().getDefiningOp()->getBlock();
  for (Value member : members.drop_front()) {
    common = dominance.findNearestCommonDominator(
        common, member.getDefiningOp()->getBlock());
    if (!common)
      return {};
  }
  Operation *before = nullptr;
  for (Value member : members) {
    Operation *ancestor =
        common->findAncestorOpInBlock(*member.getDefiningOp());
    if (!ancestor)
      return {};
    if (!before || ancestor->isBeforeInBlock(before))
      before = ancestor;
  }
  auto memref = members.front().getDefiningOp<MakeMemRefOp>();
  if (!memref || memref->getNumOperands() == 0)
    return {};
  auto pointer = memref->getOperand(0).getDefiningOp<MakePointerOp>();
  if (!pointer)
    return {};
  for (Value operand : memref->getOperands().drop_front())
    if (!dominance.properlyDominates(operand, before))
      return {};
  for (Value operand : pointer->getOperands())
    if (!dominance.properlyDominates(operand, before) &&
        !operand.getDefiningOp<arith::ConstantOp>())
      return {};
  IRMapping mapping;
  OpBuilder builder(before);
  for (Value operand : pointer->getOperands())
    if (!dominance.properlyDominates(operand, before))
      mapping.map(operand,
                  builder.clone(*operand.getDefiningOp())->getResult(0));
  builder.clone(*pointer, mapping);
  Operation *copy = builder.clone(*memref, mapping);
  // The copy names the bytes for the identity only; it is no allocation.
  copy->removeAttr(attr::kBufferAllocation);
  return copy->getResult(0);
}

/// The member of `members` (in usage order) whose identity serves the whole
/// group: its definition dominates every other member's, and it is the
/// group's only existing identity when the group has one. Null when there
/// is no such member.
Value findGroupAnchor(llvm::ArrayRef<Value> members,
                      std::optional<DominanceInfo> &dominance) {
  if (llvm::any_of(members, [](Value m) { return !m.getDefiningOp(); }))
    return {};
  llvm::SmallVector<Value, 4> identities;
  llvm::copy_if(members, std::back_inserter(identities), isIdentityValue);
  if (identities.size() > 1)
    return {};
  if (!dominance) {
    auto function =
        members.front().getDefiningOp()->getParentOfType<func::FuncOp>();
    if (!function)
      return {};
    dominance.emplace(function);
  }
  auto dominatesAll = [&](Value anchor) {
    return llvm::all_of(members, [&](Value member) {
      return dominance->dominates(anchor.getDefiningOp(),
                                  member.getDefiningOp());
    });
  };
  if (!identities.empty())
    return dominatesAll(identities.front()) ? identities.front() : Value();
  auto found = llvm::find_if(members, dominatesAll);
  if (found != members.end())
    return *found;
  return clonePlacedRootAbove(members, *dominance);
}

} // namespace

void mlir::velkir::createResourceIdentities(
    llvm::ArrayRef<BufferResourceUsage> usages, const ResourceClasses &classes,
    llvm::DenseMap<Value, Value> &resourceIdentities) {
  auto needsIdentity = [&](Value resource) {
    return classes.multiPipeResources.contains(resource) ||
           classes.crossCoreResources.contains(resource);
  };
  // The members of each group sharing bytes, in usage order.
  llvm::DenseMap<Value, llvm::SmallVector<Value, 4>> groupMembers;
  for (const BufferResourceUsage &usage : usages)
    if (Value first = classes.sharedByteGroups.lookup(usage.resource))
      if (needsIdentity(usage.resource))
        groupMembers[first].push_back(usage.resource);
  std::optional<DominanceInfo> dominance;

  for (const BufferResourceUsage &usage : usages) {
    Value resource = usage.resource;
    if (!needsIdentity(resource) || resourceIdentities.count(resource))
      continue;
    if (Value first = classes.sharedByteGroups.lookup(resource)) {
      llvm::ArrayRef<Value> members = groupMembers[first];
      if (Value anchor = findGroupAnchor(members, dominance)) {
        Value identity =
            isIdentityValue(anchor) ? anchor : createIdentity(anchor);
        for (Value member : members)
          resourceIdentities[member] = identity;
        continue;
      }
    }
    if (isIdentityValue(resource)) {
      resourceIdentities[resource] = resource;
      continue;
    }
    // Block arguments were refused; the remaining declarations are
    // allocations and declared Buffers, all Tensors.
    if (!resource.getDefiningOp())
      continue;
    resourceIdentities[resource] = createIdentity(resource);
  }
}

void mlir::velkir::wrapLogicalBuffers(
    llvm::ArrayRef<BufferResourceUsage> usages,
    const llvm::DenseMap<Value, Value> &resourceIdentities) {
  for (const BufferResourceUsage &usage : usages) {
    Value resource = usage.resource;
    Value identity = resourceIdentities.lookup(resource);
    if (!identity || isIdentityValue(resource))
      continue;
    Operation *definition = resource.getDefiningOp();
    if (!definition)
      continue;
    OpBuilder builder(definition->getContext());
    builder.setInsertionPointAfter(definition);
    Operation *identityDefinition = identity.getDefiningOp();
    if (identityDefinition &&
        identityDefinition->getBlock() == definition->getBlock() &&
        definition->isBeforeInBlock(identityDefinition))
      builder.setInsertionPointAfter(identityDefinition);
    auto wrapper = builder.create<MakeBufOp>(
        resource.getLoc(), resource.getType(), resource, identity);
    wrapper->setAttr(attr::kBufferLogical, builder.getUnitAttr());
    Operation *wrapperOp = wrapper.getOperation();
    resource.replaceUsesWithIf(wrapper.getResult(), [&](OpOperand &use) {
      Operation *owner = use.getOwner();
      return owner != wrapperOp && !isa<BufferResourceOp>(owner);
    });
  }
}
