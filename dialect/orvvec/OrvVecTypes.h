//===- OrvVecTypes.h - the orvvec register types ----------------*- C++ -*-===//
//
// `!orvvec.vreg<T>`, `!orvvec.mask`, `!orvvec.uload_reg`,
// `!orvvec.ustore_reg` and `!orvvec.addr_reg`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVVEC_ORVVECTYPES_H
#define TOLVERNDSL_DIALECT_ORVVEC_ORVVECTYPES_H

#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Types.h"

#include "dialect/orvvec/OrvVecDialect.h"

#define GET_TYPEDEF_CLASSES
#include "dialect/orvvec/OrvVecTypes.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVVEC_ORVVECTYPES_H
