//===- BlockPositions.h - op order within a block that a rewrite keeps ---===//
//
// Answers "does `a` come before `b` in their block" while a rewrite inserts
// operations into the block, without renumbering the whole block at each
// question as `Operation::isBeforeInBlock` does once an insertion has
// invalidated the block's order.
//
// Each operation asked about gets a position, kept in a side table. A block
// is numbered once, lazily, with a wide stride between neighbours; an
// operation inserted later gets a position between its nearest numbered
// neighbours when it is first asked about, together with the whole run of
// unnumbered operations around it (a pattern inserts its operations side
// by side). Only when a run no longer fits its gap is the block numbered
// again.
//
// The table is right as long as every numbered operation that leaves its
// place is forgotten (`forget`) before it is asked about again: an erased
// or moved operation. An operation found in another block than the one it
// was numbered in is numbered again, so a block spliced away wholesale
// needs no notification.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_BLOCKPOSITIONS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_BLOCKPOSITIONS_H

#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>

namespace mlir {
namespace velkir {

class BlockPositions {
public:
  /// Whether `a` comes strictly before `b`; both must be in one block.
  bool isBefore(Operation *a, Operation *b);

  /// Drops what is known of `op` (erased, or moved to another place).
  void forget(Operation *op) { positions.erase(op); }

  /// How many times a whole block was numbered, first numberings included.
  unsigned getNumBlockNumberings() const { return blockNumberings; }

private:
  struct Entry {
    Block *block;
    uint64_t position;
  };

  /// The position of `op`, numbering it (and its run) when needed.
  uint64_t positionOf(Operation *op);
  /// The entry of `op` when it is numbered in its current block.
  const Entry *lookup(Operation *op) const;
  /// Numbers the unnumbered operations around `op`; false when they do not
  /// fit between their numbered neighbours.
  bool numberRun(Operation *op);
  void numberBlock(Block *block);

  llvm::DenseMap<Operation *, Entry> positions;
  unsigned blockNumberings = 0;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_BLOCKPOSITIONS_H
