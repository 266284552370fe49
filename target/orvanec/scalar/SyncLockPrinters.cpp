//===- SyncLockPrinters.cpp - synchronization and buffer locks -----------===//
//
// Intra-block flags between the pipes of one core, cross-core block flags
// between the cube and vector cores, and hardware buffer locks, for the
// vector and the cube dialect alike: the twins read the same properties
// and write the same text. Pipes are written by their C names
// (`getPipeCName`).
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvanec;

namespace {
/// "<intrinsic>(<pipe>, <identifier>);" of the arrive and wait forms.
template <typename OpTy>
LogicalResult emitPipeCall(OrvaneCEmitter &emitter, Operation *op,
                           StringRef intrinsic) {
  emitter.indent() << intrinsic << "(" << getPipeCName(cast<OpTy>(op).getPipe())
                   << ", " << emitter.getSsaName(op->getOperand(0)) << ");\n";
  return success();
}

/// The lock and unlock call; a non-zero mode does not block.
template <typename OpTy>
LogicalResult emitLockCall(OrvaneCEmitter &emitter, Operation *op,
                           StringRef intrinsic) {
  auto lock = cast<OpTy>(op);
  emitter.indent() << intrinsic << "(" << getPipeCName(lock.getPipe()) << ", "
                   << emitter.getSsaName(op->getOperand(0));
  if (static_cast<uint32_t>(lock.getMode()) != 0)
    emitter.os << ", ORV_LOCK_NON_BLOCK";
  emitter.os << ");\n";
  return success();
}

/// The cross-core arrive: the configuration word packs the flag and mode.
template <typename OpTy>
LogicalResult emitBlockArrive(OrvaneCEmitter &emitter, Operation *op) {
  auto arrive = cast<OpTy>(op);
  emitter.indent() << "ffts_cross_core_sync(" << getPipeCName(arrive.getPipe())
                   << ", tolverndsl_get_ffts_config("
                   << emitter.getSsaName(op->getOperand(0)) << ", "
                   << static_cast<uint32_t>(arrive.getMode()) << "));\n";
  return success();
}
} // namespace

LogicalResult OrvaneCEmitter::emitSyncIntraArriveOp(Operation *op,
                                                    StringRef intrinsic) {
  return emitPipeCall<orvvec::SyncIntraArriveOp>(*this, op, intrinsic);
}

LogicalResult OrvaneCEmitter::emitSyncIntraWaitOp(Operation *op,
                                                  StringRef intrinsic) {
  return emitPipeCall<orvvec::SyncIntraWaitOp>(*this, op, intrinsic);
}

LogicalResult OrvaneCEmitter::emitGetBufOp(Operation *op, StringRef intrinsic) {
  return emitLockCall<orvvec::GetBufOp>(*this, op, intrinsic);
}

LogicalResult OrvaneCEmitter::emitReleaseBufOp(Operation *op,
                                               StringRef intrinsic) {
  return emitLockCall<orvvec::ReleaseBufOp>(*this, op, intrinsic);
}

LogicalResult OrvaneCEmitter::emitSyncBlockArriveOp(Operation *op) {
  return emitBlockArrive<orvvec::SyncBlockArriveOp>(*this, op);
}

LogicalResult OrvaneCEmitter::emitSyncBlockWaitOp(Operation *op) {
  return emitPipeCall<orvvec::SyncBlockWaitOp>(*this, op,
                                               "orv_sync_block_wait");
}

LogicalResult OrvaneCEmitter::emitCubeSyncBlockArriveOp(Operation *op) {
  return emitBlockArrive<orvcube::SyncBlockArriveOp>(*this, op);
}

LogicalResult OrvaneCEmitter::emitCubeSyncBlockWaitOp(Operation *op) {
  return emitPipeCall<orvcube::SyncBlockWaitOp>(*this, op,
                                                "orv_sync_block_wait");
}

LogicalResult OrvaneCEmitter::emitCubeSyncIntraArriveOp(Operation *op,
                                                        StringRef intrinsic) {
  return emitPipeCall<orvcube::SyncIntraArriveOp>(*this, op, intrinsic);
}

LogicalResult OrvaneCEmitter::emitCubeSyncIntraWaitOp(Operation *op,
                                                      StringRef intrinsic) {
  return emitPipeCall<orvcube::SyncIntraWaitOp>(*this, op, intrinsic);
}

LogicalResult OrvaneCEmitter::emitCubeGetBufOp(Operation *op,
                                               StringRef intrinsic) {
  return emitLockCall<orvcube::GetBufOp>(*this, op, intrinsic);
}

LogicalResult OrvaneCEmitter::emitCubeReleaseBufOp(Operation *op,
                                                   StringRef intrinsic) {
  return emitLockCall<orvcube::ReleaseBufOp>(*this, op, intrinsic);
}
