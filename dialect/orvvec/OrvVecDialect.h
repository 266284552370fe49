//===- OrvVecDialect.h - the orvvec dialect ---------------------*- C++ -*-===//
//
// The dialect object of the vector unit's hardware dialect.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVVEC_ORVVECDIALECT_H
#define TOLVERNDSL_DIALECT_ORVVEC_ORVVECDIALECT_H

#include "mlir/IR/Dialect.h"

#include "dialect/orvvec/OrvVecDialect.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVVEC_ORVVECDIALECT_H
