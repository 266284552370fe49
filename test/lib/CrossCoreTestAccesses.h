//===- CrossCoreTestAccesses.h - Buffer accesses marked in tests -*- C++ -*-===//
//
// The cross-core test passes take their accesses from markers instead of
// the access model: an operation with `test.access = "r" | "w" | "rw"` and
// `test.endpoint = [<core>, <pipe>]` accesses each of its Tensor operands
// (or the operands listed by `test.operand = [<k>, ...]`), one
// `BufferAccess` per Buffer declaration the operand may denote, or one with
// a null resource when the declarations cannot be collected.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TEST_LIB_CROSSCORETESTACCESSES_H
#define TOLVERNDSL_TEST_LIB_CROSSCORETESTACCESSES_H

#include "transforms/sync/BufferAccess.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace velkir {
namespace test {

/// The marked accesses below `function`, in pre-order.
llvm::SmallVector<BufferAccess> readCrossCoreTestAccesses(Operation *function);

} // namespace test
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TEST_LIB_CROSSCORETESTACCESSES_H
