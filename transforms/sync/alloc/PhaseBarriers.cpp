//===- PhaseBarriers.cpp - cross-core phase barriers and phases -----------===//

#include "transforms/sync/alloc/PhaseBarriers.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/proofs/MemoLookup.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The deepest operand chain `isCoreUniformValue` follows.
constexpr unsigned kUniformDepthLimit = 32;
/// Flags of a barrier's handshakes lie in 0 to this value.
constexpr int64_t kMaxBarrierFlag = 15;

/// The integer a constant-like operation folds `value` to, when it fits a
/// signed 64-bit number; casts are not followed.
std::optional<int64_t> getFoldedConstantInt(Value value) {
  // m_Constant binds the attribute of a constant-like defining operation, so a block argument or a
  // computed value gives none. Values wider than 64 significant bits are refused before
  // getSExtValue. The result is sign-extended: an `i1` true reads as -1.
  if (!value)
    return std::nullopt;
  Attribute attr;
  if (!matchPattern(value, m_Constant(&attr)))
    return std::nullopt;
  auto integer = dyn_cast_or_null<IntegerAttr>(attr);
  if (!integer || integer.getValue().getSignificantBits() > 64)
    return std::nullopt;
  return integer.getValue().getSExtValue();
}

/// Whether `op` is left out when a block's operations are scanned for
/// barriers and their neighbours: a declaration or an effect-free operation,
/// in both cases without regions.
bool isTransparent(Operation *op) {
  // An operation with regions counts as significant even if its body has no effects, so an
  // `scf.if` between two handshakes prevents a match and can itself be the tail operation.
  return op->getNumRegions() == 0 &&
         (isSyncResourceDeclaration(op) || isMemoryEffectFree(op));
}

/// The nearest operation before the last one of `block` (its terminator)
/// that is not transparent; null when there is none.
Operation *findTailOperation(Block &block) {
  if (block.empty())
    return nullptr;
  // The last operation is skipped without being inspected, so the block must already have its
  // terminator. A block holding just that terminator gives null.
  for (Operation *op = block.back().getPrevNode(); op; op = op->getPrevNode())
    if (!isTransparent(op))
      return op;
  return nullptr;
}

/// The flag of a block-level arrive or wait of kind `OpT` with the given
/// mode and pipe; none for any other operation or a non-constant flag.
template <typename OpT>
std::optional<int64_t> getHandshakeFlag(Operation *op, uint32_t mode,
                                        orvenum::Pipe pipe) {
  auto handshake = dyn_cast<OpT>(op);
  if (!handshake || handshake.getMode() != mode ||
      uint32_t(handshake.getPipe()) != uint32_t(pipe))
    return std::nullopt;
  // Operand 0 is read as the flag. A flag that is not a foldable constant makes the handshake
  // unrecognizable, and with it the whole barrier.
  return getFoldedConstantInt(op->getOperand(0));
}

/// Whether `op` is a handshake of kind `OpT` on `flag`.
template <typename OpT>
bool isHandshakeOn(Operation *op, int64_t flag, uint32_t mode,
                   orvenum::Pipe pipe) {
  std::optional<int64_t> actual = getHandshakeFlag<OpT>(op, mode, pipe);
  return actual && *actual == flag;
}

