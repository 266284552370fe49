//===- DataStructLayout.h - field paths of data structures ------*- C++ -*-===//
//
// Locating a field of a (possibly nested) data structure by its path of
// field names: what the field-access operations and the emitter use to find
// a field's type and byte offset. The natural C layout itself is checked by
// DataStructType (DataStructType::naturalAbiSizeAlign).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_DATASTRUCTLAYOUT_H
#define TOLVERNDSL_DIALECT_VELKIR_DATASTRUCTLAYOUT_H

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Diagnostics.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// A field selected by a field path.
struct ResolvedDataStructField {
  /// The field's type; for an array field, the array's element type.
  Type type;
  /// Offset from the start of the outermost structure, summed along the path.
  int64_t byteOffset = 0;
  /// The array's length for an array field; 0 otherwise.
  int64_t arrayLength = 0;
  /// True when the selected field is an array.
  bool isArray = false;
};

/// Follows `fieldPath` (an array of field-name strings) from `schema`: every
/// name but the last must select a nested structure, the last a scalar or
/// array field. Returns nothing after exactly one diagnostic through
/// `emitError` when the path does not name such a field. `schema` and
/// `fieldPath` may be null.
std::optional<ResolvedDataStructField>
resolveDataStructFieldPath(DataStructType schema, ArrayAttr fieldPath,
                           function_ref<InFlightDiagnostic()> emitError);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_DATASTRUCTLAYOUT_H
