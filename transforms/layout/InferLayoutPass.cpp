//===- InferLayoutPass.cpp - tail views for typed buffers and channels ----===//
//
// Typed cube buffers and channel slots state only their capacity; each write
// may fill less of them. `velkir-infer-layout` finds, for every access of
// such a root, the write reaching it, works out the shape that write
// produced and re-points the access to a view of that shape (a tail view).
// Around that core it retypes SmallC0 destinations and refreshes view
// types, rewrites L1 to BIAS tails, materializes copy split plans, infers
// the matmul `lhs_m_axis` and finally strips the VF markers from layout
// metadata reads.
//
// The steps, in order, on one function:
//    1. clear the state;          2. VF groups (pre-order);
//    3. SmallC0 on every copy;    4. view types, L1 to BIAS tails;
//    5. channel-style marks;      6. typed roots;
//    7. copy seeds (M axes of L0A/L0B fills, shapes of copy destinations);
//    8. `lhs_m_axis` from seeds;  9. the access-shape rule table;
//   11. matmul tail views (matmuls in program order);
//   12. root order;              13. the access views of every root;
//   14. clean-up: copy split markers, `lhs_m_axis`, VF markers of metadata
//       reads;
//   15. `velkir.explicit_layout_resolved` on a kernel with explicit cursors,
//       whose matmuls must then verify without waiting for tail views.
// Every error raises the state's `failed` flag; the pass stops with failure
// after steps 3, 4, 9, inside 11, after each root of 13 and after the
// matmul axes of 14, never rolling back what was changed.
//
// The state is the pass's member: cleared at the start of a run, copied
// with the pass.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "transforms/layout/AccessShapeRules.h"
#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/CubeBufferTails.h"
#include "transforms/layout/LayoutInferenceState.h"
#include "transforms/layout/MatmulMAxis.h"
#include "transforms/layout/TypedAccessViews.h"
#include "transforms/layout/TypedRootScans.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Dominance.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_INFERLAYOUTPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct InferLayoutPass
    : ::mlir::velkir::impl::InferLayoutPassBase<InferLayoutPass> {
  using InferLayoutPassBase::InferLayoutPassBase;

  void runOnOperation() override;

private:
  /// Steps 2 to 9; false when the pass must stop.
  bool inferWriterShapes(Operation *function);
  void recordCopySeeds(Operation *function);
  /// Step 11; false when the pass must stop.
  bool createMatmulTailViews();
  /// Step 13 for one root.
  void processRoot(const RootScanIndex &index, DominanceInfo &dominance,
                   Operation *rootOp);
  void cleanUp(Operation *function);

  LayoutInferenceState state;
};

} // namespace

bool InferLayoutPass::inferWriterShapes(Operation *function) {
  function->walk<WalkOrder::PreOrder>(
      [&](Operation *op) { recordVfGroup(state, op); });

  function->walk([&](MemCopyOp copy) { applySmallC0(state, copy); });
  if (state.failed)
    return false;

  function->walk([](Operation *op) {
    if (isa<MemRefSliceOp, PermuteViewOp, DTypeViewOp, TileSliceOp>(op))
      refreshViewType(op);
  });
  rewriteL1ToBiasTails(state, function);
  if (state.failed)
    return false;

  // The marking spreads to its fixpoint within one call.
  markChannelStyleRoots(state, function);
  function->walk(
      [&](Operation *op) { collectTypedRoot(state, op, function); });
  recordCopySeeds(function);
  function->walk([&](Operation *op) { applyLhsMAxisSeed(state, op); });

  MatmulMAxisScanner scanner;
  (void)applyAccessShapeRules(state, scanner, function);
  return !state.failed;
}

/// The source buffer of a `velkir.local_slice` result, else null.
static Value localSliceSource(Value value) {
  auto slice = value.getDefiningOp<LocalSliceOp>();
  return slice ? slice.getSource() : Value();
}

void InferLayoutPass::recordCopySeeds(Operation *function) {
  SmallVector<Operation *> ops;
  function->walk<WalkOrder::PreOrder>(
      [&](Operation *op) { ops.push_back(op); });
  for (Operation *op : ops) {
    auto copy = dyn_cast<MemCopyOp>(op);
    if (copy) {
      velkir::TensorType destination = getAccessedTensorType(copy.getDst());
      MemLoc memloc =
          destination ? destination.getPointer().getMemloc() : MemLoc::gm;
      if (memloc == MemLoc::l0a || memloc == MemLoc::l0b) {
        int64_t axis = readsTransposed(op) ? 1 : 0;
        state.lhsMAxisSeeds[copy.getDst()] = axis;
        if (Value buffer = localSliceSource(copy.getDst()))
          state.lhsMAxisSeeds[buffer] = axis;
      }
      if (isSplitL0CToUBCopy(op))
        continue;
    } else if (!isa<UBCopyOp>(op) || op->getNumOperands() < 2) {
      continue;
    }
    Value destination = op->getOperand(0);
    if (!getAccessedTensorType(destination))
      continue;
    OpBuilder builder(op);
    std::optional<ActualShape> shape =
        readExtents(state, builder, op->getLoc(), copySource(op));
    if (!shape)
      continue;
    state.valueActualShapes[destination] = *shape;
    if (Value buffer = localSliceSource(destination))
      state.valueActualShapes[buffer] = std::move(*shape);
  }
}

