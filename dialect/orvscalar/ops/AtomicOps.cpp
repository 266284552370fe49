//===- AtomicOps.cpp - generated classes of ops/AtomicOps.td --------------===//

#include "dialect/orvscalar/OrvScalarOps.h"

using namespace mlir;
using namespace mlir::orvscalar;

#define GET_OP_CLASSES
#include "dialect/orvscalar/AtomicOps.cpp.inc"
