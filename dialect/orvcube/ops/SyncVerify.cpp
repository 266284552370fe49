//===- SyncVerify.cpp - pipe rules of the orvcube synchronization ---------===//
//
// The pipes a cube-core barrier or buffer lock may name, and the pipes of
// cube intra-block synchronization (which also admits the scalar pipe).
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOps.h"

using namespace mlir;
using namespace mlir::orvcube;
using orvenum::Pipe;

/// Pipes of the cube core: M, MTE1, MTE2, MTE3, FIXPIPE and ALL.
static bool isCubeCorePipe(Pipe pipe) {
  switch (pipe) {
  case Pipe::m:
  case Pipe::mte1:
  case Pipe::mte2:
  case Pipe::mte3:
  case Pipe::fixpipe:
  case Pipe::all:
    return true;
  default:
    return false;
  }
}

static LogicalResult verifyCubeCorePipe(Operation *op, Pipe pipe) {
  if (isCubeCorePipe(pipe))
    return success();
  return op->emitOpError("invalid pipe for cube core: expected M, MTE1, "
                         "MTE2, MTE3, FIXPIPE, or ALL");
}

static LogicalResult verifyCubeIntraSyncPipe(Operation *op, Pipe pipe) {
  if (pipe == Pipe::s || isCubeCorePipe(pipe))
    return success();
  return op->emitOpError("invalid pipe for cube intra sync: expected S, M, "
                         "MTE1, MTE2, MTE3, FIXPIPE, or ALL");
}

LogicalResult SyncPipeOp::verify() {
  return verifyCubeCorePipe(*this, getPipe());
}
LogicalResult GetBufOp::verify() {
  return verifyCubeCorePipe(*this, getPipe());
}
LogicalResult ReleaseBufOp::verify() {
  return verifyCubeCorePipe(*this, getPipe());
}
LogicalResult SyncIntraArriveOp::verify() {
  return verifyCubeIntraSyncPipe(*this, getPipe());
}
LogicalResult SyncIntraWaitOp::verify() {
  return verifyCubeIntraSyncPipe(*this, getPipe());
}
