//===- OrvCubeDialect.h - the orvcube dialect -------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEDIALECT_H
#define TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEDIALECT_H

#include "mlir/IR/Dialect.h"

#include "dialect/orvcube/OrvCubeDialect.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEDIALECT_H
