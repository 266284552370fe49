//===- TypeParamParse.h - integer parameters of velkir types ----*- C++ -*-===//
//
// MLIR's `AsmParser::parseInteger<int64_t>` (and so the generated
// `FieldParser<int64_t>`) reads the literal 2^63 as INT64_MIN and rejects
// INT64_MIN itself. Hand-written type parsers read signed 64-bit parameters
// with these helpers instead, so that exactly the int64_t range parses.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_TYPEPARAMPARSE_H
#define TOLVERNDSL_DIALECT_VELKIR_TYPEPARAMPARSE_H

#include "mlir/IR/OpImplementation.h"
#include "llvm/ADT/APInt.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// Parses a signed 64-bit integer literal: "expected integer value" when
/// none stands there, "integer value too large" when it does not fit.
inline ParseResult parseInt64(AsmParser &parser, int64_t &value) {
  SMLoc loc = parser.getCurrentLocation();
  APInt literal;
  OptionalParseResult result = parser.parseOptionalInteger(literal);
  if (!result.has_value())
    return parser.emitError(loc, "expected integer value");
  if (failed(*result))
    return failure();
  if (literal.getSignificantBits() > 64)
    return parser.emitError(loc, "integer value too large");
  value = literal.getSExtValue();
  return success();
}

/// `parseTypeParameter` (VelkirTypes.h) for an int64_t parameter: on failure
/// adds "failed to parse <typeName> parameter '<paramName>' which is to be a
/// `int64_t`" at the current location after the literal's own diagnostic.
inline FailureOr<int64_t> parseInt64TypeParameter(AsmParser &parser,
                                                  StringRef typeName,
                                                  StringRef paramName) {
  int64_t value = 0;
  if (succeeded(parseInt64(parser, value)))
    return value;
  parser.emitError(parser.getCurrentLocation())
      << "failed to parse " << typeName << " parameter '" << paramName
      << "' which is to be a `int64_t`";
  return failure();
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_TYPEPARAMPARSE_H
