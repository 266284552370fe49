//===- NormalizeChannelStatePass.cpp - prepare Channel kernels ------------===//
//
// Checks that a kernel keeps Channel values where the normalization can
// follow them (on the cursor operations and layout queries, or on ops that
// present a Channel under a declared layout), has no unstructured control
// flow and no `arith` operation without an OrvaneC form; marks kernels that
// move Channel cursors themselves (`velkir.explicit_channel_cursors`) and
// kernels that take automatic Buffer synchronization
// (`velkir.buffer.auto_sync`); then normalizes every marked kernel into
// logical Buffers with explicit cursors.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/ChannelStateNormalization.h"
#include "transforms/kernel/Passes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_NORMALIZECHANNELSTATEPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// Checks that every `arith` operation of `function` has an OrvaneC form,
/// so that none passes the pipeline only to be refused when the module is
/// translated. The carry and the high half of the extended operations have
/// none, and device code has no f64 values. False after an error on each
/// offending operation.
bool checkArithmeticHasForms(func::FuncOp function) {
  bool device = !function->getAttr(attr::kHost);
  auto isF64 = [](Type type) { return type.isF64(); };
  bool ok = true;
  function->walk([&](Operation *op) {
    if (!isa_and_nonnull<arith::ArithDialect>(op->getDialect()))
      return;
    if (isa<arith::AddUIExtendedOp, arith::MulUIExtendedOp,
            arith::MulSIExtendedOp>(op)) {
      op->emitError() << "'" << op->getName()
                      << "' has no OrvaneC form; the kernel cannot be "
                         "translated";
      ok = false;
    } else if (device && (llvm::any_of(op->getOperandTypes(), isF64) ||
                          llvm::any_of(op->getResultTypes(), isF64))) {
      op->emitError() << "'" << op->getName()
                      << "' on f64 has no OrvaneC form in device code";
      ok = false;
    }
  });
  return ok;
}

struct NormalizeChannelStatePass
    : public velkir::impl::NormalizeChannelStatePassBase<NormalizeChannelStatePass> {
  using NormalizeChannelStatePassBase::NormalizeChannelStatePassBase;

  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (function.getBody().empty())
      return markAllAnalysesPreserved();

    bool hasCursors = false;
    function->walk([&](Operation *op) {
      hasCursors |= isa<ChannelProduceOp, ChannelConsumeOp>(op);
    });

    if (!checkChannelStateInput(function) ||
        !checkArithmeticHasForms(function))
      return signalPassFailure();

    Builder builder(&getContext());
    if (hasCursors) {
      function->setAttr(attr::kExplicitChannelCursors, builder.getUnitAttr());
    } else {
      // Left as it is: no verification or analysis needs redoing.
      if (!autoBufferSync || function->getAttr(attr::kHost))
        return markAllAnalysesPreserved();
    }
    function->setAttr(attr::kBufferAutoSync, builder.getUnitAttr());
    if (!normalizeBufferChannelState(function))
      signalPassFailure();
  }
};
} // namespace
