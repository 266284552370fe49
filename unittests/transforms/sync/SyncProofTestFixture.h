//===- SyncProofTestFixture.h - fixture of the sync proof unit tests -*- C++ -*-===//
//
// Parses small functions after a prefix of type aliases and finds values by
// the `test.id` attribute of their defining operation, so that the tests
// ask the proof library directly.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_UNITTESTS_TRANSFORMS_SYNC_SYNCPROOFTESTFIXTURE_H
#define TOLVERNDSL_UNITTESTS_TRANSFORMS_SYNC_SYNCPROOFTESTFIXTURE_H

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>

namespace mlir {
namespace velkir {

class SyncProofTestFixture : public ::testing::Test {
protected:
  /// `types` is the prefix of type aliases every parsed body sees.
  explicit SyncProofTestFixture(llvm::StringRef types) : types(types) {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvcube::OrvCubeDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect>();
  }

  void parse(llvm::StringRef body) {
    std::string text = (types + body).str();
    module = parseSourceString<ModuleOp>(text, &ctx);
    ASSERT_TRUE(module) << text;
  }

  /// The operation carrying `test.id = "<id>"`.
  Operation *op(llvm::StringRef id) {
    Operation *found = findOpByTestId(*module, id);
    EXPECT_TRUE(found) << id.str();
    return found;
  }
  Value value(llvm::StringRef id) { return op(id)->getResult(0); }
  /// Argument `index` of the first function with a body.
  Value argument(unsigned index) {
    for (func::FuncOp function : module->getOps<func::FuncOp>())
      if (!function.isExternal())
        return function.getArgument(index);
    ADD_FAILURE() << "no function body";
    return {};
  }
  func::FuncOp function(llvm::StringRef name) {
    return module->lookupSymbol<func::FuncOp>(name);
  }

  llvm::StringRef types;
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_UNITTESTS_TRANSFORMS_SYNC_SYNCPROOFTESTFIXTURE_H
