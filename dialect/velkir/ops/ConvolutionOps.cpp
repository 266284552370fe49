//===- ConvolutionOps.cpp - convolution data mover classes ----------------===//
//
// The generated classes of ops/ConvolutionOps.td. Their hand-written rules
// live in CubeMovementSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

#define GET_OP_CLASSES
#include "dialect/velkir/ConvolutionOps.cpp.inc"
