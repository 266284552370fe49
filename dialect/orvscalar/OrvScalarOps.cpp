//===- OrvScalarOps.cpp - registration of the orvscalar operations --------===//

#include "dialect/orvscalar/OrvScalarOps.h"

using namespace mlir;
using namespace mlir::orvscalar;

void OrvScalarDialect::registerOperations() {
  // The families' generated lists, joined by commas (a generated list has no
  // trailing comma).
  addOperations<
#define GET_OP_LIST
#include "dialect/orvscalar/AtomicOps.cpp.inc"
      ,
#define GET_OP_LIST
#include "dialect/orvscalar/BitOps.cpp.inc"
      ,
#define GET_OP_LIST
#include "dialect/orvscalar/ChannelOps.cpp.inc"
      ,
#define GET_OP_LIST
#include "dialect/orvscalar/ControlOps.cpp.inc"
      ,
#define GET_OP_LIST
#include "dialect/orvscalar/MemoryOps.cpp.inc"
      >();
}
