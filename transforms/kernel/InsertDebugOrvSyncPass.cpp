//===- InsertDebugOrvSyncPass.cpp - synchronize after every device op ---===//
//
// A debugging aid for synchronization problems: puts a full pipe
// synchronization after every top-level vector and cube operation and, on
// request, a full vector memory barrier after every register load and store
// of a VF body. It only adds operations, and never twice: a candidate
// already followed by its synchronization is left alone.
//
// A SIMT VF called from a kernel runs on the vector unit like a SIMD one and
// writes the same on-chip memory, so it is followed by the vector unit's
// synchronization too; in a pure-SIMT kernel the VF is the kernel body
// itself and there is no pipe to synchronize (nor the call to do it with).
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/CoreClassification.h"
#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/verify/TargetSync.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Builders.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_INSERTDEBUGORVSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {
bool isSyncOp(Operation *op) {
  return isa<orvvec::SyncAllOp, orvcube::SyncAllOp, orvvec::SyncPipeOp,
             orvcube::SyncPipeOp>(op);
}

bool isVfMemoryOp(Operation *op) {
  return isa<orvvec::LoadAlignOp, orvvec::LoadAlignBrcOp,
             orvvec::LoadAlignUpsampleOp, orvvec::LoadAlignUnpackOp,
             orvvec::LoadAlignDeintlvOp, orvvec::LoadAlignStridedOp,
             orvvec::LoadUnalignOp, orvvec::LoadAlignMaskOp,
             orvvec::StoreAlignOp, orvvec::StoreAlignFirstOp,
             orvvec::StoreAlignPackOp, orvvec::StoreAlignInterleaveOp,
             orvvec::StoreAlignMaskOp, orvvec::StoreAlignStridedOp>(op);
}

/// Whether `op` runs on the vector unit: an `orvvec` operation, or the call
/// of a SIMT VF from a kernel that is not pure SIMT.
bool isVecOp(Operation *op) {
  if (isa<orvsimt::VfOp>(op)) {
    auto function = op->getParentOfType<func::FuncOp>();
    return !function || !function->hasAttr(attr::kPureSimt);
  }
  return op->getName().getDialectNamespace() ==
         orvvec::OrvVecDialect::getDialectNamespace();
}

bool isCubeOp(Operation *op) {
  return op->getName().getDialectNamespace() ==
         orvcube::OrvCubeDialect::getDialectNamespace();
}

bool needsDebugPipeSync(Operation *op) {
  if (op->hasTrait<OpTrait::IsTerminator>() || isSyncOp(op) ||
      isInsideVfBody(op) || !(isVecOp(op) || isCubeOp(op)))
    return false;
  Operation *next = op->getNextNode();
  return !next || !isSyncOp(next);
}

bool needsDebugVfBarrier(Operation *op) {
  if (!isVfMemoryOp(op) || !isInsideVfBody(op))
    return false;
  auto next = dyn_cast_or_null<orvvec::MemBarOp>(op->getNextNode());
  return !next || next.getMode() != orvenum::BarMode::vv_all;
}

struct InsertDebugOrvSyncPass
    : public velkir::impl::InsertDebugOrvSyncPassBase<InsertDebugOrvSyncPass> {
  using InsertDebugOrvSyncPassBase::InsertDebugOrvSyncPassBase;

  void runOnOperation() override {
    SmallVector<Operation *, 32> pipeList, barrierList;
    getOperation()->walk<WalkOrder::PostOrder>([&](Operation *op) {
      if (pipeSync && needsDebugPipeSync(op))
        pipeList.push_back(op);
      if (vfSync && needsDebugVfBarrier(op))
        barrierList.push_back(op);
    });
    OpBuilder builder(&getContext());
    for (Operation *op : barrierList) {
      builder.setInsertionPointAfter(op);
      builder.create<orvvec::MemBarOp>(op->getLoc(), orvenum::BarMode::vv_all);
    }
    for (Operation *op : pipeList) {
      builder.setInsertionPointAfter(op);
      if (isVecOp(op))
        builder.create<orvvec::SyncAllOp>(op->getLoc());
      else
        builder.create<orvcube::SyncAllOp>(op->getLoc());
    }
    markAnalysesPreserved<TargetBufferSyncVerification>();
  }
};
} // namespace
