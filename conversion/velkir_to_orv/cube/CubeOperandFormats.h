//===- CubeOperandFormats.h - physical formats of cube operands -*- C++ -*-===//
//
// Before any pattern of a kernel runs, the formats of the destinations of
// cube loads and convolution staging copies, and of selections between such
// buffers, are recorded in the kernel's state, so that patterns know which
// fractal format an L0 buffer holds. Also the small accessors of the cube
// operands the driver and the patterns share.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEOPERANDFORMATS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEOPERANDFORMATS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirEnums.h"

#include "mlir/IR/Operation.h"

namespace mlir {
namespace velkir {

/// Rows, columns and padded rows of a matrix held in L0C.
struct L0CMatrixGeometry {
  int64_t rows = 1;
  int64_t cols = 1;
  int64_t paddedRows = 1;
};

/// Records the format of every cube operand of `function`, post-order.
void inferCubeOperandFormatsInFunction(Operation *function,
                                       KernelLoweringState &state);

/// Records at most one format for `op`.
void inferCubeOperandFormats(KernelLoweringState &state, Operation *op);

/// The memory location of a Tensor value's pointer (gm for anything else).
MemLoc getTensorMemLoc(Value value);

/// The matrix geometry of a Tensor in L0C stored with format `code`.
L0CMatrixGeometry getL0CMatrixGeometry(Value value, uint32_t code);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEOPERANDFORMATS_H
