//===- SyncPreservationListener.cpp - the lowering's rewrite listener -----===//

#include "conversion/velkir_to_orv/SyncPreservationListener.h"

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/BuiltinTypes.h"

using namespace mlir;
using namespace mlir::velkir;

static bool isBufferValue(Value value) {
  return isa<MemRefType, velkir::TensorType>(value.getType());
}

void SyncPreservationListener::notifyOperationReplaced(Operation *op,
                                                       Operation *newOp) {
  notifyOperationReplaced(op, newOp->getResults());
}

void SyncPreservationListener::notifyOperationReplaced(Operation *op,
                                                       ValueRange replacement) {
  for (auto [from, to] : llvm::zip(op->getResults(), replacement)) {
    if (state.assumedPositive.erase(from))
      state.assumedPositive.insert(to);
    if (!isBufferValue(from))
      continue;
    state.typedAddressCache.replaceValue(from, to);
    state.retypeCacheSpace6.replaceValue(from, to);
    state.retypeCacheOther.replaceValue(from, to);
    auto format = state.physicalFormats.find(from);
    if (format != state.physicalFormats.end()) {
      uint32_t code = format->second;
      state.physicalFormats.erase(format);
      state.physicalFormats[to] = code;
    }
  }
}

void SyncPreservationListener::notifyOperationErased(Operation *op) {
  state.cubeLoadProducers.erase(op);
  // The operation may be recreated at the same address; its report does
  // not carry over.
  state.reportedOps.erase(op);
  for (Value result : op->getResults()) {
    state.assumedPositive.erase(result);
    state.physicalFormats.erase(result);
    // Only buffers are cached, but no table may keep an erased value,
    // whatever its type.
    state.typedAddressCache.forget(result);
    state.retypeCacheSpace6.forget(result);
    state.retypeCacheOther.forget(result);
  }
}
