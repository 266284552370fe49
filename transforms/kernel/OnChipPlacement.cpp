//===- OnChipPlacement.cpp - fixed addresses for on-chip slots ------------===//

#include "transforms/kernel/OnChipPlacement.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/PhysicalLayout.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/CheckedArithmetic.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Memory space table
//===----------------------------------------------------------------------===//

OnChipSpaceInfo mlir::velkir::getOnChipSpaceInfo(uint32_t memloc) {
  // The sizes are in bytes, so 262144 is 256 KiB. A value that matches no case gets the "unknown"
  // entry without capacity, so callers need no range check before asking.
  switch (static_cast<MemLoc>(memloc)) {
  case MemLoc::ub:
    return {"UB", 262144, 32, 1, 1};
  case MemLoc::l1:
    return {"L1", 524288, 1, 1, 1};
  case MemLoc::l0a:
    return {"L0A", 65536, 1, 1, 1};
  case MemLoc::l0b:
    return {"L0B", 65536, 1, 1, 1};
  case MemLoc::l0c:
    return {"L0C", 262144, 1, 1, 1};
  case MemLoc::bias:
    return {"BIAS", 4096, 128, 128, 128};
  case MemLoc::ssbuf:
    return {"SSBUF", 3072, 32, 32, 32};
  case MemLoc::fbuf:
    return {"FBUF", 4096, 128, 128, 128};
  default:
    return {"unknown", 0, 1, 1, 1};
  }
}

StringRef mlir::velkir::getOnChipSpaceName(uint32_t memloc) {
  return getOnChipSpaceInfo(memloc).name;
}

uint64_t mlir::velkir::getOnChipPlacementCapacity(uint32_t memloc,
                                                  bool hasSimdDump) {
  uint64_t capacity = getOnChipSpaceInfo(memloc).capacity;
  // The dump reserve shrinks UB alone; the other spaces keep their full capacity whatever the flag
  // says.
  if (hasSimdDump && memloc == static_cast<uint32_t>(MemLoc::ub))
    capacity -= kSimdDumpReservedBytes;
  return capacity;
}

//===----------------------------------------------------------------------===//
// Live byte ranges
//===----------------------------------------------------------------------===//

std::optional<std::pair<uint64_t, uint64_t>>
OnChipRangeSet::findOverlap(uint64_t begin, uint64_t end) const {
  // A range without bytes overlaps nothing, even when it lies inside a stored range.
  if (begin >= end)
    return std::nullopt;
  // The ranges are disjoint and sorted, so only the last range starting
  // before `end` can reach into [begin, end).
  auto it = ranges.lower_bound(end);
  // Ranges are half-open, so one that starts exactly at `end` does not overlap and is rightly
  // excluded by `lower_bound`.
  if (it == ranges.begin())
    return std::nullopt;
  --it;
  // With [0, 64) and [128, 256) stored, a query for [100, 130) steps back to [128, 256) and
  // reports it. A query for [64, 128) steps back to [0, 64), which ends at 64 and does not reach
  // in.
  if (it->second > begin)
    return std::make_pair(it->first, it->second);
  return std::nullopt;
}

void OnChipRangeSet::insert(uint64_t begin, uint64_t end) {
  if (begin >= end)
    return;
  // Fold every stored range that meets [begin, end) into it; ranges that
  // merely touch stay apart so that diagnostics name whole allocations.
  auto it = ranges.lower_bound(begin);
  // The range before `it` starts below `begin` but may extend past it, so folding has to start
  // there.
  if (it != ranges.begin()) {
    auto prev = std::prev(it);
    if (prev->second > begin)
      it = prev;
  }
  // Inserting [50, 150) into [0, 64) and [128, 256) absorbs both and leaves [0, 256). This keeps
  // the stored ranges disjoint, which `findOverlap` depends on.
  while (it != ranges.end() && it->first < end) {
    begin = std::min(begin, it->first);
    end = std::max(end, it->second);
    it = ranges.erase(it);
  }
  ranges.emplace(begin, end);
}

