//===- CopySplitActual.h - copy split plans, L0C extent copies -*- C++ -*-===//
//
// Two ways of making a dynamic actual shape usable where its values are not
// available yet. A shape read from an L0C tensor whose extents are computed
// after (or beside) its reader gets the side-effect-free computations of
// those extents copied in front of the reader. A `velkir.mem_copy` marked
// `velkir.copy_split_infer_actual` gets its partition plan from the shape
// reaching its source: a new `velkir.make_partition_tiler` over a
// `velkir.make_shape` of that shape replaces its partition operand.
//
// Dominance questions go to the caller's `DominanceInfo`; the passes here
// only add operations inside existing blocks, which leaves it valid.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_COPYSPLITACTUAL_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_COPYSPLITACTUAL_H

#include "transforms/layout/LayoutInferenceState.h"

#include "mlir/IR/Dominance.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"

namespace mlir {
namespace velkir {

/// The bookkeeping of one `copyL0CExtentsBefore` request.
struct ExtentCopyPlan {
  /// The operations to copy, operands before users.
  SmallVector<Operation *> ops;
  /// (operation, leaf index or -1) pairs already handled.
  llvm::DenseSet<std::pair<Operation *, int64_t>> visited;
  /// `velkir.make_coord` operands the copies replace by zero.
  llvm::SetVector<Value> zeros;
};

/// Whether `value` is (or can be made) available before `op`: a value that
/// properly dominates `op` is; otherwise its producer must be free of
/// memory effects and regions, and is planned for copying once its operands
/// are available. `leaf` is the flattened leaf whose extent is asked for (-1:
/// all of them); a `velkir.extract_dim` asks its source for its own index, a
/// `velkir.tile_slice` passes the leaf on (onto the trailing coordinate
/// leaves) and a `velkir.make_coord` needs only that coordinate, the others
/// becoming zero when they are not available.
bool makeValueAvailableBefore(DominanceInfo &dominance, Value value,
                              Operation *op, ExtentCopyPlan &plan,
                              int64_t leaf);

/// Makes every dynamic leaf value of `shape` usable before `op` when
/// `source` is an L0C tensor, copying the computations in front of `op` and
/// rewriting the leaves to the copies. False (nothing changed) for a source
/// elsewhere or a leaf that cannot be made available.
bool copyL0CExtentsBefore(DominanceInfo &dominance, Value source,
                          Operation *op, ActualShape &shape);

/// Removes the copy split marker from `copy` and, when the copy has a
/// partition and a write reaches it (`hasWrite`), replaces its partition by
/// one made from `reaching`. Failures are operation errors on the copy.
LogicalResult inferCopySplitActual(DominanceInfo &dominance,
                                   ArrayRef<ShapeLeaf> reaching, bool hasWrite,
                                   Operation *copy);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_COPYSPLITACTUAL_H
