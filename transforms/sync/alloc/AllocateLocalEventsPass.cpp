//===- AllocateLocalEventsPass.cpp - events for pending read completions --===//
//
// Automatic synchronization leaves a readonly V access of a Buffer that the
// MTE3 pipe later releases as a pending read completion: the V lock pair
// marked `velkir.buffer.pending_read` (the endpoints), the MTE3 release
// marked `velkir.buffer.pending_read_guard` (the guard) and a
// `velkir.buffer_read_completion` of the Buffer's resource. This pass turns
// each into one V->MTE3 event of the vector core: a `sync_notify` and a
// `sync_wait` in place of the completion, with the guard right after the
// wait and the endpoints gone.
//
// A kernel has the events 0 to 5 of that pipe pair. Events the kernel
// already uses are excluded, and all of them when the kernel may run code
// the pass cannot see: a function that is not a device kernel launched only
// from host code, a call, inline assembly. A completion without a free event
// loses its markers and keeps its locks.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Interfaces/CallInterfaces.h"
#include "llvm/ADT/DenseMap.h"

#include <bitset>

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_ALLOCATELOCALEVENTSPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The pipe pair of the completion events: V to MTE3.
constexpr uint32_t kEventSourcePipe = 2;
constexpr uint32_t kEventTargetPipe = 6;
/// Events 0 to 5 of the pair may be handed out.
constexpr unsigned kLocalEventCount = 6;

using EventPool = std::bitset<kLocalEventCount>;

/// For every function symbol of the module: whether all its uses are
/// `velkir.kernel_launch` operations inside `velkir.host` functions. Found
/// in one walk of the module; a function missing from the map has no use.
/// None when the uses cannot be determined.
std::optional<llvm::DenseMap<StringAttr, bool>>
collectHostLaunchedSymbols(ModuleOp module) {
  // The module is a symbol table: its uses are those within its body.
  std::optional<SymbolTable::UseRange> uses =
      SymbolTable::getSymbolUses(&module.getBodyRegion());
  if (!uses)
    return std::nullopt;
  llvm::DenseMap<StringAttr, bool> launchedFromHost;
  for (const SymbolTable::SymbolUse &use : *uses) {
    StringAttr root = use.getSymbolRef().getRootReference();
    Operation *user = use.getUser();
    bool fromHost = false;
    if (isa<KernelLaunchOp>(user))
      if (auto host = user->getParentOfType<func::FuncOp>())
        fromHost = host->getAttr(attr::kHost) != nullptr;
    auto inserted = launchedFromHost.try_emplace(root, fromHost);
    if (!inserted.second)
      inserted.first->second = inserted.first->second && fromHost;
  }
  return launchedFromHost;
}

/// Marks taken every event `function` already uses or may use unseen.
void takeUsedEvents(func::FuncOp function, EventPool &pool) {
  function->walk([&](Operation *op) {
    if (pool.all())
      return WalkResult::interrupt();
    if (isa<CallOpInterface>(op) ||
        op->getName().getStringRef().contains("inline_asm")) {
      pool.set();
      return WalkResult::interrupt();
    }
    std::optional<uint32_t> source, target, event;
    if (auto notify = dyn_cast<orvvec::SyncNotifyOp>(op)) {
      source = notify.getSrcPipe();
      target = notify.getDstPipe();
      event = notify.getEventId();
    } else if (auto wait = dyn_cast<orvvec::SyncWaitOp>(op)) {
      source = wait.getSrcPipe();
      target = wait.getDstPipe();
      event = wait.getEventId();
    }
    if (!event || *source != kEventSourcePipe || *target != kEventTargetPipe)
      return WalkResult::advance();
    if (*event < kLocalEventCount)
      pool.set(*event);
    else if (*event > 7)
      // An ID the hardware does not have: nothing is known about the pair.
      pool.set();
    return WalkResult::advance();
  });
}

struct PendingCompletion {
  Operation *guard = nullptr;
  SmallVector<Operation *, 4> endpoints;
  unsigned acquires = 0;
  unsigned releases = 0;
};

