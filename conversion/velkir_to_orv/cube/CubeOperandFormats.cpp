//===- CubeOperandFormats.cpp - physical formats of cube operands ---------===//

#include "conversion/velkir_to_orv/cube/CubeOperandFormats.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

// Tracks which fractal format each cube operand holds and derives matrix shapes from it. The
// function walk visits each operation, and the per-operation routine writes at most one
// destination format into the shared kernel state. Loads and selections read formats already
// recorded there, so producers must be visited before their users. The two accessors at the end
// only read a value's type and leave the state alone.
static constexpr uint32_t kNz = static_cast<uint32_t>(PhysicalFormat::nz);
static constexpr uint32_t kZn = static_cast<uint32_t>(PhysicalFormat::zn);

/// Records the format of `source`, swapped when `transpose`, on `dest`.
static void recordLoad(KernelLoweringState &state, Value dest, Value source,
                       bool transpose) {
  // The source's format is read now, not linked: one recorded for the source later does not reach
  // `dest`.
  uint32_t code = getPhysicalFormat(state, source);
  assignPhysicalFormat(state, dest,
                       transpose ? transposePhysicalFormat(code) : code);
}

// An empty group gives a null Value, which callers test before recording anything.
static Value firstOf(OperandRange group) {
  return group.empty() ? Value() : group.front();
}

void mlir::velkir::inferCubeOperandFormats(KernelLoweringState &state,
                                           Operation *op) {
  if (!op->isRegistered())
    return;
  // Bounds-checked because `getOperand` must not be called past the operand count; a missing
  // operand becomes null and the operation records nothing.
  auto operand = [&](unsigned i) {
    return i < op->getNumOperands() ? op->getOperand(i) : Value();
  };
  if (isa<RawConvLoad3DOp, ConvZeroL1ToL0AOp>(op)) {
    if (Value dest = operand(0))
      assignPhysicalFormat(state, dest, kNz);
    return;
  }
  if (isa<ConvFilterGM2L1Op>(op)) {
    if (Value dest = operand(0))
      assignPhysicalFormat(state, dest, kZn);
    return;
  }
  if (auto load = dyn_cast<CubeLoadAOp>(op)) {
    Value dest = firstOf(load.getODSOperands(0));
    Value source = firstOf(load.getODSOperands(1));
    if (dest && source)
      recordLoad(state, dest, source, load.getTranspose());
    return;
  }
  if (auto load = dyn_cast<CubeLoadBOp>(op)) {
    Value dest = firstOf(load.getODSOperands(0));
    Value source = firstOf(load.getODSOperands(1));
    if (dest && source)
      recordLoad(state, dest, source, load.getTranspose());
    return;
  }
  if (auto load = dyn_cast<RawL1ToL0AOp>(op)) {
    if (operand(0) && operand(1))
      recordLoad(state, operand(0), operand(1), load.getTranspose());
    return;
  }
  if (auto load = dyn_cast<RawL1ToL0BOp>(op)) {
    if (operand(0) && operand(1))
      recordLoad(state, operand(0), operand(1), load.getTranspose());
    return;
  }
  // This form carries no transpose flag to query, so the swap is fixed.
  if (isa<RawL1ToL0BTransOp>(op)) {
    if (operand(0) && operand(1))
      recordLoad(state, operand(0), operand(1), /*transpose=*/true);
    return;
  }
  if (auto select = dyn_cast<TensorSelectOp>(op)) {
    SmallVector<Value, 4> candidates(select.getODSOperands(1));
    llvm::SmallPtrSet<Value, 8> path;
    // Without a common format among the candidates the result stays unrecorded.
    if (std::optional<uint32_t> code =
            getCommonPhysicalFormat(state, candidates, path))
      assignPhysicalFormat(state, select->getResult(0), *code);
    return;
  }
  if (auto select = dyn_cast<arith::SelectOp>(op)) {
    // `arith.select` also picks between scalars, which have no fractal format.
    if (!isa<velkir::TensorType>(select.getType()))
      return;
    Value arms[] = {select.getTrueValue(), select.getFalseValue()};
    llvm::SmallPtrSet<Value, 8> path;
    if (std::optional<uint32_t> code =
            getCommonPhysicalFormat(state, arms, path))
      assignPhysicalFormat(state, select.getResult(), *code);
  }
}

void mlir::velkir::inferCubeOperandFormatsInFunction(
    Operation *function, KernelLoweringState &state) {
  function->walk<WalkOrder::PostOrder>(
      [&](Operation *op) { inferCubeOperandFormats(state, op); });
}

MemLoc mlir::velkir::getTensorMemLoc(Value value) {
  // A null value, another type and a Tensor without a pointer all end in `gm`, so that answer
  // alone does not prove a GM buffer.
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  PointerType pointer = tensor ? tensor.getPointer() : PointerType();
  return pointer ? pointer.getMemloc() : MemLoc::gm;
}

// For non-negative values: 0 stays 0, 16 stays 16, 17 becomes 32.
static int64_t roundUpTo16(int64_t value) { return (value + 15) / 16 * 16; }

L0CMatrixGeometry mlir::velkir::getL0CMatrixGeometry(Value value,
                                                     uint32_t code) {
  L0CMatrixGeometry geometry;
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  if (!tensor)
    return geometry;
  SmallVector<int64_t, 6> logical, physical;
  if (LayoutType layout = tensor.getLogicalLayout())
    collectShapeLeaves(layout.getShape(), logical);
  if (LayoutType layout = tensor.getPhysicalLayout())
    collectShapeLeaves(layout.getShape(), physical);
  size_t n = logical.size();
  bool fractal = physical.size() == 4;
  // Only the last two logical axes form the matrix; leading ones are ignored.
  if (n >= 2) {
    geometry.rows = logical[n - 2];
    geometry.cols = logical[n - 1];
    // Any code other than zn is read as nz. With physical leaves 2, 3, 16, 16, nz gives 3 * 16 =
    // 48 padded rows and zn 2 * 16 = 32.
    if (fractal)
      geometry.paddedRows =
          code == kZn ? physical[0] * physical[3] : physical[1] * physical[2];
    else
      geometry.paddedRows = roundUpTo16(geometry.rows);
    return geometry;
  }
  // With fewer than two logical axes the extents come from storage, so rows and columns already
  // include the padding.
  if (fractal) {
    if (code == kZn) {
      geometry.rows = physical[0] * physical[3];
      geometry.cols = physical[1] * physical[2];
    } else {
      geometry.rows = physical[1] * physical[2];
      geometry.cols = physical[0] * physical[3];
    }
    geometry.paddedRows = geometry.rows;
    return geometry;
  }
  // One logical axis of 20 gives 20 rows, 1 column and 32 padded rows; no axis gives 1 row padded
  // to 16.
  geometry.rows = n == 1 ? logical[0] : 1;
  geometry.paddedRows = n == 1 ? roundUpTo16(geometry.rows) : 16;
  return geometry;
}
