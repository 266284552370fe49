//===- MatmulMAxis.cpp - M axis of a matmul's left operand ----------------===//

#include "transforms/layout/MatmulMAxis.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/TypedRootScans.h"
#include "transforms/sync/proofs/BufferDeclarations.h"

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

/// The axis of a raw L1 to L0 load: 1 when it transposes or reads a
/// DN-mapped tensor.
template <typename LoadOp>
static MAxisFill rawLoadFill(LoadOp load) {
  int64_t axis = 0;
  if (load.getTranspose()) {
    axis = 1;
  } else if (load->getNumOperands() > 1) {
    velkir::TensorType source = getAccessedTensorType(load->getOperand(1));
    if (source && source.getLayoutMapKind() == LayoutMapKind::dn2nz)
      axis = 1;
  }
  return {load->getOperand(0), axis};
}

std::optional<MAxisFill> mlir::velkir::getMAxisFill(Operation *op) {
  if (auto copy = dyn_cast<MemCopyOp>(op)) {
    velkir::TensorType destination = getAccessedTensorType(copy.getDst());
    if (!destination)
      return std::nullopt;
    MemLoc memloc = destination.getPointer().getMemloc();
    if (memloc != MemLoc::l0a && memloc != MemLoc::l0b)
      return std::nullopt;
    return MAxisFill{copy.getDst(), readsTransposed(op) ? 1 : 0};
  }
  if (op->getNumOperands() == 0)
    return std::nullopt;
  if (auto load = dyn_cast<RawL1ToL0AOp>(op))
    return rawLoadFill(load);
  if (auto load = dyn_cast<RawL1ToL0BOp>(op))
    return rawLoadFill(load);
  if (isa<RawL1ToL0BTransOp>(op))
    return MAxisFill{op->getOperand(0), 1};
  return std::nullopt;
}

MatmulMAxisScanner::MatmulMAxisScanner()
    : proofs(std::make_unique<SyncProofState>()) {}

MatmulMAxisScanner::~MatmulMAxisScanner() = default;

const SmallVector<MatmulMAxisScanner::BlockFill> &
MatmulMAxisScanner::fillsOf(Block *block) {
  auto it = blockFills.find(block);
  if (it != blockFills.end())
    return it->second;
  SmallVector<BlockFill> fills;
  for (Operation &op : *block) {
    if (std::optional<MAxisFill> fill = getMAxisFill(&op)) {
      fills.push_back({&op, *fill, /*nested=*/false});
      continue;
    }
    if (op.getNumRegions() == 0)
      continue;
    op.walk([&](Operation *inner) {
      if (inner == &op)
        return;
      if (std::optional<MAxisFill> fill = getMAxisFill(inner))
        fills.push_back({&op, *fill, /*nested=*/true});
    });
  }
  return blockFills[block] = std::move(fills);
}

MAxisScan MatmulMAxisScanner::scan(Value value, Operation *matmul) {
  Block *block = matmul->getBlock();
  if (!block)
    return {};
  // Walking the fills backwards, the first one that may write `value`
  // decides: a top-level fill that provably writes it gives its axis,
  // anything else leaves the axis unknown. This is the answer of a forward
  // scan in which every later possible writer withdraws an earlier axis.
  const SmallVector<BlockFill> &fills = fillsOf(block);
  unsigned looked = 0;
  for (const BlockFill &entry : llvm::reverse(fills)) {
    if (entry.op == matmul || !entry.op->isBeforeInBlock(matmul))
      continue;
    if (++looked > kMaxFills)
      return {};
    Value filled = entry.fill.filled;
    if (!entry.nested && proofs->proveSameResource(filled, value))
      return {entry.fill.axis, true};
    if (!proveDistinctResources(*proofs, filled, value))
      return {};
  }
  return {};
}

void mlir::velkir::inferMatmulLhsMAxis(LayoutInferenceState &state,
                                       MatmulMAxisScanner &scanner,
                                       Operation *op) {
  auto matmul = dyn_cast<MatMulOp>(op);
  if (!matmul)
    return;
  Value lhs = matmul.getLhs();
  std::optional<int64_t> axis;
  MAxisScan scanned = scanner.scan(lhs, op);
  if (scanned.found)
    axis = scanned.axis;
  else
    axis = lhsMAxisThroughViews(state, lhs);
  if (!axis)
    return;
  Builder builder(op->getContext());
  matmul.setLhsMAxisAttr(builder.getI64IntegerAttr(*axis));
}
