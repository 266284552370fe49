//===- HandoffBuilders.cpp - lock pairs and counter endpoints -------------===//

#include "transforms/sync/HandoffBuilders.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"

using namespace mlir;
using namespace mlir::velkir;

// Creates the synchronization operations of both cores and assembles them into empty lock pairs
// and counter endpoints. Thin wrappers each build one `orvcube` or `orvvec` operation and return
// it as a plain `Operation *`, which lets the two assembling functions choose a dialect in one
// expression and then attach attributes the same way. Wrappers insert at the builder's current
// position, so the order of calls is the order in the block.
Operation *mlir::velkir::createOrvcubeGetBufOp(OpBuilder &builder,
                                               Location loc,
                                               orvenum::PipeAttr pipe,
                                               Value resource,
                                               IntegerAttr mode) {
  return builder.create<orvcube::GetBufOp>(loc, pipe, resource, mode);
}

// Takes the same operands as the matching acquire; the caller must pass the same PIPE, resource
// and mode to make the two a pair.
Operation *mlir::velkir::createOrvcubeReleaseBufOp(OpBuilder &builder,
                                                   Location loc,
                                                   orvenum::PipeAttr pipe,
                                                   Value resource,
                                                   IntegerAttr mode) {
  return builder.create<orvcube::ReleaseBufOp>(loc, pipe, resource, mode);
}

// The vector counterpart of the cube acquire, with an identical signature so that callers can
// switch by core alone.
Operation *mlir::velkir::createOrvvecGetBufOp(OpBuilder &builder, Location loc,
                                              orvenum::PipeAttr pipe,
                                              Value resource,
                                              IntegerAttr mode) {
  return builder.create<orvvec::GetBufOp>(loc, pipe, resource, mode);
}

Operation *mlir::velkir::createOrvvecReleaseBufOp(OpBuilder &builder,
                                                  Location loc,
                                                  orvenum::PipeAttr pipe,
                                                  Value resource,
                                                  IntegerAttr mode) {
  return builder.create<orvvec::ReleaseBufOp>(loc, pipe, resource, mode);
}

// Counter operations take a counter where the lock operations take a resource, and they have no
// mode.
Operation *mlir::velkir::createOrvvecSyncIntraWaitOp(OpBuilder &builder,
                                                     Location loc,
                                                     orvenum::PipeAttr pipe,
                                                     Value counter) {
  return builder.create<orvvec::SyncIntraWaitOp>(loc, pipe, counter);
}

Operation *mlir::velkir::createOrvvecSyncIntraArriveOp(OpBuilder &builder,
                                                       Location loc,
                                                       orvenum::PipeAttr pipe,
                                                       Value counter) {
  return builder.create<orvvec::SyncIntraArriveOp>(loc, pipe, counter);
}

// Shares its parameter list with the vector wait, so an endpoint's core affects only which
// function is called.
Operation *mlir::velkir::createOrvcubeSyncIntraWaitOp(OpBuilder &builder,
                                                      Location loc,
                                                      orvenum::PipeAttr pipe,
                                                      Value counter) {
  return builder.create<orvcube::SyncIntraWaitOp>(loc, pipe, counter);
}

Operation *mlir::velkir::createOrvcubeSyncIntraArriveOp(OpBuilder &builder,
                                                        Location loc,
                                                        orvenum::PipeAttr pipe,
                                                        Value counter) {
  return builder.create<orvcube::SyncIntraArriveOp>(loc, pipe, counter);
}

// Places an acquire directly followed by its release beside `anchor`, with nothing between them.
// With `insertBefore` the order is acquire, release, anchor; otherwise it is anchor, acquire,
// release. The anchor must be in a block, and a terminator needs `insertBefore`, since the block
// must still end with it.
void mlir::velkir::buildHandoffDependencyPair(Operation *anchor,
                                              bool insertBefore,
                                              CoreEndpoint unitAndPipe,
                                              Value resource) {
  // A fresh builder leaves any insertion point of the caller untouched.
  OpBuilder builder(anchor->getContext());
  if (insertBefore)
    builder.setInsertionPoint(anchor);
  else
    builder.setInsertionPointAfter(anchor);
  Location loc = anchor->getLoc();
  auto pipe = orvenum::PipeAttr::get(
      builder.getContext(), orvenum::Pipe(unitAndPipe.getPipe()));
  // One attribute serves both operations, so their modes cannot differ.
  IntegerAttr mode = builder.getI32IntegerAttr(0);
  // Any core other than the cube core gets the vector operations.
  bool cube = unitAndPipe.getCore() == kCubeCore;
  // The acquire has to be created first: the builder keeps its place, so the next operation lands
  // after it.
  Operation *acquire =
      cube ? createOrvcubeGetBufOp(builder, loc, pipe, resource, mode)
           : createOrvvecGetBufOp(builder, loc, pipe, resource, mode);
  Operation *release =
      cube ? createOrvcubeReleaseBufOp(builder, loc, pipe, resource, mode)
           : createOrvvecReleaseBufOp(builder, loc, pipe, resource, mode);
  // Both halves carry the mark, so either one can be recognized as a handoff dependency without
  // finding its partner.
  acquire->setAttr(attr::kBufferHandoffDependency, builder.getUnitAttr());
  release->setAttr(attr::kBufferHandoffDependency, builder.getUnitAttr());
}

// Builds one wait or arrive at the current position of the builder in `spec` and labels it with
// its role and banks. Core and direction select among four operations; a core other than the
// vector core gets the cube form.
void mlir::velkir::buildCounterEndpoint(CounterEndpointSpec &spec,
                                        Value counter, bool mirror) {
  OpBuilder &builder = spec.builder;
  Operation *op;
  if (spec.core == kVectorCore)
    op = spec.waits ? createOrvvecSyncIntraWaitOp(builder, spec.loc, spec.pipe,
                                                  counter)
                    : createOrvvecSyncIntraArriveOp(builder, spec.loc,
                                                    spec.pipe, counter);
  else
    op = spec.waits ? createOrvcubeSyncIntraWaitOp(builder, spec.loc,
                                                   spec.pipe, counter)
                    : createOrvcubeSyncIntraArriveOp(builder, spec.loc,
                                                     spec.pipe, counter);
  op->setAttr(attr::kSyncRole, builder.getStringAttr(spec.role));
  op->setAttr(attr::kSyncBanks, builder.getI32IntegerAttr(spec.aivMask));
  // A mirror has the same role and banks as a main endpoint plus its own mark. Returning here
  // keeps it out of `spec.slot`, so a main endpoint stored there earlier is not overwritten.
  if (mirror) {
    op->setAttr(attr::kSyncMirror, builder.getUnitAttr());
    return;
  }
  // The slot is optional; without one the operation is still created and labelled.
  if (spec.slot)
    *spec.slot = op;
}