/// The number of significant operations the barrier starting at `s[i]`
/// spans (8 or 10), or 0 when none starts there.
size_t matchBarrierAt(llvm::ArrayRef<Operation *> s, size_t i) {
  using orvenum::Pipe;
  size_t n = s.size();
  // The caller guarantees i + 8 <= s.size(), so this read is in range before the length is known.
  // In the 8-operation form position 6 holds the cube arrive on g; a vector arrive there means two
  // extra vector operations on x, which move the g pair to positions 8 and 9.
  bool longForm = isa<orvvec::SyncBlockArriveOp>(s[i + 6]);
  size_t length = longForm ? 10 : 8;
  if (i + length > n)
    return 0;
  if (!isa<orvcube::SyncAllOp>(s[i]) || !isa<orvvec::SyncAllOp>(s[i + 1]))
    return 0;
  // The three arrives supply the flags, and the waits are then compared with them: f goes from
  // vector to cube in mode 2, x stays within one core kind in mode 0, and g goes from cube back to
  // vector in mode 2.
  std::optional<int64_t> f =
      getHandshakeFlag<orvvec::SyncBlockArriveOp>(s[i + 2], 2, Pipe::mte3);
  std::optional<int64_t> x =
      getHandshakeFlag<orvcube::SyncBlockArriveOp>(s[i + 4], 0, Pipe::fixpipe);
  std::optional<int64_t> g = getHandshakeFlag<orvcube::SyncBlockArriveOp>(
      s[i + length - 2], 2, Pipe::mte3);
  if (!f || !x || !g)
    return 0;
  // Their bitwise OR read as unsigned bounds all three: negative flags fail.
  if ((uint64_t(*f) | uint64_t(*x) | uint64_t(*g)) >
      uint64_t(kMaxBarrierFlag))
    return 0;
  // The flags must differ pairwise, so that an arrive of one handshake cannot be taken for that of
  // another. For example f = 1, x = 2, g = 3 passes, while f = 1, x = 2, g = 1 is no barrier.
  if (*f == *x || *f == *g || *x == *g)
    return 0;
  if (!isHandshakeOn<orvcube::SyncBlockWaitOp>(s[i + 3], *f, 2, Pipe::s) ||
      !isHandshakeOn<orvcube::SyncBlockWaitOp>(s[i + 5], *x, 0, Pipe::s))
    return 0;
  if (longForm &&
      (!isHandshakeOn<orvvec::SyncBlockArriveOp>(s[i + 6], *x, 0,
                                                 Pipe::mte3) ||
       !isHandshakeOn<orvvec::SyncBlockWaitOp>(s[i + 7], *x, 0, Pipe::s)))
    return 0;
  if (!isHandshakeOn<orvvec::SyncBlockWaitOp>(s[i + length - 1], *g, 2,
                                              Pipe::s))
    return 0;
  return length;
}

} // namespace

bool mlir::velkir::isSyncResourceDeclaration(Operation *op) {
  if (!op)
    return false;
  if (isa<BufferResourceOp, SyncResourceOp, SyncMutexResourceOp,
          ResourceBoundaryOp>(op))
    return true;
  // `getAttr` reads the inherent attribute first, then the dictionary.
  return isa<AllocArrayOp>(op) && op->getAttr(attr::kRingCursor);
}

llvm::SmallVector<PhaseBarrier, 3>
mlir::velkir::findPhaseBarriers(Block &block) {
  llvm::SmallVector<PhaseBarrier, 3> barriers;
  llvm::SmallVector<Operation *, 32> significant;
  // Declarations and effect-free operations are dropped first, so constants or resource boundaries
  // placed between the handshakes do not break the fixed positions that the matcher indexes.
  for (Operation &op : block)
    if (!isTransparent(&op))
      significant.push_back(&op);
  size_t n = significant.size();
  // Writing the bound as a sum avoids unsigned wraparound when n is below 8, and it keeps the
  // matcher's first reads in range.
  for (size_t i = 0; i + 8 <= n;) {
    size_t length = matchBarrierAt(significant, i);
    if (!length) {
      ++i;
      continue;
    }
    barriers.push_back({significant[i], significant[i + length - 1]});
    // Skipping the whole match keeps barriers disjoint and in block order; `assignPhases` relies
    // on that order.
    i += length;
  }
  return barriers;
}

