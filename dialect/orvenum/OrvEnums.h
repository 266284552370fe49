//===- OrvEnums.h - enumerations shared by the hardware dialects -*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_ORVENUM_ORVENUMS_H
#define TOLVERNDSL_DIALECT_ORVENUM_ORVENUMS_H

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/DialectImplementation.h"

#include "dialect/orvenum/OrvEnums.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVENUM_ORVENUMS_H
