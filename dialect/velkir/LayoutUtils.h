//===- LayoutUtils.h - layout tree utilities --------------------*- C++ -*-===//
//
// Type-level helpers shared by the verifiers, result-type inference, the
// layout passes and the lowering: flattening and rebuilding nested integer
// trees, comparing nestings, matching trees whose dynamic leaves act as
// wildcards, result-type compatibility, row-major strides and layout spans.
// They look at types only; the questions answered by walking the IR (leaves
// folded from constant operands, view capacities, coordinate checks) are in
// LayoutIRWalks.h.
//
// Leaves are listed depth first, children in stored order (outer axis to
// inner axis). A leaf holding -1 or INT64_MIN is dynamic; helpers that
// produce a dynamic leaf write -1.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_LAYOUTUTILS_H
#define TOLVERNDSL_DIALECT_VELKIR_LAYOUTUTILS_H

#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// Flat leaf lists keep trees of up to six leaves without heap allocation.
using LeafVector = SmallVector<int64_t, 6>;

/// The keep marker of a coordinate leaf: keep the whole shape leaf/subtree.
constexpr int64_t kKeepCoord = -2;

//===----------------------------------------------------------------------===//
// Type helpers
//===----------------------------------------------------------------------===//

/// Bits of one element: 8 for the 8-bit storage types, 4 for the packed
/// 4-bit ones (two share a byte), the width of a builtin integer or float
/// type; 0 for any other type (index, non-scalar types), which callers treat
/// as unknown.
unsigned getElementBitWidth(Type elementType);

/// A scalar a tensor may hold and a scalar access may read or write: a
/// storage-only element type, a builtin integer or float type, or index.
bool isStorageScalarType(Type type);

/// An element type whose elements fill whole bytes: the 8-bit storage types
/// and builtin integers and floats of 8, 16, 32 or 64 bits.
bool isByteSizedElementType(Type type);

/// The tensor behind a tensor or a channel of tensors (one level only); null
/// for anything else.
TensorType getUnderlyingTensorType(Type type);

/// The element type of a tensor value's pointer; null for any other value
/// (a null value included).
Type getTensorElementType(Value value);

/// The error emitter result-type inference hands to `LayoutType::getChecked`:
/// with a location, an error there beginning "Failed to infer LayoutType: "
/// into which the layout check streams its reason; without one, an inactive
/// diagnostic: no diagnostic is built and nothing is reported. An inactive
/// diagnostic takes no arguments and converts to success, so the type checks
/// report through `reportParamError`, which streams only into an active one
/// and fails either way.
InFlightDiagnostic emitLayoutInferenceError(std::optional<Location> location);

//===----------------------------------------------------------------------===//
// Flattening
//===----------------------------------------------------------------------===//

/// Append the leaf values of the tree depth first.
void collectShapeLeaves(ShapeType shape, SmallVectorImpl<int64_t> &leaves);
void collectStrideLeaves(StrideType stride, SmallVectorImpl<int64_t> &leaves);
void collectCoordLeaves(CoordType coord, SmallVectorImpl<int64_t> &leaves);
/// The tile's leaf extents; its alignment list is not touched.
void collectTileLeaves(TileType tile, SmallVectorImpl<int64_t> &leaves);

/// Leaves of a flat layout: true when shape and stride are both tuples of
/// leaves with as many children (their values are appended), or both the
/// leaf 0 (the empty layout; nothing is appended). False for any other form.
bool collectFlatLayoutLeaves(LayoutType layout,
                             SmallVectorImpl<int64_t> &extents,
                             SmallVectorImpl<int64_t> &strides);

//===----------------------------------------------------------------------===//
// Building
//===----------------------------------------------------------------------===//

/// One tuple whose children are the given leaves, in order. An empty list
/// gives the leaf 0 (the empty shape), not an empty tuple.
ShapeType buildFlatShape(MLIRContext *ctx, ArrayRef<int64_t> values);
StrideType buildFlatStride(MLIRContext *ctx, ArrayRef<int64_t> values);

/// A tree with the nesting of `nesting` whose leaves are taken from `leaves`
/// starting at `index`; `index` is advanced past every consumed leaf, so a
/// caller compares it with `leaves.size()` to detect unused leaves. The
/// result is null when the list runs out (callers normally compare counts
/// beforehand) or when `nesting` is null.
ShapeType rebuildShapeTree(MLIRContext *ctx, ShapeType nesting,
                           ArrayRef<int64_t> leaves, size_t &index);
StrideType rebuildStrideTree(MLIRContext *ctx, StrideType nesting,
                             ArrayRef<int64_t> leaves, size_t &index);

