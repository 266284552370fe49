//===- PendingAccess.cpp - operations on pending Buffer accesses ----------===//

#include "transforms/sync/verify/PendingAccess.h"

#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"

#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

bool mlir::velkir::arePathsExclusive(IntegerEqualityEngine &engine,
                                     llvm::ArrayRef<ControlFact> first,
                                     llvm::ArrayRef<ControlFact> second) {
  for (const ControlFact &a : first)
    for (const ControlFact &b : second)
      if (a.polarity != b.polarity &&
          provesSameCondition(engine, a, b.condition,
                              getConditionKey(engine, b)))
        return true;
  return false;
}

void mlir::velkir::retireCompletedPending(PlanState &state, Operation *op) {
  llvm::erase_if(state, [&](const PendingAccess &record) {
    return completesPipe(op, record.access->endpoint()) ||
           (record.handedOff &&
            completesPipe(op, record.handoffAccess->endpoint()));
  });
}

void mlir::velkir::retirePendingOnPipe(PlanState &state,
                                       CoreEndpoint endpoint) {
  llvm::erase_if(state, [&](const PendingAccess &record) {
    return record.access->endpoint() == endpoint ||
           (record.handedOff && record.handoffAccess->endpoint() == endpoint);
  });
}

bool mlir::velkir::isEquivalentPending(const PendingAccess &a,
                                       const PendingAccess &b) {
  if (a.access != b.access)
    return false;
  if (a.widened || b.widened)
    return true;
  return a.accessLoops == b.accessLoops &&
         a.handoffAccess == b.handoffAccess &&
         a.handoffLoops == b.handoffLoops && a.handedOff == b.handedOff;
}

bool mlir::velkir::isTensorInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                                            BufferSyncCoverage &coverage,
                                            Value tensor) {
  return llvm::none_of(loops, [&](Operation *loop) {
    return coverage.proofContext.variesWithLoop(tensor, loop);
  });
}

bool mlir::velkir::isInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                                      BufferSyncCoverage &coverage,
                                      const PendingAccess &record) {
  return isTensorInvariantInLoops(loops, coverage, record.access->tensor);
}

/// The single Buffer declaration `tensor` denotes, or null.
static Value getSingleDeclaration(Value tensor) {
  SmallVector<Value, 2> declarations;
  if (!collectBufferDeclarations(tensor, declarations) ||
      declarations.size() != 1)
    return Value();
  return declarations.front();
}

bool mlir::velkir::denoteOneSingleDeclaration(Value a, Value b) {
  Value declaration = getSingleDeclaration(a);
  return declaration && declaration == getSingleDeclaration(b);
}

bool mlir::velkir::denoteOneSingleDeclaration(BufferSyncCoverage &coverage,
                                              Value a, Value b) {
  auto singleDeclaration = [&](Value tensor) {
    auto [found, inserted] =
        coverage.singleDeclarations.try_emplace(tensor, Value());
    if (inserted)
      found->second = getSingleDeclaration(tensor);
    return found->second;
  };
  Value declaration = singleDeclaration(a);
  return declaration && declaration == singleDeclaration(b);
}

bool mlir::velkir::proveLockHandoffCompletion(
    BufferSyncCoverage &coverage, const PendingAccess &record,
    llvm::ArrayRef<const BufferAccess *> candidates,
    llvm::ArrayRef<ControlFact> currentPath, const IterationFacts &facts) {
  if (candidates.empty() || !coverage.scopedAccesses)
    return false;
  // The path test needs the engine; the tests that need none come first.
  if (record.handoffAccess->endpoint() == candidates.front()->endpoint())
    return record.handedOff &&
           !arePathsExclusive(coverage.selectionEngine, record.path,
                              currentPath);
  auto handoff = coverage.accessesOfOp.find(record.handoffAccess->op);
  if (handoff == coverage.accessesOfOp.end() || handoff->second.empty())
    return false;
  const ScopedAccessIndex &scoped = *coverage.scopedAccesses;
  auto isScopedPair = [&](const BufferAccess *u, const BufferAccess *v) {
    return v->core == u->core && v->resource == u->resource &&
           scoped.isScopedAccess(u->op, u->tensor) &&
           scoped.isScopedAccess(v->op, v->tensor);
  };
  if (llvm::none_of(handoff->second, [&](const BufferAccess *u) {
        return llvm::any_of(candidates, [&](const BufferAccess *v) {
          return isScopedPair(u, v);
        });
      }))
    return false;
  if (arePathsExclusive(coverage.selectionEngine, record.path, currentPath))
    return false;

  ControlFacts combined(currentPath.begin(), currentPath.end());
  combined.append(record.path.begin(), record.path.end());
  for (const BufferAccess *u : handoff->second)
    for (const BufferAccess *v : candidates) {
      if (!isScopedPair(u, v))
        continue;
      bool invariant =
          isTensorInvariantInLoops(record.handoffLoops, coverage, u->tensor);
      if (record.widened) {
        if (denoteOneSingleDeclaration(coverage, u->tensor, v->tensor))
          return true;
        continue;
      }
      if (proveResourceAccessEquality(coverage.proofContext, u->tensor,
                                      v->tensor, combined, invariant, facts,
                                      record.handoffLoops)
              .proved)
        return true;
    }
  return false;
}
