//===- CoreClassification.cpp - the core of every operation ---------------===//
//
// Classification of one operation by the core it runs on, and the pruning
// that strips the operations of the other core from one half of a split
// mixed kernel.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/CoreClassification.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Dominance.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Transforms/CSE.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringSwitch.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// Number of extra prune rounds allowed when a round still made progress.
constexpr unsigned kMaxExtraPruneRounds = 8;

// Matches on the namespace string, so it also answers for unregistered operations. Every other
// dialect, `orvscalar`, `arith` and `scf` among them, comes out Neutral.
OpCoreClass classByDialect(Operation *op) {
  StringRef dialect = op->getName().getDialectNamespace();
  if (dialect == orvcube::OrvCubeDialect::getDialectNamespace())
    return OpCoreClass::Aic;
  if (dialect == orvvec::OrvVecDialect::getDialectNamespace() ||
      dialect == orvsimt::OrvSimtDialect::getDialectNamespace())
    return OpCoreClass::Aiv;
  return OpCoreClass::Neutral;
}

// Every role other than `aic` maps to Aiv, so a role added to the enum would land on the vector
// side silently.
OpCoreClass classOfRole(CoreRole role) {
  return role == CoreRole::aic ? OpCoreClass::Aic : OpCoreClass::Aiv;
}

/// The class of a scalar store whose `core` property is optional.
OpCoreClass classOfOptionalRole(Operation *op, std::optional<CoreRole> role) {
  // The typed property wins. The string attribute is consulted only when the property is absent,
  // and a string other than "aic" or "aiv" falls through to Shared.
  if (role)
    return classOfRole(*role);
  if (auto core = op->getAttrOfType<StringAttr>(attr::kCore)) {
    if (core.getValue() == "aic")
      return OpCoreClass::Aic;
    if (core.getValue() == "aiv")
      return OpCoreClass::Aiv;
  }
  return OpCoreClass::Shared;
}

bool isVfOp(Operation *op) { return isa<orvvec::VfOp, orvsimt::VfOp>(op); }

// Only collects, so the caller can erase operations afterwards without disturbing the walk. Nested
// operations come before the one that holds them.
void collectPostOrder(Operation *root, SmallVectorImpl<Operation *> &ops,
                      OpPredicate pred) {
  root->walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (pred(op))
      ops.push_back(op);
  });
}

size_t countPostOrder(Operation *root, OpPredicate pred) {
  size_t count = 0;
  root->walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (pred(op))
      ++count;
  });
  return count;
}
} // namespace

