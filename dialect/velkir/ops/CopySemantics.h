//===- CopySemantics.h - helpers of the copy rule files ---------*- C++ -*-===//
//
// Small helpers shared by the three files that hold the rules of the
// high-level copies (CopyEngineRules.cpp, MemCopySemantics.cpp,
// DmaMultiCopySemantics.cpp): saturating arithmetic, constant reading, the
// memory location and element type of a tensor, its layout leaves, and
// defensive reads of producers that may not be verified yet. Private to
// those files; nothing outside ops/ includes it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_OPS_COPYSEMANTICS_H
#define TOLVERNDSL_DIALECT_VELKIR_OPS_COPYSEMANTICS_H

#include "dialect/velkir/CopyViewDiagnostics.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOpSupport.h"
#include "dialect/velkir/VelkirOps.h"

#include "llvm/Support/MathExtras.h"

#include <limits>
#include <optional>

namespace mlir {
namespace velkir {
namespace copy_rules {

inline constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

/// a * b, saturating at INT64_MAX (both factors non-negative).
inline int64_t saturatingMul(int64_t a, int64_t b) {
  int64_t result;
  return llvm::MulOverflow(a, b, result) ? kInt64Max : result;
}

inline int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t result;
  return llvm::AddOverflow(a, b, result) ? kInt64Max : result;
}

/// ceil(a / b) for a >= 0, b > 0.
inline int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0); }

/// a rounded up to a multiple of b > 0, saturating.
inline int64_t roundUp(int64_t a, int64_t b) {
  return saturatingMul(ceilDiv(a, b), b);
}

/// The integer constant that defines `value`, when it fits 64 bits.
inline std::optional<int64_t> matchConstantInt(Value value) {
  std::optional<APInt> constant = getConstantIntValue(value);
  if (!constant || constant->getSignificantBits() > 64)
    return std::nullopt;
  return constant->getSExtValue();
}

inline Type getDtype(velkir::TensorType tensor) {
  return tensor.getPointer().getDtype();
}

inline LeafVector shapeLeaves(LayoutType layout) {
  LeafVector leaves;
  if (layout)
    collectShapeLeaves(layout.getShape(), leaves);
  return leaves;
}

inline LeafVector strideLeaves(LayoutType layout) {
  LeafVector leaves;
  if (layout)
    collectStrideLeaves(layout.getStride(), leaves);
  return leaves;
}

/// UB -> L1 moves fractals as they are: an NZ or ZN destination `dst` needs
/// a UB source `src` already in that format, whatever the copy's transform
/// says. The rule of `velkir.mem_copy` and `velkir.dma_ub2l1` alike.
LogicalResult verifyUb2L1FractalSource(Operation *op, velkir::TensorType dst,
                                       velkir::TensorType src);

/// The defining operation of `value` when it is an `OpT`. Its operands are
/// read through `getOperandIfPresent`: the producer may not be verified yet.
template <typename OpT> inline Operation *getDefiningOpOf(Value value) {
  return value ? value.getDefiningOp<OpT>().getOperation() : nullptr;
}

/// Operand `index` of `op` when it exists.
inline Value getOperandIfPresent(Operation *op, unsigned index) {
  return op && index < op->getNumOperands() ? op->getOperand(index) : Value();
}

} // namespace copy_rules
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_OPS_COPYSEMANTICS_H
