//===- CIdentifier.h - names that may be pasted into C++ text ---*- C++ -*-===//
//
// Names the front end chooses (data-structure and field names, function
// symbols, and strings that become part of an intrinsic or helper name) end
// up verbatim in the OrvaneC text that the device and host compilers build.
// These predicates decide whether such a name can stand there as one plain
// identifier. Pure functions, no diagnostics.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_CIDENTIFIER_H
#define TOLVERNDSL_DIALECT_VELKIR_CIDENTIFIER_H

#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

/// True when `name` is one of the reserved words of C++20 (keywords and
/// alternative operator spellings); exact and case-sensitive.
bool isCxxReservedWord(llvm::StringRef name);

/// True when `name` matches `[A-Za-z_][A-Za-z0-9_]*` (ASCII only) and is not
/// a reserved word of C++.
bool isPlainCIdentifier(llvm::StringRef name);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_CIDENTIFIER_H
