//===- OrvVecOps.cpp - registration of the orvvec operations --------------===//
//
// The operation classes are defined family by family in ops/<Family>.cpp;
// this file only registers them, in the order of their class names (the
// list generated from every family listed in CMakeLists.txt).
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

void OrvVecDialect::registerOperations() {
  addOperations<
#define GET_OP_LIST
#include "dialect/orvvec/OrvVecOpList.cpp.inc"
      >();
}
