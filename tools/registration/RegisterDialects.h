//===- RegisterDialects.h - every dialect of the system ---------*- C++ -*-===//
//
// The one list of the dialects of the system's IR: the system's own and the
// upstream ones its IR uses. velkir-opt, the fuzz target and the C API
// (velkirRegisterDialects) all register through it, so a dialect added here
// is driven, fuzzed and exported by all three.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TOOLS_REGISTRATION_REGISTERDIALECTS_H
#define TOLVERNDSL_TOOLS_REGISTRATION_REGISTERDIALECTS_H

namespace mlir {
class DialectRegistry;

namespace tolvern {

/// Inserts every dialect of the system, and the upstream dialects its IR
/// holds, into `registry`.
void registerAllDialects(DialectRegistry &registry);

/// For velkir-opt, before it parses its options: the
/// operation a diagnostic is reported on is not printed with it unless
/// `--mlir-print-op-on-diagnostic` asks for it. MLIR prints that operation
/// in its local scope, which has no type aliases, so a type shared many
/// times over is written out at every use; the data structure printer
/// bounds that for every tool (DataStructPrinting.h), and the diagnostic
/// stays short.
void setToolDiagnosticDefaults();

} // namespace tolvern
} // namespace mlir

#endif // TOLVERNDSL_TOOLS_REGISTRATION_REGISTERDIALECTS_H
