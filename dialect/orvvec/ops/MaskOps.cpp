//===- MaskOps.cpp - mask and element-generation operations ---------------===//
//
// The generated classes of ops/MaskOps.td.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

#define GET_OP_CLASSES
#include "dialect/orvvec/MaskOps.cpp.inc"
