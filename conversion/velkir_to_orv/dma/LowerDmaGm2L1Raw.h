//===- LowerDmaGm2L1Raw.h - GM->L1 copies that move bytes as they lie -*- C++
//-*-===//
//
// The half of the `velkir.dma_gm2l1` lowering for copies whose engine asks
// for no format conversion (identity, nz2nd, transpose, auto, or no engine):
// one `orvcube.copy_gm2l1_burst` of equal bursts. The layout map kinds of
// the two view roots choose how the bursts are planned: row-major views
// row by row (or as one burst), fractal views stripe by stripe, and the
// whole formatted storage of a kernel argument bounded by its declared
// physical upper bound.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERDMAGM2L1RAW_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERDMAGM2L1RAW_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

/// The addresses and geometry of one burst copy from GM to L1. Offsets,
/// counts, lengths and strides are index values; lengths and strides count
/// bytes, offsets elements.
struct GmToL1Burst {
  Value dst, dstOffset, src, srcOffset;
  Value count, length, srcStride, dstStride;
};

/// Builds the `orvcube.copy_gm2l1_burst` of `burst` for `op` (its cache
/// control, pad value and first left and right padding, i32 0 for those it
/// lacks) at the builder's insertion point, under the guard of its count
/// and length (`emitGuarded`).
void emitGuardedBurstCopy(DmaGM2L1Op op, const GmToL1Burst &burst,
                          OpBuilder &builder, KernelLoweringState &state);

/// The source of `op` is the formatted FRACTAL_NZ storage of a kernel
/// argument: an argument of the entry block of the enclosing `func.func`,
/// nd2nz-mapped, in GM. Only then is the argument's declared physical upper
/// bound the bound of the copied storage.
bool isBoundedFractalNzSource(DmaGM2L1Op op);

/// Lowers a copy without format conversion and erases it. Every rule it
/// breaks is reported on `op` while the kernel has reported nothing yet;
/// failures of the routines it calls were reported there.
LogicalResult lowerRawDmaGm2L1(DmaGM2L1Op op, PatternRewriter &rewriter,
                               KernelLoweringState &state);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERDMAGM2L1RAW_H
