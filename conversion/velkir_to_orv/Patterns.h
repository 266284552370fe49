//===- Patterns.h - the lowering pattern sets -------------------*- C++ -*-===//
//
// The pattern sets of `convert-velkir-to-orv`, one file each. Every pattern
// follows LoweringConvention.h. The per-kernel sets receive the kernel's
// `KernelLoweringState`; the patterns keep a pointer to it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_PATTERNS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_PATTERNS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

/// Core information queries and pure scalar operations, applied to the
/// whole module before any kernel is lowered.
void populateCoreInfoPatterns(RewritePatternSet &patterns);

/// `velkir.vf` regions and the SIMT loads and stores.
void populateVfPatterns(RewritePatternSet &patterns,
                        KernelLoweringState &state);
/// Copies between GM, UB and L1.
void populateDmaPatterns(RewritePatternSet &patterns,
                         KernelLoweringState &state);
/// Multi-source copies.
void populateMultiSrcCopyPatterns(RewritePatternSet &patterns,
                                  KernelLoweringState &state);
/// Broadcast (multi-destination) copies.
void populateMultiDstCopyPatterns(RewritePatternSet &patterns,
                                  KernelLoweringState &state);
/// Scalar, atomic, cache, select, control and communication operations.
void populateScalarControlPatterns(RewritePatternSet &patterns,
                                   KernelLoweringState &state);
/// The cube unit's copies, loads, stores, matmul, convolution and modes.
void populateCubePatterns(RewritePatternSet &patterns,
                          KernelLoweringState &state);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_PATTERNS_H
