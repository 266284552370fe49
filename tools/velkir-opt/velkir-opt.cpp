//===- velkir-opt.cpp - test driver for the velkir dialects ---------------===//
//
// An mlir-opt with the system's dialects and passes registered.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"
#include "tools/registration/RegisterDialects.h"
#include "tools/registration/RegisterPasses.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"

int main(int argc, char **argv) {
  mlir::DialectRegistry registry;
  mlir::tolvern::registerAllDialects(registry);
  mlir::registerTransformsPasses();
  mlir::tolvern::registerSystemPasses();
  mlir::velkir::test::registerTestPasses();
  mlir::tolvern::setToolDiagnosticDefaults();
  return mlir::asMainReturnCode(
      mlir::MlirOptMain(argc, argv, "velkir optimizer driver\n", registry));
}
