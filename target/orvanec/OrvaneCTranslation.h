//===- OrvaneCTranslation.h - module to OrvaneC source text -----*- C++ -*-===//
//
// The one public entry of the OrvaneC emitter: translates a lowered module
// (device kernels in the hardware dialects, host functions marked
// `velkir.host`) into one OrvaneC source text.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TARGET_ORVANEC_ORVANECTRANSLATION_H
#define TOLVERNDSL_TARGET_ORVANEC_ORVANECTRANSLATION_H

#include <string>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace mlir {
class ModuleOp;

namespace orvanec {

/// Writes the OrvaneC text of `module` into `out` (appending) and returns
/// true when the whole translation succeeded. On failure the reasons have
/// been reported as diagnostics on the offending operations and `out` holds
/// whatever was written before the failure: a partial text the caller must
/// not use. The module is neither verified nor changed.
bool translateModuleToOrvaneC(ModuleOp module, std::string &out);

/// The same translation written to `os`: the whole text on success; on
/// failure the text written before it when `writePartialText` is set, and
/// nothing otherwise. A large text goes to `os` without first being joined
/// into one string. `checkNames` false skips the check of function names
/// against the text's own names (for tests that compile what it refuses).
bool translateModuleToOrvaneC(ModuleOp module, llvm::raw_ostream &os,
                              bool writePartialText, bool checkNames = true);

} // namespace orvanec
} // namespace mlir

#endif // TOLVERNDSL_TARGET_ORVANEC_ORVANECTRANSLATION_H
