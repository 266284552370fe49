//===- IntegerValues.h - widths, constants and the range record -*- C++ -*-===//
//
// The smallest numeric questions about integer SSA values, below every other
// proof of the synchronization library: the width of an integer or `index`
// type, the constant a value holds through casts, and the `IntegerRange`
// record the range analysis (IntegerRanges.h), the equality engine
// (IntegerEquality.h), the launch bounds and the scope queries share. None
// of them needs another proof, so the files that the range analysis itself
// consults include this header instead of IntegerRanges.h.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_INTEGERVALUES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_INTEGERVALUES_H

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/APInt.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// A signed interval. A valid range states that every value the SSA value
/// takes lies in [low, high] when read as a signed integer of its width.
struct IntegerRange {
  int64_t low = 0;
  int64_t high = 0;
  bool valid = false;

  /// The range [low, high].
  static IntegerRange get(int64_t low, int64_t high) {
    return IntegerRange{low, high, true};
  }
  /// No range.
  static IntegerRange none() { return IntegerRange(); }

  bool isValid() const { return valid; }
  /// Whether the range is valid and holds exactly one value.
  bool isSingleton() const { return valid && low == high; }

  bool operator==(const IntegerRange &other) const {
    return valid == other.valid &&
           (!valid || (low == other.low && high == other.high));
  }
  bool operator!=(const IntegerRange &other) const { return !(*this == other); }
};

/// The predicate that compares the same way with its operands swapped
/// (a < b is b > a); eq and ne are their own.
arith::CmpIPredicate swapCmpIPredicate(arith::CmpIPredicate predicate);

/// The bit width of an integer or index type (64 for `index`); 0 for any
/// other type.
unsigned getIntegerOrIndexWidth(Type type);

/// Accepts the candidate [low, high] (computed in 128 bits) for a value of
/// `type` when it lies within the signed range of the type's width (at most
/// 64 bits); no range otherwise.
IntegerRange fitRangeToValueWidth(__int128 low, __int128 high, Type type);

/// The constant `value` holds, read through `arith.extsi`, `arith.extui`,
/// `arith.trunci`, `arith.index_cast`, `arith.index_castui` and
/// `velkir.assume_positive`, with the constant's own width (64 for
/// `index`); none beyond `depth` 32 or when the chain ends at anything but
/// an integer `arith.constant`. `arith.index_cast` passes only constants in
/// -2^31..2^31-1, `arith.index_castui` only those below 2^31.
std::optional<llvm::APInt> matchConstantIntThroughCasts(Value value,
                                                        unsigned depth = 0);

/// `matchConstantIntThroughCasts` (value, 0) read as a signed 64-bit integer;
/// none when it needs more than 64 bits.
std::optional<int64_t> getConstantIntThroughCasts(Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_INTEGERVALUES_H
