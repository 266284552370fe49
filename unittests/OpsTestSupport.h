//===- OpsTestSupport.h - shared fixture of the operation tests -*- C++ -*-===//
//
// What the operation tests of every dialect set up alike: a context with the
// dialects loaded, a module with a builder at its end, values to use as
// operands, result-type inference without attributes, and the registration
// checks every leaf operation meets.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_UNITTESTS_OPSTESTSUPPORT_H
#define TOLVERNDSL_UNITTESTS_OPSTESTSUPPORT_H

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OpDefinition.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

namespace tolvern::test {

/// A context with `Dialects` loaded, a module and a builder at its end.
template <typename... Dialects>
class OpsTest : public ::testing::Test {
protected:
  OpsTest() : builder(&ctx) {
    ctx.loadDialect<Dialects...>();
    module = mlir::ModuleOp::create(mlir::UnknownLoc::get(&ctx));
    builder.setInsertionPointToEnd(module.getBody());
  }
  ~OpsTest() override {
    module->erase();
    if (args) {
      args->dropAllDefinedValueUses();
      delete args;
    }
  }

  mlir::Location loc() { return mlir::UnknownLoc::get(&ctx); }

  /// A fresh value of the given type (a block argument), for operands.
  mlir::Value value(mlir::Type type) {
    if (!args)
      args = new mlir::Block();
    return args->addArgument(type, loc());
  }
  mlir::Value value(llvm::StringRef typeText) {
    return value(mlir::parseType(typeText, &ctx));
  }

  /// The result types `OpT` infers for `operands` and `attrs` (none by
  /// default), without properties or regions.
  template <typename OpT>
  mlir::LogicalResult infer(mlir::ValueRange operands,
                            llvm::SmallVectorImpl<mlir::Type> &types,
                            mlir::DictionaryAttr attrs = {}) {
    return OpT::inferReturnTypes(
        &ctx, loc(), operands, attrs ? attrs : builder.getDictionaryAttr({}),
        mlir::OpaqueProperties(nullptr), mlir::RegionRange{}, types);
  }

  mlir::MLIRContext ctx;
  mlir::OpBuilder builder;
  mlir::ModuleOp module;

private:
  mlir::Block *args = nullptr;
};

/// Checks that `info` is the class `id`, without regions or successors, with
/// verified invariants and `numResults` (0 or 1) results.
inline void expectLeafOp(mlir::RegisteredOperationName info, mlir::TypeID id,
                         unsigned numResults) {
  EXPECT_EQ(info.getTypeID(), id);
  EXPECT_TRUE(info.hasTrait<mlir::OpTrait::ZeroRegions>());
  EXPECT_TRUE(info.hasTrait<mlir::OpTrait::ZeroSuccessors>());
  EXPECT_TRUE(info.hasTrait<mlir::OpTrait::OpInvariants>());
  EXPECT_EQ(info.hasTrait<mlir::OpTrait::OneResult>(), numResults == 1);
  EXPECT_EQ(info.hasTrait<mlir::OpTrait::ZeroResults>(), numResults == 0);
}

/// The registered inherent attribute names of `info`, in storage order.
inline std::vector<std::string>
attributeNames(mlir::RegisteredOperationName info) {
  std::vector<std::string> names;
  for (mlir::StringAttr name : info.getAttributeNames())
    names.push_back(name.str());
  return names;
}

} // namespace tolvern::test

#endif // TOLVERNDSL_UNITTESTS_OPSTESTSUPPORT_H
