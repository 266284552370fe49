//===- CompletionOrder.h - completion successor graph -----------*- C++ -*-===//
//
// The ordering proof of Buffer accesses follows every execution path from
// an access to the later operations of the function. `buildSuccessorGraph`
// builds the graph it walks: for each operation of the function body, the
// operations that can execute next, with `scf.if`, `scf.for`, `scf.while`
// and `scf.index_switch` unfolded into branches, loop entries, back edges
// and exits. A region-holding operation the graph cannot model (any other
// than those and `velkir.vf`, whose body is never entered) clears
// `straightLineUsable`, which switches the path proof off.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONORDER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONORDER_H

#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// The successor graph of one function body.
struct CompletionGraph {
  explicit CompletionGraph(const LaunchBoundsTable *launchBounds = nullptr)
      : launchBounds(launchBounds) {}

  /// The launch table trip counts are computed with (null: no bounds).
  const LaunchBoundsTable *launchBounds;
  /// The operations that can execute next after each reached operation, in
  /// the order the construction produced the edges (an edge may repeat).
  /// Operations never reached (the body of a loop that never runs) have no
  /// entry; `func.return` has an entry without successors.
  llvm::DenseMap<Operation *, llvm::SmallVector<Operation *, 2>> successors;
  /// Whether the graph models every region of the body.
  bool straightLineUsable = true;
};

/// Adds the edges of every operation of `block`; `next` executes after the
/// block's last operation (null when nothing follows).
void buildSuccessorGraph(CompletionGraph &graph, Block &block,
                         Operation *next);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONORDER_H
