//===- SlotSelectors.h - slot selections rebuilt at a boundary --*- C++ -*-===//
//
// A handoff endpoint or guard placed at an ownership boundary needs values
// that are often defined elsewhere: after the boundary, in another branch,
// or as a `velkir.tensor_select` of Tensors where the integer that selects
// a Buffer slot is wanted. `rematerializeValueAt` makes a value available
// at a boundary by reusing it when it already dominates there and
// otherwise cloning the pure operations it is computed from;
// `materializeSlotSelector` turns a Tensor that denotes one of several
// Buffer slots into the i64 value that selects the slot.
//
// Both build at the builder's insertion point (set by the caller, normally
// just before or just after the anchor) and never report: a null result
// means the value cannot be made available at the anchor, and the caller
// words the failure. A value mapping belongs to one insertion point; it
// remembers every value recomputed there and every value that could not
// be (mapped to null), so a value is walked at most once per mapping. The
// walks stop past 64 nested definitions with null.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SLOTSELECTORS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SLOTSELECTORS_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/IRMapping.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"

namespace mlir {
namespace velkir {

/// `value` made available at `anchor`: itself when it properly dominates
/// `anchor` (`plan.dominance`) or is a result of `anchor` and the insertion
/// point follows `anchor`, the value `mapping` recorded for it, or a clone
/// of its pure, region-free defining operation built at the builder's
/// insertion point from rematerialized operands. Null when that is
/// impossible (also remembered in `mapping`).
Value rematerializeValueAt(CrossCoreHandoffPlan &plan, OpBuilder &builder,
                           Value value, Operation *anchor, IRMapping &mapping);

/// `rematerializeValueAt` bound to one plan, builder, anchor and mapping,
/// taking only the value (the operand mapper of a predicate
/// materialization). Borrows all four.
class ValueRematerializer {
public:
  ValueRematerializer(CrossCoreHandoffPlan &plan, OpBuilder &builder,
                      Operation *anchor, IRMapping &mapping)
      : plan(plan), builder(builder), anchor(anchor), mapping(mapping) {}

  Value operator()(Value value) const {
    return rematerializeValueAt(plan, builder, value, anchor, mapping);
  }

private:
  CrossCoreHandoffPlan &plan;
  OpBuilder &builder;
  Operation *anchor;
  IRMapping &mapping;
};

/// The i64 value that selects the Buffer slot `tensor` denotes, available
/// at `anchor`: the slot declaration the plan's `slotDeclarations` maps
/// `tensor` to, the rematerialized slot operand of a `velkir.make_buf`, a
/// `velkir.int_select` or `arith.select` rebuilt from a selection of
/// Tensors, or the answer for the value one address-provenance step
/// earlier. Operations are built at the builder's insertion point with the
/// anchor's location. Null when the slot cannot be selected there.
Value materializeSlotSelector(CrossCoreHandoffPlan &plan, OpBuilder &builder,
                              Value tensor, Operation *anchor,
                              IRMapping &mapping);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SLOTSELECTORS_H
