//===- LayoutIRWalks.h - layout questions answered from the IR --*- C++ -*-===//
//
// Helpers that look past a type into the IR that produced a value: dynamic
// tree leaves folded to the integer constants their operands hold, the
// static capacity of a view traced back through its producers, and the
// checks of a point coordinate against a logical shape (the only helpers
// here that emit diagnostics). The purely type-level helpers are in
// LayoutUtils.h.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_LAYOUTIRWALKS_H
#define TOLVERNDSL_DIALECT_VELKIR_LAYOUTIRWALKS_H

#include "dialect/velkir/LayoutUtils.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/IR/ValueRange.h"
#include "llvm/ADT/APInt.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// Constant leaves
//===----------------------------------------------------------------------===//

/// Every dynamic leaf whose operand (the j-th dynamic leaf takes operand j)
/// is an integer `arith.constant` is replaced by that constant; the walk
/// stops at the first dynamic leaf without an operand.
void foldConstantLeafOperands(SmallVectorImpl<int64_t> &leaves,
                              ValueRange operands);

/// The leaves of a tile (coordinate) value, with the constant operands of a
/// `velkir.make_tile` (`velkir.make_coord`) producer folded in; none for a
/// null value or one of another type.
LeafVector getFoldedTileLeaves(Value tile);
LeafVector getFoldedCoordLeaves(Value coord);

/// Entry `index` of a static-entry array whose dynamic entries (-1 or
/// INT64_MIN) are supplied, in order, by `operands`: the static value, or the
/// integer `arith.constant` behind the entry's operand, looking through at
/// most one `velkir.assume_positive`; nothing otherwise.
std::optional<int64_t> getStaticOrConstantEntry(ArrayRef<int64_t> entries,
                                                ValueRange operands,
                                                size_t index);

/// The integer of an `arith.constant` with an integer value that defines
/// `value`, with the attribute's own width (64 for `index`). The constant is
/// read from its property slot, so an unverified constant without a value
/// gives nothing.
std::optional<llvm::APInt> getArithConstantAPInt(Value value);

/// `getArithConstantAPInt` read as a signed 64-bit number; nothing when it
/// needs more than 64 bits.
std::optional<int64_t> getArithConstantInt(Value value);

//===----------------------------------------------------------------------===//
// View capacity
//===----------------------------------------------------------------------===//

/// A static upper bound of flat logical axis `axis` of the tensor `value`,
/// traced back through the views that produced it (tile and local slices,
/// reinterpretations, permutations, dtype views, memref slices, channel
/// slots and buffer handles), else the tensor's own static extent. Nothing
/// when no bound is known. Malformed IR with cyclic definitions and
/// unreasonably long view chains give no bound rather than looping.
std::optional<int64_t> getViewCapacity(Value value, uint64_t axis);

//===----------------------------------------------------------------------===//
// Coordinate checks (diagnostics are emitted on `op`)
//===----------------------------------------------------------------------===//

/// Walks a logical shape and a point coordinate together. `path` names the
/// coordinate node ("coord", "coord[1][0]") and starts every message.
LogicalResult verifyCoordAgainstShapeTree(Operation *op, Type shape,
                                          Type coord, StringRef path);

/// The same from the root "coord"; a single-leaf coordinate against a shape
/// that is a one-leaf tuple is compared with that leaf.
LogicalResult verifyCoordAgainstLogicalShape(Operation *op, ShapeType shape,
                                             CoordType coord);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_LAYOUTIRWALKS_H
