//===- OrvScalarOpAsm.h - enum clauses of orvscalar forms -------*- C++ -*-===//
//
// `custom<CoreRole>($core)` and `custom<RoundingMode>($rounding)`: the
// required enumeration clauses. They read like the generated enumeration
// parser (a listed keyword or a quoted string; "" leaves the attribute unset)
// and, unlike the generated printer, print an unset attribute as "" instead
// of dereferencing it, so an operation printed with verification skipped
// (the C API and Python allow it) does not crash and reads back as absent.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALAROPASM_H
#define TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALAROPASM_H

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/VelkirEnums.h"

#include "mlir/IR/OpImplementation.h"
#include "llvm/ADT/StringExtras.h"

namespace mlir {
namespace orvscalar {

/// Reads one enumeration value written as a keyword of `keywords` (in the
/// order the diagnostic lists them) or as a quoted string; stores nothing for
/// the empty string.
template <typename AttrT, typename SymbolizeFn>
ParseResult parseEnumClause(OpAsmParser &parser, AttrT &attr,
                            StringRef attrName, ArrayRef<StringRef> keywords,
                            SymbolizeFn symbolize) {
  SMLoc loc = parser.getCurrentLocation();
  StringRef keyword;
  std::string text;
  if (succeeded(parser.parseOptionalKeyword(&keyword, keywords))) {
    text = keyword.str();
  } else if (failed(parser.parseOptionalString(&text))) {
    return parser.emitError(loc, "expected string or keyword containing one "
                                 "of the following enum values for attribute '")
           << attrName << "' [" << llvm::join(keywords, ", ") << "]";
  }
  if (text.empty())
    return success();
  auto value = symbolize(text);
  if (!value)
    return parser.emitError(loc, "invalid ")
           << attrName << " attribute specification: \"" << text << '"';
  attr = AttrT::get(parser.getContext(), *value);
  return success();
}

/// Prints the keyword of `attr`, or "" when it is unset.
template <typename AttrT, typename StringifyFn>
void printEnumClause(OpAsmPrinter &printer, AttrT attr, StringifyFn stringify) {
  if (attr)
    printer << stringify(attr.getValue());
  else
    printer << "\"\"";
}

inline ParseResult parseCoreRole(OpAsmParser &parser,
                                 velkir::CoreRoleAttr &attr) {
  return parseEnumClause(
      parser, attr, "core", {"aic", "aiv"},
      [](StringRef text) { return velkir::symbolizeCoreRole(text); });
}

inline void printCoreRole(OpAsmPrinter &printer, Operation *,
                          velkir::CoreRoleAttr attr) {
  printEnumClause(printer, attr, [](velkir::CoreRole value) {
    return velkir::stringifyCoreRole(value);
  });
}

inline ParseResult parseRoundingMode(OpAsmParser &parser,
                                     orvenum::RoundingModeAttr &attr) {
  return parseEnumClause(
      parser, attr, "rounding",
      {"na", "rn", "rna", "rd", "ru", "rz", "ro", "rh"},
      [](StringRef text) { return orvenum::symbolizeRoundingMode(text); });
}

inline void printRoundingMode(OpAsmPrinter &printer, Operation *,
                              orvenum::RoundingModeAttr attr) {
  printEnumClause(printer, attr, [](orvenum::RoundingMode value) {
    return orvenum::stringifyRoundingMode(value);
  });
}

} // namespace orvscalar
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_ORVSCALAR_ORVSCALAROPASM_H
