//===- VelkirDialect.cpp - the velkir dialect -----------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

using namespace mlir;
using namespace mlir::velkir;

#include "dialect/velkir/VelkirDialect.cpp.inc"

void VelkirDialect::initialize() {
  registerTypes();
  registerOperations();
}
