//===- OrvScalarOps.cpp - registration of the orvscalar operations --------===//

#include "dialect/orvscalar/OrvScalarOps.h"

using namespace mlir;
using namespace mlir::orvscalar;

void OrvScalarDialect::registerOperations() {
  // One addOperations per family (a generated op list has no trailing comma).
  addOperations<
#define GET_OP_LIST
#include "dialect/orvscalar/AtomicOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/orvscalar/BitOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/orvscalar/ChannelOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/orvscalar/ControlOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/orvscalar/MemoryOps.cpp.inc"
      >();
}
