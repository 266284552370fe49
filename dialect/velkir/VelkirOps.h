//===- VelkirOps.h - the velkir operations ----------------------*- C++ -*-===//
//
// All velkir operation classes. Each family of operations is one ODS file
// under ops/, generated into its own .h.inc/.cpp.inc and compiled in its own
// translation unit (ops/<Family>.cpp); see ops/README.md.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIROPS_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIROPS_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvvec/OrvVecTypes.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirEnums.h"
#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirOpTraits.h"
#include "dialect/velkir/VelkirTypes.h"

// The class declarations of every family.
#include "dialect/velkir/VelkirOpClasses.h.inc"

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIROPS_H
