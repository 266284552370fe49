//===- RegisterDialects.cpp - every dialect of the system -----------------===//

#include "tools/registration/RegisterDialects.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/Index/IR/IndexDialect.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/CommandLine.h"

// Sets up what a process needs before it handles the system's IR: one function records dialects in
// the registry it is given, the other changes one MLIR command-line default. They share no state,
// but the second works on LLVM's global option table and has to run before the command line is
// parsed.
void mlir::tolvern::registerAllDialects(DialectRegistry &registry) {
  // The order callers of the C API see: the system's dialects, then the
  // upstream ones.
  registry.insert<velkir::VelkirDialect, orvvec::OrvVecDialect,
                  orvcube::OrvCubeDialect, orvscalar::OrvScalarDialect,
                  orvsimt::OrvSimtDialect, arith::ArithDialect,
                  func::FuncDialect, scf::SCFDialect, memref::MemRefDialect,
                  index::IndexDialect>();
}

void mlir::tolvern::setToolDiagnosticDefaults() {
  // The option enters LLVM's table only through this call, so it has to come before the lookup.
  registerMLIRContextCLOptions();
  llvm::StringMap<llvm::cl::Option *> &options =
      llvm::cl::getRegisteredOptions();
  auto found = options.find("mlir-print-op-on-diagnostic");
  // setInitialValue replaces the current value as well as the default, so running it after parsing
  // would undo a flag the user gave.
  if (found != options.end())
    static_cast<llvm::cl::opt<bool> *>(found->second)->setInitialValue(false);
}
