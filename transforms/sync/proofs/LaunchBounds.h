//===- LaunchBounds.h - block counts a kernel is launched with --*- C++ -*-===//
//
// The launch bounds of a device function: the smallest and the largest
// block count of the `velkir.kernel_launch` operations that start it. They
// bound `velkir.get_block_idx` and `velkir.get_block_num` inside the kernel
// and enter the synchronization fingerprint.
//
// Finding them means reading every symbol use of the enclosing module, that
// is, the IR of the function's siblings. A function pass may not do that
// (the pass manager may be rewriting the siblings on other threads at the
// same time), so the bounds of all functions are computed in one walk of the
// module into an immutable table, the module analysis `LaunchBoundsTable`:
//   - module passes, tools and the C API take it with
//     `getAnalysis<LaunchBoundsTable>()` (or construct it on the module);
//   - a function pass reads it only through
//     `getCachedParentAnalysis<LaunchBoundsTable>()` and never walks its
//     siblings itself. Without a cached table a function pass does range
//     reasoning without bounds (an empty table: sound, and the same answer
//     with threading on or off). The synchronization fingerprint never uses
//     the table (SyncFingerprint.h).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_LAUNCHBOUNDS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_LAUNCHBOUNDS_H

#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// The smallest and the largest block count a kernel is launched with, both
/// in 1..2147483647.
struct LaunchBounds {
  int64_t minimum = 0;
  int64_t maximum = 0;

  bool operator==(const LaunchBounds &other) const {
    return minimum == other.minimum && maximum == other.maximum;
  }
};

/// The launch bounds of every function of a module, computed once and never
/// changed afterwards. A table always describes a module: code without one
/// (a function pass that finds no cached table) passes a null table to the
/// range queries, which then know no bounds.
class LaunchBoundsTable {
public:
  /// The bounds of every `func.func` within `root` (normally a
  /// `builtin.module`; nested modules are covered too, each function against
  /// the symbol uses of its nearest enclosing module). This is the analysis
  /// constructor.
  explicit LaunchBoundsTable(Operation *root);

  /// The launch bounds of `function`; none when the function is not launched
  /// only by `velkir.kernel_launch` operations with constant block counts in
  /// 1..2147483647 (any other use of its symbol, a nested reference, a
  /// non-constant or out-of-range count, an unknown operation that may hold
  /// references, no use at all), or when the table does not cover it.
  std::optional<LaunchBounds> lookup(Operation *function) const;

  /// Whether no function of the table has bounds.
  bool empty() const { return bounds.empty(); }

private:
  llvm::DenseMap<Operation *, LaunchBounds> bounds;
};

/// The launch bounds of `function` as the table records them; none for a
/// null table (range reasoning without launch information).
std::optional<LaunchBounds>
getKernelLaunchBounds(Operation *function, const LaunchBoundsTable *table);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_LAUNCHBOUNDS_H
