//===- TestTypedAddress.cpp - typed addresses without the lowering
//---------===//
//
// --test-velkir-typed-address: per function one kernel lowering state and
// one builder at the start of the entry block; for every operation carrying
// the unit attribute `test.typed_address`, in walk order, the typed address
// of each of its Tensor operands is materialized. No pattern driver runs, so
// the placeholders, bindings and windows stay as they were built.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct TestTypedAddressPass
    : PassWrapper<TestTypedAddressPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestTypedAddressPass)

  StringRef getArgument() const final { return "test-velkir-typed-address"; }
  StringRef getDescription() const final {
    return "Materialize the typed addresses of marked operations' Tensor "
           "operands";
  }
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<arith::ArithDialect, memref::MemRefDialect,
                    orvscalar::OrvScalarDialect>();
  }

  void runOnOperation() override {
    for (auto function : getOperation().getOps<func::FuncOp>()) {
      if (function.isExternal())
        continue;
      KernelLoweringState state;
      OpBuilder builder(function.getContext());
      builder.setInsertionPointToStart(&function.getBody().front());
      SmallVector<Operation *, 8> marked;
      function.walk([&](Operation *op) {
        if (op->hasAttr("test.typed_address"))
          marked.push_back(op);
      });
      for (Operation *op : marked)
        for (Value operand : op->getOperands())
          if (isa<velkir::TensorType>(operand.getType()))
            materializeTypedAddress(operand, op->getLoc(), builder, state);
    }
  }
};

} // namespace

void mlir::velkir::test::registerTestTypedAddressPass() {
  PassRegistration<TestTypedAddressPass>();
}
