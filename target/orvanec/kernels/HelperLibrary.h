//===- HelperLibrary.h - the embedded device helper library -----*- C++ -*-===//
//
// The fixed device texts: the small device functions (namespace
// `tolverndsl_92`) that every module which is not pure SIMT carries after its
// include lines, the native dump support and the intra-block structure. Each
// text lives in a file under resources/ and is compiled in as a constant
// character array: no code runs to build it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_HELPERLIBRARY_H
#define TOLVERNDSL_TARGET_ORVANEC_HELPERLIBRARY_H

#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace orvanec {

/// The device helper library text, byte for byte as in its resource file.
llvm::StringRef getDeviceHelperLibraryText();

/// The `IntraBlock` structure through which the halves of mixed kernels
/// synchronize.
llvm::StringRef getIntraBlockText();

/// The fixed texts of the native debug dumps: the debug-bus copies from the
/// on-chip memories, the shaped scalar-unit dumps and the VF dump support.
llvm::StringRef getDebugBusDumpText();
llvm::StringRef getShapedDumpText();
llvm::StringRef getVfDebugText();

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_HELPERLIBRARY_H
