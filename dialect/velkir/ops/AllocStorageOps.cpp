//===- AllocStorageOps.cpp - allocation and storage operation classes -----===//
//
// The generated classes of ops/AllocStorageOps.td and the custom forms they
// use. Their hand-written rules (verifiers and result-type inference) live
// in StorageSemantics.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOpAsm.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

#define GET_OP_CLASSES
#include "dialect/velkir/AllocStorageOps.cpp.inc"
