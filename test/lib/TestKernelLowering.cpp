//===- TestKernelLowering.cpp - the kernel driver without the pass --------===//
//
// --test-velkir-sync-listener: the per-kernel lowering driver, with its
// rewrite listener, on every `func.func` with a body, without the module
// pass around it (no fingerprint, coverage or snapshot). Seven faulty
// rewrites can be injected, each once per operation that carries its
// trigger attribute (the attributes are removed before lowering), by
// patterns that win over the lowering's own:
//   test.erase  erases the operation;
//   test.touch  sets the unit attribute `test.touched` on it in place;
//   test.sink   moves it before its block's terminator;
//   test.load   replaces a velkir operation (its results by zeros) by a
//               `memref.load` at index 0 of the typed address of its first
//               on-chip Tensor operand;
//   test.store  the same with an `orvscalar.memref_store` of zero;
//   test.escape_up, test.escape_down
//               the `test.load` rewrite with the new operations placed
//               before the nearest synchronization event above the
//               operation (after the nearest one below it), outside the
//               interval of its source.
// The VF regions are closed afterwards, as the lowering closes them. The
// pass fails when a kernel fails.
//
// --test-velkir-carried-tensors: the flattening of carried Tensors on every
// `func.func` with a body, marked or not; fails when it fails.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "conversion/velkir_to_orv/CarriedTensors.h"
#include "conversion/velkir_to_orv/Cleanups.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/LowerKernel.h"
#include "conversion/velkir_to_orv/SyncPreservationListener.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Pass/Pass.h"
#include "llvm/ADT/DenseSet.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

enum class Injection { Erase, Touch, Sink, Load, Store, EscapeUp, EscapeDown };

constexpr std::pair<llvm::StringLiteral, Injection> kTriggers[] = {
    {"test.erase", Injection::Erase},
    {"test.touch", Injection::Touch},
    {"test.sink", Injection::Sink},
    {"test.load", Injection::Load},
    {"test.store", Injection::Store},
    {"test.escape_up", Injection::EscapeUp},
    {"test.escape_down", Injection::EscapeDown}};

using TriggerSet = llvm::DenseSet<Operation *>;

/// Fires once on every operation recorded for its injection.
class InjectFault : public RewritePattern {
public:
  InjectFault(MLIRContext *context, Injection kind, TriggerSet &pending,
              KernelLoweringState &state)
      : RewritePattern(MatchAnyOpTypeTag(), /*benefit=*/2, context),
        kind(kind), pending(pending), state(state) {}

