//===- OrvSimtDialect.cpp - the orvsimt dialect ---------------------------===//

#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvsimt/OrvSimtTypes.h"

using namespace mlir;
using namespace mlir::orvsimt;

#include "dialect/orvsimt/OrvSimtDialect.cpp.inc"

void OrvSimtDialect::initialize() {
  registerTypes();
  registerOperations();
}
