//===- AllDialectsTestSupport.h - context with every dialect ----*- C++ -*-===//
//
// A context with every registered dialect loaded, for tests that parse types
// or modules without an emitter fixture; each diagnostic's text and location
// are collected instead of printed.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_ALLDIALECTSTESTSUPPORT_H
#define TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_ALLDIALECTSTESTSUPPORT_H

#include "tools/registration/RegisterDialects.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvern::test {

class AllDialectsTest : public ::testing::Test {
protected:
  AllDialectsTest() {
    mlir::DialectRegistry registry;
    mlir::tolvern::registerAllDialects(registry);
    ctx.appendDialectRegistry(registry);
    ctx.loadAllAvailableDialects();
    handler.emplace(&ctx, [this](mlir::Diagnostic &diag) {
      errors.push_back(diag.str());
      locations.push_back(diag.getLocation());
    });
  }

  mlir::MLIRContext ctx;
  std::optional<mlir::ScopedDiagnosticHandler> handler;
  std::vector<std::string> errors;
  std::vector<mlir::Location> locations;
};

} // namespace tolvern::test

#endif // TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_ALLDIALECTSTESTSUPPORT_H
