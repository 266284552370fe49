//===- TypeParamParse.h - parameter parsing for checked types ---*- C++ -*-===//
//
// Types whose text must be verified cannot use a declarative assembly format
// (it builds through plain `get`, which never verifies), so their parsers are
// hand-written. These helpers keep the parameter diagnostics identical to
// the ones a declarative format would produce.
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

/// Parses a signed 64-bit integer literal: "expected integer value" when
/// none stands there, "integer value too large" when it does not fit.
/// Unlike `AsmParser::parseInteger<int64_t>`, which reads 2^63 as INT64_MIN
/// and rejects INT64_MIN itself, every int64_t value and only those parse.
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

/// Parses one parameter with its field parser (`parseInt64` for int64_t).
/// On failure adds, at the current location, "failed to parse <typeClass>
/// parameter '<name>' which is to be a `<cppType>`" after the field parser's
/// own diagnostic.
template <typename T>
FailureOr<T> parseTypeParameter(AsmParser &parser, StringRef typeClass,
                                StringRef name, StringRef cppType) {
  FailureOr<T> value = failure();
  if constexpr (std::is_same_v<T, int64_t>) {
    int64_t literal = 0;
    if (succeeded(parseInt64(parser, literal)))
      value = literal;
  } else {
    value = FieldParser<T>::parse(parser);
  }
  if (failed(value))
    parser.emitError(parser.getCurrentLocation())
        << "failed to parse " << typeClass << " parameter '" << name
        << "' which is to be a `" << cppType << "`";
  return value;
}

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_TYPEPARAMPARSE_H
