//===- TypedRootScans.h - effects and typed roots ---------------*- C++ -*-===//
//
// The rules the layout inference applies while it walks a function (beside
// the VF scopes and groups of VfGroups.h, which this header brings along):
// whether an operation reads or writes a value, which values are typed
// roots (on-chip buffers and channel slots whose writes may fill only part
// of them), which roots the channel procedure handles whatever their
// writers, the order in which roots are processed (a root after the roots
// its writers read), the matmul M axis taken from recorded seeds, and the
// clean-up rules.
//
// The function-wide questions (marking, dependencies, users, other writers)
// are answered from one walk each; the walks themselves are the driver's
// except where a routine below takes the function.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_TYPEDROOTSCANS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_TYPEDROOTSCANS_H

#include "transforms/layout/LayoutInferenceState.h"
#include "transforms/layout/VfGroups.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"

#include <optional>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// Effects
//===----------------------------------------------------------------------===//

struct AccessEffects {
  bool reads = false;
  bool writes = false;
};

/// Whether `op` reads and whether it writes `value`; a matmul's destination
/// is written only.
AccessEffects accessEffects(Operation *op, Value value);

//===----------------------------------------------------------------------===//
// Typed roots
//===----------------------------------------------------------------------===//

/// Appends `op` to `typedRootOps` when its result 0 is a typed root of
/// `function`.
void collectTypedRoot(LayoutInferenceState &state, Operation *op,
                      Operation *function);

/// Adds to `channelStyleRoots` every root written by an assembled partition
/// copy or a cross-core split L0C to UB copy along axis 1, and spreads the
/// mark from a marked root an operation reads to the roots it writes, until
/// nothing changes. Returns whether a root was added.
bool markChannelStyleRoots(LayoutInferenceState &state, Operation *function);

/// The answers that need a walk of the whole function, for the roots in
/// `typedRootOps` at the time the index is built.
struct RootScanIndex {
  /// Per root value, the root operations its writers read, in discovery
  /// order.
  llvm::DenseMap<Value, SmallVector<Operation *, 4>> dependencies;
  /// Per root value, the operations using it directly, in walk order.
  llvm::DenseMap<Value, SmallVector<Operation *, 4>> users;
  /// Per root value, the operations with an operand whose declared slot is
  /// the root, in walk order.
  llvm::DenseMap<Value, SmallVector<Operation *, 4>> slotUsers;
  /// Per declared slot, the operations writing it without reading it.
  llvm::DenseMap<Value, SmallVector<Operation *, 4>> blindWriters;
};

/// One post-order walk of `function`. Build it after the operands of the
/// accesses are final: an operand re-pointed later is not seen.
RootScanIndex buildRootScanIndex(LayoutInferenceState &state,
                                 Operation *function);

/// The root operations the writers of root `root` read.
ArrayRef<Operation *> rootDependencies(const RootScanIndex &index, Value root);
/// The operations of the function that use `root`, each once.
ArrayRef<Operation *> usersOf(const RootScanIndex &index, Value root);
/// The operations of the function with an operand inside slot `root`.
ArrayRef<Operation *> slotUsersOf(const RootScanIndex &index, Value root);
/// Whether an operation other than `excluded` (and, given `within`, nested
/// in it) writes slot `root` without reading it.
bool writesSlotElsewhere(const RootScanIndex &index, Value root,
                         Operation *excluded, Operation *within = nullptr);

/// `typedRootOps` with each root after the roots it depends on; cycles end
/// without error.
SmallVector<Operation *> orderRoots(const LayoutInferenceState &state,
                                    const RootScanIndex &index);

/// Whether `op` accesses the channel slot `root` in a way the channel
/// procedure gives a view.
bool isChannelAccess(LayoutInferenceState &state, Operation *op, Value root);

//===----------------------------------------------------------------------===//
// Matmul axes and clean-up
//===----------------------------------------------------------------------===//

/// Sets `lhs_m_axis` of a matmul that has none from the seed of its left
/// operand.
void applyLhsMAxisSeed(LayoutInferenceState &state, Operation *matmul);
/// The seed of `value`, else of the view or selection it comes from.
std::optional<int64_t> lhsMAxisThroughViews(LayoutInferenceState &state,
                                            Value value);

/// Removes `velkir.copy_split_infer_actual` from a `velkir.mem_copy`.
void eraseCopySplitMarker(Operation *copy);
/// Whether `op` is a layout, shape, stride or dim read that itself carries
/// a SIMD or SIMT `velkir.vf_mode`.
bool isVfMetadataRead(Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_TYPEDROOTSCANS_H
