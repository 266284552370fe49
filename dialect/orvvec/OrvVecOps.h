//===- OrvVecOps.h - the orvvec operations ----------------------*- C++ -*-===//
//
// All orvvec operation classes. Each family of operations is one ODS file
// under ops/, generated into its own .h.inc/.cpp.inc and compiled in its own
// translation unit; the list of families is generated from the FAMILIES
// list in CMakeLists.txt (see ops/README.md).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVVEC_ORVVECOPS_H
#define TOLVERNDSL_DIALECT_ORVVEC_ORVVECOPS_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecTraits.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/VelkirEnums.h"
#include "dialect/velkir/VelkirInterfaces.h"

// One GET_OP_CLASSES block per family.
#include "dialect/orvvec/OrvVecOpClasses.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVVEC_ORVVECOPS_H
