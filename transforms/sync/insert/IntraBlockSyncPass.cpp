//===- IntraBlockSyncPass.cpp - init and drain of hand-written flags -----===//
//
// A kernel author may synchronize the cube core and the vector cores by hand
// with intra-block flags: one side waits on a flag id, the other arrives on
// it. Such a protocol needs its init half (arrivals at the start of the
// function, so that the first wait of a loop does not block forever) and its
// drain half (waits just before the function returns, so that no arrival is
// left pending). With "match-manual" the pass adds both halves for the flag
// ids the function's own flag operations name:
//
//   flag operation            pipe mte1/mte3        any other pipe
//   orvcube.sync_intra_wait   class 2               class 1, cube wait
//   orvvec.sync_intra_arrive  class 2               class 1, vector arrive
//   orvvec.sync_intra_wait    class 2, vector wait  class 1
//   orvcube.sync_intra_arrive class 2, cube arrive  class 1
//
// An id of class 1 (last used with another pipe) gets vector arrivals at
// entry when the cube side waits, and cube waits on the id and on the id +
// 16 at exit when the vector side arrives; an id of class 2 gets cube
// arrivals on the id and the id + 16 at entry when the vector side waits,
// and a vector wait at exit when the cube side arrives. The pipe of each
// emitted operation is the one the last hand-written operation of the
// matching kind used (all when none did).
//
// The pass marks every flag operation it emits, and reads only unmarked
// ones as the hand-written protocol: a second run sees the protocol the
// first run saw, finds its entry arrivals and exit waits in place and adds
// nothing, one-sided protocols included (an init arrival taken for a
// hand-written one would otherwise call for a drain that nothing
// satisfies). Host functions, functions that use channels and declarations
// are left alone.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <map>
#include <optional>
#include <tuple>

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_INTRABLOCKSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;
using orvenum::Pipe;

