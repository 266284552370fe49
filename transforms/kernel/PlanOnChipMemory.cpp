//===- PlanOnChipMemory.cpp - fixed addresses for on-chip allocations -----===//

#include "transforms/kernel/Passes.h"

#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_PLANONCHIPMEMORYPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct PlanOnChipMemoryPass
    : public velkir::impl::PlanOnChipMemoryPassBase<PlanOnChipMemoryPass> {
  using PlanOnChipMemoryPassBase::PlanOnChipMemoryPassBase;

  void runOnOperation() override {
    getOperation().emitError(
        "velkir-plan-onchip-memory: placement is not available yet");
    signalPassFailure();
  }
};

} // namespace
