//===- PassSweep.h - every pass of the system on one module -----*- C++ -*-===//
//
// Test tooling shared by the fuzz target and velkir-pass-sweep: runs each
// pass of the system on its own clone of a verified module, then the road
// pipeline, then the OrvaneC translation, and reports what no input may
// cause. Diagnostics are expected (most passes refuse most inputs) and are
// swallowed; a pass that succeeds but leaves IR that does not verify is a
// fault. Crashes, assertions and sanitizer reports end the process by
// themselves.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TOOLS_PASSSWEEP_PASSSWEEP_H
#define TOLVERNDSL_TOOLS_PASSSWEEP_PASSSWEEP_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"

#include <string>

namespace mlir {
class ModuleOp;

namespace tolvern {

/// The default pipeline, which takes a kernel from velkir IR to the hardware
/// dialects, ready for translation, synchronizing it automatically. Its one
/// definition is examples/compile_kernel.py's PIPELINE, which the build
/// reads at configure time.
extern const char roadPipeline[];

/// Receives one fault: the stage that caused it (a pass argument, the road
/// pipeline or the translation) and what went wrong, with the diagnostics
/// that explain it.
using SweepFaultHandler =
    llvm::function_ref<void(llvm::StringRef stage, llvm::StringRef fault)>;

/// What one sweep did.
struct SweepSummary {
  /// Faults found, each also handed to the fault handler.
  unsigned faults = 0;
  /// Whether the road pipeline succeeded (with IR that verifies).
  bool lowered = false;
  /// Whether the pipeline's result translated to OrvaneC.
  bool translated = false;
};

/// Runs each pass of `passArguments` (registered pass arguments; every pass
/// with its default options) on its own clone of `module`, then the road
/// pipeline on a clone, then translates `module` and, when the pipeline
/// succeeded, its result to OrvaneC text that is thrown away. `module` must
/// verify and is left unchanged. The pass managers' own verifier is off:
/// after every pass that succeeds the sweep verifies the IR itself.
SweepSummary sweepPasses(ModuleOp module,
                         llvm::ArrayRef<std::string> passArguments,
                         SweepFaultHandler onFault);

/// sweepPasses over every pass of the system (systemPassArguments).
SweepSummary sweepSystemPasses(ModuleOp module, SweepFaultHandler onFault);

} // namespace tolvern
} // namespace mlir

#endif // TOLVERNDSL_TOOLS_PASSSWEEP_PASSSWEEP_H
