//===- HelperLibrary.cpp - the embedded device helper library -------------===//

#include "target/orvanec/kernels/HelperLibrary.h"

namespace {
// Generated from resources/device_helper_library.h: one string literal of
// escaped bytes, constant-initialised.
constexpr char kDeviceHelperLibrary[] =
#include "target/orvanec/DeviceHelperLibrary.inc"
    ;
} // namespace

llvm::StringRef mlir::orvanec::getDeviceHelperLibraryText() {
  return llvm::StringRef(kDeviceHelperLibrary,
                         sizeof(kDeviceHelperLibrary) - 1);
}
