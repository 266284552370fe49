//===- TensorGeometry.h - tensor geometry, positivity, index math -*- C++
//-*-===//
//
// The small questions the lowering patterns keep asking about Tensors and
// index values (leaf extents and strides, static shapes, whether an index is
// provably positive or a multiple of a block size) and the small `arith`
// sequences they keep building. The leaf flatteners are LayoutUtils.h's
// `collect{Shape,Stride,Tile,Coord}Leaves`; a coordinate flattened against a
// shape is `collectSliceCoordMarkers`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_TENSORGEOMETRY_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_TENSORGEOMETRY_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// Layout predicates
//===----------------------------------------------------------------------===//

/// Logical shape leaves of a Tensor value or of a Channel's element Tensor;
/// 0 for anything else.
unsigned getLogicalLeafCount(Value value);

/// The logical layout of a Tensor (or Channel element) is packed row-major:
/// walking from the innermost leaf outwards, every non-unit leaf has the
/// static stride of the inner extents' product, and a dynamic extent stands
/// only in the outermost non-unit position.
bool hasPackedLogicalLayout(Value value);

/// The packing rule of `hasPackedLogicalLayout` on flattened shape and
/// stride leaves.
bool isPackedRowMajor(ArrayRef<int64_t> shape, ArrayRef<int64_t> stride);

/// Identity-mapped two-leaf logical layout with unit inner stride and a
/// static row stride wider than the row.
bool hasPaddedRowLayout(Value value);

/// Canonical NZ fractal storage: (N1, M1, 16, C0) with strides
/// (S0, 16 * C0, C0, 1), S0 a positive multiple of C0 (fractal columns on
/// 32-byte boundaries); a dynamic leaf never matches. The stride of an axis
/// of extent 1 addresses nothing, so it may be anything: an M1 of 1 takes
/// any row group stride and an N1 of 1 any S0.
bool isCanonicalNzStorage(LayoutType layout, int64_t c0);

/// The fractal column stride S0 of canonical NZ storage (see
/// `isCanonicalNzStorage`), the packed M1 x 16 x C0 for a single column
/// whose S0 is not one; none for any other layout.
std::optional<int64_t> getCanonicalNzColumnStride(LayoutType layout,
                                                  int64_t c0);

/// Every logical shape leaf is at least 1 (true for no leaves).
bool hasStaticPositiveShape(TensorType tensor);
bool hasStaticPositiveShape(Value value);

/// The cube on-chip memories, which need static shapes: l1, l0a, l0b, l0c,
/// l0a_mx, l0b_mx, bias and fbuf.
bool requiresStaticShape(uint32_t memLoc);

/// A Tensor whose size is known statically: a static positive shape, a
/// `velkir.make_memref` with a non-zero `storage_size_bytes`, or a view or
/// selection of such Tensors.
bool isStaticallySizedTensor(Value value);

inline bool isPositive(int64_t value) { return value > 0; }

/// The leaves of a tile value with every dynamic leaf taken from the
/// positive integer constant its `velkir.make_tile` operand holds; none when
/// a leaf is below 1 or a dynamic leaf has no such constant.
std::optional<SmallVector<int64_t, 6>> resolveStaticTileExtents(Value tile);

/// An integer or index `arith.constant` equal to 0.
bool isConstantZero(Value value);

/// The static description of one Tensor value; the layout read is the
/// physical one for identity-mapped Tensors and the logical one otherwise.
struct TensorGeometry {
  explicit TensorGeometry(Value tensorValue);

  Value value;
  int64_t extent0 = 1;
  int64_t extent1 = 1;
  int64_t leadingStride = 1;
  Type elementType;
  int64_t elementCount = 1;
  SmallVector<int64_t, 8> shapeLeaves;
  SmallVector<int64_t, 8> strideLeaves;
};

//===----------------------------------------------------------------------===//
// Index arithmetic builders (at the builder's insertion point)
//===----------------------------------------------------------------------===//

Value createI32Constant(Location loc, OpBuilder &builder, int32_t value);
Value castToI32(Value value, Location loc, OpBuilder &builder);
/// ((value + n - 1) / n) * n; the value itself for n <= 1.
Value createRoundUp(Value value, int64_t n, Location loc, OpBuilder &builder);
/// value / c (unsigned), built also for c = 1.
Value createDivByConstant(Value value, int64_t c, Location loc,
                          OpBuilder &builder);
/// value * c; the value itself for c = 1.
Value createMulByConstant(Value value, int64_t c, Location loc,
                          OpBuilder &builder);
/// One index value per leaf of the coordinate type: a constant for a static
/// leaf, an `arith.index_cast` of the next operand of the defining
/// `velkir.make_coord` for a -1 leaf. False (nothing appended for the
/// offending leaf) when a -1 leaf has no such operand.
bool materializeCoordIndices(SmallVectorImpl<Value> &out, CoordType type,
                             Value coord, Location loc, OpBuilder &builder);
/// The `orvvec` vector register type of `elementType`.
Type getVRegType(MLIRContext *context, Type elementType);
/// The value of the index or integer `value` when the arithmetic that
/// builds it (constants, casts, add, sub, mul, unsigned div and ceil-div,
/// unsigned min and max, a select on a constant) folds to a constant, read
/// before any narrowing cast; none when a step is dynamic or overflows
/// int64.
std::optional<int64_t> foldStaticIndexValue(Value value);

//===----------------------------------------------------------------------===//
// Positivity and divisibility
//===----------------------------------------------------------------------===//

/// Proofs that index values are non-negative (1) or positive (2); 0 means
/// not proved. Results are cached for the prover's lifetime.
class PositivityProver {
public:
  explicit PositivityProver(KernelLoweringState &state) : state(state) {}

  uint8_t proveCached(Value value);
  uint8_t prove(Value value);
  uint8_t proveTensorExtentPositive(Value tensor, int64_t leaf);
  uint8_t proveShapeLeafPositive(Value shape, int64_t leaf);

private:
  uint8_t proveDynamicShapeLeaf(Value shape, int64_t leaf, unsigned depth);
  uint8_t proveTensorExtent(Value tensor, int64_t leaf, unsigned depth);

  KernelLoweringState &state;
  llvm::DenseMap<Value, uint8_t> cache;
  llvm::SmallPtrSet<Value, 16> underEvaluation;
};

/// The value is provably above 0.
bool isProvablyPositive(Value value, KernelLoweringState &state);

/// The value is provably a multiple of `c` (> 0). `underEvaluation` holds
/// the values on the current path (met again: false).
bool isDivisibleBy(Value value, int64_t c,
                   llvm::SmallPtrSetImpl<Value> &underEvaluation);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_TENSORGEOMETRY_H
