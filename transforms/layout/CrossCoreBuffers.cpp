//===- CrossCoreBuffers.cpp - Buffers handed between the cores ------------===//

#include "transforms/layout/CrossCoreBuffers.h"

#include "transforms/sync/proofs/BufferDeclarations.h"

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

// Answers from the resource itself when it defines the value, otherwise from the resources among
// the tensor's users.
bool mlir::velkir::isCrossCoreBufferResource(Value value) {
  if (auto resource = value.getDefiningOp<BufferResourceOp>())
    return resource.getCrossCore();
  // A buffer tensor is declared by the resources taken over it.
  if (!isa<velkir::TensorType>(value.getType()))
    return false;
  bool declared = false;
  // One resource without the mark decides against the tensor. Users that merely touch it are
  // skipped, and a tensor with no resource at all yields false.
  for (Operation *user : value.getUsers()) {
    auto resource = dyn_cast<BufferResourceOp>(user);
    if (!resource || resource.getBuffer() != value)
      continue;
    if (!resource.getCrossCore())
      return false;
    declared = true;
  }
  return declared;
}

bool mlir::velkir::denotesOnlyCrossCoreBuffers(Value value) {
  SmallVector<Value, 4> declarations;
  if (!collectBufferDeclarations(value, declarations))
    return false;
  // A single declaration outside the cross-core kind is enough to reject the value.
  return llvm::all_of(declarations, isCrossCoreBufferResource);
}
