//===- SurvivorChecks.h - velkir ops that must not survive --*- C++ -*-===//
//
// After lowering, `convert-velkir-to-orv` reports every `velkir` operation
// that no later stage can handle, in four classes checked in this order
// (the pass stops after the first class that reports): control operations
// whose layout or address metadata was not lowered, typed views, vector
// compute and copy operations, and data operations. Every `velkir` kind
// that roots a pattern of the pass belongs to one of them, except
// `velkir.extract_dim` (the emitter prints a kernel argument's dynamic leaf).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_SURVIVORCHECKS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_SURVIVORCHECKS_H

#include "mlir/IR/OperationSupport.h"

namespace mlir {
namespace velkir {

/// The survivor classes, in the order the pass checks them.
enum class SurvivorClass {
  /// Not reported.
  None,
  /// "VELKIR control op survived ...".
  Control,
  /// "typed view survived ..." (except in a host function that launches).
  TypedView,
  /// "velkir vector compute/copy op survived ...".
  VectorCopy,
  /// "VELKIR data op survived ...".
  Data,
};

/// The first class in check order that names operations of kind `name`.
SurvivorClass getSurvivorClass(OperationName name);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_SURVIVORCHECKS_H
