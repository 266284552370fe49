//===- MemRefSpace.h - memory-space numbers of hardware memrefs -*- C++ -*-===//
//
// The buffers of the hardware dialects (orvcube, orvscalar, and the memrefs
// the lowering and the emitter produce) are memrefs whose memory space is an
// integer naming the on-chip memory. These numbers are not the velkir MemLoc
// values: above L0C they differ (MemLoc reg, l0a_mx and l0b_mx shift them).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVENUM_MEMREFSPACE_H
#define TOLVERNDSL_DIALECT_ORVENUM_MEMREFSPACE_H

#include "mlir/IR/BuiltinTypes.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace orvenum {

/// The memory-space numbers of hardware memrefs.
namespace memref_space {
constexpr int64_t kGM = 0;
constexpr int64_t kUB = 1;
constexpr int64_t kL1 = 2;
constexpr int64_t kL0A = 3;
constexpr int64_t kL0B = 4;
constexpr int64_t kL0C = 5;
constexpr int64_t kL0AMx = 6;
constexpr int64_t kL0BMx = 7;
constexpr int64_t kBias = 8;
constexpr int64_t kSSBuf = 9;
constexpr int64_t kFBuf = 10;
} // namespace memref_space

/// The memory-space number of `type`: 0 when the memref has no memory-space
/// attribute, the attribute's value when it is an integer attribute, and no
/// value for any other kind of attribute (never an asserting cast).
std::optional<int64_t> getMemRefSpaceNumber(BaseMemRefType type);

/// Whether `type` has the memory-space number `space`; a memory space with no
/// number matches nothing.
inline bool hasMemRefSpace(BaseMemRefType type, int64_t space) {
  std::optional<int64_t> number = getMemRefSpaceNumber(type);
  return number && *number == space;
}

/// The memory-space number of the hardware memrefs that stand for a velkir
/// `MemLoc` (its 32-bit value): gm, ub, l1, l0a, l0b, l0c keep their number,
/// reg has none of its own and takes 0, l0a_mx and l0b_mx are 6 and 7, bias,
/// ssbuf and fbuf 8, 9 and 10. Any value outside the enumeration gives 0.
int64_t memorySpaceOfMemLoc(uint32_t memLoc);

} // namespace orvenum
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_ORVENUM_MEMREFSPACE_H
