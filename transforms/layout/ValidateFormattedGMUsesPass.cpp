//===- ValidateFormattedGMUsesPass.cpp - closed consumers of formatted GM -===//
//
// `velkir-validate-formatted-gm-uses`: a GM tensor argument of a function
// whose layout map kind is not identity holds its data in a private
// physical format. It is an allocation root and read-only, and only the
// operations that extract its declared metadata (FormattedGMMetadataConsumer)
// and the raw GM -> L1 copy (FormattedGMDataConsumer) may use it. The first
// other use, in post-order, is reported and fails the pass; a host launcher
// (a `velkir.host` function that launches a kernel) is not checked.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOpTraits.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_VALIDATEFORMATTEDGMUSESPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// An entry-block argument of `function` of a GM tensor (or channel of
/// tensors) in a private physical format.
bool isFormattedGMArgument(func::FuncOp function, Value value) {
  auto argument = dyn_cast<BlockArgument>(value);
  if (!argument || function.getBody().empty() ||
      argument.getOwner() != &function.getBody().front())
    return false;
  velkir::TensorType tensor = getUnderlyingTensorType(argument.getType());
  return tensor && tensor.getPointer().getMemloc() == MemLoc::gm &&
         tensor.getLayoutMapKind() != LayoutMapKind::identity;
}

bool isFormattedGMConsumer(Operation *op) {
  return op->hasTrait<OpTrait::FormattedGMMetadataConsumer>() ||
         op->hasTrait<OpTrait::FormattedGMDataConsumer>();
}

/// Reports the first operand of `op` that is a formatted GM argument of
/// `function`, unless `op` is a permitted consumer; true when it reported.
bool reportFormattedGMUse(func::FuncOp function, Operation *op) {
  if (isFormattedGMConsumer(op))
    return false;
  for (OpOperand &operand : op->getOpOperands()) {
    if (!isFormattedGMArgument(function, operand.get()))
      continue;
    op->emitOpError() << "formatted GM storage is allocation-root/read-only "
                         "and supports only declared metadata extraction and "
                         "GM->L1 raw copy; unsupported consumer operand #"
                      << operand.getOperandNumber();
    return true;
  }
  return false;
}

struct ValidateFormattedGMUsesPass
    : velkir::impl::ValidateFormattedGMUsesPassBase<
          ValidateFormattedGMUsesPass> {
  using ValidateFormattedGMUsesPassBase::ValidateFormattedGMUsesPassBase;

  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (function->hasAttr(attr::kHost) &&
        function.walk([](KernelLaunchOp) { return WalkResult::interrupt(); })
            .wasInterrupted())
      return;

    WalkResult result = function.walk([&](Operation *op) {
      return reportFormattedGMUse(function, op) ? WalkResult::interrupt()
                                                : WalkResult::advance();
    });
    if (result.wasInterrupted())
      signalPassFailure();
  }
};

} // namespace
