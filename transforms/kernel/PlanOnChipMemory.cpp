//===- PlanOnChipMemory.cpp - fixed addresses for on-chip allocations -----===//
//
// The pass turns the symbolic on-chip allocations of a function into fixed
// addresses: it checks the manual space roots and the explicit bindings
// under them, places every `velkir.onchip_alloc` in its memory space, and
// only when all of that succeeded rebuilds each slot as
//   arith.constant (its byte address) -> velkir.make_pointer ->
//   velkir.make_memref
// where the allocation stood. Each `velkir.onchip_rewind` becomes a
// `velkir.resource_boundary`. A slot allocated in a loop and carried into
// the loop's next iteration is refused: the allocation has one address for
// all iterations, so the carried slot and its successor would share bytes.
// A SIMD dump reserves the top of UB, whether the dump sits in a `velkir.vf`
// region or still in a lexical SIMD scope.
//
// The run reads and writes only its own function, so sibling functions may
// be planned at the same time.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "transforms/kernel/ManualSpaceRoots.h"
#include "transforms/kernel/OnChipPlacement.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"

#include <array>

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_PLANONCHIPMEMORYPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

/// Whether a `velkir.dump_tensor` lies between the SIMD scope opened by
/// `begin` and its end (or the next scope marker of the block), at any depth.
static bool simdScopeHoldsDump(VfScopeBeginOp begin) {
  if (begin.getMode() != "simd")
    return false;
  for (Operation *op = begin->getNextNode();
       op && !isa<VfScopeBeginOp, VfScopeEndOp>(op); op = op->getNextNode())
    if (op->walk([](DumpTensorOp) { return WalkResult::interrupt(); })
            .wasInterrupted())
      return true;
  return false;
}

/// Whether the function holds a SIMD dump: an `orvvec.dump_reg` anywhere, a
/// `velkir.dump_tensor` inside a lexical SIMD scope (`velkir.vf_scope_begin`
/// of mode "simd" ... `velkir.vf_scope_end`, which become `velkir.vf`
/// regions only later), or one that itself, or through an enclosing
/// operation inside the function, carries `velkir.vf_mode = "simd"`. The
/// function's own attributes do not count.
static bool scanForSimdDump(func::FuncOp function) {
  auto isSimd = [](Operation *op) {
    auto mode = op->getAttrOfType<StringAttr>(attr::kVfMode);
    return mode && mode.getValue() == "simd";
  };
  Operation *functionOp = function.getOperation();
  WalkResult result = function.walk([&](Operation *op) {
    if (isa<orvvec::DumpRegOp>(op))
      return WalkResult::interrupt();
    if (auto begin = dyn_cast<VfScopeBeginOp>(op))
      return simdScopeHoldsDump(begin) ? WalkResult::interrupt()
                                       : WalkResult::advance();
    if (!isa<DumpTensorOp>(op))
      return WalkResult::advance();
    for (Operation *scope = op; scope && scope != functionOp;
         scope = scope->getParentOp())
      if (isSimd(scope))
        return WalkResult::interrupt();
    return WalkResult::advance();
  });
  return result.wasInterrupted();
}

/// Appends the on-chip allocations `value` may address: along its address
/// chain, through both arms of selections, the slots of channels and the
/// values merging at `scf` results and region arguments. Offsets do not
/// matter here, and a step that is not known ends its path.
static void collectMayAddressAllocations(Value value,
                                         SmallVectorImpl<OnChipAllocOp> &out) {
  llvm::SmallPtrSet<Value, 16> visited;
  SmallVector<Value, 8> worklist{value};
  while (!worklist.empty()) {
    Value current = worklist.pop_back_val();
    if (!current || !visited.insert(current).second)
      continue;
    Operation *def = current.getDefiningOp();
    if (auto alloc = dyn_cast_or_null<OnChipAllocOp>(def)) {
      out.push_back(alloc);
      continue;
    }
    if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
      llvm::append_range(worklist, select.getODSOperands(1));
      continue;
    }
    if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
      worklist.append({select.getTrueValue(), select.getFalseValue()});
      continue;
    }
    if (isa_and_nonnull<MakeChannelOp>(def)) {
      llvm::append_range(worklist, def->getOperands());
      continue;
    }
    if (isa_and_nonnull<ChannelProduceOp, ChannelConsumeOp>(def)) {
      if (def->getNumOperands() != 0)
        worklist.push_back(def->getOperand(0));
      continue;
    }
    SmallVector<Value, 4> incoming;
    if (collectScfIncomingValues(current, incoming)) {
      llvm::append_range(worklist, incoming);
      continue;
    }
    AddressStep step = traceTypedAddressRoot(current);
    if (step.first == AddressStepKind::Forward ||
        step.first == AddressStepKind::Boundary)
      worklist.push_back(step.second);
  }
}

