//===- CarriedTensors.h - on-chip Tensors through loops and branches -*- C++
//-*-===//
//
// An on-chip Tensor that flows through `scf.for`, `scf.if` or `scf.while`
// has no single static address, so before any lowering pattern runs every
// such operation is rebuilt with each carried Tensor travelling as plain
// i64 values: the byte address of its first element, then the extents and
// the strides of its logical layout leaves. Inside the regions and after the
// operation the Tensor is rebuilt from them with the layout-construction
// operations and marked `velkir.buffer.carried_tensor`, which the typed
// address materialization and the view layout resolver read.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CARRIEDTENSORS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CARRIEDTENSORS_H

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// How the views flowing into one carried position address their storage.
enum class CarriedPacking { None, Compact, FullSlot };

/// One value position of a rebuilt operation (a result, an iteration
/// argument, a forwarded value). Shared by every value flowing into the
/// position, so that capacity and packing are agreed across them.
struct CarriedSlot {
  Type type;
  /// Logical leaves of a carried Tensor; 0 for a position passed unchanged.
  unsigned leafCount = 0;
  /// The largest root byte size seen so far.
  uint64_t capacity = 0;
  CarriedPacking packing = CarriedPacking::None;

  bool isCarried() const { return leafCount != 0; }
};

/// Rebuilds every `scf.for`, `scf.if` and `scf.while` of `function`'s body
/// (nested in one another, not inside other operations) in flat form.
/// Declarations succeed unchanged. On failure an error has been reported and
/// the function is left as far as it was rewritten.
LogicalResult lowerCarriedTensors(func::FuncOp function);

/// One slot per type: a carried Tensor for an on-chip Tensor, else a
/// position passed unchanged.
SmallVector<CarriedSlot, 4> describeCarriedSlots(TypeRange types);

/// The flat types of `slots`: 1 + 2n i64 per carried Tensor, the slot's type
/// otherwise.
SmallVector<Type, 8> getFlatCarriedTypes(ArrayRef<CarriedSlot> slots,
                                         MLIRContext *context);

/// The flat form of `values` at the builder's insertion point, agreeing
/// capacity and packing in `slots`; empty (after a report, with `failed`
/// set) when a value cannot be flattened.
SmallVector<Value, 8> flattenCarriedValues(ValueRange values,
                                           MutableArrayRef<CarriedSlot> slots,
                                           OpBuilder &builder, bool &failed);

/// One value per slot rebuilt from `flat` at the builder's insertion point.
SmallVector<Value, 4> rebuildCarriedValues(ValueRange flat,
                                           ArrayRef<CarriedSlot> slots,
                                           OpBuilder &builder, Location loc);

/// The i64 byte address of the first element of the on-chip Tensor `value`,
/// built at the builder's insertion point; null (after a report, with
/// `failed` set) when its address cannot be traced to a constructed pointer.
Value lowerCarriedAddress(OpBuilder &builder, Value value, bool &failed);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CARRIEDTENSORS_H
