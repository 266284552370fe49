//===- OrvScalarDialect.h - the orvscalar dialect ---------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALARDIALECT_H
#define TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALARDIALECT_H

#include "mlir/IR/Dialect.h"

#include "dialect/orvscalar/OrvScalarDialect.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALARDIALECT_H
