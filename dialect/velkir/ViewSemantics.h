//===- ViewSemantics.h - result types and windows of tensor views -*- C++
//-*-===//
//
// The pure computations behind the view and slice operations
// (ops/ViewSliceOps.td): the result types their inference derives, which
// verifiers of other operations compare against, and the queries of the
// local access window rules (aligned window extents, element spans, byte
// ranges, whether a value is a derived view).
//
// None of these emits a diagnostic. Queries that walk use-def chains keep
// every value's answer for the rest of the query and treat a value met again
// while still being answered (a definition cycle, possible before dominance
// is checked) as giving no answer.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VIEWSEMANTICS_H
#define TOLVERNDSL_DIALECT_VELKIR_VIEWSEMANTICS_H

#include "dialect/velkir/CopyViewDiagnostics.h"
#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"

#include <optional>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// Result types
//===----------------------------------------------------------------------===//

/// `m * (x / d)`: -1 for a dynamic `x`; nothing when `x` is not positive,
/// `d` is 0 or does not divide `x`, or the product overflows.
std::optional<int64_t> rescaleStaticExtent(int64_t x, int64_t m, int64_t d);

/// The flat identity tensor `tensor` reads as when its element type is
/// `dtype`: the innermost extent and every outer stride rescaled by the
/// ratio of the element byte sizes; logical and physical layout both that
/// flat layout. Null when either element type is not byte-sized, the tensor
/// is not a flat identity tensor with innermost stride 1, or the ratio does
/// not divide.
TensorType inferDTypeViewType(MLIRContext *context, TensorType tensor,
                              Type dtype);

/// The flat layout whose axis `i` is axis `dims[i]` of `layout`; null when
/// `layout` is not flat or `dims` is no permutation of its axes.
LayoutType permuteFlatLayout(MLIRContext *context, LayoutType layout,
                             ArrayRef<int64_t> dims);
/// Both layouts of `tensor` permuted by `dims`; null when either fails.
TensorType permuteTensorType(MLIRContext *context, TensorType tensor,
                             ArrayRef<int64_t> dims);

/// A flat identity tensor of byte-sized elements given the row-major shape
/// `newShape` (dynamic entries allowed) as both layouts; null otherwise.
TensorType inferReshapeViewType(MLIRContext *context, TensorType tensor,
                                ArrayRef<int64_t> newShape);

/// The slice of `tensor` at `coord` (a point per non-kept leaf, or with
/// `sizes` the intervals of those sizes); nesting and strides kept. Null on
/// a nesting mismatch.
TensorType inferMemRefSliceType(MLIRContext *context, TensorType tensor,
                                CoordType coord, ShapeType sizes);

/// Row-major strides of `extents`, innermost 1; once a dynamic extent is
/// met, or a product overflows, every stride further out is dynamic (-1).
LeafVector computeCompactStrides(ArrayRef<int64_t> extents);

//===----------------------------------------------------------------------===//
// Local access windows
//===----------------------------------------------------------------------===//

/// An accumulator of `l0c` in the NZ layout holding f32 or 32-bit signed or
/// signless integers.
bool isL0CFloat32OrInt32Tensor(PointerType pointer, LayoutMapKind kind);

/// `tile` padded to the block granularity of `memloc` for elements of
/// `bits` bits (a new list of as many extents).
LeafVector alignLocalTileExtents(TensorType tensor, MemLoc memloc,
                                 unsigned bits, ArrayRef<int64_t> tile);

/// Window and capacity in bytes for `windowElements` and `capacityElements`
/// elements of `bits` bits starting `offset` bytes in.
struct ByteRange {
  bool exceeds = false;
  int64_t capacityBytes = 0;
  int64_t windowBytes = 0;
  /// False when a byte count or the window end overflows int64.
  bool valid = false;
};
ByteRange elementRangeToByteRange(int64_t offset, unsigned bits,
                                  int64_t windowElements,
                                  int64_t capacityElements);

/// Answers about the views behind values, each value answered once per
/// query object.
class ViewQuery {
public:
  /// Whether `value` is produced by a view of a part of its storage
  /// (looking through channel slots, buffer handles and the reinterpretations
  /// that change nothing); a `tensor_select` is one when any candidate is.
  bool isDerivedView(Value value);

  /// The number of elements available in the buffer `value` lives in, with
  /// `physical` its physical layout: through channel slots and buffer
  /// handles to the root buffer, the smallest of the candidates of a
  /// `tensor_select`, the span of `physical` for a derived view.
  SpanResult staticBufferSpan(Value value, LayoutType physical);

  /// The number of elements the window of physical layout `physical` and
  /// aligned extents `aligned` covers in `source`.
  SpanResult accessWindowElements(Value source, LayoutType physical,
                                  ArrayRef<int64_t> aligned, bool preserve,
                                  bool l0cAccumulator);

private:
  enum class Answer { Open, Yes, No };
  /// The answers for a producer that does not hand its storage on whole.
  bool computeDerived(Operation *def);
  SpanResult computeSpan(Value value, LayoutType physical);

  llvm::DenseMap<Value, Answer> derived;
  llvm::DenseMap<std::pair<Value, LayoutType>, std::optional<SpanResult>> spans;
};

//===----------------------------------------------------------------------===//
// Helpers of the view and slice rule files
//===----------------------------------------------------------------------===//

/// Small helpers shared by the two files holding the rules of the view and
/// slice operations (ops/WholeViewSemantics.cpp, ops/SliceSemantics.cpp);
/// defined in the first. Not for use elsewhere.
namespace view_rules {

/// Appends the type an inference found; failure when it found none.
LogicalResult appendInferred(Type result,
                             SmallVectorImpl<Type> &inferred);

Type getElementType(velkir::TensorType tensor);

/// A run-time value that carries a positivity witness.
bool isAssumedPositive(Value value);

/// Elements that fill whole bytes or pack two to a byte: the byte-sized
/// types and the packed 4-bit ones.
bool isByteGranularElementType(Type type);

/// The byte alignment `offset_bytes` needs in the memory of `tensor`; 1 where
/// any byte will do.
int64_t getWindowOffsetAlignment(velkir::TensorType tensor);

/// The smallest whole number of bytes holding whole elements of `bits`.
int64_t getWholeElementBytes(unsigned bits);

/// The preserve predicate of a window, shared by the inference (which sees
/// the attribute dictionary) and the verifier (which sees the operation): a
/// `reinterpret_view` preserves when it has `preserve_layout` (its inference
/// hands that on as the marker, and only that), a `local_slice` when it
/// carries the marker.
bool preservesLayout(DictionaryAttr attributes);

bool preservesLayout(Operation *op);

inline constexpr StringLiteral kCompactFullPermutation =
    "velkir.inferred_compact_full_permutation";

} // namespace view_rules

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VIEWSEMANTICS_H
