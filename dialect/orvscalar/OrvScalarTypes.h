//===- OrvScalarTypes.h - the orvscalar types -------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALARTYPES_H
#define TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALARTYPES_H

#include "dialect/orvenum/OrvEnums.h"

#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/DialectImplementation.h"
#include "mlir/IR/Types.h"

namespace mlir {
namespace orvscalar {

/// Reads the memory location of a scalar pointer: a keyword or a quoted
/// string, "gm" or "ub". Reports "expected keyword for Orv pointer memory
/// location" or "invalid Orv pointer memory location specification: <text>"
/// at the position of the location and fails.
FailureOr<orvenum::MemLoc> parseScalarPtrMemLoc(AsmParser &parser);

} // namespace orvscalar
} // namespace mlir

#define GET_TYPEDEF_CLASSES
#include "dialect/orvscalar/OrvScalarTypes.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALARTYPES_H