// The first matching test decides, so the order matters: special cases and name-based tests come
// before the dialect fallback. An `orvscalar` operation that no test names ends up Neutral,
// because `classByDialect` does not list that dialect.
OpCoreClass mlir::velkir::classifyOpCore(Operation *op) {
  // A debug dump runs on the core that owns the dumped memory.
  if (auto dump = dyn_cast<orvscalar::DumpTensorOp>(op)) {
    // Memory space 1 gives Aiv and space 0 gives Neutral. Any other number, and a buffer whose
    // space yields no number, gives Aic.
    std::optional<int64_t> space = orvenum::getMemRefSpaceNumber(
        cast<BaseMemRefType>(dump.getBuffer().getType()));
    if (space && *space == 1)
      return OpCoreClass::Aiv;
    if (space && *space == 0)
      return OpCoreClass::Neutral;
    return OpCoreClass::Aic;
  }
  // Intra-block synchronization helpers are known by name only: they need
  // not be registered operations.
  StringRef name = op->getName().getStringRef();
  // Both the name and the attribute are required. Without the attribute, such an operation goes on
  // to the dialect lookup and becomes Neutral, since `velkir` belongs to neither core.
  if ((name == "velkir.intrablock_init" || name == "velkir.intrablock_call") &&
      op->hasAttr(attr::kIntraBlock))
    return OpCoreClass::Shared;
  // An unregistered operation has no C++ class for the typed tests below to match, so its
  // namespace alone settles the class.
  if (!op->isRegistered())
    return classByDialect(op);
  if (isa<AllocArrayOp>(op) && op->hasAttr(attr::kIntraBlock))
    return OpCoreClass::Shared;
  if (auto store = dyn_cast<orvscalar::DebugStoreScalarOp>(op))
    return classOfOptionalRole(op, store.getCore());
  if (auto store = dyn_cast<orvscalar::MemRefStoreOp>(op))
    return classOfOptionalRole(op, store.getCore());
  if (auto store = dyn_cast<orvscalar::StoreDevOp>(op))
    return classOfRole(store.getCore());
  if (isa<orvscalar::CubeBusyWaitOp>(op))
    return OpCoreClass::Aic;
  if (isa<orvscalar::VecBusyWaitOp>(op))
    return OpCoreClass::Aiv;
  if (isa<orvscalar::LoadDevOp>(op))
    return OpCoreClass::Shared;
  // Atomics are tied to the vector core whatever memory they address; no role is read from them,
  // unlike the stores above.
  if (isa<orvscalar::AtomicAddOp, orvscalar::AtomicSubOp,
          orvscalar::AtomicExchOp, orvscalar::AtomicMaxOp,
          orvscalar::AtomicMinOp, orvscalar::AtomicAndOp, orvscalar::AtomicOrOp,
          orvscalar::AtomicXorOp, orvscalar::AtomicIncOp,
          orvscalar::AtomicDecOp, orvscalar::AtomicCasOp>(op))
    return OpCoreClass::Aiv;
  if (auto xcomm = dyn_cast<orvscalar::XcommInitOp>(op))
    return classOfRole(xcomm.getCore());
  if (auto write = dyn_cast<orvscalar::WriteNbiOp>(op))
    return classOfRole(write.getCore());
  if (auto read = dyn_cast<orvscalar::ReadNbiOp>(op))
    return classOfRole(read.getCore());
  if (auto drain = dyn_cast<orvscalar::XcommDrainOp>(op))
    return classOfRole(drain.getCore());
  return classByDialect(op);
}

bool mlir::velkir::isAicCoreOp(Operation *op) {
  return classifyOpCore(op) == OpCoreClass::Aic;
}

bool mlir::velkir::isAivCoreOp(Operation *op) {
  return classifyOpCore(op) == OpCoreClass::Aiv;
}

// Accepts a handshake of any mode, whereas `isCrossCoreHandshake` also requires mode 2.
bool mlir::velkir::isBlockHandshake(Operation *op) {
  return isa<orvvec::SyncBlockArriveOp, orvvec::SyncBlockWaitOp,
             orvcube::SyncBlockArriveOp, orvcube::SyncBlockWaitOp>(op);
}

/// A block handshake in mode 2 pairs the two cores, so both halves need it.
static bool isCrossCoreHandshake(Operation *op) {
  if (auto sync = dyn_cast<orvvec::SyncBlockArriveOp>(op))
    return sync.getMode() == 2;
  if (auto sync = dyn_cast<orvvec::SyncBlockWaitOp>(op))
    return sync.getMode() == 2;
  if (auto sync = dyn_cast<orvcube::SyncBlockArriveOp>(op))
    return sync.getMode() == 2;
  if (auto sync = dyn_cast<orvcube::SyncBlockWaitOp>(op))
    return sync.getMode() == 2;
  return false;
}

// This predicate and `isAivSideOp` are not complements. An `orvvec` block arrive in mode 2
// satisfies both, the same operation in another mode only `isAivSideOp`, and a Shared or Neutral
// operation neither.
bool mlir::velkir::isAicSideOp(Operation *op) {
  return isAicCoreOp(op) || isCrossCoreHandshake(op);
}

bool mlir::velkir::isAivSideOp(Operation *op) {
  return isAivCoreOp(op) || isCrossCoreHandshake(op);
}

