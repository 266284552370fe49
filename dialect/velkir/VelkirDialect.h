//===- VelkirDialect.h - the velkir dialect ---------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRDIALECT_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRDIALECT_H

#include "mlir/IR/Dialect.h"

#include "dialect/velkir/VelkirDialect.h.inc"

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRDIALECT_H