  LogicalResult matchAndRewrite(Operation *op,
                                PatternRewriter &rewriter) const override {
    if (!pending.contains(op))
      return failure();
    switch (kind) {
    case Injection::Erase:
      if (!op->use_empty())
        return failure();
      pending.erase(op);
      rewriter.eraseOp(op);
      return success();
    case Injection::Touch:
      pending.erase(op);
      rewriter.modifyOpInPlace(
          op, [&] { op->setAttr("test.touched", rewriter.getUnitAttr()); });
      return success();
    case Injection::Sink:
      pending.erase(op);
      rewriter.moveOpBefore(op, op->getBlock()->getTerminator());
      return success();
    case Injection::Load:
    case Injection::Store:
    case Injection::EscapeUp:
    case Injection::EscapeDown:
      return replaceByAccess(op, rewriter);
    }
    return failure();
  }

private:
  LogicalResult replaceByAccess(Operation *op,
                                PatternRewriter &rewriter) const {
    Value tensor;
    for (Value operand : op->getOperands()) {
      auto type = dyn_cast<velkir::TensorType>(operand.getType());
      if (type && type.getPointer() &&
          type.getPointer().getMemloc() != MemLoc::gm) {
        tensor = operand;
        break;
      }
    }
    SmallVector<TypedAttr, 2> zeroAttrs;
    for (Type type : op->getResultTypes()) {
      zeroAttrs.push_back(rewriter.getZeroAttr(type));
      if (!zeroAttrs.back())
        return failure();
    }
    if (!tensor)
      return failure();
    // Where the access goes: in place of `op`, or across the nearest
    // synchronization event above or below it.
    bool escapes =
        kind == Injection::EscapeUp || kind == Injection::EscapeDown;
    Operation *boundary = nullptr;
    for (Operation *other = op; escapes && other && !boundary;
         other = kind == Injection::EscapeUp ? other->getPrevNode()
                                             : other->getNextNode())
      if (isSynchronizationEvent(other))
        boundary = other;
    if (escapes && !boundary)
      return failure();
    auto setInsertionPoint = [&] {
      if (kind == Injection::EscapeDown)
        rewriter.setInsertionPointAfter(boundary);
      else
        rewriter.setInsertionPoint(boundary ? boundary : op);
    };
    setInsertionPoint();
    Value address =
        materializeTypedAddress(tensor, op->getLoc(), rewriter, state);
    if (!address)
      return failure();
    pending.erase(op);
    setInsertionPoint();
    Location loc = op->getLoc();
    SmallVector<Value, 2> zeros;
    for (TypedAttr zero : zeroAttrs)
      zeros.push_back(rewriter.create<arith::ConstantOp>(loc, zero));
    Value index = rewriter.create<arith::ConstantIndexOp>(loc, 0);
    if (kind != Injection::Store) {
      rewriter.create<memref::LoadOp>(loc, address, ValueRange{index});
    } else {
      Type element = cast<MemRefType>(address.getType()).getElementType();
      Value zero = rewriter.create<arith::ConstantOp>(
          loc, rewriter.getZeroAttr(element));
      rewriter.create<orvscalar::MemRefStoreOp>(loc, address, index, zero,
                                                /*core=*/nullptr);
    }
    rewriter.replaceOp(op, zeros);
    return success();
  }

  Injection kind;
  TriggerSet &pending;
  KernelLoweringState &state;
};

struct TestSyncListenerPass
    : PassWrapper<TestSyncListenerPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestSyncListenerPass)

  StringRef getArgument() const final { return "test-velkir-sync-listener"; }
  StringRef getDescription() const final {
    return "Run the per-kernel lowering driver with injectable faulty "
           "rewrites";
  }
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<orvvec::OrvVecDialect, orvcube::OrvCubeDialect,
                    orvscalar::OrvScalarDialect, scf::SCFDialect,
                    arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect>();
  }

  void runOnOperation() override {
    TriggerSet pending[std::size(kTriggers)];
    getOperation()->walk([&](Operation *op) {
      for (auto [index, trigger] : llvm::enumerate(kTriggers))
        if (op->removeAttr(trigger.first))
          pending[index].insert(op);
    });
    bool failed = false;
    for (auto function : getOperation().getOps<func::FuncOp>()) {
      if (function.isExternal())
        continue;
      lowerKernelToOrv(
          failed, &getContext(), function,
          [&](RewritePatternSet &patterns, KernelLoweringState &state) {
            for (auto [index, trigger] : llvm::enumerate(kTriggers))
              patterns.add<InjectFault>(&getContext(), trigger.second,
                                        pending[index], state);
          });
    }
    // The lowering leaves its VF regions open until every kernel is
    // lowered; closed as the lowering closes them, they verify again.
    if (failed || mlir::failed(closeVfRegions(getOperation())))
      signalPassFailure();
  }
};

struct TestCarriedTensorsPass
    : PassWrapper<TestCarriedTensorsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCarriedTensorsPass)

  StringRef getArgument() const final { return "test-velkir-carried-tensors"; }
  StringRef getDescription() const final {
    return "Flatten the on-chip Tensors carried through structured control "
           "flow";
  }
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<arith::ArithDialect, scf::SCFDialect>();
  }

  void runOnOperation() override {
    bool failed = false;
    for (auto function : getOperation().getOps<func::FuncOp>())
      failed |= mlir::failed(lowerCarriedTensors(function));
    if (failed)
      signalPassFailure();
  }
};

} // namespace

void mlir::velkir::test::registerTestKernelLoweringPasses() {
  PassRegistration<TestSyncListenerPass>();
  PassRegistration<TestCarriedTensorsPass>();
}
