//===- MathOps.cpp - generated classes of ops/MathOps.td ---------------===//

#include "dialect/orvsimt/OrvSimtOps.h"

using namespace mlir;
using namespace mlir::orvsimt;

#define GET_OP_CLASSES
#include "dialect/orvsimt/MathOps.cpp.inc"