void OnChipRangeSet::unite(const OnChipRangeSet &other) {
  if (ranges.empty()) {
    ranges = other.ranges;
    return;
  }
  // Overlaps are expected here, since alternative branches may use the same bytes. Ranges that
  // both sides inherited from before the branch fold into themselves.
  for (const auto &[begin, end] : other.ranges)
    insert(begin, end);
}

void OnChipSpaceCursors::reset() {
  // Cursors and live ranges are cleared together; a range left behind would make a later fixed
  // address fail against storage that has been given up.
  next.fill(0);
  for (OnChipRangeSet &set : live)
    set.clear();
}

OnChipSpaceCursors
OnChipSpaceCursors::merge(ArrayRef<OnChipSpaceCursors> alternatives) {
  OnChipSpaceCursors merged;
  for (const OnChipSpaceCursors &alternative : alternatives) {
    for (unsigned i = 0; i < kNumMemLocs; ++i) {
      // Code after the branches must clear whichever one ran, so the furthest cursor wins:
      // branches ending at 1024 and 4096 continue at 4096.
      merged.next[i] = std::max(merged.next[i], alternative.next[i]);
      merged.live[i].unite(alternative.live[i]);
    }
  }
  return merged;
}

//===----------------------------------------------------------------------===//
// Slot arithmetic
//===----------------------------------------------------------------------===//

/// `value` rounded up to a multiple of `alignment` (at least 1).
static std::optional<uint64_t> alignUp(uint64_t value, uint64_t alignment) {
  std::optional<uint64_t> padded =
      llvm::checkedAddUnsigned<uint64_t>(value, alignment - 1);
  if (!padded)
    return std::nullopt;
  // For example, 100 with alignment 32 gives 131 / 32 * 32 = 128, and 128 stays 128.
  return *padded / alignment * alignment;
}

OnChipSlotRange mlir::velkir::computeOnChipSlotRange(
    uint32_t memloc, uint64_t footprint, uint64_t numSlots,
    std::optional<uint64_t> fixedAddr, uint64_t cursor, uint64_t capacity) {
  // On failure `error` is set and the other fields may be only partly filled, so callers must test
  // `error` first. As an example, three BIAS slots of 100 bytes with the cursor at 130 get pitch
  // 128 and base 256; the last slot starts at 512 and the range ends at 612.
  OnChipSpaceInfo info = getOnChipSpaceInfo(memloc);
  OnChipSlotRange range;
  std::optional<uint64_t> pitch = alignUp(footprint, info.pitchAlignment);
  if (!pitch) {
    range.error = "slot pitch calculation overflowed";
    return range;
  }
  range.pitch = *pitch;

  // A fixed address is checked and used as given, not rounded, and the cursor plays no part in it.
  if (fixedAddr) {
    if (*fixedAddr % info.fixedAddrAlignment != 0) {
      range.error = (Twine(info.name) + " fixed_addr must be " +
                     Twine(info.fixedAddrAlignment) + "-byte aligned")
                        .str();
      return range;
    }
    range.base = *fixedAddr;
  } else {
    std::optional<uint64_t> base = alignUp(cursor, info.pitchAlignment);
    if (!base) {
      range.error = "base address calculation overflowed";
      return range;
    }
    range.base = *base;
  }

  uint64_t lastSlot = range.base;
  // The guard also keeps `numSlots - 1` from wrapping around when there are no slots.
  if (numSlots > 1) {
    std::optional<uint64_t> span =
        llvm::checkedMulUnsigned<uint64_t>(range.pitch, numSlots - 1);
    std::optional<uint64_t> last =
        span ? llvm::checkedAddUnsigned<uint64_t>(range.base, *span)
             : std::nullopt;
    if (!last) {
      range.error = "allocation size calculation overflowed";
      return range;
    }
    lastSlot = *last;
  }
  // The last slot ends at its footprint, not at a whole pitch.
  std::optional<uint64_t> end =
      llvm::checkedAddUnsigned<uint64_t>(lastSlot, footprint);
  if (!end) {
    range.error = "allocation end calculation overflowed";
    return range;
  }
  range.end = *end;

  // An end equal to the capacity still fits, because `end` is exclusive.
  if (range.end > capacity)
    range.error =
        (Twine(info.name) + " allocation exceeds the " + Twine(capacity) +
         "-byte capacity (end=" + Twine(range.end) + ")")
            .str();
  return range;
}

