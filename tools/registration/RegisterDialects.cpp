//===- RegisterDialects.cpp - every dialect of the system -----------------===//

#include "tools/registration/RegisterDialects.h"

#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/Index/IR/IndexDialect.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/DialectRegistry.h"

void mlir::tolvern::registerAllDialects(DialectRegistry &registry) {
  registry.insert<velkir::VelkirDialect, arith::ArithDialect,
                  func::FuncDialect, scf::SCFDialect, memref::MemRefDialect,
                  index::IndexDialect>();
}
