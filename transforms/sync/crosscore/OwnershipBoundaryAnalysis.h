//===- OwnershipBoundaryAnalysis.h - ownership versions for verification -*- C++ -*-===//
//
// The cross-core verification reads the ownership versions the planner
// would build for a group of resources: which core owns the Buffer in each
// version, which accesses and sites make it up, which publication it
// consumes, and which versions continue each other. `OwnershipBoundaryAnalysis`
// builds one plan over the given resources and accesses exactly as the
// planner does, runs the ownership analysis on it and exposes the results
// in the verification's terms. It changes no IR.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPBOUNDARYANALYSIS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPBOUNDARYANALYSIS_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

#include <memory>

namespace mlir {
namespace velkir {

/// One site of a version: where ownership is taken and given back, and
/// through which Tensor.
struct VersionUse {
  Operation *first = nullptr;
  Operation *last = nullptr;
  Value tensor;
};

/// A publication a version consumes, with its condition in the analysis's
/// predicate algebra.
struct VersionPublication {
  Operation *operation = nullptr;
  PredicateId condition = kTruePredicate;
};

/// One ownership version as the verification reads it.
struct BoundaryVersion {
  uint32_t core = 0;
  Operation *firstReadOp = nullptr;
  Operation *lastReadOp = nullptr;
  /// Indices into the access list of the accesses of the version's
  /// operations to the resources.
  llvm::SmallVector<unsigned, 6> accesses;
  llvm::SmallVector<VersionUse, 1> uses;
  llvm::SmallVector<VersionPublication, 1> publications;
};

class OwnershipBoundaryAnalysis {
public:
  /// Groups the accesses of `resources` by operation (an operation lists a
  /// Tensor once).
  OwnershipBoundaryAnalysis(Operation *function,
                            llvm::ArrayRef<Value> resources,
                            llvm::ArrayRef<BufferAccess> accesses);
  ~OwnershipBoundaryAnalysis();

  /// Runs the ownership analysis; false after its error diagnostic.
  bool run();

  Operation *function = nullptr;
  llvm::SmallVector<Value, 6> resources;
  llvm::ArrayRef<BufferAccess> accesses;
  llvm::DenseMap<Operation *, llvm::SmallVector<const BufferAccess *, 6>>
      accessesByOperation;
  llvm::SmallVector<BoundaryVersion> versions;
  /// Per version: the versions it continues, and that continue it.
  llvm::SmallVector<llvm::SmallVector<unsigned, 12>, 1> predecessors;
  llvm::SmallVector<llvm::SmallVector<unsigned, 12>, 1> successors;
  /// The last version of every accessing operation.
  llvm::DenseMap<Operation *, unsigned> versionOfOp;
  /// The peer access operations of every accessing operation the analysis
  /// reached (an empty list when no access of the other core precedes it).
  llvm::DenseMap<Operation *, llvm::SmallVector<Operation *, 2>> opLinks;
  /// Loops a handoff treats as re-entered before an owner.
  llvm::DenseSet<Operation *> precedingLoops;

  DominanceInfo &getDominance() { return plan->dominance; }
  ControlPredicateAlgebra &getPredicates() { return plan->predicates; }
  CrossCoreHandoffPlan &getPlan() { return *plan; }

private:
  std::unique_ptr<SyncProofContext> context;
  std::unique_ptr<CrossCoreHandoffPlan> plan;
};

/// The boundary analyses of one function's verification, one per group of
/// resources: the stages that read the same group share its analysis.
class OwnershipBoundaryAnalyses {
public:
  /// The analysis of `group` over `accesses`, built and run on first use;
  /// null after the error diagnostic of its run (a failed run is not kept).
  OwnershipBoundaryAnalysis *get(Operation *function,
                                 llvm::ArrayRef<Value> group,
                                 llvm::ArrayRef<BufferAccess> accesses);
  /// The analysis of `group` kept so far, or null.
  OwnershipBoundaryAnalysis *lookup(llvm::ArrayRef<Value> group) const;

private:
  /// By the first resource of the group (groups do not overlap).
  llvm::DenseMap<Value, std::unique_ptr<OwnershipBoundaryAnalysis>> byGroup;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPBOUNDARYANALYSIS_H
