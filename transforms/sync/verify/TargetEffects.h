//===- TargetEffects.h - on-chip effects of instructions ------*- C++ -*-===//
//
// What one operation of a lowered kernel does to on-chip memory: the core and
// hardware PIPE that run it and the local memrefs it reads and writes. The
// model is a fixed table over the hardware dialects and `memref.load`; any
// other operation that touches a local memref is refused, so that a new
// instruction cannot slip past the target synchronization check without a
// model. The target event collector and the lowering's rewrite listener both
// ask it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_TARGETEFFECTS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_TARGETEFFECTS_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// One memory access of a lowered instruction to a local memref.
struct TargetAccess {
  Value resource;
  bool reads = false;
  bool writes = false;
};

/// What one lowered hardware instruction does to on-chip memory.
struct TargetInstructionEffects {
  /// 1 the cube core, 0 the vector core.
  uint32_t core = 0;
  /// The orvenum Pipe value.
  uint32_t pipe = 0;
  /// In the order the model lists the operands; never empty.
  SmallVector<TargetAccess, 3> accesses;
};

/// The plain error of an operation that touches a local memref without a
/// model.
inline constexpr llvm::StringLiteral kUnmodelledTargetAccessMessage =
    "target Buffer access has no declared instruction effects";

/// Whether `value` is a ranked memref outside GM (space 0, also an absent
/// space) and SSBUF (space 9). A memory space that is not an integer counts
/// as local.
bool isLocalMemRefValue(Value value);

/// Whether some operand of `op` is a local memref.
bool hasLocalMemRefOperand(Operation *op);

/// Whether `op` runs in a SIMT vector function: inside an `orvsimt.vf`, or
/// with a nearest enclosing `velkir.vf` whose "velkir.vf_mode" is the string
/// "simt".
bool isSimtExecutionContext(Operation *op);

/// The record of `core`, `pipe` and those `candidates` whose value is a local
/// memref, in their order; none when no candidate is.
std::optional<TargetInstructionEffects>
makeTargetInstructionEffects(uint32_t core, uint32_t pipe,
                             ArrayRef<TargetAccess> candidates);

/// A copy's record: operand 0 written, operand 2 read.
std::optional<TargetInstructionEffects>
makeCopyEffects(Operation *op, uint32_t core, uint32_t pipe);

/// The effects of `op`: failure (with the error above at `op`) when it
/// touches a local memref the model does not describe; none when it touches
/// no local memory as far as the model knows; else its record.
FailureOr<std::optional<TargetInstructionEffects>>
getTargetInstructionEffects(Operation *op);

/// The memref accesses the model lists for `op`, GM ones included (the
/// table without its on-chip filter): what a lowered kernel does to its
/// tensors in global memory. None when `op` is no modelled instruction or
/// touches no memref.
std::optional<TargetInstructionEffects>
getModelledMemRefAccesses(Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_TARGETEFFECTS_H
