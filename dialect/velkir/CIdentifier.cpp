//===- CIdentifier.cpp - names that may be pasted into C++ text -----------===//

#include "dialect/velkir/CIdentifier.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"

#include <iterator>

using namespace mlir;

// Tests names with two pure predicates, one built on the other. The identifier test checks the
// shape of a name character by character, then hands a well-formed name to the reserved-word test,
// which searches a fixed table linearly. The constant table is the only data they share, so calls
// may come in any order.
bool velkir::isCxxReservedWord(llvm::StringRef name) {
  static constexpr llvm::StringLiteral kReserved[] = {
      "alignas",       "alignof",     "and",
      "and_eq",        "asm",         "auto",
      "bitand",        "bitor",       "bool",
      "break",         "case",        "catch",
      "char",          "char8_t",     "char16_t",
      "char32_t",      "class",       "compl",
      "concept",       "const",       "consteval",
      "constexpr",     "constinit",   "const_cast",
      "continue",      "co_await",    "co_return",
      "co_yield",      "decltype",    "default",
      "delete",        "do",          "double",
      "dynamic_cast",  "else",        "enum",
      "explicit",      "export",      "extern",
      "false",         "float",       "for",
      "friend",        "goto",        "if",
      "inline",        "int",         "long",
      "mutable",       "namespace",   "new",
      "noexcept",      "not",         "not_eq",
      "nullptr",       "operator",    "or",
      "or_eq",         "private",     "protected",
      "public",        "register",    "reinterpret_cast",
      "requires",      "return",      "short",
      "signed",        "sizeof",      "static",
      "static_assert", "static_cast", "struct",
      "switch",        "template",    "this",
      "thread_local",  "throw",       "true",
      "try",           "typedef",     "typeid",
      "typename",      "union",       "unsigned",
      "using",         "virtual",     "void",
      "volatile",      "wchar_t",     "while",
      "xor",           "xor_eq"};
  // A comma lost between two entries would join them into one string literal and leave 91 entries,
  // which stops the build here. Change the number together with the table.
  static_assert(std::size(kReserved) == 92, "one entry per reserved word");
  return llvm::is_contained(kReserved, name);
}

bool velkir::isPlainCIdentifier(llvm::StringRef name) {
  // The empty test comes first because front() needs at least one character.
  if (name.empty() || !(llvm::isAlpha(name.front()) || name.front() == '_'))
    return false;
  // For a one-character name such as "_" nothing is left to test, and it passes.
  if (!llvm::all_of(name.drop_front(),
                    [](char c) { return llvm::isAlnum(c) || c == '_'; }))
    return false;
  // "int" has the right shape and is turned down only here, while "x1" passes.
  return !isCxxReservedWord(name);
}