/// Checks the guard and endpoints of `completion` and collects them.
LogicalResult collectPendingCompletion(BufferReadCompletionOp completion,
                                       BufferResourceOp resource,
                                       PendingCompletion &pending) {
  Block *block = completion->getBlock();
  for (Operation *user : resource.getResult().getUsers()) {
    if (user->hasAttr(attr::kBufferPendingReadGuard)) {
      auto release = dyn_cast<orvvec::ReleaseBufOp>(user);
      if (!release || pending.guard ||
          release.getPipe() != orvenum::Pipe::mte3 || release.getMode() != 0 ||
          user->getBlock() != block)
        return completion.emitError("invalid pending MTE3 Buffer guard");
      pending.guard = user;
    }
    if (user->hasAttr(attr::kBufferPendingRead)) {
      bool acquire = isa<orvvec::GetBufOp>(user);
      bool release = isa<orvvec::ReleaseBufOp>(user);
      orvenum::Pipe pipe = orvenum::Pipe::p_null;
      uint32_t mode = 1;
      if (auto get = dyn_cast<orvvec::GetBufOp>(user)) {
        pipe = get.getPipe();
        mode = get.getMode();
      } else if (auto rel = dyn_cast<orvvec::ReleaseBufOp>(user)) {
        pipe = rel.getPipe();
        mode = rel.getMode();
      }
      if ((!acquire && !release) || pipe != orvenum::Pipe::v || mode != 0 ||
          user->getBlock() != block || !user->isBeforeInBlock(completion))
        return completion.emitError("invalid pending readonly Buffer endpoints");
      pending.endpoints.push_back(user);
      if (acquire)
        ++pending.acquires;
      else
        ++pending.releases;
    }
  }
  if (!pending.guard || pending.acquires == 0 ||
      pending.acquires != pending.releases)
    return completion.emitError("incomplete pending Buffer read completion");
  return success();
}

struct AllocateLocalEventsPass
    : public velkir::impl::AllocateLocalEventsPassBase<
          AllocateLocalEventsPass> {
  void runOnOperation() override {
    ModuleOp module = getOperation();
    std::optional<llvm::DenseMap<StringAttr, bool>> hostLaunched =
        collectHostLaunchedSymbols(module);

    SmallVector<func::FuncOp> functions(
        module.getBody()->getOps<func::FuncOp>());
    changed = false;
    for (func::FuncOp function : functions)
      if (failed(runOnFunction(function, hostLaunched)))
        return signalPassFailure();
    if (!changed)
      return markAllAnalysesPreserved();
    // Neither launches nor functions changed: the bounds stay valid for the
    // function passes that follow. Every rewritten function recorded a fresh
    // fingerprint or dropped its analyses.
    markAnalysesPreserved<LaunchBoundsTable, SyncSnapshotAnalysis>();
  }

  LogicalResult runOnFunction(
      func::FuncOp function,
      const std::optional<llvm::DenseMap<StringAttr, bool>> &hostLaunched) {
    // Without `velkir.buffer.auto_sync` nothing is checked or verified.
    AnalysisManager analyses = getAnalysisManager().nest(function);
    if (hasBufferAutoSync(function) &&
        failed(checkFreshSyncCoverage(function, analyses)))
      return failure();

    SmallVector<BufferReadCompletionOp> completions;
    function->walk([&](BufferReadCompletionOp completion) {
      completions.push_back(completion);
    });

    EventPool taken;
    if (!function->getAttr(attr::kDevice)) {
      taken.set();
    } else {
      // A device function without uses passes; one used otherwise than by a
      // host launch, or whose uses are unknown, may share events unseen.
      bool launchedOnlyFromHost = hostLaunched.has_value();
      if (launchedOnlyFromHost) {
        auto found = hostLaunched->find(function.getSymNameAttr());
        launchedOnlyFromHost = found == hostLaunched->end() || found->second;
      }
      if (launchedOnlyFromHost)
        takeUsedEvents(function, taken);
      else
        taken.set();
    }

    for (BufferReadCompletionOp completion : completions) {
      auto resource =
          completion.getResource().getDefiningOp<BufferResourceOp>();
      if (!resource)
        return completion.emitError(
            "allocate local completion events before physical Buffer IDs");
      PendingCompletion pending;
      if (failed(collectPendingCompletion(completion, resource, pending)))
        return failure();

      unsigned event = 0;
      while (event < kLocalEventCount && taken.test(event))
        ++event;
      pending.guard->removeAttr(attr::kBufferPendingReadGuard);
      if (event == kLocalEventCount) {
        for (Operation *endpoint : pending.endpoints)
          endpoint->removeAttr(attr::kBufferPendingRead);
        completion.erase();
        continue;
      }

      OpBuilder builder(completion);
      Location loc = completion.getLoc();
      auto notify = builder.create<orvvec::SyncNotifyOp>(
          loc, kEventSourcePipe, kEventTargetPipe, event);
      auto wait = builder.create<orvvec::SyncWaitOp>(
          loc, kEventSourcePipe, kEventTargetPipe, event);
      notify->setAttr(attr::kBufferReadCompletion, builder.getUnitAttr());
      wait->setAttr(attr::kBufferReadCompletion, builder.getUnitAttr());
      pending.guard->moveAfter(wait);
      for (Operation *endpoint : pending.endpoints)
        endpoint->erase();
      completion.erase();
      taken.set(event);
    }

    // Without completions the function is as it was checked: its
    // fingerprint is current and its coverage proven.
    if (completions.empty())
      return success();
    changed = true;
    if (!hasBufferAutoSync(function)) {
      // Nothing is verified or stamped: what was cached for the function is
      // stale.
      analyses.clear();
      return success();
    }
    return proveAndStampSyncCoverage(function, analyses);
  }

private:
  /// Whether a function of the module was rewritten.
  bool changed = false;
};

} // namespace
