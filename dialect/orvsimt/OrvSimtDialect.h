//===- OrvSimtDialect.h - the orvsimt dialect -------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTDIALECT_H
#define TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTDIALECT_H

#include "mlir/IR/Dialect.h"

#include "dialect/orvsimt/OrvSimtDialect.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTDIALECT_H
