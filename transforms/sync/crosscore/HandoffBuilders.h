//===- HandoffBuilders.h - lock pairs and counter endpoints -----*- C++ -*-===//
//
// The cross-core handoff materialization and the automatic Buffer
// synchronization create the same few hardware operations again and again:
// Buffer locks (`get_buf` / `release_buf`) and intra-block counter endpoints
// (`sync_intra_wait` / `sync_intra_arrive`), each on the cube core
// (`orvcube`) or the vector core (`orvvec`). This file holds their typed
// creation functions, the builder of a local handoff dependency (a lock
// pair marked `velkir.buffer.handoff_dependency`) and the builder of a
// counter endpoint, which stamps the protocol role (`velkir.sync.role`), the
// AIV mask (`velkir.sync.banks`) and the mirror mark (`velkir.sync.mirror`).
// The sync-id allocation reads all three and removes the role and the
// mirror mark; the cross-core verification reads the AIV mask.
//
// Nothing here checks the pipe (the operations' verifiers do) or reports a
// diagnostic. Passes that use these builders declare `orvvec` and `orvcube`
// among their dependent dialects.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFBUILDERS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFBUILDERS_H

#include "dialect/orvenum/OrvEnums.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// The protocol roles of a counter endpoint: the producing side waits until
/// the slot is free and signals when it is ready; the consuming side waits
/// until it is ready and signals when it is free.
inline constexpr llvm::StringLiteral kRoleSignalReady = "signal_ready";
inline constexpr llvm::StringLiteral kRoleSignalFree = "signal_free";
inline constexpr llvm::StringLiteral kRoleWaitFree = "wait_free";
inline constexpr llvm::StringLiteral kRoleWaitReady = "wait_ready";

// Typed creation functions: one operation at the builder's insertion point.
Operation *createOrvcubeGetBufOp(OpBuilder &builder, Location loc,
                                 orvenum::PipeAttr pipe, Value resource,
                                 IntegerAttr mode);
Operation *createOrvcubeReleaseBufOp(OpBuilder &builder, Location loc,
                                     orvenum::PipeAttr pipe, Value resource,
                                     IntegerAttr mode);
Operation *createOrvvecGetBufOp(OpBuilder &builder, Location loc,
                                orvenum::PipeAttr pipe, Value resource,
                                IntegerAttr mode);
Operation *createOrvvecReleaseBufOp(OpBuilder &builder, Location loc,
                                    orvenum::PipeAttr pipe, Value resource,
                                    IntegerAttr mode);
Operation *createOrvvecSyncIntraWaitOp(OpBuilder &builder, Location loc,
                                       orvenum::PipeAttr pipe, Value counter);
Operation *createOrvvecSyncIntraArriveOp(OpBuilder &builder, Location loc,
                                         orvenum::PipeAttr pipe,
                                         Value counter);
Operation *createOrvcubeSyncIntraWaitOp(OpBuilder &builder, Location loc,
                                        orvenum::PipeAttr pipe, Value counter);
Operation *createOrvcubeSyncIntraArriveOp(OpBuilder &builder, Location loc,
                                          orvenum::PipeAttr pipe,
                                          Value counter);

/// What the counter endpoints of one boundary share.
struct CounterEndpointRequest {
  CounterEndpointRequest(OpBuilder &builder, Location loc)
      : builder(builder), loc(loc) {}

  /// The core kind (0 vector, 1 cube).
  uint32_t core = kVectorCore;
  /// Whether the endpoint waits (`sync_intra_wait`) or signals
  /// (`sync_intra_arrive`).
  bool waits = false;
  /// The builder, at the insertion point of the endpoint.
  OpBuilder &builder;
  Location loc;
  orvenum::PipeAttr pipe;
  llvm::StringRef role;
  /// The AIV mask of the sub-blocks that take part.
  uint32_t aivMask = 3;
  /// Receives the primary (non-mirror) operation; may be null.
  Operation **slot = nullptr;
  /// Whether the endpoint belongs to a drain (`velkir.sync.drain`).
  bool drain = false;
};

/// Builds `get_buf` then `release_buf` on the core and pipe of
/// `unitAndPipe` (mode 0) over `resource`, directly before `anchor`
/// (`insertBefore`) or directly after it, both marked
/// `velkir.buffer.handoff_dependency`.
void buildHandoffDependencyPair(Operation *anchor, bool insertBefore,
                                CoreEndpoint unitAndPipe, Value resource);

/// Builds one counter endpoint on `counter` with the core, pipe, role and
/// AIV mask of `request`; a `mirror` endpoint is marked `velkir.sync.mirror` and not stored
/// into the slot.
void buildCounterEndpoint(CounterEndpointRequest &request, Value counter,
                          bool mirror);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFBUILDERS_H
