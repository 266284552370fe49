//===- RegisterDialects.h - every dialect of the system ---------*- C++ -*-===//
//
// The one list of the dialects the test tools load: the system's own and the
// upstream ones its IR uses. velkir-opt and the fuzz target both register
// through it, so a dialect added here is driven and fuzzed by both.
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

} // namespace tolvern
} // namespace mlir

#endif // TOLVERNDSL_TOOLS_REGISTRATION_REGISTERDIALECTS_H
