//===- OrvCubeDialect.cpp - the orvcube dialect ---------------------------===//

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"

using namespace mlir;
using namespace mlir::orvcube;

#include "dialect/orvcube/OrvCubeDialect.cpp.inc"

// MLIR calls this hook while constructing the dialect, and it registers every operation that the
// generated list expands to as template arguments.
void OrvCubeDialect::initialize() { registerOperations(); }

void OrvCubeDialect::registerOperations() {
  addOperations<
#define GET_OP_LIST
#include "dialect/orvcube/OrvCubeOpList.cpp.inc"
      >();
}