llvm::SmallVector<PhaseBarrier, 3>
mlir::velkir::findResettingPhaseBarriers(Block &block) {
  llvm::SmallVector<PhaseBarrier, 3> barriers = findPhaseBarriers(block);
  if (barriers.empty())
    return barriers;
  llvm::DenseMap<Operation *, unsigned> byFirst, byLast;
  for (auto [index, barrier] : llvm::enumerate(barriers)) {
    byFirst.try_emplace(barrier.first, index);
    byLast.try_emplace(barrier.last, index);
  }

  // One scan finds both neighbours of every boundary.
  struct BoundaryNeighbours {
    ResourceBoundaryOp boundary;
    Operation *previous = nullptr;
    Operation *next = nullptr;
  };
  llvm::SmallVector<BoundaryNeighbours, 4> boundaries;
  // Index of the first boundary whose following significant operation is still unknown. For A,
  // boundary, boundary, C, both entries get previous = A; on reaching C both get next = C and the
  // index moves from 0 to 2. Boundaries after the last significant operation keep a null next.
  size_t waitingForNext = 0;
  Operation *lastSignificant = nullptr;
  for (Operation &op : block) {
    if (isTransparent(&op)) {
      if (auto boundary = dyn_cast<ResourceBoundaryOp>(op))
        boundaries.push_back({boundary, lastSignificant, nullptr});
      continue;
    }
    for (size_t k = waitingForNext; k < boundaries.size(); ++k)
      boundaries[k].next = &op;
    waitingForNext = boundaries.size();
    lastSignificant = &op;
  }

  llvm::SmallVector<bool, 3> adjacent(barriers.size(), false);
  llvm::SmallVector<bool, 3> keep(barriers.size(), false);
  for (BoundaryNeighbours &entry : boundaries) {
    // A boundary belongs to the barrier it directly follows, otherwise to the one it directly
    // precedes. Between two back-to-back barriers it therefore counts for the earlier one. A
    // boundary touching neither is ignored.
    auto owner = byLast.end();
    if (entry.previous)
      owner = byLast.find(entry.previous);
    // Once `owner` holds an iterator of byFirst it must be compared with byFirst.end(), not
    // byLast.end(); the branch structure keeps the two maps' iterators apart.
    if (owner == byLast.end() && entry.next) {
      owner = byFirst.find(entry.next);
      if (owner == byFirst.end())
        continue;
    } else if (owner == byLast.end()) {
      continue;
    }
    unsigned index = owner->second;
    adjacent[index] = true;
    // Requests accumulate: with several boundaries at one barrier, a single one asking for the
    // reset is enough, whatever the others say.
    if (!keep[index])
      keep[index] = entry.boundary.getResetSyncId();
  }

  llvm::SmallVector<PhaseBarrier, 3> resetting;
  for (auto [index, barrier] : llvm::enumerate(barriers))
    if (!adjacent[index] || keep[index])
      resetting.push_back(barrier);
  return resetting;
}

bool mlir::velkir::bodyEndsWithResettingBarrier(Block &block) {
  Block *tail = &block;
  // When the tail is an `scf.if`, the search moves entirely into its then block, and barriers at
  // the top level of `block` no longer count.
  if (auto ifOp = dyn_cast_or_null<scf::IfOp>(findTailOperation(block)))
    if (!ifOp.getThenRegion().empty())
      tail = &ifOp.getThenRegion().front();
  llvm::SmallVector<PhaseBarrier, 3> barriers = findPhaseBarriers(*tail);
  if (barriers.empty())
    return false;
  // Resetting barriers are a subset of those found, so the last operation identifies whether the
  // final one survived. This does not check that nothing follows that barrier; `findPhasedLoop`
  // calls it after `isPhasedLoopBody` has established that.
  Operation *finalLast = barriers.back().last;
  return llvm::any_of(findResettingPhaseBarriers(*tail),
                      [&](const PhaseBarrier &barrier) {
                        return barrier.last == finalLast;
                      });
}

bool mlir::velkir::CoreUniformity::isCoreUniformValue(Value value,
                                                      unsigned depth) {
  if (!value || depth > kUniformDepthLimit)
    return false;
  // Depth is part of the key because the answer depends on how many steps remain: a value accepted
  // at depth 0 may be refused near the limit. Depth 32 is still examined, 33 gives false.
  return findOrCompute(memo, std::make_pair(value, depth),
                       [&] { return compute(value, depth); });
}

