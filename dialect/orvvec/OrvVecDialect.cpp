//===- OrvVecDialect.cpp - the orvvec dialect -----------------------------===//

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecTypes.h"

using namespace mlir;
using namespace mlir::orvvec;

#include "dialect/orvvec/OrvVecDialect.cpp.inc"

void OrvVecDialect::initialize() {
  registerTypes();
  registerOperations();
}