namespace {

/// Flag ids the hardware offers to one side; the cube side pairs id d with
/// d + 16.
constexpr int64_t kFlagIdCount = 16;
constexpr int64_t kCubeMirrorOffset = 16;

/// Marks the init arrivals and drain waits the pass adds.
constexpr llvm::StringLiteral kIntraBlockPairAttr =
    "velkir.sync.intra_block_pair";

/// Flags of MTE pipes and flags of every other pipe.
constexpr uint32_t kOtherPipeClass = 1;
constexpr uint32_t kMtePipeClass = 2;

/// The flag protocol of one function as its hand-written operations show it.
struct IntraBlockSyncState {
  /// Flag id (0 to 15) -> class of the last flag operation that used it;
  /// ordered, so ids are emitted in ascending order.
  std::map<int64_t, uint32_t> flagRoles;
  Pipe cubeWaitPipe = Pipe::all;
  Pipe vectorArrivePipe = Pipe::all;
  Pipe vectorWaitPipe = Pipe::all;
  Pipe cubeArrivePipe = Pipe::all;
  bool hasCubeWait = false;
  bool hasVectorWait = false;
  bool hasVectorArrive = false;
  bool hasCubeArrive = false;
};

bool isMtePipe(Pipe pipe) { return pipe == Pipe::mte1 || pipe == Pipe::mte3; }

/// The integer an `arith.constant` of integer type defines as `value`,
/// sign-extended to 64 bits; none for anything else.
std::optional<int64_t> getDefiningIntConstant(Value value) {
  auto constant = value.getDefiningOp<arith::ConstantOp>();
  if (!constant)
    return std::nullopt;
  auto integer = dyn_cast<IntegerAttr>(constant.getValue());
  if (!integer)
    return std::nullopt;
  return integer.getValue().trySExtValue();
}

/// The value a flag id operand holds when it is a constant, or a chain of
/// `arith.addi` that adds constants to one (64-bit wrapping sums); none when
/// the chain reaches anything else. Only constants and additions of a
/// constant are followed, so a value has at most one possible constant.
std::optional<int64_t> collectPossibleConstants(Value value) {
  uint64_t offset = 0;
  llvm::SmallPtrSet<Operation *, 8> visited;
  while (value) {
    if (std::optional<int64_t> constant = getDefiningIntConstant(value))
      return int64_t(uint64_t(*constant) + offset);
    auto add = value.getDefiningOp<arith::AddIOp>();
    // An addition met twice lies on a cycle of a graph region.
    if (!add || !visited.insert(add).second)
      return std::nullopt;
    if (std::optional<int64_t> rhs = getDefiningIntConstant(add.getRhs())) {
      offset += uint64_t(*rhs);
      value = add.getLhs();
    } else if (std::optional<int64_t> lhs =
                   getDefiningIntConstant(add.getLhs())) {
      offset += uint64_t(*lhs);
      value = add.getRhs();
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void setFlagRole(IntraBlockSyncState &state, Value flagId, uint32_t flagClass) {
  std::optional<int64_t> id = collectPossibleConstants(flagId);
  if (id && *id >= 0 && *id < kFlagIdCount)
    state.flagRoles[*id] = flagClass;
}

bool containsChannelOps(func::FuncOp function) {
  return function
      ->walk([](Operation *op) {
        return isa<MakeChannelOp, ChannelProduceOp, ChannelConsumeOp>(op)
                   ? WalkResult::interrupt()
                   : WalkResult::advance();
      })
      .wasInterrupted();
}

/// Records `op` when it is a flag operation of type `OpTy`: its flag id
/// takes the class of its pipe, and when that pipe is an MTE pipe exactly
/// when `recordsMtePipe`, `pipe` and `present` record it. One the pass
/// added itself is matched and records nothing.
template <typename OpTy>
bool recordFlagOp(Operation *op, IntraBlockSyncState &state,
                  bool recordsMtePipe, Pipe &pipe, bool &present) {
  auto flagOp = dyn_cast<OpTy>(op);
  if (!flagOp)
    return false;
  // What an earlier run added is no part of the hand-written protocol.
  if (op->hasAttr(kIntraBlockPairAttr))
    return true;
  Pipe opPipe = flagOp.getPipe();
  if (isMtePipe(opPipe) == recordsMtePipe) {
    pipe = opPipe;
    present = true;
  }
  setFlagRole(state, op->getOperand(0),
              isMtePipe(opPipe) ? kMtePipeClass : kOtherPipeClass);
  return true;
}

void recordManualIntraSync(func::FuncOp function, IntraBlockSyncState &state) {
  function->walk<WalkOrder::PostOrder>([&](Operation *op) {
    (void)(recordFlagOp<orvcube::SyncIntraWaitOp>(
               op, state, /*recordsMtePipe=*/false, state.cubeWaitPipe,
               state.hasCubeWait) ||
           recordFlagOp<orvvec::SyncIntraArriveOp>(
               op, state, /*recordsMtePipe=*/false, state.vectorArrivePipe,
               state.hasVectorArrive) ||
           recordFlagOp<orvvec::SyncIntraWaitOp>(
               op, state, /*recordsMtePipe=*/true, state.vectorWaitPipe,
               state.hasVectorWait) ||
           recordFlagOp<orvcube::SyncIntraArriveOp>(
               op, state, /*recordsMtePipe=*/true, state.cubeArrivePipe,
               state.hasCubeArrive));
  });
}

/// The pipe and the constant flag id of a flag operation of type `OpTy`;
/// none for other operations and for ids that are not `arith.constant`s.
template <typename OpTy>
std::optional<std::pair<Pipe, int64_t>> matchConstantFlagOp(Operation *op) {
  auto flagOp = dyn_cast<OpTy>(op);
  if (!flagOp)
    return std::nullopt;
  std::optional<int64_t> id = getDefiningIntConstant(op->getOperand(0));
  if (!id)
    return std::nullopt;
  return std::make_pair(flagOp.getPipe(), *id);
}

/// Whether the operations of `block` before its first terminator include an
/// arrival of type `OpTy` on `pipe` with the constant flag id `id`.
template <typename OpTy>
bool entryBlockHasArrive(Block &block, Pipe pipe, int64_t id) {
  for (Operation &op : block) {
    if (op.hasTrait<OpTrait::IsTerminator>())
      return false;
    if (matchConstantFlagOp<OpTy>(&op) == std::make_pair(pipe, id))
      return true;
  }
  return false;
}

/// The sides of the flag operations.
constexpr uint32_t kVectorSide = 0;
constexpr uint32_t kCubeSide = 1;

/// The drain waits already standing at the end of a block: (side, pipe,
/// constant id) of the flag waits among the constants and flag waits
/// directly before the terminator.
using DrainKey = std::tuple<uint32_t, uint32_t, int64_t>;

llvm::DenseSet<DrainKey> collectExistingDrain(Operation *terminator) {
  llvm::DenseSet<DrainKey> drain;
  for (Operation *op = terminator->getPrevNode(); op; op = op->getPrevNode()) {
    if (isa<arith::ConstantOp>(op))
      continue;
    if (auto wait = matchConstantFlagOp<orvcube::SyncIntraWaitOp>(op))
      drain.insert({kCubeSide, uint32_t(wait->first), wait->second});
    else if (auto wait = matchConstantFlagOp<orvvec::SyncIntraWaitOp>(op))
      drain.insert({kVectorSide, uint32_t(wait->first), wait->second});
    else if (!isa<orvcube::SyncIntraWaitOp, orvvec::SyncIntraWaitOp>(op))
      break;
  }
  return drain;
}

/// Emits the constant `id` and a flag operation of type `OpTy` on `pipe`
/// over it at the builder's insertion point, marked as the pass's own.
template <typename OpTy>
void emitFlagOp(OpBuilder &builder, Location loc, Pipe pipe, int64_t id) {
  Value flagId = builder.create<arith::ConstantIntOp>(loc, id, 64);
  auto flagOp = builder.create<OpTy>(loc, pipe, flagId);
  flagOp->setAttr(kIntraBlockPairAttr, builder.getUnitAttr());
}

/// Emits the init arrivals at the start of `function`'s entry block and the
/// drain waits before the terminator of its last block; returns whether it
/// emitted anything.
bool emitIntraBlockSyncPairs(func::FuncOp function, OpBuilder &builder,
                             const IntraBlockSyncState &state) {
  bool emitted = false;
  Location loc = function.getLoc();
  OpBuilder::InsertionGuard guard(builder);

  Block &entry = function.getBody().front();
  builder.setInsertionPointToStart(&entry);
  for (auto [id, flagClass] : state.flagRoles) {
    if (flagClass == kOtherPipeClass && state.hasCubeWait &&
        !entryBlockHasArrive<orvvec::SyncIntraArriveOp>(
            entry, state.vectorArrivePipe, id)) {
      emitFlagOp<orvvec::SyncIntraArriveOp>(builder, loc,
                                            state.vectorArrivePipe, id);
      emitted = true;
    }
    if (flagClass != kMtePipeClass || !state.hasVectorWait)
      continue;
    for (int64_t cubeId : {id, id + kCubeMirrorOffset}) {
      if (entryBlockHasArrive<orvcube::SyncIntraArriveOp>(
              entry, state.cubeArrivePipe, cubeId))
        continue;
      emitFlagOp<orvcube::SyncIntraArriveOp>(builder, loc,
                                             state.cubeArrivePipe, cubeId);
      emitted = true;
    }
  }

  Block &last = function.getBody().back();
  if (last.empty() || !last.back().hasTrait<OpTrait::IsTerminator>())
    return emitted;
  Operation *terminator = &last.back();
  llvm::DenseSet<DrainKey> existing = collectExistingDrain(terminator);
  builder.setInsertionPoint(terminator);
  for (auto [id, flagClass] : state.flagRoles) {
    if (flagClass == kOtherPipeClass && state.hasVectorArrive) {
      for (int64_t cubeId : {id, id + kCubeMirrorOffset}) {
        if (existing.contains({kCubeSide, uint32_t(state.cubeWaitPipe), cubeId}))
          continue;
        emitFlagOp<orvcube::SyncIntraWaitOp>(builder, loc, state.cubeWaitPipe,
                                             cubeId);
        emitted = true;
      }
    }
    if (flagClass == kMtePipeClass && state.hasCubeArrive &&
        !existing.contains({kVectorSide, uint32_t(state.vectorWaitPipe), id})) {
      emitFlagOp<orvvec::SyncIntraWaitOp>(builder, loc, state.vectorWaitPipe,
                                          id);
      emitted = true;
    }
  }
  return emitted;
}

struct IntraBlockSyncPass
    : public velkir::impl::IntraBlockSyncPassBase<IntraBlockSyncPass> {
  using IntraBlockSyncPassBase::IntraBlockSyncPassBase;

  void runOnOperation() override {
    auto module = dyn_cast<ModuleOp>(getOperation());
    if (!matchManual || !module)
      return markAllAnalysesPreserved();

    SmallVector<func::FuncOp> functions;
    module->walk<WalkOrder::PostOrder>(
        [&](func::FuncOp function) { functions.push_back(function); });

    OpBuilder builder(module.getContext());
    bool changed = false;
    for (func::FuncOp function : functions) {
      if (function->getAttr(attr::kHost) || containsChannelOps(function) ||
          function.getBody().empty())
        continue;
      IntraBlockSyncState state;
      recordManualIntraSync(function, state);
      changed |= emitIntraBlockSyncPairs(function, builder, state);
    }
    if (!changed)
      markAllAnalysesPreserved();
  }
};

} // namespace
