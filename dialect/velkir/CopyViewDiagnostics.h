//===- CopyViewDiagnostics.h - shared texts of the copy/view rules -*- C++ -*-===//
//
// The diagnostic texts that more than one rule of the copies and views
// reports, each written once here, and the memory-location read of a tensor
// those rules share. Only the rule files (ops/ and AddressProvenance.cpp)
// include it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_COPYVIEWDIAGNOSTICS_H
#define TOLVERNDSL_DIALECT_VELKIR_COPYVIEWDIAGNOSTICS_H

#include "dialect/velkir/VelkirTypes.h"

#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

/// The memory location of the buffer a tensor views.
inline MemLoc getMemLoc(velkir::TensorType tensor) {
  return tensor.getPointer().getMemloc();
}

namespace diag_text {

// Copy engines and copies.
inline constexpr llvm::StringLiteral kNddmaIdentityOnly =
    "NDDMA requires identity format and no copy-layout transform";
inline constexpr llvm::StringLiteral kL0CNBelowFullShape =
    "source L0C N capacity is smaller than partition full_shape N";

// Windows and views.
inline constexpr llvm::StringLiteral kRuntimeOffsetWitness =
    "a runtime offset requires a velkir.assume_positive witness (the caller "
    "guarantees it is positive, in bounds, and aligned to the destination's "
    "byte granularity)";
inline constexpr llvm::StringLiteral kPhysicalBoundsOverflow =
    "physical byte bounds overflow int64";
inline constexpr llvm::StringLiteral kAccumulatedOffsetOverflow =
    "accumulated byte offset overflows int64";
inline constexpr llvm::StringLiteral kUnviewableMemLoc =
    "does not support memory location ";
inline constexpr llvm::StringLiteral kLayoutRankMismatch =
    "requires logical and physical layouts with matching rank";
inline constexpr llvm::StringLiteral kIdentityLayoutMapOnly =
    "currently supports only Identity/ND layout maps, got ";

} // namespace diag_text
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_COPYVIEWDIAGNOSTICS_H
