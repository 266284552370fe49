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

namespace mlir {
namespace orvsimt {

/// The type rule shared by `orvsimt.cast` and `orvsimt.bitcast`: both types
/// scalars or both SIMT short vectors, of equal ABI bit width when
/// `requireEqualWidths`; types without an ABI width pass only when neither
/// is a scalar or short vector. Reports on `op`.
LogicalResult verifySimtCastTypes(Operation *op, Type input, Type result,
                                  bool requireEqualWidths);

/// The body rule of `orvsimt.vf`: true when `op` and every operation nested
/// in it belong to the orvsimt, orvscalar, arith, index or scf dialect and
/// none is an `orvsimt.vf`. Visits in post-order and reports "operation is
/// not allowed inside SIMT VF" on the first operation that is not allowed.
bool verifySimtVfNesting(Operation *op);

} // namespace orvsimt
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTOPS_H
