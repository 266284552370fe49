//===- DataStructPrinting.h - bounded text of nested structs ----*- C++ -*-===//
//
// A data structure printed without type aliases (an operation printed in its
// local scope, as diagnostics do, or a type printed on its own) writes every
// nested structure out in full at each use: a structure nested N levels deep
// whose levels each hold the previous one twice is 2^N copies of the
// innermost one. The printer writes a nested structure whose text would
// hold more than `kMaxInlineDataStructs` structures as
// `!velkir.datastruct<"CName", ...>` instead, which does not parse back.
// With aliases (a whole module printed) every nested structure prints as its
// alias and nothing is elided.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_DATASTRUCTPRINTING_H
#define TOLVERNDSL_DIALECT_VELKIR_DATASTRUCTPRINTING_H

#include "dialect/velkir/VelkirTypes.h"

#include "llvm/ADT/DenseMap.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// The most structures the text of a nested structure printed in full may
/// hold (itself included, every use of a structure nested in it counted).
inline constexpr uint64_t kMaxInlineDataStructs = 1024;

/// A data struct that holds another data struct (directly or in an array
/// field). Printed inline, a struct nested N levels deep whose levels each
/// hold the previous one twice takes 2^N times the text of its innermost
/// level; a module gives each such struct an alias, so the printed module
/// stays linear in the number of distinct structs and each alias's text
/// nests only as deep as its own fields.
bool hasNestedDataStruct(DataStructType type);

/// Counts the structures the inline text of a data structure holds, without
/// printing it: remembered per distinct structure, so the count takes time
/// linear in the number of distinct structures nested in it.
class DataStructTextSize {
public:
  /// The structures `type`'s inline text holds, saturating at
  /// `kMaxInlineDataStructs + 1`.
  uint64_t count(DataStructType type);

  /// Whether `type` printed without aliases elides one of its fields.
  bool elidesField(DataStructType type);

private:
  llvm::DenseMap<Type, uint64_t> counts;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_DATASTRUCTPRINTING_H