bool mlir::velkir::isVectorComputeOp(Operation *op) {
  if (!op->isRegistered() || op->getName().getDialectNamespace() !=
                                 orvvec::OrvVecDialect::getDialectNamespace())
    return false;
  // This is a list of exclusions, so a new `orvvec` operation counts as compute until it is added
  // here, and `wrapVectorRunsInUnitLoops` will then move it into loops.
  return !isa<
      orvvec::CopyGM2UBOp, orvvec::CopyGM2UBLoopOp, orvvec::CopyGM2UBNDDMAOp,
      orvvec::CopyUB2GMOp, orvvec::CopyUB2L1Op, orvvec::CopyUB2L1StridedOp,
      orvvec::SetCopyPadValOp, orvvec::GetBufOp, orvvec::ReleaseBufOp,
      orvvec::SyncNotifyOp, orvvec::SyncWaitOp, orvvec::SyncAllOp,
      orvvec::SyncPipeOp, orvvec::SyncIntraArriveOp, orvvec::SyncIntraWaitOp,
      orvvec::SyncBlockArriveOp, orvvec::SyncBlockWaitOp, orvvec::MemBarOp,
      orvvec::InitOp, orvvec::VfOp, orvvec::VfYieldOp>(op);
}

// The search starts at the parent, so a VF operation is not inside its own body. That lets
// `eraseDeadForeignOps` remove a whole VF while leaving the contents of a surviving one alone.
bool mlir::velkir::isInsideVfBody(Operation *op) {
  for (Operation *parent = op->getParentOp(); parent;
       parent = parent->getParentOp())
    if (isVfOp(parent))
      return true;
  return false;
}

void mlir::velkir::eraseDeadForeignOps(Operation *root, OpPredicate pred) {
  auto isDeadForeign = [&](Operation *op) {
    return op->use_empty() && pred(op) && !isInsideVfBody(op);
  };
  // A worklist gives the result of repeated sweeps: erasing an operation can
  // only make its operands' producers dead, so only those are looked at
  // again.
  SmallVector<Operation *, 32> worklist;
  collectPostOrder(root, worklist, isDeadForeign);
  llvm::DenseSet<Operation *> erased;
  for (size_t i = 0; i < worklist.size(); ++i) {
    Operation *op = worklist[i];
    // The `erased` test has to come first: a worklist entry may point to freed memory, and
    // `isDeadForeign` would dereference it. The second test is repeated because an entry may have
    // been queued while it still had other users.
    if (erased.contains(op) || !isDeadForeign(op))
      continue;
    SmallVector<Operation *, 4> producers;
    // Producers are read before the erase because the operand list disappears with the operation.
    // Block arguments have no defining operation and are skipped.
    for (Value operand : op->getOperands())
      if (Operation *producer = operand.getDefiningOp())
        producers.push_back(producer);
    // The walk covers `op` and everything nested in it, since erasing `op` frees those operations
    // too and the worklist may still hold them.
    op->walk([&](Operation *nested) { erased.insert(nested); });
    op->dropAllUses();
    op->erase();
    // A producer with two users is queued after the first user goes and rejected as still used,
    // then queued again after the second goes and erased. The same pointer can therefore appear
    // several times.
    for (Operation *producer : producers)
      if (!erased.contains(producer))
        worklist.push_back(producer);
  }
}

void mlir::velkir::forwardForeignLoopCarriedValues(Operation *root,
                                                   OpPredicate pred) {
  SmallVector<scf::ForOp, 8> loops;
  // Post-order handles inner loops first. If an outer loop yields an inner result that is replaced
  // by a foreign initial value, the outer yield then refers to that foreign operation directly and
  // is rewritten in its turn.
  root->walk<WalkOrder::PostOrder>(
      [&](scf::ForOp loop) { loops.push_back(loop); });
  for (scf::ForOp loop : loops) {
    auto yield = cast<scf::YieldOp>(loop.getBody()->getTerminator());
    for (unsigned j = 0, e = loop.getNumRegionIterArgs(); j < e; ++j) {
      // A yielded block argument has no producer, so a value merely passed through the loop is
      // left as it is.
      Operation *producer = yield.getOperand(j).getDefiningOp();
      if (!producer || !(producer->hasAttr(attr::kSplitMixForeignXcommInit) ||
                         pred(producer)))
        continue;
      Value init = loop.getInitArgs()[j];
      // With the initial value yielded, each trip sees the same carried value, and the loop result
      // equals it even for zero trips. The foreign producer loses its use in the yield, so a later
      // `eraseDeadForeignOps` can remove it once its other uses are gone.
      yield->setOperand(j, init);
      loop.getResult(j).replaceAllUsesWith(init);
    }
  }
}