/// A slot allocated inside a loop and carried into its next iteration (an
/// `iter_args` value of `scf.for`, a value the after region of `scf.while`
/// hands back to the before region, directly or through selections and
/// `scf.if` results) would be live while the next iteration allocates its
/// successor at the very same bytes: the allocation is placed once for all
/// iterations. Such an allocation is refused.
static LogicalResult checkCarriedSlots(func::FuncOp function) {
  // The terminator that hands values to the next iteration of a loop and
  // the region arguments that receive them.
  auto carriedEdge =
      [](Operation *loop) -> std::pair<Operation *, ValueRange> {
    if (auto forOp = dyn_cast<scf::ForOp>(loop))
      return {forOp.getBody()->getTerminator(), forOp.getRegionIterArgs()};
    auto whileOp = cast<scf::WhileOp>(loop);
    return {whileOp.getAfterBody()->getTerminator(),
            whileOp.getBeforeArguments()};
  };
  WalkResult result = function.walk([&](Operation *loop) {
    if (!isa<scf::ForOp, scf::WhileOp>(loop))
      return WalkResult::advance();
    auto [terminator, arguments] = carriedEdge(loop);
    for (auto [yielded, argument] :
         llvm::zip(terminator->getOperands(), arguments)) {
      if (argument.use_empty())
        continue;
      SmallVector<OnChipAllocOp, 2> allocations;
      collectMayAddressAllocations(yielded, allocations);
      for (OnChipAllocOp alloc : allocations) {
        if (!loop->isProperAncestor(alloc))
          continue;
        alloc.emitOpError(
            "slot is carried into the next iteration of its loop, where this "
            "allocation places the next slot at the same bytes; allocate it "
            "before the loop or pass the slots through a Channel")
                .attachNote(terminator->getLoc())
            << "carried to the next iteration here";
        return WalkResult::interrupt();
      }
    }
    return WalkResult::advance();
  });
  return failure(result.wasInterrupted());
}

/// The `MemLoc` value of the first slot of `alloc`, if it is a tensor.
static std::optional<uint32_t> getAllocationSpace(OnChipAllocOp alloc) {
  if (alloc->getNumResults() == 0)
    return std::nullopt;
  auto slot = dyn_cast<velkir::TensorType>(alloc->getResult(0).getType());
  if (!slot)
    return std::nullopt;
  return static_cast<uint32_t>(slot.getPointer().getMemloc());
}

namespace {

struct PlanOnChipMemoryPass
    : public velkir::impl::PlanOnChipMemoryPassBase<PlanOnChipMemoryPass> {
  using PlanOnChipMemoryPassBase::PlanOnChipMemoryPassBase;

  void runOnOperation() override;

private:
  using SpaceRoots = std::array<OnChipAllocOp, kNumMemLocs>;

  LogicalResult collectOnChipSpaceRoots(func::FuncOp function,
                                        SpaceRoots &roots);
  LogicalResult checkSpaceRoot(func::FuncOp function, uint32_t memloc,
                               OnChipAllocOp root, bool hasSimdDump);
  void materialize(const OnChipPlacementState &state);
};

} // namespace

LogicalResult
PlanOnChipMemoryPass::collectOnChipSpaceRoots(func::FuncOp function,
                                              SpaceRoots &roots) {
  bool failed = false;
  function.walk([&](OnChipAllocOp alloc) {
    if (!alloc->hasAttr(attr::kOnChipSpaceRoot))
      return;
    std::optional<uint32_t> memloc = getAllocationSpace(alloc);
    if (!memloc || *memloc >= kNumMemLocs) {
      alloc.emitOpError("unsupported manual memory space");
      failed = true;
      return;
    }
    if (roots[*memloc]) {
      alloc.emitOpError("only one ") << getOnChipSpaceName(*memloc)
                                     << " space root is allowed per function";
      failed = true;
    }
    roots[*memloc] = alloc;
  });
  return failure(failed);
}

