//===- VelkirOps.cpp - registration of the velkir operations --------------===//
//
// The operation classes themselves are defined family by family in
// ops/<Family>.cpp; this file only registers them with the dialect.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

void VelkirDialect::registerOperations() {
  // One addOperations per family (a generated op list has no trailing comma).
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/LayoutAlgebraOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/ScalarGlobalMemoryOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/ScalarBitOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/RawCopyOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/ConvolutionOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/PointerTensorOps.cpp.inc"
      >();
  addOperations<
#define GET_OP_LIST
#include "dialect/velkir/AllocStorageOps.cpp.inc"
      >();
}