bool mlir::velkir::CoreUniformity::compute(Value value, unsigned depth) {
  unsigned next = depth + 1;
  if (auto argument = dyn_cast<BlockArgument>(value)) {
    Operation *owner = argument.getOwner()->getParentOp();
    // Function arguments are taken to be equal on all cores; this is an assumption, not something
    // derived from the IR.
    if (isa_and_nonnull<func::FuncOp>(owner))
      return true;
    auto loop = dyn_cast_or_null<scf::ForOp>(owner);
    // Argument 0 of an `scf.for` body is the induction variable, uniform when both bounds and the
    // step are. Iteration arguments are refused, since their values depend on what earlier
    // iterations yielded.
    if (!loop || argument.getArgNumber() != 0)
      return false;
    return isCoreUniformValue(loop.getLowerBound(), next) &&
           isCoreUniformValue(loop.getUpperBound(), next) &&
           isCoreUniformValue(loop.getStep(), next);
  }

  Operation *op = value.getDefiningOp();
  if (isa<arith::ConstantOp, GetBlockNumOp, GetBlockIdxOp>(op))
    return true;
  if (isa<GetSubBlockIdOp>(op))
    return false;
  if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
    unsigned index = cast<OpResult>(value).getResultNumber();
    // The condition matters as well as both yielded values: two uniform values still give
    // different results if cores take different branches.
    return isCoreUniformValue(ifOp.getCondition(), next) &&
           isCoreUniformValue(getIfYieldedValue(ifOp, false, index), next) &&
           isCoreUniformValue(getIfYieldedValue(ifOp, true, index), next);
  }
  if (auto load = dyn_cast<MemRefLoadOp>(op)) {
    if (op->getNumOperands() < 2)
      return false;
    Value source = op->getOperand(0);
    auto tensor = dyn_cast<velkir::TensorType>(source.getType());
    PointerType pointer = tensor ? tensor.getPointer() : PointerType();
    // A load qualifies when its source is directly a block argument of tensor type pointing to gm
    // and its second operand is uniform. A source produced by another operation is refused.
    return pointer && pointer.getMemloc() == MemLoc::gm &&
           isa<BlockArgument>(source) &&
           isCoreUniformValue(op->getOperand(1), next);
  }
  bool pureCarrier =
      isa<ExtractLayoutOp, ExtractPhysicalLayoutOp, ExtractShapeOp,
          ExtractStrideOp, ExtractDimOp, MakeShapeOp, MakeStrideOp,
          MakeLayoutOp, MakeCoordOp>(op) ||
      op->getName().getDialectNamespace() ==
          arith::ArithDialect::getDialectNamespace();
  // These operations compute their result from their operands alone, so uniformity carries over;
  // one without operands is uniform. Anything unlisted falls to false, the conservative answer.
  if (!pureCarrier || !isMemoryEffectFree(op))
    return false;
  return llvm::all_of(op->getOperands(), [&](Value operand) {
    return isCoreUniformValue(operand, next);
  });
}

bool mlir::velkir::isCoreUniformValue(Value value, unsigned depth) {
  // The cache is discarded on return. Repeated queries should share one `CoreUniformity` instead.
  CoreUniformity uniformity;
  return uniformity.isCoreUniformValue(value, depth);
}

