//===- TwoAddressLiveness.cpp - may an operand be overwritten? -----------===//

#include "transforms/kernel/TwoAddressLiveness.h"

#include "mlir/Interfaces/ControlFlowInterfaces.h"

using namespace mlir;

// Climbs from `op` through its enclosing operations, asking the per-block liveness at each level,
// until it reaches the region that defines `value`.
bool mlir::velkir::isDeadAfterInAllEnclosingRegions(const Liveness &liveness,
                                                    Value value,
                                                    Operation *op) {
  Region *definingRegion = value.getParentRegion();
  Operation *current = op;
  while (true) {
    if (!liveness.isDeadAfter(value, current))
      return false;
    Region *region = current->getParentRegion();
    if (!region)
      return false;
    if (region == definingRegion)
      return true;
    Operation *parent = region->getParentOp();
    auto branch = dyn_cast_or_null<RegionBranchOpInterface>(parent);
    if (!branch || branch.isRepetitiveRegion(region->getRegionNumber()))
      return false;
    // The enclosing operation now stands in for `op`, so the next round checks for reads after the
    // whole of it.
    current = parent;
  }
}
