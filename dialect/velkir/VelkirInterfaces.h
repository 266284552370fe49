//===- VelkirInterfaces.h - velkir operation interfaces ---------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VELKIRINTERFACES_H
#define TOLVERNDSL_DIALECT_VELKIR_VELKIRINTERFACES_H

#include "mlir/IR/Block.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/Value.h"

#include "dialect/velkir/VelkirResources.h"

#include "dialect/velkir/VelkirInterfaces.h.inc"

namespace mlir {
namespace velkir {

/// The outer value a region argument stands for: when `value` is a block
/// argument whose owning operation forwards its operands into its region
/// (`RegionArgumentForwardingOpInterface`, such as `velkir.vf` and
/// `orvvec.vf`), the operand forwarded into it; null for any other value.
Value getRegionForwardedOperand(Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VELKIRINTERFACES_H
