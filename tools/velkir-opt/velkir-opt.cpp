//===- velkir-opt.cpp - test driver for the velkir dialects ---------------===//
//
// An mlir-opt with the system's dialects and passes registered.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "test/lib/TestPasses.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/Index/IR/IndexDialect.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"

int main(int argc, char **argv) {
  mlir::DialectRegistry registry;
  registry.insert<mlir::velkir::VelkirDialect, mlir::arith::ArithDialect,
                  mlir::func::FuncDialect, mlir::scf::SCFDialect,
                  mlir::memref::MemRefDialect, mlir::index::IndexDialect>();
  registry.insert<mlir::orvscalar::OrvScalarDialect>();
  registry.insert<mlir::orvvec::OrvVecDialect>();
  registry.insert<mlir::orvsimt::OrvSimtDialect>();
  registry.insert<mlir::orvcube::OrvCubeDialect>();
  mlir::registerTransformsPasses();
  mlir::velkir::test::registerTestPasses();
  return mlir::asMainReturnCode(
      mlir::MlirOptMain(argc, argv, "velkir optimizer driver\n", registry));
}
