//===- LayoutInferenceState.h - state of one layout inference run -*- C++ -*-===//
//
// What the layout inference of one function shares between its steps: the
// actual shape of an access (`ActualShape`, one `ShapeLeaf` per leaf of the
// accessed tensor's flattened logical shape), the maps the steps fill for
// one another, the ordered list of typed roots and the failure flag every
// reported error raises. The rule libraries beside this header (actual
// shapes, copy shape rules, cube buffer tails, typed root scans, the matmul
// M axis) all take the state by reference.
//
// The state belongs to one run on one function: `clear` empties it, and a
// copy carries everything over. Besides the maps it keeps memos of answers
// that do not change while a run only adds operations (the open VF scope
// of an operation, the VF mode of its ancestors, the declared slot behind a
// value); views created by a run are new values and simply miss them.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_LAYOUTINFERENCESTATE_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_LAYOUTINFERENCESTATE_H

#include "transforms/layout/PartitionSpan.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <utility>

namespace mlir {
namespace velkir {

/// The extents an access really covers, one leaf per leaf of the accessed
/// tensor's flattened logical shape. A dynamic leaf (INT64_MIN or -1) carries
/// the integer or index value of its extent, or null when none is known; a
/// leaf the inference creates for a dynamic extent is written with -1.
using ActualShape = SmallVector<ShapeLeaf, 4>;

/// Two shapes are equal when they have the same length and every leaf is
/// static in both with the same extent; a dynamic leaf never compares equal.
bool areStaticallyEqual(ArrayRef<ShapeLeaf> lhs, ArrayRef<ShapeLeaf> rhs);

/// Whether `shape` has as many leaves as `nominal` and every leaf is static
/// and equal to the nominal leaf at its position.
bool matchesStaticExtents(ArrayRef<ShapeLeaf> shape, ArrayRef<int64_t> nominal);

/// One matmul operand that reads a typed root, with the shape the write
/// reaching it produced.
using MatmulTailRequest = std::pair<unsigned, ActualShape>;

struct LayoutInferenceState {
  /// The first operation, in pre-order, of every VF group. The two largest
  /// signed 64-bit numbers are the map's reserved keys.
  llvm::DenseMap<int64_t, Operation *> vfGroupOps;
  /// The M axis (0 or 1) of values filled by copies into L0A and L0B.
  llvm::DenseMap<Value, int64_t> lhsMAxisSeeds;
  /// The shape known for a copy destination or a view created by the run.
  llvm::DenseMap<Value, ActualShape> valueActualShapes;
  /// The shape every writing operation writes.
  llvm::DenseMap<Operation *, ActualShape> writerAccessShapes;
  /// The shape a writer's source operand carries, where one is computed.
  llvm::DenseMap<Operation *, ActualShape> writerSourceShapes;
  /// The matmul operands that read a typed root, per matmul in the order
  /// the matmuls were met (so reports come in program order).
  llvm::MapVector<Operation *, SmallVector<MatmulTailRequest, 2>>
      matmulTailRequests;
  /// Typed roots handled by the channel procedure whatever their writers.
  llvm::DenseSet<Value> channelStyleRoots;
  /// The operations whose result 0 is a typed root, in collection order.
  SmallVector<Operation *> typedRootOps;
  /// Set by every step that reports an error.
  bool failed = false;

  //===--------------------------------------------------------------------===//
  // Memos of the run (see the file comment)
  //===--------------------------------------------------------------------===//

  /// The `velkir.vf_scope_begin` open at an operation (null: none), filled
  /// one block at a time.
  llvm::DenseMap<Operation *, Operation *> openVfScopes;
  /// Whether an operation or one containing it carries a SIMD or SIMT
  /// `velkir.vf_mode`.
  llvm::DenseMap<Operation *, bool> vfModeAncestors;
  /// The declared slot behind a value (null: none).
  llvm::DenseMap<Value, Value> declaredSlots;

  /// Empties every map, set and list and lowers `failed`.
  void clear();
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_LAYOUTINFERENCESTATE_H
