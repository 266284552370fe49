//===- CubeHelpers.h - small shared helpers of the cube patterns -*- C++
//-*-===//
//
// Helpers several cube lowering patterns share: the logical shape of an
// operand, element-count to byte conversions, constant tests, the C0 width
// of L0C stores, a rounded-up division to i32 and the guard that skips an
// operation when one of its extents is not positive. The builders create
// exactly the operations they document; nothing is folded here.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEHELPERS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEHELPERS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "mlir/IR/PatternMatch.h"
#include "llvm/ADT/STLFunctionalExtras.h"

#include <optional>

namespace mlir {
namespace velkir {

/// The physical format code of the Zn fractal format in the cube copy
/// instructions' format fields.
inline constexpr uint32_t kFormatZn = 4;
/// The rows of one cube fractal (L1, L0A/L0B and L0C alike).
inline constexpr int64_t kFractalRows = 16;

/// The leaf extents, outer to inner, of the logical shape of a Tensor value;
/// dynamic leaves keep their markers. Empty for a value of another type.
SmallVector<int64_t> getLogicalShapeLeaves(Value value);

/// The Tensor type under the type of `value` (null for a null value or
/// a value of another type).
velkir::TensorType tensorOf(Value value);

/// `count` elements of `bitWidth` bits as bytes: a division by 8 / width
/// (always built) below 8 bits, else a multiplication by width / 8 (the
/// count itself for bytes).
Value elementsToBytes(Value count, int64_t bitWidth, Location loc,
                      OpBuilder &builder);

/// The value is a constant integer that is a multiple of 64 (0 included).
bool isConstantMultipleOf64(Value value);

/// The elements of one C0 block of an L0C store: 16 for mode 1 with f32 or
/// a signless or signed 32-bit integer, else 32 bytes over the element size.
/// None for an element size below one byte (packed 4-bit types).
std::optional<int64_t> getStoreC0Elements(int32_t mode, Type elementType,
                                          int64_t elementBytes);

/// (value + divisor - 1) / divisor as i32: the constant, the add, the
/// constant divisor, the division and the cast, in that order.
Value ceilDivToI32(Value value, int64_t divisor, Location loc,
                   OpBuilder &builder);

/// Index arithmetic at a builder's insertion point, for the patterns that
/// build offsets term by term: constants, sums, products (a constant factor
/// of 1 builds nothing) and unsigned quotients by constants (always built).
class IndexArithmetic {
protected:
  IndexArithmetic(Location loc, OpBuilder &builder)
      : loc(loc), arithmeticBuilder(builder) {}

  Value indexConstant(int64_t value) const;
  Value add(Value a, Value b) const;
  Value mul(Value a, Value b) const;
  Value mul(Value a, int64_t c) const;
  Value div(Value a, int64_t c) const;

  Location loc;

private:
  OpBuilder &arithmeticBuilder;
};

/// fp8 e4m3fn, fp8 e5m2 and packed fp4 e2m1: MX data, whose contraction
/// axis the cube unit reads in groups of 64 elements.
bool isMxDataElement(Type type);

/// One `orvcube.fill_l1` of zeros (an i32 0 value, no sync): `repeat`
/// blocks of `blockLength` 32-byte rows from element `start` of `dst`,
/// `gap` rows apart.
void buildZeroFillL1(Value dst, Value start, Value repeat, Value blockLength,
                     Value gap, Location loc, OpBuilder &builder);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEHELPERS_H
