//===- ChannelOps.cpp - generated classes of ops/ChannelOps.td ------------===//

#include "dialect/orvscalar/OrvScalarOpAsm.h"
#include "dialect/orvscalar/OrvScalarOps.h"

using namespace mlir;
using namespace mlir::orvscalar;

#define GET_OP_CLASSES
#include "dialect/orvscalar/ChannelOps.cpp.inc"
