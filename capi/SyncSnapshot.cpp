//===- SyncSnapshot.cpp - C API target synchronization snapshot -----------===//
//
// The holder of a captured target buffer synchronization. The capture and
// its verification are not built yet: after their argument checks, both
// report at the module that they are not implemented and fail, so no caller
// mistakes an unchecked module for a verified one.
//
//===----------------------------------------------------------------------===//

#include "capi/ModuleCheck.h"
#include "capi/Velkir.h"

#include "mlir/IR/Diagnostics.h"

using namespace mlir;

VelkirTargetBufferSync velkirCaptureTargetBufferSync(MlirOperation module) {
  ModuleOp moduleOp = velkir::capi::getModuleArgument(module);
  if (!moduleOp)
    return nullptr;
  moduleOp.emitError(
      "target Buffer synchronization capture is not implemented");
  return nullptr;
}

bool velkirVerifyTargetBufferSync(VelkirTargetBufferSync snapshot,
                                  MlirOperation module) {
  if (!snapshot)
    return false;
  ModuleOp moduleOp = velkir::capi::getModuleArgument(module);
  if (!moduleOp)
    return false;
  moduleOp.emitError(
      "target Buffer synchronization verification is not implemented");
  return false;
}

void velkirDestroyTargetBufferSync(VelkirTargetBufferSync snapshot) {
  // No capture succeeds yet, so no handle other than null reaches here.
  (void)snapshot;
}
