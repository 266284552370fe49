//===- MxProducerPairing.cpp - MX cube loads and their producers ----------===//

#include "conversion/velkir_to_orv/cube/MxProducerPairing.h"

#include "conversion/velkir_to_orv/cube/CubeHelpers.h"

#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
using RootSet = llvm::SmallSetVector<Value, 4>;

struct L1Writer {
  Operation *op;
  Block *block;
  bool isGmToL1;
};

struct MxLoadRecord {
  Operation *load;
  uint64_t orientation;
  Block *producerBlock;
  RootSet roots;
};
} // namespace

static bool hasL1Tensor(Value value) {
  velkir::TensorType tensor = tensorOf(value);
  return tensor && tensor.getPointer() &&
         tensor.getPointer().getMemloc() == MemLoc::l1;
}

static bool isL1Writer(Operation *op) {
  return isa<DmaGM2L1Op, DmaUB2L1Op, RawFillL1Op, ConvFmapGM2L1Op,
             ConvFilterGM2L1Op, CubeStoreL1Op>(op) &&
         op->getNumOperands() > 0 && hasL1Tensor(op->getOperand(0));
}

/// The MX scale and source groups of an MX cube load; false for any other
/// operation or a load without a scale.
static bool getMxLoad(Operation *op, Value &source, bool &transpose) {
  auto read = [&](auto load) {
    if (load.getODSOperands(3).empty() || load.getODSOperands(1).empty())
      return false;
    source = load.getODSOperands(1).front();
    transpose = load.getTranspose();
    return true;
  };
  if (auto load = dyn_cast<CubeLoadAOp>(op))
    return read(load);
  if (auto load = dyn_cast<CubeLoadBOp>(op))
    return read(load);
  return false;
}

/// The destination of a `velkir.dma_gm2l1` with an L1 destination.
static Value getGmToL1Destination(Operation *op) {
  auto dma = dyn_cast<DmaGM2L1Op>(op);
  if (!dma || dma.getODSOperands(0).empty())
    return Value();
  Value dest = dma.getODSOperands(0).front();
  return hasL1Tensor(dest) ? dest : Value();
}

void mlir::velkir::pairMxProducers(Operation *function,
                                   KernelLoweringState &state) {
  // 1. Every L1 writer per allocation root.
  llvm::DenseMap<Value, SmallVector<L1Writer, 2>> writers;
  bool untraceableWriter = false;
  function->walk([&](Operation *op) {
    if (!isL1Writer(op))
      return;
    RootSet roots;
    if (!collectAllocationRoots(op->getOperand(0), roots))
      untraceableWriter = true;
    for (Value root : roots)
      writers[root].push_back({op, op->getBlock(), isa<DmaGM2L1Op>(op)});
  });

  auto onlyGmToL1In = [&](const RootSet &roots, Block *block) {
    for (Value root : roots)
      for (const L1Writer &writer : writers.lookup(root))
        if (!writer.isGmToL1 || writer.block != block)
          return false;
    return true;
  };

  // 2. Pair the loads, inner blocks before the blocks holding their region.
  SmallVector<MxLoadRecord, 4> records;
  llvm::MapVector<Operation *, SmallVector<unsigned, 2>> groups;
  SmallVector<Block *, 16> blocks;
  function->walk<WalkOrder::PostOrder>(
      [&](Block *block) { blocks.push_back(block); });
  for (Block *block : blocks) {
    llvm::DenseMap<Value, Operation *> lastProducer;
    for (Operation &op : *block) {
      if (Value dest = getGmToL1Destination(&op)) {
        RootSet roots;
        if (collectAllocationRoots(dest, roots))
          for (Value root : roots)
            lastProducer[root] = &op;
        continue;
      }
      Value source;
      bool transpose = false;
      if (!getMxLoad(&op, source, transpose))
        continue;
      velkir::TensorType sourceTensor = tensorOf(source);
      RootSet roots;
      if (!sourceTensor || !collectAllocationRoots(source, roots) ||
          roots.empty())
        continue;
      llvm::SetVector<Operation *> producers;
      Block *producerBlock = nullptr;
      if (llvm::all_of(roots,
                       [&](Value root) { return lastProducer.count(root); })) {
        for (Value root : roots)
          producers.insert(lastProducer.lookup(root));
        producerBlock = block;
      } else {
        // The first ancestor block where only GM-to-L1 copies of the same
        // block write the roots; its copies ahead of the enclosing
        // operation are the producers.
        Block *current = block;
        while (true) {
          Operation *enclosing = current->getParentOp();
          if (!enclosing || enclosing == function || !enclosing->getBlock())
            break;
          Block *ancestor = enclosing->getBlock();
          if (!onlyGmToL1In(roots, ancestor)) {
            current = ancestor;
            continue;
          }
          llvm::DenseMap<Value, Operation *> found;
          for (Operation &candidate : *ancestor) {
            if (&candidate == enclosing)
              break;
            Value dest = getGmToL1Destination(&candidate);
            RootSet destRoots;
            if (!dest || !collectAllocationRoots(dest, destRoots))
              continue;
            for (Value root : destRoots)
              if (roots.contains(root))
                found[root] = &candidate;
          }
          if (llvm::all_of(roots,
                           [&](Value root) { return found.count(root); })) {
            for (Value root : roots)
              producers.insert(found.lookup(root));
            producerBlock = ancestor;
          }
          break;
        }
      }
      if (!producerBlock)
        continue;
      bool dn2nz = sourceTensor.getLayoutMapKind() == LayoutMapKind::dn2nz;
      uint64_t orientation = (!transpose && !dn2nz) ? 1 : 0;
      unsigned number = records.size();
      records.push_back({&op, orientation, producerBlock, roots});
      for (Operation *producer : producers)
        groups[producer].push_back(number);
    }
  }

  // 3. Validate the records.
  llvm::DenseSet<unsigned> rejected;
  for (unsigned i = 0; i < records.size(); ++i)
    if (untraceableWriter ||
        !onlyGmToL1In(records[i].roots, records[i].producerBlock))
      rejected.insert(i);

  // 4. Every record of a group agrees on the orientation.
  for (auto &group : groups) {
    ArrayRef<unsigned> members = group.second;
    uint64_t first = records[members.front()].orientation;
    if (llvm::any_of(members, [&](unsigned i) {
          return records[i].orientation != first;
        }))
      rejected.insert(members.begin(), members.end());
  }

  // 5. Publish the groups none of whose records was rejected.
  for (auto &group : groups) {
    Operation *producer = group.first;
    ArrayRef<unsigned> members = group.second;
    if (llvm::any_of(members, [&](unsigned i) { return rejected.count(i); }))
      continue;
    uint64_t flag = records[members.front()].orientation;
    state.cubeLoadProducers[producer] = flag;
    for (unsigned i : members)
      state.cubeLoadProducers[records[i].load] = flag;
  }
}
