//===- VelkirEnums.h - velkir enumerations ----------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRENUMS_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRENUMS_H

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/DialectImplementation.h"

#include "dialect/velkir/VelkirEnums.h.inc"

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRENUMS_H
