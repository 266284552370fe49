//===- BufferAccess.h - one access of an operation to a Buffer --*- C++ -*-===//
//
// A `BufferAccess` is one access of an operation to one Buffer resource:
// the Tensor operand it goes through, the hardware queue (core kind and
// pipe) that performs it and whether it reads or writes. The coverage
// verifier and the cross-core verification share this one record; lists of
// accesses are kept by value so that later stages refer to an access by its
// position.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_BUFFERACCESS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_BUFFERACCESS_H

#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/SetVector.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// A set of resource values that iterates in insertion order (the order the
/// resources are first met in an access list).
using ResourceSet = llvm::SetVector<Value>;

/// One access of `op` to `resource` through the Tensor `tensor`. At least
/// one of `reads` and `writes` holds.
struct BufferAccess {
  Operation *op = nullptr;
  /// The resource identity (a Buffer declaration root).
  Value resource;
  /// The Tensor operand through which `op` accesses the resource.
  Value tensor;
  /// The core kind (0 vector, 1 cube) and the `orvenum` Pipe of `op`.
  uint32_t core = 0;
  uint32_t pipe = 0;
  bool reads = false;
  bool writes = false;

  /// The queue that performs the access.
  CoreEndpoint endpoint() const { return CoreEndpoint(core, pipe); }
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_BUFFERACCESS_H
