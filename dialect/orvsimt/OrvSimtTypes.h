//===- OrvSimtTypes.h - the orvsimt types -----------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTTYPES_H
#define TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTTYPES_H

#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Types.h"

#include "dialect/orvsimt/OrvSimtDialect.h"

#include <optional>

#define GET_TYPEDEF_CLASSES
#include "dialect/orvsimt/OrvSimtTypes.h.inc"

namespace mlir {
namespace orvsimt {

/// The width in bits that a value of `type` occupies in the target's ABI: a
/// short vector's lanes times the width of its base C type (16 or 32 for
/// the float pairs), an integer or float type's own non-zero width. No value
/// for `index`, for other types, and for short-vector names without a known
/// base or lane count.
std::optional<unsigned> getSimtAbiBitWidth(Type type);

} // namespace orvsimt
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_ORVSIMT_ORVSIMTTYPES_H
