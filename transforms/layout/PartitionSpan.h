//===- PartitionSpan.h - run-time extents of a partition tiler --*- C++ -*-===//
//
// A `PartitionTilerType` value splits one axis of a rank-2 shape into parts;
// each core handles one part. Copies and the partition queries need, at run
// time, the extent every part nominally covers, where the current part
// starts and how much of it lies inside the shape. `buildPartitionSpan`
// emits that arithmetic as `arith` operations on i64 at the builder's
// insertion point, built one by one and never folded, so that callers (and
// their tests) see a fixed sequence. The helpers below it turn the tiler's
// actual shape and single shape leaves into i64 values.
//
// Nothing here emits a diagnostic: failures come back as an absent result,
// a null value or a cleared flag, and callers report them in their own
// words. Operations built before a failure are left in place.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_PARTITIONSPAN_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_PARTITIONSPAN_H

#include "mlir/IR/Builders.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// One shape extent: static, or dynamic (INT64_MIN or -1) with the integer
/// or index value that holds it at run time.
struct ShapeLeaf {
  int64_t extent = 0;
  Value value;
};

/// The arithmetic of one part of a partition tiler; read only when `valid`.
struct PartitionSpanInfo {
  /// The nominal extent of every part along the partition axis (i64).
  Value span;
  /// The start of the current part along the axis: index x span (i64).
  Value offset;
  /// The elements of the current part inside the full extent; 0 for a part
  /// that starts at or past its end (i64).
  Value validExtent;
  /// The largest span the tiler type admits, from its static full shape.
  int64_t maxSpan = 0;
  bool valid = false;
};

/// `arith.constant n : i64`.
Value i64Constant(OpBuilder &builder, Location loc, int64_t n);

/// The leaf as an i64: a constant for a static leaf; the value of a dynamic
/// one, cast (index_cast from index, extsi from narrower and trunci from
/// wider integers; an i64 as it is). Null for a dynamic leaf without a value
/// or with a value of another type.
Value leafToI64(OpBuilder &builder, Location loc, const ShapeLeaf &leaf);

/// One i64 per leaf of the actual shape a tiler was made from, in leaf
/// order: constants for static leaves, the operands of the shape's
/// `velkir.make_shape` for dynamic ones. Nothing when the tiler is not a
/// `velkir.make_partition_tiler` result or a dynamic leaf has no usable
/// operand.
std::optional<SmallVector<Value, 2>>
materializeTilerExtents(OpBuilder &builder, Location loc, Value tiler);

/// The span, offset and valid extent of part `partIndex` (index or i64) of
/// `tiler`. Along axis 1 the span is the extent rounded up to 32 over the
/// part count; along axis 0 it is ceil(extent / parts) rounded up to the
/// alignment. Divisions and the comparison are unsigned.
PartitionSpanInfo buildPartitionSpan(OpBuilder &builder, Location loc,
                                     Value tiler, Value partIndex);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_PARTITIONSPAN_H
