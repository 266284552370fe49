//===- HelperLibrary.h - the embedded device helper library -----*- C++ -*-===//
//
// The fixed text of small device functions (namespace `tolverndsl_92`) that
// every module which is not pure SIMT carries after its include lines. The
// text lives in resources/device_helper_library.h and is compiled in as a
// constant character array: no code runs to build it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_HELPERLIBRARY_H
#define TOLVERNDSL_TARGET_ORVANEC_HELPERLIBRARY_H

#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace orvanec {

/// The device helper library text, byte for byte as in its resource file.
llvm::StringRef getDeviceHelperLibraryText();

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_HELPERLIBRARY_H
