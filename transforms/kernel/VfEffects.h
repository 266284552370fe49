//===- VfEffects.h - storage effect summaries of VF regions -----*- C++ -*-===//
//
// A `velkir.vf` hides the storage accesses of its body behind its operands.
// The summary written on the op says, per operand, whether the body reads
// (bit 0) or writes (bit 1) the storage reached through it, and whether some
// access could not be attributed to any operand:
//
//   velkir.vf_arg_effects   = [m0 : i8, m1 : i8, ...]   one mask per operand
//   velkir.vf_unknown_effects                            (unit, when needed)
//
// The effects of a VF are known only when the array is present, has one
// element per operand and the unknown marker is absent; `readVfArgEffects`
// is the one reader of that rule.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_VFEFFECTS_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_VFEFFECTS_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// The VF argument effect mask bits.
enum VfArgEffectBits : uint8_t {
  kVfEffectNone = 0,
  kVfEffectRead = 1,
  kVfEffectWrite = 2,
};

/// The transient state of one summary.
struct VfEffectSummaryState {
  /// The region op being summarized.
  Operation *regionOp = nullptr;
  /// One value standing for each operand of the region op.
  SmallVector<Value, 8> operandValues;
  /// One mask per operand value.
  SmallVector<uint8_t, 8> masks;
  /// False once an access could not be attributed to an operand.
  bool complete = true;
  /// The operand indices at which each operand value stands.
  llvm::DenseMap<Value, SmallVector<unsigned, 1>> operandPositions;
  /// The operand indices the source walk of a value reaches (an index into
  /// `reachSets`), filled once per value within the summary.
  llvm::DenseMap<Value, unsigned> reachIndex;
  SmallVector<SmallVector<unsigned, 2>, 8> reachSets;
};

/// Computes the summary of `regionOp` (a `velkir.vf`) from `bodyOps`, the
/// top-level ops of its body (or the ops about to become its body), with
/// `operandValues` standing for its operands one to one, and writes the two
/// attributes on it.
void summarizeVfEffects(Operation *regionOp, ValueRange operandValues,
                        ArrayRef<Operation *> bodyOps);

/// Folds the declared memory effects of `op` into `state`.
void collectVfOperandEffects(VfEffectSummaryState &state, Operation *op);

/// The argument effect masks of `vfOp` when its storage effects are known
/// (see the file comment); none otherwise.
std::optional<SmallVector<uint8_t, 8>> readVfArgEffects(Operation *vfOp);

/// The combined (OR) mask of every operand of `vfOp` equal to `value`, given
/// the masks `readVfArgEffects` returned.
uint8_t getVfEffectMaskOf(Operation *vfOp, ArrayRef<uint8_t> masks,
                          Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_VFEFFECTS_H
