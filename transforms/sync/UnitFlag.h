//===- UnitFlag.h - is a unit flag always 2 or 3 ----------------*- C++ -*-===//
//
// A `velkir.matmul` may carry its unit flag as an operand instead of its
// `unit_flag` property. The unit-flag protocol between a matmul writing L0C
// and the copies reading it is accepted only when the flag is 2 or 3 on
// every execution; `isUnitFlagTwoOrThree` decides that for an integer SSA
// value through constants, casts, `arith.select` and `scf.if` results.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_UNITFLAG_H
#define TOLVERNDSL_TRANSFORMS_SYNC_UNITFLAG_H

#include "mlir/IR/Value.h"

namespace mlir {
namespace velkir {

/// The depth beyond which `isUnitFlagTwoOrThree` answers false.
inline constexpr unsigned kUnitFlagDepthLimit = 32;

/// Whether `value` is 2 or 3 whenever it is computed; false when that is
/// not established. Callers pass depth 0. Linear in the IR: answers are
/// remembered per (value, depth) within one call.
bool isUnitFlagTwoOrThree(Value value, unsigned depth);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_UNITFLAG_H
