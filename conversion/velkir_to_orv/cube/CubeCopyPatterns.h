//===- CubeCopyPatterns.h - cube copies the kernel spells out ----*- C++ -*-===//
//
// The cube patterns whose parameters come from the operation itself rather
// than from the layouts of its tensors: the bias table load, the raw cube
// copies (the kernel supplies every hardware parameter as an operand) and
// the data movers of a 2-D convolution. Each turns its tensor operands into
// typed addresses and element offsets and builds one `orvcube` copy.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBECOPYPATTERNS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBECOPYPATTERNS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "mlir/IR/PatternMatch.h"

#include <optional>

namespace mlir {
namespace velkir {

/// Adds the `velkir.cube_load_bias` pattern; it keeps a pointer to `state`.
void populateCubeLoadBiasPattern(RewritePatternSet &patterns,
                                 KernelLoweringState &state);

/// Adds the twelve raw cube copy patterns, in the order raw_l1_to_l0a,
/// raw_l1_to_l0a_mx, raw_l1_to_l0b_mx, raw_l1_to_l0b, raw_l1_to_l0b_trans,
/// raw_l12fb, raw_l12fb_size, raw_l12ub, raw_l12bt_size, raw_gm2l1_highdim,
/// raw_fill_l1, raw_gm2l1; each keeps a pointer to `state`.
void populateRawCubeCopyPatterns(RewritePatternSet &patterns,
                                 KernelLoweringState &state);

/// Adds the five convolution movers, in the order conv_fmap_gm2l1,
/// raw_conv_load3d, conv_zero_l1_to_l0a, conv_filter_gm2l1, conv_store_gm;
/// each keeps a pointer to `state`.
void populateConvCopyPatterns(RewritePatternSet &patterns,
                              KernelLoweringState &state);

/// Where a convolution operand lives: the typed address of its allocation
/// root, the element offset of its view and its element size in bytes.
struct ConvOperandAddress {
  Value address;
  Value offset;
  int64_t elementBytes = 0;
  bool valid = false;
};

/// Resolves operand `value` of the convolution mover `op`. Reports (a plain
/// error at `op`, prefixed with `label`, setting `state.failed`) an operand
/// that is not a Tensor or a channel of Tensors, one without whole-byte
/// elements, and one whose offset or address cannot be resolved.
ConvOperandAddress resolveConvOperand(Operation *op, Value value, Location loc,
                                      RewriterBase &rewriter,
                                      KernelLoweringState &state,
                                      StringRef label);

/// The `velkir.raw_gm2l1` rule for its `m_start`, `k_start` and `dst_stride`
/// operands: an `arith.constant` integer, possibly behind a chain of
/// `arith.index_cast`, cut to its low 32 bits. Otherwise emits "raw GM->L1
/// requires a constant <name>" on `op` and yields nothing.
std::optional<int32_t> requireConstantOperand(Operation *op, Value value,
                                              StringRef name);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBECOPYPATTERNS_H
