//===- TwoAddressLiveness.h - may an operand be overwritten? ----*- C++ -*-===//
//
// A destructive (two-address) vector instruction overwrites its first
// operand's register, which is safe only when no later code reads the
// value: neither later in the operation's block, nor after any operation
// enclosing it, nor in a later run of an enclosing region (the next
// iteration of a loop body). MLIR's `Liveness::isDeadAfter` answers the
// first question only, per block.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_TWOADDRESSLIVENESS_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_TWOADDRESSLIVENESS_H

#include "mlir/Analysis/Liveness.h"
#include "mlir/IR/Value.h"

namespace mlir {
namespace velkir {

/// Whether `value` is dead once `op` has run: dead after `op` in its block
/// and after every ancestor of `op` up to the region of `value`'s
/// definition, and no region in between may run again (a repetitive region
/// of `RegionBranchOpInterface`; a region of an operation without the
/// interface counts as repeating). One ancestor walk per query.
bool isDeadAfterInAllEnclosingRegions(const Liveness &liveness, Value value,
                                      Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_TWOADDRESSLIVENESS_H
