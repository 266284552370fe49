//===- CrossCoreTestAccesses.h - Buffer accesses marked in tests -*- C++ -*-===//
//
// The cross-core test passes take their accesses from markers instead of
// the access model: an operation with `test.access = "r" | "w" | "rw"` and
// `test.endpoint = [<core>, <pipe>]` accesses each of its Tensor operands
// (or the operands listed by `test.operand = [<k>, ...]`), one
// `BufferAccess` per Buffer declaration the operand may denote, or one with
// a null resource when the declarations cannot be collected. Every
// resource key of the accesses is its own slot declaration.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TEST_LIB_CROSSCORETESTACCESSES_H
#define TOLVERNDSL_TEST_LIB_CROSSCORETESTACCESSES_H

#include "transforms/sync/proofs/BufferAccess.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace velkir {
namespace test {

/// Runs `report` on every function with a body below `root` (all of them,
/// in walk order); false when one answered false.
bool forEachFunctionWithBody(Operation *root,
                             llvm::function_ref<bool(func::FuncOp)> report);

/// The marked accesses below `function`, in pre-order.
llvm::SmallVector<BufferAccess> readCrossCoreTestAccesses(Operation *function);

/// The slot declarations of `accesses`: each resource key maps to itself.
llvm::DenseMap<Value, Value>
readCrossCoreSlotDeclarations(llvm::ArrayRef<BufferAccess> accesses);

} // namespace test
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TEST_LIB_CROSSCORETESTACCESSES_H