bool mlir::velkir::isPhasedLoopBody(Block &block, Operation *stop,
                                    CoreUniformity &uniformity) {
  auto loop = dyn_cast_or_null<scf::ForOp>(block.getParentOp());
  if (!loop)
    return false;
  Operation *tail = findTailOperation(block);
  if (!tail)
    return false;

  Value guard;
  if (auto ifOp = dyn_cast<scf::IfOp>(tail)) {
    if (!ifOp.getElseRegion().empty() || ifOp.getThenRegion().empty())
      return false;
    Block &thenBlock = ifOp.getThenRegion().front();
    llvm::SmallVector<PhaseBarrier, 3> barriers = findPhaseBarriers(thenBlock);
    // A guarded barrier must be alone in the then block, and the loop below rejects significant
    // work before or after it, because such work would be skipped along with the barrier when the
    // guard is false.
    if (barriers.size() != 1)
      return false;
    Operation *first = barriers.front().first, *last = barriers.front().last;
    for (Operation &op : thenBlock) {
      if (op.hasTrait<OpTrait::IsTerminator>() || isMemoryEffectFree(&op) ||
          isSyncResourceDeclaration(&op))
        continue;
      bool afterFirst = &op == first || first->isBeforeInBlock(&op);
      bool beforeLast = &op == last || op.isBeforeInBlock(last);
      if (!afterFirst || !beforeLast)
        return false;
    }
    guard = ifOp.getCondition();
  } else {
    llvm::SmallVector<PhaseBarrier, 3> barriers = findPhaseBarriers(block);
    // The unguarded form allows several barriers, provided the last one ends the body. Trailing
    // effect-free operations and declarations do not matter.
    if (barriers.empty() || barriers.back().last != tail)
      return false;
  }

  // Every operation between the loop and `stop`, the loop included, must
  // keep all cores on the same path through the barriers.
  Operation *child = loop;
  Operation *cur = loop;
  while (cur && cur != stop) {
    if (auto ifOp = dyn_cast<scf::IfOp>(cur)) {
      // With a condition that differs between cores, some could reach the barriers while others
      // pass them by.
      if (!uniformity.isCoreUniformValue(ifOp.getCondition(), 0))
        return false;
    } else if (auto outer = dyn_cast<scf::ForOp>(cur)) {
      // The lower bound must be a non-negative constant and the step a positive one; the upper
      // bound is not examined here. A guard is tested against each enclosing loop as well as the
      // innermost.
      std::optional<int64_t> lower = getFoldedConstantInt(outer.getLowerBound());
      std::optional<int64_t> step = getFoldedConstantInt(outer.getStep());
      if (!lower || *lower < 0 || !step || *step <= 0)
        return false;
      if (guard && !holdsOnEveryNonFinalIteration(guard, outer, 0))
        return false;
      // The innermost loop is exempt because its body holds the phased work itself. An outer loop
      // may hold, besides the nest being climbed, just its terminator, effect-free operations and
      // declarations.
      if (cur != loop)
        for (Operation &op : *outer.getBody())
          if (&op != child && !op.hasTrait<OpTrait::IsTerminator>() &&
              !isMemoryEffectFree(&op) && !isSyncResourceDeclaration(&op))
            return false;
    } else {
      return false;
    }
    child = cur;
    cur = cur->getParentOp();
  }
  // Running out of parents before meeting `stop` also ends the climb, and then the block is not
  // nested in it.
  return cur == stop;
}

void mlir::velkir::findPhasedLoop(func::FuncOp func,
                                  llvm::ArrayRef<Operation *> endpointOps,
                                  PhaseScope &scope) {
  CoreUniformity uniformity;
  // Post-order visits inner loops before the loops around them, and a later match overwrites an
  // earlier one, which is how the outermost wins. With no endpoints the containment test holds for
  // any loop, so the last phased loop visited is taken.
  func->walk<WalkOrder::PostOrder>([&](scf::ForOp loop) {
    bool containsAll = llvm::all_of(endpointOps, [&](Operation *endpoint) {
      return endpoint != loop && loop->isProperAncestor(endpoint);
    });
    if (!containsAll ||
        !isPhasedLoopBody(*loop.getBody(), func, uniformity))
      return;
    Block &body = *loop.getBody();
    scope.block = &body;
    // This lists barriers at the top level of the body. A guarded barrier sits in a nested block,
    // so it does not appear here and shows up through `loopEndResets` alone. `phaseOf` stays
    // untouched until `assignPhases` runs.
    scope.barriers = findResettingPhaseBarriers(body);
    scope.loopMode = true;
    scope.loopEndResets = bodyEndsWithResettingBarrier(body);
  });
}

void mlir::velkir::assignPhases(PhaseScope &scope) {
  if (!scope.block)
    return;
  uint32_t phase = 0;
  for (Operation &op : *scope.block) {
    // The walk includes `op` itself, so nested operations share the phase of their top-level
    // ancestor.
    op.walk([&](Operation *nested) { scope.phaseOf[nested] = phase; });
    // The phase advances after numbering, which leaves the barrier's last operation in the earlier
    // phase. For A, barrier, B this gives 0, 0, 1. Comparing with just the next barrier requires
    // the list to be in block order.
    if (phase < scope.barriers.size() && &op == scope.barriers[phase].last)
      ++phase;
  }
}
