//===- MathOps.cpp - SIMT math --------------------------------------------===//
//
// The generated classes of ops/MathOps.td; the function name of the generic
// math forms is a string value (dialect/common/StringValueAsm.h).
//
//===----------------------------------------------------------------------===//

#include "dialect/common/StringValueAsm.h"
#include "dialect/orvsimt/OrvSimtOps.h"

using namespace mlir;
using namespace mlir::orvsimt;
using mlir::tolvern::parseStringValue;
using mlir::tolvern::printStringValue;

#define GET_OP_CLASSES
#include "dialect/orvsimt/MathOps.cpp.inc"
