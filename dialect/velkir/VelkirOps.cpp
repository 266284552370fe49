//===- VelkirOps.cpp - registration of the velkir operations --------------===//
//
// The operation classes themselves are defined family by family in
// ops/<Family>.cpp; this file only registers them with the dialect.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

void VelkirDialect::registerOperations() {
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/VelkirOpList.cpp.inc"
      >();
}