bool InferLayoutPass::createMatmulTailViews() {
  for (auto &[matmul, requests] : state.matmulTailRequests) {
    for (const MatmulTailRequest &request : requests) {
      Value operand = matmul->getOperand(request.first);
      LeafVector capacity;
      if (failed(nominalExtents(operand, capacity))) {
        matmul->emitError("cannot recover explicit Channel view capacity for "
                          "a dynamic matmul tail");
        state.failed = true;
        return false;
      }
      if (matchesStaticExtents(request.second, capacity))
        continue;
      OpBuilder builder(matmul);
      Value view = createActualShapeView(state, builder, matmul->getLoc(),
                                         operand, request.second,
                                         /*keepStride=*/true);
      if (!view)
        return false;
      if (auto seed = state.lhsMAxisSeeds.find(operand);
          seed != state.lhsMAxisSeeds.end())
        state.lhsMAxisSeeds[view] = seed->second;
      matmul->setOperand(request.first, view);
    }
  }
  return true;
}

/// Whether a writer's recorded shape is the static declared shape.
static bool writesDeclaredShape(const LayoutInferenceState &state,
                                Operation *writer, ArrayRef<int64_t> declared) {
  auto it = state.writerAccessShapes.find(writer);
  return it != state.writerAccessShapes.end() &&
         matchesStaticExtents(it->second, declared) &&
         llvm::none_of(declared, isDynamicLeaf);
}

void InferLayoutPass::processRoot(const RootScanIndex &index,
                                  DominanceInfo &dominance,
                                  Operation *rootOp) {
  Value root = rootOp->getResult(0);
  if (!getAccessedTensorType(root))
    return;
  LeafVector declared;
  auto slot = dyn_cast<LocalSliceOp>(rootOp);
  bool slotRoot = slot && slot->getAttr(attr::kDeclaredSlotLayout);
  if (!getLogicalShapeLeaves(slotRoot ? slot.getSource() : root, declared))
    return;
  bool partial = llvm::any_of(usersOf(index, root), [&](Operation *user) {
    return accessEffects(user, root).writes &&
           !writesDeclaredShape(state, user, declared);
  });
  if (slotRoot || isMergedTensorValue(root)) {
    if (partial || state.channelStyleRoots.contains(root))
      inferChannelAccessViews(state, index, dominance, root, declared);
    return;
  }
  if (partial)
    inferTypedBufferAccessViews(state, index, dominance, root, declared);
}

void InferLayoutPass::cleanUp(Operation *function) {
  function->walk([](MemCopyOp copy) { eraseCopySplitMarker(copy); });
  {
    MatmulMAxisScanner scanner;
    function->walk([&](MatMulOp matmul) {
      inferMatmulLhsMAxis(state, scanner, matmul);
    });
  }
  if (state.failed)
    return;
  SmallVector<Operation *> reads;
  function->walk([&](Operation *op) {
    if (isVfMetadataRead(op))
      reads.push_back(op);
  });
  for (Operation *op : reads) {
    op->removeAttr(attr::kVfGroup);
    op->removeAttr(attr::kVfMode);
    op->removeAttr(attr::kVfUnroll);
  }
}

void InferLayoutPass::runOnOperation() {
  Operation *function = getOperation();
  state.clear();
  if (!inferWriterShapes(function) || !createMatmulTailViews())
    return signalPassFailure();

  // The index sees the operands the matmul tail views re-pointed.
  RootScanIndex index = buildRootScanIndex(state, function);
  SmallVector<Operation *> order = orderRoots(state, index);
  DominanceInfo dominance(function);
  for (Operation *rootOp : order) {
    processRoot(index, dominance, rootOp);
    if (state.failed)
      return signalPassFailure();
  }

  cleanUp(function);
  if (state.failed)
    return signalPassFailure();
  if (!function->hasAttr(attr::kExplicitChannelCursors))
    return;
  // Past this mark the matmul verifier no longer waits for tail views: a
  // channel-fed operand that no write narrowed to the multiply's extents
  // now fails it, and the pass says so rather than leave invalid IR.
  function->setAttr(attr::kExplicitLayoutResolved,
                    UnitAttr::get(function->getContext()));
  bool mismatched = false;
  function->walk([&](MatMulOp matmul) {
    if (failed(matmul.verify()))
      mismatched = true;
  });
  if (mismatched) {
    function->removeAttr(attr::kExplicitLayoutResolved);
    signalPassFailure();
  }
}
