//===- CrossCorePlanner.cpp - plans of the cross-core handoffs ------------===//

#include "transforms/sync/CrossCorePlanner.h"

#include "llvm/ADT/DenseSet.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

// Turns a function's Buffer accesses into handoff plans: resources are partitioned, ordered by
// declaration, filtered to groups shared by both cores with a writer, and each surviving group
// gets a plan with its accesses indexed by operation. The index stores pointers into the caller's
// access array, so that array must outlive the plans. `plan.resources` and `plan.accesses` must be
// set before the index is built.
void mlir::velkir::groupCrossCoreAccesses(CrossCoreHandoffPlan &plan) {
  llvm::DenseSet<Value> members(plan.resources.begin(), plan.resources.end());
  for (const BufferAccess &access : plan.accesses) {
    if (!members.contains(access.resource))
      continue;
    auto &list = plan.accessesByOperation[access.op];
    // Two accesses of one operation to the same Tensor keep only the first listed; different
    // Tensors are both kept.
    if (llvm::none_of(list, [&](const BufferAccess *listed) {
          return listed->tensor == access.tensor;
        }))
      list.push_back(&access);
  }
}

bool mlir::velkir::createCrossCorePlans(
    Operation *function, llvm::ArrayRef<BufferAccess> accesses,
    const llvm::DenseMap<Value, Value> *slotDeclarations,
    llvm::SmallVectorImpl<HandoffRecord> *handoffRecords,
    SyncProofContext &context, CrossCorePlans &result) {
  std::optional<llvm::SmallVector<ResourceGroup, 1>> groups =
      partitionCrossCoreResources(accesses);
  if (!groups)
    return false;

  BufferResourceNumbering numbering;
  numberBufferResources(function, numbering);
  // A resource missing from the numbering gets 0, so no numbered resource sorts before it.
  auto numberOf = [&](Value v) -> uint32_t {
    auto found = numbering.find(v);
    return found == numbering.end() ? 0 : found->second;
  };
  // Members are sorted before the groups, because the group order below compares front members.
  // Groups numbered {5, 2} and {3} become {2, 5} and {3}, in that order. Stable sorting keeps ties
  // in their incoming order.
  for (ResourceGroup &group : *groups)
    std::stable_sort(group.begin(), group.end(), [&](Value a, Value b) {
      return numberOf(a) < numberOf(b);
    });
  std::stable_sort(groups->begin(), groups->end(),
                   [&](const ResourceGroup &a, const ResourceGroup &b) {
                     return numberOf(a.front()) < numberOf(b.front());
                   });

  // The plans borrow the groups: keep only the cross-core ones, then fix
  // the list before any plan refers to it.
  for (ResourceGroup &group : *groups) {
    // The flags are gathered over the whole group, so the cores may touch different members of it.
    // A group that both cores only read needs no plan.
    llvm::DenseSet<Value> members(group.begin(), group.end());
    bool cube = false, vector = false, writes = false;
    for (const BufferAccess &access : accesses) {
      if (!members.contains(access.resource))
        continue;
      cube |= access.core == 1;
      vector |= access.core == 0;
      writes |= access.writes;
    }
    if (cube && vector && writes)
      result.groups.push_back(std::move(group));
  }

  for (const ResourceGroup &group : result.groups) {
    auto plan = std::make_unique<CrossCoreHandoffPlan>(function);
    plan->resources = group;
    plan->accesses = accesses;
    plan->slotDeclarations = slotDeclarations;
    plan->handoffRecords = handoffRecords;
    plan->proofContext = &context;
    // Must follow the assignments above, since it reads the plan's resources and accesses.
    groupCrossCoreAccesses(*plan);
    result.plans.push_back(std::move(plan));
  }
  return true;
}
