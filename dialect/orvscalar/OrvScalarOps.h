//===- OrvScalarOps.h - the orvscalar operations ----------------*- C++ -*-===//
//
// All orvscalar operation classes. Each family of operations is one ODS file
// under ops/, generated into its own .h.inc/.cpp.inc and compiled in its own
// translation unit (ops/<Family>.cpp); see ops/README.md.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALAROPS_H
#define TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALAROPS_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvscalar/OrvScalarTypes.h"
#include "dialect/velkir/VelkirEnums.h"

// The class declarations of every family.
#include "dialect/orvscalar/OrvScalarOpClasses.h.inc"

namespace mlir::orvscalar {
/// Whether `orvscalar.bitcast_memref` accepts memrefs of `element`: a
/// storage scalar type of whole bytes, or of two 4-bit values per byte.
bool isBitcastableElementType(Type element);
} // namespace mlir::orvscalar

#endif // TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALAROPS_H
