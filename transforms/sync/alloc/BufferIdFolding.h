//===- BufferIdFolding.h - folding of decided Buffer ID tests ---*- C++ -*-===//
//
// Once the Buffer declarations of an automatically synchronized function
// are constants holding their Buffer IDs, many integer computations on IDs
// are decided, above all the comparisons the automatic synchronization
// built to guard a lock that may name an already held Buffer. The clean-up
// folds every comparison whose outcome is the same for all IDs its operands
// can take, offers the other `arith` operations to MLIR's constant folder,
// and then erases the generated synchronization under a false guard and
// unwraps it under a true one.
//
// Nothing here reports; the caller verifies the synchronization again
// afterwards.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_BUFFERIDFOLDING_H
#define TOLVERNDSL_TRANSFORMS_SYNC_BUFFERIDFOLDING_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// The Buffer IDs a value may hold: bit i of `mask` for ID i.
struct PossibleBufferIds {
  uint32_t mask = 0;
  /// Whether every origin of the value is a constant ID (0 to 31); an empty
  /// mask is never determined.
  bool determined = false;
};

/// The IDs `value` may hold through selections, structured control flow and
/// the Buffer ID a `velkir.extract_buf_id` reads from a `velkir.make_buf`.
PossibleBufferIds computePossibleBufferIds(Value value);

/// Folds the decided Buffer ID comparisons of `function` and the `arith`
/// operations that become constant, then erases or unwraps every `scf.if`
/// without results and else region whose condition is constant and whose
/// then-block holds only generated synchronization.
void foldBufferIdComparisons(Operation *function);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_BUFFERIDFOLDING_H