LogicalResult PlanOnChipMemoryPass::checkSpaceRoot(func::FuncOp function,
                                                   uint32_t memloc,
                                                   OnChipAllocOp root,
                                                   bool hasSimdDump) {
  OnChipSpaceInfo info = getOnChipSpaceInfo(memloc);
  if (!info.isPlannable())
    return root.emitOpError("unsupported manual memory space");

  // One byte slot over the whole space at address zero, declared where
  // every operation of the function can see it.
  auto coversWholeSpace = [&]() {
    if (root->getNumResults() != 1)
      return false;
    auto slot = dyn_cast<velkir::TensorType>(root->getResult(0).getType());
    if (!slot)
      return false;
    std::optional<StaticFootprint> footprint =
        computeStaticTensorFootprint(slot);
    if (!footprint || footprint->bytes < 0 ||
        static_cast<uint64_t>(footprint->bytes) != info.capacity)
      return false;
    if (!slot.getPointer().getDtype().isUnsignedInteger(8))
      return false;
    auto fixedAddr = dyn_cast_or_null<IntegerAttr>(
        root->getAttr(root.getFixedAddrAttrName()));
    if (!fixedAddr || !fixedAddr.getValue().isZero())
      return false;
    return !function.getBody().empty() &&
           root->getBlock() == &function.getBody().front();
  };
  if (!coversWholeSpace())
    return root.emitOpError()
           << info.name
           << " space root must cover its complete capacity as uint8 at "
              "address zero in the function entry block";

  ManualSpaceRootContext context;
  context.memloc = memloc;
  context.root = root;
  context.spaceName = info.name;
  context.usableCapacity = getOnChipPlacementCapacity(memloc, hasSimdDump);
  function->walk([&](Operation *op) {
    checkManualSpaceRootUses(context, op);
    return context.failed ? WalkResult::interrupt() : WalkResult::advance();
  });
  if (context.failed)
    return failure();

  root->setAttr(attr::kManualStorageEnd,
                IntegerAttr::get(IntegerType::get(&getContext(), 64),
                                 context.manualStorageEnd));
  return success();
}

void PlanOnChipMemoryPass::materialize(const OnChipPlacementState &state) {
  MLIRContext *context = &getContext();
  IntegerType i64 = IntegerType::get(context, 64);
  UnitAttr unit = UnitAttr::get(context);
  OpBuilder builder(context);
  for (const PlannedOnChipAllocation &planned : state.planned) {
    OnChipAllocOp alloc = planned.op;
    Operation *allocOp = alloc.getOperation();
    builder.setInsertionPoint(allocOp);
    Location loc = alloc.getLoc();
    Value layout = allocOp->getOperand(0);
    Attribute fixedAddr = dyn_cast_or_null<IntegerAttr>(
        allocOp->getAttr(alloc.getFixedAddrAttrName()));
    Attribute manualStorageEnd = allocOp->getAttr(attr::kManualStorageEnd);
    bool isSpaceRoot = allocOp->hasAttr(attr::kOnChipSpaceRoot);
    bool inferPhysicalLayout = allocOp->hasAttr(attr::kInferPhysicalLayout);
    IntegerAttr storageSize =
        IntegerAttr::get(i64, static_cast<int64_t>(planned.footprint));

    for (auto [index, slot] : llvm::enumerate(allocOp->getResults())) {
      auto tensor = cast<velkir::TensorType>(slot.getType());
      uint64_t address = planned.base + index * planned.pitch;
      Value constant = builder.create<arith::ConstantOp>(
          loc, IntegerAttr::get(i64, static_cast<int64_t>(address)));
      Value pointer =
          builder.create<MakePointerOp>(loc, tensor.getPointer(), constant);
      auto memref = builder.create<MakeMemRefOp>(loc, tensor, pointer, layout,
                                                 storageSize);
      memref->setAttr(attr::kBufferAllocation, DistinctAttr::create(unit));
      if (fixedAddr)
        memref->setAttr(alloc.getFixedAddrAttrName(), fixedAddr);
      if (isSpaceRoot)
        memref->setAttr(attr::kOnChipSpaceRoot, unit);
      if (manualStorageEnd)
        memref->setAttr(attr::kManualStorageEnd, manualStorageEnd);
      if (inferPhysicalLayout)
        memref->setAttr(attr::kInferPhysicalLayout, unit);
      slot.replaceAllUsesWith(memref.getResult());
    }
    allocOp->erase();
  }

  for (OnChipRewindOp rewind : state.rewinds) {
    builder.setInsertionPoint(rewind);
    builder.create<ResourceBoundaryOp>(rewind.getLoc(),
                                       rewind.getResetSyncId());
    rewind->erase();
  }
}

void PlanOnChipMemoryPass::runOnOperation() {
  func::FuncOp function = getOperation();
  bool hasSimdDump = scanForSimdDump(function);

  SpaceRoots roots{};
  if (failed(collectOnChipSpaceRoots(function, roots)))
    return signalPassFailure();
  for (uint32_t memloc = 0; memloc < kNumMemLocs; ++memloc) {
    if (!roots[memloc])
      continue;
    if (failed(checkSpaceRoot(function, memloc, roots[memloc], hasSimdDump)))
      return signalPassFailure();
  }

  if (failed(checkCarriedSlots(function)))
    return signalPassFailure();

  OnChipPlacementState state;
  state.hasSimdDump = hasSimdDump;
  OnChipSpaceCursors cursors;
  planOnChipAllocations(state, function.getBody(), cursors);
  if (state.failed)
    return signalPassFailure();

  if (state.planned.empty() && state.rewinds.empty())
    return markAllAnalysesPreserved();
  materialize(state);
}