void mlir::velkir::removeWriteOnlyBuffers(func::FuncOp func) {
  bool erasedAny = true;
  // Another sweep is needed because erasing one buffer can free another. If buffer A is stored as
  // an element of buffer B, that store is not a write to A; once B and its stores are gone, A may
  // be write-only.
  while (erasedAny) {
    erasedAny = false;
    SmallVector<memref::AllocOp, 8> allocs;
    func->walk<WalkOrder::PostOrder>(
        [&](memref::AllocOp alloc) { allocs.push_back(alloc); });
    for (memref::AllocOp alloc : allocs) {
      if (alloc->hasAttr(attr::kKeepWriterOnly))
        continue;
      Value buffer = alloc.getResult();
      SmallVector<Operation *, 8> writers;
      bool onlyWritten = true;
      for (OpOperand &use : buffer.getUses()) {
        Operation *user = use.getOwner();
        // Operand 1 of `memref.store` is the destination. As operand 0 the buffer itself is the
        // stored value and escapes, so it must stay. Deallocation does not read the contents and
        // counts as a writer; any other user, such as a load or a view, keeps the buffer.
        bool isWriter =
            (isa<memref::StoreOp>(user) && use.getOperandNumber() == 1) ||
            isa<memref::DeallocOp>(user);
        if (!isWriter) {
          onlyWritten = false;
          break;
        }
        writers.push_back(user);
      }
      if (!onlyWritten)
        continue;
      // Users go before the allocation, because an operation must not be destroyed while its
      // result still has uses.
      for (Operation *writer : writers)
        writer->erase();
      alloc->erase();
      erasedAny = true;
    }
  }
}

void mlir::velkir::wrapVectorRunsInUnitLoops(func::FuncOp func) {
  // Blocks are listed before anything changes, so the bodies of the loops created below are not
  // themselves visited.
  SmallVector<Block *, 16> blocks;
  func->walk<WalkOrder::PostOrder>([&](Operation *op) {
    for (Region &region : op->getRegions())
      for (Block &block : region)
        blocks.push_back(&block);
  });
  for (Block *block : blocks) {
    // Only the immediate parent counts: a block directly under `scf.for` is skipped, but the body
    // of an `scf.if` inside that loop is still processed.
    if (isa_and_nonnull<scf::ForOp>(block->getParentOp()))
      continue;
    SmallVector<SmallVector<Operation *, 4>, 4> runs;
    SmallVector<Operation *, 4> current;
    for (Operation &op : *block) {
      if (op.hasTrait<OpTrait::IsTerminator>())
        continue;
      if (isVectorComputeOp(&op)) {
        current.push_back(&op);
        continue;
      }
      if (!current.empty())
        runs.push_back(std::move(current));
      // A moved-from vector has an unspecified state, so it is cleared before the next run is
      // gathered.
      current.clear();
    }
    if (!current.empty())
      runs.push_back(std::move(current));
    for (ArrayRef<Operation *> run : runs) {
      // The new loop has no results, so a value defined in it cannot be used after it. One outside
      // user therefore leaves the whole run in place. A use nested in a region of a member counts
      // as inside, which is why `insideRun` climbs the parents.
      llvm::SmallPtrSet<Operation *, 8> members(run.begin(), run.end());
      auto insideRun = [&](Operation *user) {
        for (Operation *at = user; at; at = at->getParentOp())
          if (members.contains(at))
            return true;
        return false;
      };
      bool usedOutside = llvm::any_of(run, [&](Operation *op) {
        return llvm::any_of(op->getUsers(),
                            [&](Operation *user) { return !insideRun(user); });
      });
      if (usedOutside)
        continue;
      Location loc = run.front()->getLoc();
      // The bounds and the loop go in front of the first member. The run is contiguous, so
      // operands defined earlier still dominate their uses. Moving each member before the yield
      // keeps the order: a, b, c becomes a loop from 0 to 1 by 1 holding a, b, c, yield.
      OpBuilder builder(run.front());
      Value zero = builder.create<arith::ConstantIndexOp>(loc, 0);
      Value one = builder.create<arith::ConstantIndexOp>(loc, 1);
      auto loop = builder.create<scf::ForOp>(loc, zero, one, one);
      Operation *yield = loop.getBody()->getTerminator();
      for (Operation *op : run)
        op->moveBefore(yield);
    }
  }
}

