//===- PhaseBarriers.h - cross-core phase barriers and phases ---*- C++ -*-===//
//
// A kernel running on the cube core and the vector cores may split its work
// into phases with cross-core barriers: both cores' `sync_all` followed by a
// fixed handshake of block-level arrives and waits. A counter whose
// endpoints all lie between two such barriers is complete once the second
// one is passed, so its sync ID may serve again after it. These queries
// find the barriers of a block, decide which of them reset the sync-ID
// lifetimes, number the phases of a block, recognize a loop whose whole body
// is one phase sequence, and decide which integer values are the same on
// every core. None of them changes the IR or emits a diagnostic.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_PHASEBARRIERS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_PHASEBARRIERS_H

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <utility>

namespace mlir {
namespace velkir {

/// Whether `op` only declares a synchronization resource: a Buffer, counter
/// or mutex resource, a resource boundary, or a ring-cursor array.
bool isSyncResourceDeclaration(Operation *op);

/// The first and last operation of one recognized barrier sequence, both
/// top-level operations of the same block.
struct PhaseBarrier {
  Operation *first = nullptr;
  Operation *last = nullptr;
};

/// The block whose operations are numbered by phase and its resetting
/// barriers in block order. An operation without a `phaseOf` entry is in
/// phase 0; with k barriers the phases run from 0 to k.
struct PhaseScope {
  Block *block = nullptr;
  llvm::SmallVector<PhaseBarrier, 3> barriers;
  llvm::DenseMap<Operation *, uint32_t> phaseOf;
  /// The block is the body of a phased loop.
  bool loopMode = false;
  /// The phased loop's body ends with a resetting barrier.
  bool loopEndResets = true;

  /// The phase of `op` (0 when it was never numbered).
  uint32_t getPhase(Operation *op) const { return phaseOf.lookup(op); }
};

/// The barrier sequences among the top-level operations of `block`.
llvm::SmallVector<PhaseBarrier, 3> findPhaseBarriers(Block &block);

/// The barriers of `block` that reset sync-ID lifetimes: those no resource
/// boundary stands next to, and those with a neighbouring boundary that
/// asks for the reset.
llvm::SmallVector<PhaseBarrier, 3> findResettingPhaseBarriers(Block &block);

/// Whether the final barrier at the end of `block` (or at the end of the
/// then block of a trailing `scf.if`) is a resetting one.
bool bodyEndsWithResettingBarrier(Block &block);

/// Decides whether integer values are the same on every core. Answers are
/// memoized per (value, depth), so one instance serves a whole analysis.
class CoreUniformity {
public:
  /// Whether `value` is the same on every core. Callers pass depth 0.
  bool isCoreUniformValue(Value value, unsigned depth);

private:
  bool compute(Value value, unsigned depth);
  llvm::DenseMap<std::pair<Value, unsigned>, bool> memo;
};

/// `CoreUniformity::isCoreUniformValue` with a cache of its own.
bool isCoreUniformValue(Value value, unsigned depth);

/// Whether `block` is the body of a phased loop below `stop`: an `scf.for`
/// whose body ends with a barrier (or a guarded one that runs on every
/// iteration but the last), nested in `stop` only through core-uniform
/// `scf.if`s and well-formed `scf.for`s that hold nothing else.
bool isPhasedLoopBody(Block &block, Operation *stop,
                      CoreUniformity &uniformity);

/// Points `scope` at the outermost phased loop of `func` that contains
/// every operation of `endpointOps`; leaves it alone when there is none.
void findPhasedLoop(func::FuncOp func, llvm::ArrayRef<Operation *> endpointOps,
                    PhaseScope &scope);

/// Fills `scope.phaseOf` from its block and barriers: the operations of a
/// barrier carry the phase before it.
void assignPhases(PhaseScope &scope);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_PHASEBARRIERS_H
