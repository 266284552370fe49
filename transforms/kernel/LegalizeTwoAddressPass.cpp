//===- LegalizeTwoAddressPass.cpp - destructive multiply-accumulate ------===//
//
// The vector unit's multiply-accumulate instructions overwrite their first
// source register, and only those destructive forms translate. Every
// functional `orvvec.madd`, `orvvec.mula` and `orvvec.axpy` becomes its
// `_two_address` form; when the overwritten operand is still read
// afterwards (later in the block, after an enclosing operation, or by the
// next iteration of an enclosing loop), it is first copied into a fresh
// register under the operation's own mask.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"
#include "transforms/kernel/TwoAddressLiveness.h"

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "transforms/sync/verify/TargetSync.h"

#include "mlir/Analysis/Liveness.h"
#include "mlir/IR/Builders.h"

namespace mlir {
namespace orvvec {
#define GEN_PASS_DEF_LEGALIZETWOADDRESSPASS
#include "transforms/kernel/OrvVecPasses.h.inc"
} // namespace orvvec
} // namespace mlir

using namespace mlir;

namespace {
template <typename DestructiveOp>
void rewrite(OpBuilder &builder, Operation *op, bool firstOperandDead) {
  builder.setInsertionPoint(op);
  Location loc = op->getLoc();
  Value first = op->getOperand(0), mask = op->getOperand(3);
  if (!firstOperandDead)
    first = builder.create<orvvec::VCopyOp>(loc, first.getType(), first, mask);
  auto destructive = builder.create<DestructiveOp>(
      loc, op->getResult(0).getType(), first, op->getOperand(1),
      op->getOperand(2), mask);
  op->getResult(0).replaceAllUsesWith(destructive.getResult());
  op->erase();
}

struct LegalizeTwoAddressPass
    : public orvvec::impl::LegalizeTwoAddressPassBase<LegalizeTwoAddressPass> {
  using LegalizeTwoAddressPassBase::LegalizeTwoAddressPassBase;

  void runOnOperation() override {
    OpBuilder builder(&getContext());
    bool changed = false;
    for (auto func : getOperation().getOps<func::FuncOp>()) {
      if (func.getBody().empty())
        continue;
      SmallVector<Operation *> candidates;
      func.walk<WalkOrder::PostOrder>([&](Operation *op) {
        if (isa<orvvec::VMaddOp, orvvec::VMulaOp, orvvec::VAxpyOp>(op))
          candidates.push_back(op);
      });
      // The liveness of a function only matters when it has a functional
      // form to rewrite; every decision reads the function as it was.
      if (candidates.empty())
        continue;
      changed = true;
      Liveness liveness(func);
      SmallVector<std::pair<Operation *, bool>> functional;
      for (Operation *op : candidates)
        functional.emplace_back(op, velkir::isDeadAfterInAllEnclosingRegions(
                                        liveness, op->getOperand(0), op));
      for (auto [op, dead] : functional) {
        if (isa<orvvec::VMaddOp>(op))
          rewrite<orvvec::VMaddTwoAddressOp>(builder, op, dead);
        else if (isa<orvvec::VMulaOp>(op))
          rewrite<orvvec::VMulaTwoAddressOp>(builder, op, dead);
        else
          rewrite<orvvec::VAxpyTwoAddressOp>(builder, op, dead);
      }
    }
    if (!changed)
      return markAllAnalysesPreserved();
    markAnalysesPreserved<velkir::TargetBufferSyncVerification>();
  }
};
} // namespace
