//===- OrvVecOps.cpp - registration of the orvvec operations --------------===//
//
// The operation classes are defined family by family in ops/<Family>.cpp;
// this file only registers them, one addOperations block per family
// (generated from the FAMILIES list in CMakeLists.txt).
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

void OrvVecDialect::registerOperations() {
#include "dialect/orvvec/OrvVecOpRegistration.inc"
}
