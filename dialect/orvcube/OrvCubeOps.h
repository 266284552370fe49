//===- OrvCubeOps.h - the orvcube operations --------------------*- C++ -*-===//
//
// All orvcube operation classes. Each family of operations is one ODS file
// under ops/, generated into its own .h.inc/.cpp.inc and compiled in its own
// translation unit; see ops/README.md.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEOPS_H
#define TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEOPS_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/VelkirResources.h"

// The class declarations of every family.
#include "dialect/orvcube/OrvCubeOpClasses.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVCUBE_ORVCUBEOPS_H
