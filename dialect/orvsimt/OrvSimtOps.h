//===- OrvSimtOps.h - the orvsimt operations --------------------*- C++ -*-===//
//
// All orvsimt operation classes. Each family of operations is one ODS file
// under ops/, generated into its own .h.inc/.cpp.inc and compiled in its own
// translation unit (ops/<Family>.cpp); see ops/README.md.
//
// Several class names repeat in other dialects (LoadOp, StoreOp, CastOp,
// BitcastOp, AtomicOp, VfOp, DcciSingleOp, SimtVectorType): code outside
// this dialect names them qualified, `orvsimt::LoadOp`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTOPS_H
#define TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTOPS_H

#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtTypes.h"

// VfOp names VfYieldOp as its terminator before the class is generated.
namespace mlir {
namespace orvsimt {
class VfYieldOp;
} // namespace orvsimt
} // namespace mlir

// The class declarations of every family.
#include "dialect/orvsimt/OrvSimtOpClasses.h.inc"

#endif // TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTOPS_H
