//===- TypeParamParse.h - integer parameters of velkir types ----*- C++ -*-===//
//
// Parameter parsing shared by the hand-written velkir type parsers.
//
// MLIR's `AsmParser::parseInteger<int64_t>` (and so the generated
// `FieldParser<int64_t>`) reads the literal 2^63 as INT64_MIN and rejects
// INT64_MIN itself. Signed 64-bit parameters are read with the helpers below
// instead, so that exactly the int64_t range parses.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_TYPEPARAMPARSE_H
#define TOLVERNDSL_DIALECT_VELKIR_TYPEPARAMPARSE_H

#include "mlir/IR/DialectImplementation.h"
#include "mlir/IR/OpImplementation.h"
#include "llvm/ADT/APInt.h"

#include <cstdint>
#include <type_traits>

namespace mlir {
namespace velkir {

/// Parses a signed 64-bit integer literal if one stands next: nothing when
/// none does, failure with "integer value too large" when it does not fit.
inline OptionalParseResult parseOptionalInt64(AsmParser &parser,
                                              int64_t &value) {
  SMLoc loc = parser.getCurrentLocation();
  APInt literal;
  OptionalParseResult result = parser.parseOptionalInteger(literal);
  if (!result.has_value() || failed(*result))
    return result;
  // The literal arrives as a signed APInt just wide enough for its value.
  if (literal.getSignificantBits() > 64)
    return parser.emitError(loc, "integer value too large");
  value = literal.getSExtValue();
  return success();
}

/// Parses a signed 64-bit integer literal: "expected integer value" when
/// none stands there, "integer value too large" when it does not fit.
inline ParseResult parseInt64(AsmParser &parser, int64_t &value) {
  SMLoc loc = parser.getCurrentLocation();
  OptionalParseResult result = parseOptionalInt64(parser, value);
  if (!result.has_value())
    return parser.emitError(loc, "expected integer value");
  return *result;
}

/// Parses one parameter of a velkir type exactly as a generated declarative
/// type parser does: the parameter's `FieldParser` (for int64_t the exact
/// literal parse above), and when that fails the standard message "failed to
/// parse <typeName> parameter '<paramName>' which is to be a `<cppType>`" at
/// the current location. Hand-written parsers of checked types use it so
/// their messages match the generated ones.
template <typename T>
FailureOr<T> parseTypeParameter(AsmParser &parser, StringRef typeName,
                                StringRef paramName, StringRef cppType) {
  FailureOr<T> result = failure();
  if constexpr (std::is_same_v<T, int64_t>) {
    int64_t value = 0;
    if (succeeded(parseInt64(parser, value)))
      result = value;
  } else {
    result = FieldParser<T>::parse(parser);
  }
  if (failed(result))
    parser.emitError(parser.getCurrentLocation())
        << "failed to parse " << typeName << " parameter '" << paramName
        << "' which is to be a `" << cppType << "`";
  return result;
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_TYPEPARAMPARSE_H