namespace {
/// A canonicalization pattern of `memref.alloc` that leaves alone the
/// allocations marked `velkir.keep_writer_only`: the dead-allocation pattern
/// would otherwise erase a store-only buffer, with its stores, that the
/// marker asks to keep.
struct SkipKeptWriterOnlyAlloc : public RewritePattern {
  // The base class is initialized before the member, so the benefit and context are read from the
  // inner pattern before its ownership moves. Passing them on keeps the wrapper at the same
  // priority as the pattern it wraps.
  explicit SkipKeptWriterOnlyAlloc(std::unique_ptr<RewritePattern> inner)
      : RewritePattern(memref::AllocOp::getOperationName(),
                       inner->getBenefit(), inner->getContext()),
        inner(std::move(inner)) {}

  LogicalResult matchAndRewrite(Operation *op,
                                PatternRewriter &rewriter) const override {
    if (op->hasAttr(attr::kKeepWriterOnly))
      return rewriter.notifyMatchFailure(op, "kept write-only buffer");
    return inner->matchAndRewrite(op, rewriter);
  }

  std::unique_ptr<RewritePattern> inner;
};
} // namespace

FrozenRewritePatternSet mlir::velkir::buildCleanupPatterns(MLIRContext *context) {
  RewritePatternSet patterns(context);
  for (Dialect *dialect : context->getLoadedDialects())
    dialect->getCanonicalizationPatterns(patterns);
  for (RegisteredOperationName op : context->getRegisteredOperations()) {
    if (op.getTypeID() != TypeID::get<memref::AllocOp>()) {
      op.getCanonicalizationPatterns(patterns, context);
      continue;
    }
    // The allocation patterns are gathered in a set of their own so that each can be wrapped
    // before it joins the main set.
    RewritePatternSet allocPatterns(context);
    op.getCanonicalizationPatterns(allocPatterns, context);
    for (std::unique_ptr<RewritePattern> &pattern :
         allocPatterns.getNativePatterns())
      patterns.add(std::make_unique<SkipKeptWriterOnlyAlloc>(std::move(pattern)));
  }
  return FrozenRewritePatternSet(std::move(patterns));
}

namespace {
/// Whether `op` is an `scf.if` that canonicalization would fold into an
/// adjacent `scf.if` on the same condition by plain concatenation: no
/// results, no else branch, no attributes of its own (the combined `scf.if`
/// keeps none) and no regions in its body (so no other pattern of the body's
/// shape applies first).
bool isPlainIf(Operation *op) {
  auto ifOp = dyn_cast<scf::IfOp>(op);
  if (!ifOp || ifOp->getNumResults() != 0 || !ifOp.getElseRegion().empty() ||
      !ifOp->getDiscardableAttrDictionary().empty())
    return false;
  return llvm::all_of(*ifOp.thenBlock(),
                      [](Operation &nested) { return nested.getNumRegions() == 0; });
}

/// Folds every run of adjacent plain `scf.if` ops on one condition into one,
/// as canonicalization's if-combining does pair by pair: the bodies in order,
/// under the last one's location and terminator. Doing it in one sweep keeps
/// a long straight-line kernel with a guarded region per step linear: the
/// pairwise rewrite visits the growing combined body again at every step.
void combineAdjacentIfs(func::FuncOp func) {
  // The post-order walk lists the blocks of a nested operation before the block that holds it. A
  // then-block has thus been visited by the time folding its `scf.if` deletes it, and no freed
  // block is reached later.
  SmallVector<Block *, 16> blocks;
  func->walk([&](Operation *op) {
    for (Region &region : op->getRegions())
      for (Block &block : region)
        blocks.push_back(&block);
  });
  for (Block *block : blocks) {
    for (Operation *op = block->empty() ? nullptr : &block->front(); op;
         op = op->getNextNode()) {
      if (!isPlainIf(op))
        continue;
      auto first = cast<scf::IfOp>(op);
      Block *body = first.thenBlock();
      while (Operation *next = first->getNextNode()) {
        auto nextIf = dyn_cast<scf::IfOp>(next);
        // Conditions are compared as SSA values, so equal conditions computed by separate
        // operations do not match here.
        if (!nextIf || !isPlainIf(next) ||
            nextIf.getCondition() != first.getCondition())
          break;
        // The spliced body brings its own terminator, so the current one must go first or the
        // block would hold two. Three ifs on one condition with bodies a, b and c end as one with
        // a, b, c and the last yield.
        body->getTerminator()->erase();
        body->getOperations().splice(body->end(),
                                     nextIf.thenBlock()->getOperations());
        first->setLoc(nextIf->getLoc());
        nextIf->erase();
      }
    }
  }
}
} // namespace

