//===- TestCoreClassification.cpp - core classes as remarks ---------------===//
//
// --test-velkir-core-classification: every operation nested in the anchor
// that carries the unit attribute `test.classify` gets one remark:
//
//   class <aic|aiv|shared|neutral>; side <aic|aiv|both|none>; compute <0|1>
//
// where `side` reports `isAicSideOp`/`isAivSideOp` and `compute` reports
// `isVectorComputeOp`.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "transforms/kernel/CoreClassification.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
StringRef className(OpCoreClass cls) {
  switch (cls) {
  case OpCoreClass::Aic:
    return "aic";
  case OpCoreClass::Aiv:
    return "aiv";
  case OpCoreClass::Shared:
    return "shared";
  case OpCoreClass::Neutral:
    return "neutral";
  }
  return "?";
}

struct TestCoreClassificationPass
    : PassWrapper<TestCoreClassificationPass, OperationPass<>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCoreClassificationPass)

  StringRef getArgument() const final {
    return "test-velkir-core-classification";
  }
  StringRef getDescription() const final {
    return "Report the core class of marked operations as remarks";
  }

  void runOnOperation() override {
    getOperation()->walk([](Operation *op) {
      if (!op->hasAttr("test.classify"))
        return;
      bool aic = isAicSideOp(op), aiv = isAivSideOp(op);
      StringRef side = aic && aiv ? "both" : aic ? "aic" : aiv ? "aiv" : "none";
      op->emitRemark() << "class " << className(classifyOpCore(op)) << "; side "
                       << side << "; compute "
                       << (isVectorComputeOp(op) ? 1 : 0);
    });
  }
};
} // namespace

void mlir::velkir::test::registerTestCoreClassificationPass() {
  PassRegistration<TestCoreClassificationPass>();
}
