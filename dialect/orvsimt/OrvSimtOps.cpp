//===- OrvSimtOps.cpp - registration of the orvsimt operations ------------===//
//
// The operation classes are defined family by family in ops/<Family>.cpp;
// this file only registers them, in the order of their class names (the
// list generated from OrvSimtOpList.td, which holds every family).
//
//===----------------------------------------------------------------------===//

#include "dialect/orvsimt/OrvSimtOps.h"

using namespace mlir;
using namespace mlir::orvsimt;

void OrvSimtDialect::registerOperations() {
  addOperations<
#define GET_OP_LIST
#include "dialect/orvsimt/OrvSimtOpList.cpp.inc"
      >();
}
