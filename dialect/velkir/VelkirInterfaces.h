//===- VelkirInterfaces.h - velkir operation interfaces ---------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRINTERFACES_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRINTERFACES_H

#include "mlir/IR/Block.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/Value.h"

#include "dialect/velkir/VelkirResources.h"

#include "dialect/velkir/VelkirInterfaces.h.inc"

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRINTERFACES_H
