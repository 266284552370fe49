//===- CrossCoreBuffers.h - Buffers handed between the cores ----*- C++ -*-===//
//
// Whether a value stands for cross-core Buffers only: the question both the
// copy predicates and the typed-root scans ask of a partitioned copy's
// destination.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_CROSSCOREBUFFERS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_CROSSCOREBUFFERS_H

#include "mlir/IR/Value.h"

namespace mlir {
namespace velkir {

/// The result of a `velkir.buffer_resource` marked `cross_core`, or a buffer
/// tensor over which such a resource is declared (and no other resource).
bool isCrossCoreBufferResource(Value value);
/// Whether every Buffer declaration `value` may denote is a cross-core
/// `velkir.buffer_resource`; false when the declarations cannot be traced or
/// none is found.
bool denotesOnlyCrossCoreBuffers(Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_CROSSCOREBUFFERS_H
