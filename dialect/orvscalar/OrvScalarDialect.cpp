//===- OrvScalarDialect.cpp - the orvscalar dialect -----------------------===//

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvscalar/OrvScalarTypes.h"

using namespace mlir;
using namespace mlir::orvscalar;

#include "dialect/orvscalar/OrvScalarDialect.cpp.inc"

void OrvScalarDialect::initialize() {
  registerTypes();
  registerOperations();
}
