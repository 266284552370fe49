//===- BlockPositions.cpp - op order within a block that a rewrite keeps -===//

#include "transforms/sync/proofs/BlockPositions.h"

#include "mlir/IR/Block.h"

#include <cassert>

using namespace mlir;
using namespace mlir::velkir;

/// The distance between neighbours when a block is numbered: a run of up to
/// 2^32 - 1 operations fits between two of them.
static constexpr uint64_t kStride = uint64_t(1) << 32;

const BlockPositions::Entry *BlockPositions::lookup(Operation *op) const {
  auto found = positions.find(op);
  if (found == positions.end() || found->second.block != op->getBlock())
    return nullptr;
  return &found->second;
}

void BlockPositions::numberBlock(Block *block) {
  ++blockNumberings;
  uint64_t position = 0;
  for (Operation &op : *block)
    positions[&op] = {block, position += kStride};
}

bool BlockPositions::numberRun(Operation *op) {
  Block *block = op->getBlock();
  Operation *first = op;
  while (Operation *prev = first->getPrevNode()) {
    if (lookup(prev))
      break;
    first = prev;
  }
  Operation *last = op;
  while (Operation *next = last->getNextNode()) {
    if (lookup(next))
      break;
    last = next;
  }
  const Entry *before = first->getPrevNode() ? lookup(first->getPrevNode())
                                             : nullptr;
  const Entry *after = last->getNextNode() ? lookup(last->getNextNode())
                                           : nullptr;
  // A run that is the whole block is a numbering of the block.
  if (!before && !after)
    return false;
  uint64_t length = 1;
  for (Operation *current = first; current != last;
       current = current->getNextNode())
    ++length;
  uint64_t low = before ? before->position : 0;
  uint64_t step;
  if (after) {
    // Numbered neighbours keep their order; a table that says otherwise
    // missed a move and cannot place the run.
    if (after->position <= low)
      return false;
    step = (after->position - low) / (length + 1);
  } else {
    if (low > UINT64_MAX - (length + 1) * kStride)
      return false;
    step = kStride;
  }
  if (step == 0)
    return false;
  uint64_t position = low;
  for (Operation *current = first;; current = current->getNextNode()) {
    positions[current] = {block, position += step};
    if (current == last)
      break;
  }
  return true;
}

uint64_t BlockPositions::positionOf(Operation *op) {
  if (const Entry *entry = lookup(op))
    return entry->position;
  if (!numberRun(op))
    numberBlock(op->getBlock());
  const Entry *entry = lookup(op);
  assert(entry && "numbered operation without a position");
  return entry->position;
}

bool BlockPositions::isBefore(Operation *a, Operation *b) {
  assert(a->getBlock() && a->getBlock() == b->getBlock() &&
         "ordering operations of different blocks");
  if (a == b)
    return false;
  // Numbering `b` may renumber the block: read `a` after it.
  positionOf(a);
  uint64_t second = positionOf(b);
  return positionOf(a) < second;
}
