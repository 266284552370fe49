//===- PassSweep.cpp - every pass of the system on one module -------------===//

#include "tools/pass-sweep/PassSweep.h"

#include "target/orvanec/OrvaneCTranslation.h"
#include "tools/registration/RegisterPasses.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassInstrumentation.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Pass/PassRegistry.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/Support/PrettyStackTrace.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;

// Generated at configure time from examples/compile_kernel.py, the one
// definition of the default pipeline.
const char mlir::tolvern::roadPipeline[] =
#include "tools/pass-sweep/DefaultPipeline.inc"
    ;

namespace {

/// Swallows every diagnostic of the sweep, keeping the text of those since
/// the last `clear` so that a fault can say what the verifier found.
class DiagnosticCapture {
public:
  explicit DiagnosticCapture(MLIRContext *context)
      : handler(context, [this](Diagnostic &diagnostic) {
          if (text.size() < kMaxText) {
            llvm::raw_string_ostream os(text);
            os << diagnostic.getLocation() << ": " << diagnostic << "\n";
          }
          return success();
        }) {}

  void clear() { text.clear(); }
  const std::string &str() const { return text; }

private:
  // A fault's explanation needs the first few errors, not thousands.
  static constexpr size_t kMaxText = 4096;
  std::string text;
  ScopedDiagnosticHandler handler;
};

/// The sweep's state while it runs on one module.
struct Sweep {
  Sweep(MLIRContext *context, tolvern::SweepFaultHandler onFault)
      : diagnostics(context), onFault(onFault) {}

  void fault(llvm::StringRef stage, const llvm::Twine &what) {
    ++faults;
    std::string text = what.str();
    if (!diagnostics.str().empty())
      text += "\n" + diagnostics.str();
    onFault(stage, text);
  }

  /// Verifies `op` after `stage` succeeded on it; once a run has a fault,
  /// the later checks of the same run would only repeat it.
  void verifyAfter(llvm::StringRef stage, Operation *op) {
    if (faultInRun)
      return;
    diagnostics.clear();
    if (failed(verify(op))) {
      faultInRun = true;
      fault(stage, "succeeded but left IR that does not verify");
    }
  }

  DiagnosticCapture diagnostics;
  tolvern::SweepFaultHandler onFault;
  unsigned faults = 0;
  /// The pass or pipeline being run, and whether that run had a fault.
  std::string run;
  bool faultInRun = false;
};

/// Verifies the IR after each pass that succeeds, in place of the pass
/// manager's verifier: that one would turn invalid IR into a failure of the
/// run, and a pass's failure is no fault.
class VerifyAfterEachPass : public PassInstrumentation {
public:
  explicit VerifyAfterEachPass(Sweep &sweep) : sweep(sweep) {}

  void runAfterPass(Pass *pass, Operation *op) override {
    llvm::StringRef name =
        pass->getArgument().empty() ? pass->getName() : pass->getArgument();
    // Within a pipeline the fault names both.
    if (name == sweep.run)
      sweep.verifyAfter(name, op);
    else
      sweep.verifyAfter((sweep.run + ", pass " + name).str(), op);
  }

private:
  Sweep &sweep;
};

/// A pass manager on the module whose passes anchored on functions nest
/// themselves under it, with the sweep's verification.
struct SweepPassManager : PassManager {
  SweepPassManager(MLIRContext *context, Sweep &sweep)
      : PassManager(context, ModuleOp::getOperationName(),
                    OpPassManager::Nesting::Implicit) {
    enableVerifier(false);
    addInstrumentation(std::make_unique<VerifyAfterEachPass>(sweep));
  }
};

/// Runs `pm` on a clone of `module`; returns the clone when the run
/// succeeded and the result verifies.
OwningOpRef<ModuleOp> runOnClone(PassManager &pm, ModuleOp module,
                                 llvm::StringRef stage, Sweep &sweep) {
  OwningOpRef<ModuleOp> clone = module.clone();
  sweep.run = stage.str();
  sweep.faultInRun = false;
  if (failed(pm.run(*clone)))
    return nullptr;
  sweep.verifyAfter(stage, *clone);
  return sweep.faultInRun ? nullptr : std::move(clone);
}

bool translate(ModuleOp module) {
  std::string text;
  return orvanec::translateModuleToOrvaneC(module, text);
}

} // namespace

mlir::tolvern::SweepSummary
mlir::tolvern::sweepPasses(ModuleOp module,
                           llvm::ArrayRef<std::string> passArguments,
                           SweepFaultHandler onFault) {
  // The road pipeline names the system's passes.
  registerSystemPasses();
  MLIRContext *context = module.getContext();
  Sweep sweep(context, onFault);
  // A diagnostic would carry its operation printed without aliases; the
  // sweep throws diagnostics away, and some types' text without aliases is
  // exponential in their size.
  bool printedOp = context->shouldPrintOpOnDiagnostic();
  context->printOpOnDiagnostic(false);
  auto restore =
      llvm::make_scope_exit([&] { context->printOpOnDiagnostic(printedOp); });

  for (const std::string &argument : passArguments) {
    llvm::PrettyStackTraceFormat trace("pass sweep: running pass '%s'",
                                       argument.c_str());
    sweep.diagnostics.clear();
    const PassInfo *info = PassInfo::lookup(argument);
    if (!info) {
      sweep.fault(argument, "is not a registered pass");
      continue;
    }
    SweepPassManager pm(context, sweep);
    if (failed(info->addToPipeline(pm, /*options=*/"", [](const llvm::Twine &) {
          return failure();
        }))) {
      sweep.fault(argument, "cannot be built with its default options");
      continue;
    }
    (void)runOnClone(pm, module, argument, sweep);
  }

  OwningOpRef<ModuleOp> lowered;
  {
    llvm::PrettyStackTraceString trace("pass sweep: running the road pipeline");
    sweep.diagnostics.clear();
    SweepPassManager pm(context, sweep);
    std::string error;
    llvm::raw_string_ostream errorStream(error);
    // The pipeline names its anchor, the module: it replaces the pass
    // manager's (empty) list rather than nesting under it.
    FailureOr<OpPassManager> pipeline =
        parsePassPipeline(roadPipeline, errorStream);
    if (failed(pipeline)) {
      sweep.fault("road pipeline", "does not parse: " + error);
    } else {
      static_cast<OpPassManager &>(pm) = *pipeline;
      lowered = runOnClone(pm, module, "road pipeline", sweep);
    }
  }

  llvm::PrettyStackTraceString trace("pass sweep: translating to OrvaneC");
  translate(module);
  tolvern::SweepSummary summary;
  summary.lowered = static_cast<bool>(lowered);
  summary.translated = lowered && translate(*lowered);
  summary.faults = sweep.faults;
  return summary;
}

mlir::tolvern::SweepSummary
mlir::tolvern::sweepSystemPasses(ModuleOp module, SweepFaultHandler onFault) {
  return sweepPasses(module, systemPassArguments(), onFault);
}
