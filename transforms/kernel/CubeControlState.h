//===- CubeControlState.h - the cube unit's persistent state ----*- C++ -*-===//
//
// The cube unit keeps ZF32 enablement and rounding, the 8-bit float format
// and the MMAD direction between matrix multiplies. This header has the
// lattice of that state along control-flow paths (each component a known
// code, `Initial` at kernel entry, or `Unknown` where paths disagree), the
// walk that applies the setters of a block (through `scf.if`, `scf.for` and
// `scf.while`) and checks every `orvcube.mmad`'s snapshot against it, and
// the removal of directly repeated setters.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_CUBECONTROLSTATE_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_CUBECONTROLSTATE_H

#include "mlir/IR/Block.h"
#include "mlir/IR/Region.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"

#include <cstdint>
#include <utility>

namespace mlir {
namespace orvcube {
class MmadOp;
} // namespace orvcube

namespace velkir {

/// One code per component: 0 is `Initial` (nothing set on this path since
/// kernel entry) and 3 is `Unknown` in every component.
struct CubeControlState {
  static constexpr uint32_t kInitial = 0;
  static constexpr uint32_t kUnknown = 3;
  // zf32Enable
  static constexpr uint32_t kDisabled = 1, kEnabled = 2;
  // zf32Rounding
  static constexpr uint32_t kNearestAway = 1, kNearestEven = 2;
  // eightBitFormat
  static constexpr uint32_t kFp8 = 1, kZuf8 = 2;
  // mmadDirection
  static constexpr uint32_t kDirectionM = 1, kDirectionN = 2;

  uint32_t zf32Enable = kInitial;
  uint32_t zf32Rounding = kInitial;
  uint32_t eightBitFormat = kInitial;
  uint32_t mmadDirection = kInitial;

  static CubeControlState initial() { return {}; }
  static CubeControlState unknown() {
    return {kUnknown, kUnknown, kUnknown, kUnknown};
  }

  /// Component by component: equal codes stay, different ones are Unknown.
  CubeControlState meet(const CubeControlState &other) const;
  bool hasUnknown() const;
  /// The four codes in one byte, for memoization.
  unsigned pack() const;

  bool operator==(const CubeControlState &other) const {
    return pack() == other.pack();
  }
  bool operator!=(const CubeControlState &other) const {
    return !(*this == other);
  }
};

/// The six operations that set the cube's numeric modes and direction.
bool isCubeSetter(Operation *op);
/// An `orvcube.mmad` that names the state it expects.
bool isManagedMmad(orvcube::MmadOp mmad);

/// In every block of `region`, erases each cube setter that directly
/// follows an identical one (same name, attributes and operands).
void removeRedundantCubeSetters(Region &region);

/// Applies blocks to a state and, on request, checks the snapshots of the
/// MMADs met on the way. One checker serves one function: it remembers the
/// state after each region per entry state (there are at most 4^4 states),
/// so that loops nested in loops never multiply the work.
class CubeStateChecker {
public:
  /// The state after `block`, entered in `state`. With `check`, every
  /// mismatch is reported on its operation and sets `error`.
  CubeControlState checkCubeStateSnapshots(Block &block,
                                           CubeControlState state, bool check,
                                           bool &error);

private:
  CubeControlState applyRegion(Region &region, CubeControlState state,
                               bool check, bool &error);
  CubeControlState applyOp(Operation *op, CubeControlState state, bool check,
                           bool &error);
  /// The loop rule of `scf.while` and, with no `before` region, of
  /// `scf.for` (its body is `after`): the header state H = meet(entry,
  /// after(before(H))) to a fixpoint, then both regions applied once from H.
  /// Returns the state at the exit of `before` (H itself without one).
  CubeControlState applyLoop(Region *before, Region &after,
                             CubeControlState entry, bool check, bool &error);
  bool containsCubeStateOp(Operation *op);

  llvm::DenseMap<std::pair<Region *, unsigned>, CubeControlState> after;
  llvm::DenseSet<Region *> cleaned;
  llvm::DenseMap<Operation *, bool> holdsCubeState;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_CUBECONTROLSTATE_H
