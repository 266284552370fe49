//===- VelkirTypes.h - the velkir types -------------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRTYPES_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRTYPES_H

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypeInterfaces.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Types.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirEnums.h"

#define GET_TYPEDEF_CLASSES
#include "dialect/velkir/VelkirTypes.h.inc"

#include "dialect/velkir/IntTuple.h"

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRTYPES_H
