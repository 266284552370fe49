//===- MemoryOps.cpp - generated classes of ops/MemoryOps.td ---------------===//

#include "dialect/orvsimt/OrvSimtOps.h"

using namespace mlir;
using namespace mlir::orvsimt;

#define GET_OP_CLASSES
#include "dialect/orvsimt/MemoryOps.cpp.inc"
