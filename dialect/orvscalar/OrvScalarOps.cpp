//===- OrvScalarOps.cpp - registration of the orvscalar operations --------===//

#include "dialect/orvscalar/OrvScalarOps.h"

using namespace mlir;
using namespace mlir::orvscalar;

void OrvScalarDialect::registerOperations() {
  addOperations<
#define GET_OP_LIST
#include "dialect/orvscalar/OrvScalarOpList.cpp.inc"
      >();
}