//===----------------------------------------------------------------------===//
// The walk
//===----------------------------------------------------------------------===//

namespace {

/// Places allocations along one walk of a function.
class OnChipPlacer {
public:
  explicit OnChipPlacer(OnChipPlacementState &state) : state(state) {}

  void walkRegion(Region &region, OnChipSpaceCursors &cursors);

private:
  void walkOperation(Operation &op, OnChipSpaceCursors &cursors);
  void place(OnChipAllocOp op, OnChipSpaceCursors &cursors);
  void fail(Operation *op, const Twine &message) {
    op->emitOpError(message);
    state.failed = true;
  }

  OnChipPlacementState &state;
};

} // namespace

void OnChipPlacer::walkRegion(Region &region, OnChipSpaceCursors &cursors) {
  for (Block &block : region) {
    for (Operation &op : block) {
      // After the first failure nothing more is placed, so one walk reports at most one error.
      if (state.failed)
        return;
      walkOperation(op, cursors);
    }
  }
}

/// Whether the regions of `op` are alternatives of which one runs at a time,
/// so that they may share bytes. Any other operation with several regions
/// may have all of them live at once (the before and after regions of an
/// `scf.while`, for instance, run in every iteration).
static bool hasAlternativeRegions(Operation &op) {
  return isa<scf::IfOp, scf::IndexSwitchOp>(op);
}

void OnChipPlacer::walkOperation(Operation &op, OnChipSpaceCursors &cursors) {
  if (auto rewind = dyn_cast<OnChipRewindOp>(op)) {
    // Later allocations start again from the bottom of every space. Inside an alternative region
    // this resets only that region's copy, and the merge brings back what the other regions hold.
    cursors.reset();
    state.rewinds.push_back(rewind);
    return;
  }
  if (auto alloc = dyn_cast<OnChipAllocOp>(op)) {
    place(alloc, cursors);
    if (state.failed)
      return;
  }

  unsigned numRegions = op.getNumRegions();
  if (numRegions == 0)
    return;
  // These regions share one set of cursors, so whatever a loop body allocates stays live for the
  // code after the loop.
  if (numRegions == 1 || !hasAlternativeRegions(op)) {
    for (Region &region : op.getRegions()) {
      walkRegion(region, cursors);
      if (state.failed)
        return;
    }
    return;
  }

  SmallVector<OnChipSpaceCursors, 2> alternatives;
  alternatives.reserve(numRegions);
  for (Region &region : op.getRegions()) {
    // Each region starts from the same snapshot. From a cursor of 1024, one region may reach 3072
    // and the other 2048, and the merge continues at 3072. An empty else region contributes the
    // snapshot unchanged.
    alternatives.push_back(cursors);
    walkRegion(region, alternatives.back());
    if (state.failed)
      return;
  }
  cursors = OnChipSpaceCursors::merge(alternatives);
}

