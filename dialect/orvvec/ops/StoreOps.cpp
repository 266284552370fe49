//===- StoreOps.cpp - vector register stores ------------------------------===//
//
// The generated classes of ops/StoreOps.td.
//
//===----------------------------------------------------------------------===//

#include "dialect/common/StringValueAsm.h"
#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;
using mlir::tolvern::parseStringValue;
using mlir::tolvern::printStringValue;

#define GET_OP_CLASSES
#include "dialect/orvvec/StoreOps.cpp.inc"
