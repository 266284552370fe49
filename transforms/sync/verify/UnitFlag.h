//===- UnitFlag.h - is a unit flag always 2 or 3 ----------------*- C++ -*-===//
//
// A `velkir.matmul` may carry its unit flag as an operand instead of its
// `unit_flag` property. The unit-flag protocol between a matmul writing L0C
// and the copies reading it is accepted only when the flag is 2 or 3 on
// every execution; `isUnitFlagTwoOrThree` decides that for an integer SSA
// value through constants, casts, `arith.select` and `scf.if` results.
//
// `isL0CUnitFlagResource` is the whole protocol test of one L0C resource:
// every writer a matmul whose flag is 2 or 3, every reader a fixpipe copy
// whose flag is provably 3. The coverage analysis and the automatic
// synchronization both exempt such a resource from multi-pipe protection.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_UNITFLAG_H
#define TOLVERNDSL_TRANSFORMS_SYNC_UNITFLAG_H

#include "transforms/sync/proofs/BufferAccess.h"

#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace velkir {

/// The depth beyond which `isUnitFlagTwoOrThree` answers false.
inline constexpr unsigned kUnitFlagDepthLimit = 32;

/// Whether `value` is 2 or 3 whenever it is computed; false when that is
/// not established. Callers pass depth 0. Linear in the IR: answers are
/// remembered per (value, depth) within one call.
bool isUnitFlagTwoOrThree(Value value, unsigned depth);

/// The accesses of each resource, in collection order; resources in the
/// order they are first met.
using ResourceAccessLists =
    llvm::MapVector<Value, llvm::SmallVector<const BufferAccess *, 6>>;

/// Groups `accesses` by resource in one pass. The lists point into
/// `accesses`, which must outlive them unchanged.
ResourceAccessLists groupAccessesByResource(
    llvm::ArrayRef<BufferAccess> accesses);

/// Whether every access of `resource` (`accesses`, all of that resource)
/// follows the L0C unit-flag protocol: every accessed Tensor resolves to
/// Buffer declarations of l0c storage (a `velkir.buffer_resource` counts as
/// the Tensor it names); there are writers and readers (a matmul that also
/// reads its accumulator is a writer only); every writer is a
/// `velkir.matmul` whose unit flag (operand, else property) is 2 or 3; every
/// reader is a `velkir.mem_copy` or `velkir.cube_store_{gm,l1,ub}` whose
/// `unit_flag` operand is not the constant 0 and has the range [3, 3].
bool isL0CUnitFlagResource(Value resource,
                           llvm::ArrayRef<const BufferAccess *> accesses);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_UNITFLAG_H