void mlir::velkir::runCleanup(const FrozenRewritePatternSet &patterns,
                              func::FuncOp func) {
  combineAdjacentIfs(func);
  // The canonicalize pass's defaults.
  GreedyRewriteConfig config;
  config.useTopDownTraversal = true;
  config.enableRegionSimplification = GreedySimplifyRegionLevel::Normal;
  // Not converging within the iteration limit leaves valid IR, as the
  // canonicalize pass does by default.
  (void)applyPatternsAndFoldGreedily(func, patterns, config);
  IRRewriter rewriter(func->getContext());
  // Dominance is computed after the rewriting because region simplification can change the block
  // structure it describes.
  DominanceInfo dominance(func);
  eliminateCommonSubExpressions(rewriter, dominance, func);
}

LogicalResult
mlir::velkir::pruneForeignCoreOps(const FrozenRewritePatternSet &patterns,
                                  func::FuncOp clone, OpPredicate foreign) {
  // The tag is set before the first round so that both `isForeign` and the direct test in
  // `forwardForeignLoopCarriedValues` can see it.
  clone->walk<WalkOrder::PostOrder>([&](orvscalar::XcommInitOp xcomm) {
    if (foreign(xcomm))
      xcomm->setAttr(attr::kSplitMixForeignXcommInit,
                     UnitAttr::get(xcomm->getContext()));
  });
  auto isForeign = [&](Operation *op) {
    return op->hasAttr(attr::kSplitMixForeignXcommInit) || foreign(op);
  };
  // Each step prepares the next: erasing removes dead users, forwarding cuts uses through loops,
  // and cleanup folds what is left. Operations that lose their last use in the later steps are
  // picked up by the erase of the next round.
  auto round = [&]() {
    eraseDeadForeignOps(clone, isForeign);
    forwardForeignLoopCarriedValues(clone, isForeign);
    runCleanup(patterns, clone);
  };
  round();
  for (unsigned i = 0; i < kMaxExtraPruneRounds; ++i) {
    // The count of foreign operations measures progress. Counts of 5, 2, 2 stop after the second
    // extra round, and at most nine rounds run in all.
    size_t before = countPostOrder(clone, isForeign);
    if (before == 0)
      break;
    round();
    if (countPostOrder(clone, isForeign) == before)
      break;
  }
  // Foreign operations inside VF bodies are found here too, although `eraseDeadForeignOps` does
  // not erase them individually. On failure the clone stays partly pruned.
  Operation *survivor = nullptr;
  clone->walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (!isForeign(op))
      return WalkResult::advance();
    survivor = op;
    return WalkResult::interrupt();
  });
  if (survivor)
    return survivor->emitError("split-mix-kernel: op could not be removed "
                               "from the '")
           << clone.getSymName()
           << "' clone; it has a live consumer on the opposite core "
              "(unsplittable cross-core dependency)";
  // Removing foreign readers can leave a buffer that is only written, so this follows the pruning.
  // The cleanup after it drops computations that fed the erased stores.
  removeWriteOnlyBuffers(clone);
  runCleanup(patterns, clone);
  // This has to follow the last cleanup, since canonicalization inlines loops known to run exactly
  // once and would undo the wrapping.
  wrapVectorRunsInUnitLoops(clone);
  return success();
}
