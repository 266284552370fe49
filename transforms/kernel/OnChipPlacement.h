//===- OnChipPlacement.h - fixed addresses for on-chip slots ----*- C++ -*-===//
//
// The memory space table of the on-chip memories (names, capacities and
// alignments) and the placement that gives every `velkir.onchip_alloc` of a
// function a fixed byte address in its space: a bump allocator with one
// cursor per space that follows the structure of the IR. Allocations are
// placed in program order; `velkir.onchip_rewind` starts every space over at
// address 0; the branches of an `scf.if` (or the cases of an
// `scf.index_switch`) start from the same point and may reuse each other's
// bytes, while the regions of any other operation are placed one after the
// other because they may all be live at once (the two regions of an
// `scf.while` run in every iteration).
//
// The placement changes no IR; the planning pass materializes its records.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_ONCHIPPLACEMENT_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_ONCHIPPLACEMENT_H

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Region.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace mlir {
namespace velkir {

/// The number of `MemLoc` values; cursors and roots are indexed by them.
inline constexpr unsigned kNumMemLocs = 12;

/// UB bytes kept free for the debug dump buffer of a function holding a
/// SIMD dump.
inline constexpr uint64_t kSimdDumpReservedBytes = 8192;

/// One row of the memory space table. A space without a capacity (gm, reg,
/// l0a_mx, l0b_mx) cannot be planned.
struct OnChipSpaceInfo {
  llvm::StringRef name;
  /// Capacity in bytes; 0 for a space that cannot be planned.
  uint64_t capacity = 0;
  /// Slots of one allocation lie a multiple of this apart.
  uint64_t pitchAlignment = 1;
  /// A `fixed_addr` must be a multiple of this.
  uint64_t fixedAddrAlignment = 1;
  /// The origin of an explicit binding under a space root must be a
  /// multiple of this.
  uint64_t bindingOriginAlignment = 1;

  bool isPlannable() const { return capacity != 0; }
};

/// The table row of `memloc` (any 32-bit value; unknown values give the row
/// of a space that cannot be planned, named "unknown").
OnChipSpaceInfo getOnChipSpaceInfo(uint32_t memloc);

/// The display name of `memloc` in diagnostics ("UB", "L1", ..., "unknown").
llvm::StringRef getOnChipSpaceName(uint32_t memloc);

/// The capacity allocations of `memloc` are placed against: the table
/// capacity, less the dump reserve for UB when `hasSimdDump` holds.
uint64_t getOnChipPlacementCapacity(uint32_t memloc, bool hasSimdDump);

/// Byte ranges [begin, end) of one space, kept as disjoint intervals;
/// inserting a range that meets others merges them.
class OnChipRangeSet {
public:
  /// A stored range that meets [begin, end), if any.
  std::optional<std::pair<uint64_t, uint64_t>> findOverlap(uint64_t begin,
                                                           uint64_t end) const;
  /// Adds [begin, end) (empty ranges are ignored).
  void insert(uint64_t begin, uint64_t end);
  /// Adds every range of `other`.
  void unite(const OnChipRangeSet &other);
  void clear() { ranges.clear(); }
  bool empty() const { return ranges.empty(); }

private:
  /// begin -> end, disjoint.
  std::map<uint64_t, uint64_t> ranges;
};

/// What the walk carries through the IR: per space the first byte not yet
/// handed out and the byte ranges placed since the last rewind.
struct OnChipSpaceCursors {
  std::array<uint64_t, kNumMemLocs> next{};
  std::array<OnChipRangeSet, kNumMemLocs> live;

  /// A rewind: every space starts over, nothing is live.
  void reset();
  /// The state after alternative regions that each started from the same
  /// point: per space the largest cursor of the alternatives and every
  /// range any of them placed.
  static OnChipSpaceCursors merge(ArrayRef<OnChipSpaceCursors> alternatives);
};

/// One placed allocation. Slot i lives at `base + i * pitch`.
struct PlannedOnChipAllocation {
  OnChipAllocOp op;
  uint64_t base = 0;
  uint64_t pitch = 0;
  uint64_t footprint = 0;
};

/// The state of the placement of one function.
struct OnChipPlacementState {
  bool failed = false;
  bool hasSimdDump = false;
  /// In placement order.
  SmallVector<PlannedOnChipAllocation> planned;
  /// In walk order.
  SmallVector<OnChipRewindOp> rewinds;
};

/// The arithmetic of placing `numSlots` slots of `footprint` bytes: either
/// the placement or the failure text.
struct OnChipSlotRange {
  uint64_t base = 0;
  uint64_t pitch = 0;
  uint64_t end = 0;
  /// Non-empty on failure: the diagnostic text.
  std::string error;
};

/// Places `numSlots` (at least 1) slots of `footprint` bytes in the space
/// of `memloc`: at `fixedAddr` when given (already known non-negative),
/// otherwise at `cursor` rounded up to the space's pitch alignment; the end
/// must stay within `capacity`. Arithmetic overflow is a failure.
OnChipSlotRange computeOnChipSlotRange(uint32_t memloc, uint64_t footprint,
                                       uint64_t numSlots,
                                       std::optional<uint64_t> fixedAddr,
                                       uint64_t cursor, uint64_t capacity);

/// Places the allocations of `region` and everything nested in it, updating
/// `cursors` and appending to the lists of `state`. The first error is
/// emitted on its operation, sets `state.failed` and ends the walk.
void planOnChipAllocations(OnChipPlacementState &state, Region &region,
                           OnChipSpaceCursors &cursors);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_ONCHIPPLACEMENT_H