void OnChipPlacer::place(OnChipAllocOp op, OnChipSpaceCursors &cursors) {
  constexpr StringLiteral unsupported =
      "cannot plan unsupported or dynamic on-chip storage";
  Operation *operation = op.getOperation();
  // Every slot must be a tensor and the layout operand present, or the
  // slots could not be rebuilt over a pointer and the layout.
  if (operation->getNumResults() == 0 || operation->getNumOperands() != 1 ||
      !isa<LayoutType>(operation->getOperand(0).getType()) ||
      !llvm::all_of(operation->getResultTypes(),
                    [](Type type) { return isa<velkir::TensorType>(type); }))
    return fail(operation, unsupported);

  // The first result stands for all slots: its type gives the memory space and, unless a storage
  // type is attached, the footprint.
  auto slot = cast<velkir::TensorType>(operation->getResult(0).getType());
  uint32_t memloc = static_cast<uint32_t>(slot.getPointer().getMemloc());
  OnChipSpaceInfo info = getOnChipSpaceInfo(memloc);

  velkir::TensorType storage = slot;
  // If the attribute holds a type that is not a tensor, `storage` becomes null and the allocation
  // is refused below.
  if (auto storageAttr = dyn_cast_or_null<TypeAttr>(
          operation->getAttr(op.getStorageTypeAttrName())))
    storage = dyn_cast<velkir::TensorType>(storageAttr.getValue());
  std::optional<StaticFootprint> footprint =
      storage ? computeStaticTensorFootprint(storage) : std::nullopt;
  // The sign is tested here because the byte count is later cast to unsigned, where a negative
  // value would turn into a huge one.
  if (!info.isPlannable() || !footprint || footprint->bytes < 0)
    return fail(operation, unsupported);

  std::optional<uint64_t> fixedAddr;
  if (auto fixedAttr = dyn_cast_or_null<IntegerAttr>(
          operation->getAttr(op.getFixedAddrAttrName()))) {
    const APInt &value = fixedAttr.getValue();
    // Signless integers, such as a plain `i64`, count as signed, so a set top bit is reported as a
    // negative address.
    bool isSigned = !fixedAttr.getType().isUnsignedInteger();
    if (isSigned && value.isNegative())
      return fail(operation, "fixed_addr must be non-negative");
    // A value beyond 64 bits cannot be an address.
    if (value.getActiveBits() > 64)
      return fail(operation, "base address calculation overflowed");
    fixedAddr = value.getZExtValue();
  }

  bool isSpaceRoot = operation->hasAttr(attr::kOnChipSpaceRoot);
  // A space root covers the whole space; the dump reserve is carved out of
  // the bindings under it instead.
  uint64_t capacity =
      getOnChipPlacementCapacity(memloc, state.hasSimdDump && !isSpaceRoot);
  OnChipSlotRange range = computeOnChipSlotRange(
      memloc, static_cast<uint64_t>(footprint->bytes),
      operation->getNumResults(), fixedAddr, cursors.next[memloc], capacity);
  if (!range.error.empty())
    return fail(operation, range.error);

  // Bump placement never meets a live range; a fixed address may.
  OnChipRangeSet &live = cursors.live[memloc];
  if (fixedAddr) {
    // The range runs from the first slot to the end of the last, so a fixed address that falls
    // into the padding between two slots is refused as well.
    if (auto overlap = live.findOverlap(range.base, range.end))
      return fail(operation, Twine(info.name) + " fixed_addr range [" +
                                 Twine(range.base) + ", " + Twine(range.end) +
                                 ") overlaps the live " + info.name +
                                 " range [" + Twine(overlap->first) + ", " +
                                 Twine(overlap->second) + ")");
  }
  live.insert(range.base, range.end);
  // Taking the maximum keeps the cursor at or beyond the end of every live range, which is why
  // bump placement needs no overlap check. A fixed range [0, 1024) leaves a cursor of 4096 alone,
  // while one ending at 8192 raises it, and bump placement does not return to the gap below.
  cursors.next[memloc] = std::max(cursors.next[memloc], range.end);
  // The operation itself is not changed here; the plan holds its base, pitch and footprint in walk
  // order.
  state.planned.push_back(
      {op, range.base, range.pitch, static_cast<uint64_t>(footprint->bytes)});
}

void mlir::velkir::planOnChipAllocations(OnChipPlacementState &state,
                                         Region &region,
                                         OnChipSpaceCursors &cursors) {
  // A caller may plan several regions with one state; once one has failed, later calls do nothing.
  // The cursors are updated in place, so passing them on continues the placement.
  if (state.failed)
    return;
  OnChipPlacer(state).walkRegion(region, cursors);
}
