//===- SyncOps.cpp - orvcube synchronization and scalar buffer ----------===//
//
// The generated classes of the sync family; their hand-written rules are in
// SyncVerify.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOpAsm.h"
#include "dialect/orvcube/OrvCubeOps.h"

#define GET_OP_CLASSES
#include "dialect/orvcube/SyncOps.cpp.inc"
