//===- CubeLoadLowering.h - automatic L1 to L0 loads ------------*- C++ -*-===//
//
// `velkir.cube_load_a` and `velkir.cube_load_b` move a rank-2 matrix window
// from a fractal L1 buffer into an L0A or L0B slot. Their patterns derive
// every hardware parameter of `orvcube.copy_l12l0a` / `copy_l12l0b` from the
// layouts and view windows of the two tensors (LowerCubeLoad.cpp) and, for a
// load with an MX scale, add the scale copy into the slot's L0A_MX / L0B_MX
// companion (LowerCubeLoadMx.cpp).
//
// Both halves check before they build: every decision that can fail is taken
// on the resolvers' symbolic view expressions, and only then are the
// addresses, offsets and copy parameters materialized.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBELOADLOWERING_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBELOADLOWERING_H

#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/IR/PatternMatch.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// Adds the `velkir.cube_load_a` and `velkir.cube_load_b` patterns, in that
/// order; both keep a pointer to `state`.
void populateCubeLoadPatterns(RewritePatternSet &patterns,
                              KernelLoweringState &state);

/// `x / n` built from the expression's own nodes when `x` is provably a
/// multiple of `n`; empty otherwise (and for n <= 0). Shared subtrees are
/// divided once.
ViewExprRef divideExprExactly(const ViewExprRef &x, int64_t n);

/// The parameters of the data copies of one load. The six copy parameters
/// are i32 values; offsets and run-time counts are index values.
struct L1ToL0LoadPlan {
  Value dstAddress;
  Value srcAddress;
  Value srcOffset;
  Value dstOffset;
  Value rowStart;
  Value colStart;
  Value rowCount;
  Value colCount;
  Value srcStride;
  Value dstStride;
  /// Scale groups of 64 along the contraction axis; null without MX scale.
  Value mxKGroups;
  /// Source fractal rows between consecutive transfers.
  int64_t rowStep = 1;
  /// Transfers when their number is static.
  int64_t unrolledSteps = 1;
  /// Destination element offset between consecutive static transfers.
  int64_t dstStep = 0;
  /// Transfers when their number is known only at run time.
  Value dynamicSteps;
  /// Destination element offset between consecutive dynamic transfers.
  Value dynamicDstStep;
  bool valid = false;
};

//===----------------------------------------------------------------------===//
// MX scales
//===----------------------------------------------------------------------===//

/// The operand an MX scale belongs to: A for `velkir.cube_load_a`, B for
/// `velkir.cube_load_b`.
enum class MxOperandKind { A, B };

/// Checks the logical extents of the scale `scale` against the data source
/// `source` (2 x ceil(K / 64) scales along K, one per row on the other
/// axis). Reports a plain error and sets `state.failed` on a mismatch.
LogicalResult validateMxActualShapes(Operation *op, Value source, Value scale,
                                     MxOperandKind kind, uint32_t sourceFormat,
                                     bool transpose,
                                     KernelLoweringState &state);

/// How the contraction axis shapes the data plan of an MX load.
struct MxRowHandling {
  /// The row extent is rounded up to a multiple of 64 for the transfer.
  bool roundRows = false;
  /// The scale groups are counted along the (unrounded) row extent rather
  /// than the column extent.
  bool groupsFromRows = false;
};

/// Looks the load up in the contraction-axis table; `rowExtent` is the
/// destination's extent along the source's fractal row axis. Fails with a
/// plain error (setting `state.failed`) for a transposing load without an
/// entry whose row extent is not a constant multiple of 64.
FailureOr<MxRowHandling> resolveMxContractionAxis(Operation *op, bool transpose,
                                                  bool zn,
                                                  const ViewExprRef &rowExtent,
                                                  KernelLoweringState &state);

/// The scale operand resolved and checked, ready to be materialized.
struct MxScaleSource {
  ResolvedView view;
  /// The static leading stride of the scale root, in scale elements.
  int64_t leadingStride = 0;
  /// The scale's K axis (1 for A, 0 for B) and its other axis.
  int64_t kAxis = 1;
  int64_t outerAxis = 0;
};

/// Resolves and checks the scale tensor; nothing after a plain error (or
/// the resolver's report), with `state.failed` set either way.
std::optional<MxScaleSource> checkMxScaleSource(Operation *op, Value scale,
                                                MxOperandKind kind,
                                                KernelLoweringState &state);

/// The parameters of the scale copy. `colCount` and `dstStride` are the
/// data plan's `mxKGroups` when the copy is built.
struct MxScaleLoadPlan {
  Value srcAddress;
  Value srcOffset;
  Value rowStart;
  Value colStart;
  Value rowCount;
  Value colCount;
  Value srcStride;
  Value dstStride;
  bool valid = false;
};

/// Materializes the checked scale source at the rewriter's insertion point.
/// Invalid, without a report of its own, when the address or a value cannot
/// be built.
MxScaleLoadPlan planMxScaleL1ToL0Load(MxScaleSource &source, Location loc,
                                      RewriterBase &rewriter,
                                      KernelLoweringState &state);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBELOADLOWERING_H
