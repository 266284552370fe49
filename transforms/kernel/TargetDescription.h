//===- TargetDescription.h - the accelerator's capability numbers -*- C++
//-*-===//
//
// The compiler targets one accelerator. The capability numbers the passes
// consult (transfer rank limits, the multidimensional DMA engine, SSBUF
// capacities) live in one constant record. Nothing selects or changes it:
// every caller sees the same record for the whole process.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_TARGETDESCRIPTION_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_TARGETDESCRIPTION_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace mlir {
namespace velkir {

struct TargetDescription {
  /// The target's name, as diagnostics print it.
  llvm::StringRef name;
  /// The highest rank the direct path of a layout-preserving GM<->UB copy
  /// handles; higher ranks take the multidimensional path.
  uint32_t identityTransferMaxRank;
  /// The largest byte length of one packed UB->GM transfer.
  uint32_t packedTransferMaxBytes;
  /// Reserved capability values that no pass reads.
  uint32_t reserved0;
  uint32_t reserved1;
  bool reserved2;
  /// The target has the multidimensional DMA engine.
  bool nddmaSupported;
  /// The highest rank of a multidimensional DMA transfer.
  uint32_t nddmaMaxRank;
  /// The target has SSBUF memory.
  bool ssbufSupported;
  /// SSBUF bytes available to a kernel using both the cube and the vector
  /// cores.
  uint32_t ssbufMixKernelBytes;
  /// SSBUF bytes available to a kernel that runs on one core kind only.
  uint32_t ssbufPureCoreBytes;
};

/// The one target description; never null, never changes, safe to read
/// from any thread.
const TargetDescription &getDefaultTarget();

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_TARGETDESCRIPTION_H
