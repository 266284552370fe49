//===- SyncSnapshot.cpp - C API target synchronization snapshot -----------===//
//
// The handle of a captured target buffer synchronization. It points to a
// heap holder that owns one `TargetBufferSyncVerification`, the same object
// the lowering caches as a module analysis; capture and verification are the
// functions that object's pass pipeline uses. Verification through this
// handle never strips the capture's marker attributes and never consumes the
// snapshot, so a handle may be verified again after further changes. The
// holder records the context it was captured in: the reference programs are
// that context's IR, and a module of another context is refused before
// anything compares the two.
//
//===----------------------------------------------------------------------===//

#include "capi/ModuleCheck.h"
#include "capi/Velkir.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "transforms/sync/verify/TargetSync.h"

#include <memory>

using namespace mlir;
using velkir::TargetBufferSyncVerification;

namespace {

/// What a `VelkirTargetBufferSync` points to.
struct TargetBufferSyncHolder {
  explicit TargetBufferSyncHolder(ModuleOp module)
      : context(module.getContext()), snapshot(module.getOperation()) {}

  /// The context of the captured module.
  MLIRContext *context;
  TargetBufferSyncVerification snapshot;
};

TargetBufferSyncHolder *unwrapSnapshot(VelkirTargetBufferSync handle) {
  return reinterpret_cast<TargetBufferSyncHolder *>(handle);
}

VelkirTargetBufferSync wrapSnapshot(TargetBufferSyncHolder *holder) {
  return reinterpret_cast<VelkirTargetBufferSync>(holder);
}

} // namespace

VelkirTargetBufferSync velkirCaptureTargetBufferSync(MlirOperation module) {
  ModuleOp moduleOp = velkir::capi::getModuleArgument(module);
  if (!moduleOp || !velkir::capi::isVerified(moduleOp) ||
      failed(velkir::verifyNoNestedModule(moduleOp,
                                          "Buffer synchronization capture")))
    return nullptr;
  auto holder = std::make_unique<TargetBufferSyncHolder>(moduleOp);
  if (!velkir::captureTargetBufferSync(holder->snapshot, moduleOp)) {
    // The capture has reported why. What it stored before failing goes with
    // the holder; the markers it stamped stay on the module.
    holder->snapshot.destroyTargetBufferSync();
    return nullptr;
  }
  return wrapSnapshot(holder.release());
}

bool velkirVerifyTargetBufferSync(VelkirTargetBufferSync snapshot,
                                  MlirOperation module) {
  if (!snapshot)
    return false;
  ModuleOp moduleOp = velkir::capi::getModuleArgument(module);
  TargetBufferSyncHolder *holder = unwrapSnapshot(snapshot);
  if (!moduleOp || moduleOp.getContext() != holder->context ||
      !velkir::capi::isVerified(moduleOp) ||
      failed(velkir::verifyNoNestedModule(
          moduleOp, "Buffer synchronization verification")))
    return false;
  return succeeded(velkir::verifyTargetBufferSync(holder->snapshot, moduleOp,
                                                  /*strip=*/false));
}

void velkirDestroyTargetBufferSync(VelkirTargetBufferSync snapshot) {
  if (!snapshot)
    return;
  std::unique_ptr<TargetBufferSyncHolder> holder(unwrapSnapshot(snapshot));
  holder->snapshot.destroyTargetBufferSync();
}
