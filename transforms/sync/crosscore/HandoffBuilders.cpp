//===- HandoffBuilders.cpp - lock pairs and counter endpoints -------------===//

#include "transforms/sync/crosscore/HandoffBuilders.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"

using namespace mlir;
using namespace mlir::velkir;

// The eight creation functions differ only in the operation class.
#define DEFINE_LOCK_CREATOR(NAME, OP)                                          \
  Operation *mlir::velkir::NAME(OpBuilder &builder, Location loc,              \
                                orvenum::PipeAttr pipe, Value resource,        \
                                IntegerAttr mode) {                            \
    return builder.create<OP>(loc, pipe, resource, mode);                      \
  }
// Counter operations take no mode, so these creators have one parameter fewer than the lock
// creators. The qualified name makes each expansion define a function already declared in the
// header; a signature that differs from its declaration does not compile.
#define DEFINE_COUNTER_CREATOR(NAME, OP)                                       \
  Operation *mlir::velkir::NAME(OpBuilder &builder, Location loc,              \
                                orvenum::PipeAttr pipe, Value counter) {       \
    return builder.create<OP>(loc, pipe, counter);                             \
  }

DEFINE_LOCK_CREATOR(createOrvcubeGetBufOp, orvcube::GetBufOp)
DEFINE_LOCK_CREATOR(createOrvcubeReleaseBufOp, orvcube::ReleaseBufOp)
DEFINE_LOCK_CREATOR(createOrvvecGetBufOp, orvvec::GetBufOp)
DEFINE_LOCK_CREATOR(createOrvvecReleaseBufOp, orvvec::ReleaseBufOp)
DEFINE_COUNTER_CREATOR(createOrvvecSyncIntraWaitOp, orvvec::SyncIntraWaitOp)
DEFINE_COUNTER_CREATOR(createOrvvecSyncIntraArriveOp,
                       orvvec::SyncIntraArriveOp)
DEFINE_COUNTER_CREATOR(createOrvcubeSyncIntraWaitOp, orvcube::SyncIntraWaitOp)
DEFINE_COUNTER_CREATOR(createOrvcubeSyncIntraArriveOp,
                       orvcube::SyncIntraArriveOp)

#undef DEFINE_LOCK_CREATOR
#undef DEFINE_COUNTER_CREATOR

void mlir::velkir::buildHandoffDependencyPair(Operation *anchor,
                                              bool insertBefore,
                                              CoreEndpoint unitAndPipe,
                                              Value resource) {
  // A builder of its own leaves the insertion point of any builder the caller holds untouched.
  OpBuilder builder(anchor->getContext());
  // Operations created in turn land one behind the other, so the order is acquire, release, anchor
  // in the first case and anchor, acquire, release in the second. A block's terminator can only be
  // an anchor with `insertBefore`, since nothing may follow it in the block.
  if (insertBefore)
    builder.setInsertionPoint(anchor);
  else
    builder.setInsertionPointAfter(anchor);
  Location loc = anchor->getLoc();
  auto pipe = orvenum::PipeAttr::get(
      builder.getContext(), orvenum::Pipe(unitAndPipe.getPipe()));
  IntegerAttr mode = builder.getI32IntegerAttr(0);
  // Any core value other than `kCubeCore` takes the vector operations here, while
  // `buildCounterEndpoint` tests for `kVectorCore` and falls back to the cube. The two agree only
  // for 0 (vector) and 1 (cube).
  bool cube = unitAndPipe.getCore() == kCubeCore;
  Operation *acquire =
      cube ? createOrvcubeGetBufOp(builder, loc, pipe, resource, mode)
           : createOrvvecGetBufOp(builder, loc, pipe, resource, mode);
  // The release reuses the acquire's pipe, resource and mode, so the two always name the same
  // lock.
  Operation *release =
      cube ? createOrvcubeReleaseBufOp(builder, loc, pipe, resource, mode)
           : createOrvvecReleaseBufOp(builder, loc, pipe, resource, mode);
  acquire->setAttr(attr::kBufferHandoffDependency, builder.getUnitAttr());
  release->setAttr(attr::kBufferHandoffDependency, builder.getUnitAttr());
}

void mlir::velkir::buildCounterEndpoint(CounterEndpointRequest &request,
                                        Value counter, bool mirror) {
  // This is the caller's builder, held by reference: successive calls emit their endpoints in call
  // order at its insertion point.
  OpBuilder &builder = request.builder;
  Operation *op;
  if (request.core == kVectorCore)
    op = request.waits ? createOrvvecSyncIntraWaitOp(builder, request.loc, request.pipe,
                                                  counter)
                    : createOrvvecSyncIntraArriveOp(builder, request.loc,
                                                    request.pipe, counter);
  else
    op = request.waits ? createOrvcubeSyncIntraWaitOp(builder, request.loc,
                                                   request.pipe, counter)
                    : createOrvcubeSyncIntraArriveOp(builder, request.loc,
                                                     request.pipe, counter);
  // The attribute keeps its own copy of the text, so `request.role` need only live until this
  // call.
  op->setAttr(attr::kSyncRole, builder.getStringAttr(request.role));
  // Bit 0 stands for sub-block 0 and bit 1 for sub-block 1: the default 3 covers both, 2 only
  // sub-block 1.
  op->setAttr(attr::kSyncBanks, builder.getI32IntegerAttr(request.aivMask));
  if (request.drain)
    op->setAttr(attr::kSyncDrain, builder.getUnitAttr());
  // Returning before the slot is written lets one request serve both the primary and its mirror,
  // in either order, with the slot still naming the primary.
  if (mirror) {
    op->setAttr(attr::kSyncMirror, builder.getUnitAttr());
    return;
  }
  if (request.slot)
    *request.slot = op;
}
