//===- SurvivorChecks.h - velkir ops that must not survive --*- C++ -*-===//
//
// After lowering, `convert-velkir-to-orv` reports every `velkir` operation
// that no later stage can handle, in four classes checked in this order
// (the pass stops after the first class that reports): control operations
// whose layout or address metadata was not lowered, typed views, vector
// compute and copy operations, and data operations.
//
// The table of SurvivorChecks.cpp names every operation of the dialect: its
// class, or that a later stage handles it (`Later`: the metadata the emitter
// folds into kernel arguments, the storage it prints, the launches of host
// functions). An operation missing from the table is a data survivor, so a
// new operation is reported until the table says otherwise.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_SURVIVORCHECKS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_SURVIVORCHECKS_H

#include "mlir/IR/OperationSupport.h"

namespace mlir {
namespace velkir {

/// The survivor classes, in the order the pass checks them.
enum class SurvivorClass {
  /// Not a `velkir` operation: not reported.
  None,
  /// A `velkir` operation a later stage handles: not reported.
  Later,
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

/// Whether the table names `name` itself (rather than its class coming from
/// the default for operations it does not name).
bool isListedSurvivorKind(OperationName name);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_SURVIVORCHECKS_H