/// A stride with the nesting of `shape`, leaves taken from `leaves` starting
/// at `index`; null as soon as a leaf is needed and the list is exhausted.
StrideType buildStrideLikeShape(MLIRContext *ctx, ShapeType shape,
                                ArrayRef<int64_t> leaves, size_t &index);

/// A coordinate with the nesting of `shape`, leaves taken from `leaves`
/// starting at `index`; null as soon as a leaf is needed and the list is
/// exhausted.
CoordType buildCoordLikeShape(MLIRContext *ctx, ShapeType shape,
                              ArrayRef<int64_t> leaves, size_t &index);

/// A shape with the nesting of `tile`, leaves taken from `leaves` in order;
/// a tile that is a single leaf gives a one-element tuple, so the result
/// always has at least one level of nesting. Null when the list runs out.
ShapeType buildShapeLikeTile(MLIRContext *ctx, TileType tile,
                             ArrayRef<int64_t> leaves);

/// A coordinate with the nesting of `shape`, every leaf dynamic (-1), every
/// inner node holding 0.
CoordType buildDynamicCoordLikeShape(MLIRContext *ctx, ShapeType shape);

//===----------------------------------------------------------------------===//
// Nesting comparisons (leaf values are ignored)
//===----------------------------------------------------------------------===//

bool areShapesCongruent(ShapeType lhs, ShapeType rhs);
bool isShapeCongruentToCoord(ShapeType shape, CoordType coord);
bool isCoordCongruentToShape(CoordType coord, ShapeType shape);

//===----------------------------------------------------------------------===//
// Matching with wildcards: a dynamic leaf of `expected` matches any leaf; a
// static one only the same static value of `actual`.
//===----------------------------------------------------------------------===//

bool shapeMatchesExpected(ShapeType actual, ShapeType expected);
bool strideMatchesExpected(StrideType actual, StrideType expected);
/// Shapes and strides both match with wildcards.
bool layoutMatchesExpected(LayoutType actual, LayoutType expected);
/// Shapes match with wildcards; strides must be the same uniqued type.
bool layoutMatchesWithExactStride(LayoutType actual, LayoutType expected);

//===----------------------------------------------------------------------===//
// Result-type compatibility (first list inferred, second declared): the same
// type; channels of equal depth and kind with compatible elements; tensors
// with the same pointer and layout map kind whose logical and physical
// layouts match the declared ones (a declared dynamic leaf accepts any
// inferred value, a static one only itself).
//===----------------------------------------------------------------------===//

/// Tile slices: the strides must be reproduced exactly.
bool isTileSliceTypeCompatible(TypeRange inferred, TypeRange declared);
/// Local slices and reinterpretations: strides match with wildcards too.
bool isViewTypeCompatible(TypeRange inferred, TypeRange declared);

//===----------------------------------------------------------------------===//
// Scalar queries
//===----------------------------------------------------------------------===//

/// Row-major strides of `extents` (innermost stride 1). A dynamic extent
/// makes every stride further out dynamic (-1). Nothing for an empty list, a
/// static extent that is zero or negative, or a product that overflows.
std::optional<LeafVector> computeRowMajorStrides(ArrayRef<int64_t> extents);

/// The number of elements from the first to the last addressed element of a
/// layout, inclusive; or why there is none.
struct SpanResult {
  int64_t value = 0;
  bool hasValue = false;
  bool overflowed = false;

  static SpanResult of(int64_t v) { return {v, true, false}; }
  static SpanResult none() { return {0, false, false}; }
  static SpanResult overflow() { return {0, false, true}; }
};

/// Span of the flat leaf lists of a layout's shape and stride. No value
/// (not overflowed) when the counts differ or are zero, an extent is not
/// positive or a stride is negative (dynamic leaves included); no value and
/// overflowed when the arithmetic leaves int64. A stride of 0 adds nothing.
SpanResult getLayoutSpan(ArrayRef<int64_t> extents, ArrayRef<int64_t> strides);
SpanResult getLayoutSpan(LayoutType layout);

/// Shape and stride have as many leaves, at least one, all strictly
/// positive.
bool isStaticPositiveLayout(LayoutType layout);

/// The physical layout of an NZ fractal tensor in L1: layout map nd2nz, not
/// an MX-scale fractal, and trailing blocks of 16 rows of C0 contiguous
/// elements (shape [..., 16, C0], strides [..., 16 * C0, C0, 1]).
bool isCanonicalL1NzTensor(TensorType tensor);

/// The tile has no children.
bool isLeafTile(TileType tile);

/// Slice markers: one entry per leaf of `shape`; -2 for every leaf of a
/// subtree that a keep-marker coordinate leaf faces, otherwise the
/// coordinate leaf that faces it. False on a nesting mismatch.
bool collectSliceCoordMarkers(Type shape, Type coord,
                              SmallVectorImpl<int64_t> &markers);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_LAYOUTUTILS_H
