//===- velkir-pass-sweep.cpp - every pass on every verified test input ----===//
//
// Test tooling: reads each file named on the command line, splits it at
// `// -----` lines as --split-input-file does, and runs the pass sweep
// (tools/pass-sweep/PassSweep.h) on every piece that parses and verifies;
// pieces that do not are skipped, and every diagnostic is swallowed. Prints
// each fault with the file and line of its piece and exits with 1 if there
// was any. --list-passes prints the passes the sweep runs, one a line;
// --print-pipeline the default pipeline it runs after them;
// --only=a,b narrows the sweep to some of them, for tracking a fault down.
//
//===----------------------------------------------------------------------===//

#include "tools/pass-sweep/PassSweep.h"
#include "tools/registration/RegisterDialects.h"
#include "tools/registration/RegisterPasses.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/ToolUtilities.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/PrettyStackTrace.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;

namespace {

struct FileResult {
  unsigned swept = 0;
  unsigned skipped = 0;
  unsigned lowered = 0;
  unsigned translated = 0;
  unsigned faults = 0;
};

/// Sweeps every piece of `fileName` that parses and verifies.
FileResult sweepFile(llvm::StringRef fileName, const DialectRegistry &registry,
                     llvm::ArrayRef<std::string> passes) {
  FileResult result;
  std::string error;
  std::unique_ptr<llvm::MemoryBuffer> file = openInputFile(fileName, &error);
  if (!file) {
    llvm::errs() << fileName << ": " << error << "\n";
    ++result.faults;
    return result;
  }
  // A fresh context per file, single-threaded so that a fault's stack trace
  // is the pass's own.
  MLIRContext context(registry, MLIRContext::Threading::DISABLED);
  llvm::raw_null_ostream discard;
  (void)splitAndProcessBuffer(
      std::move(file),
      [&](std::unique_ptr<llvm::MemoryBuffer> piece,
          llvm::raw_ostream &) -> LogicalResult {
        // MLIR names each piece after its file and first line.
        std::string where = piece->getBufferIdentifier().str();
        llvm::PrettyStackTraceFormat trace("pass sweep of %s", where.c_str());

        OwningOpRef<ModuleOp> module;
        {
          ScopedDiagnosticHandler quiet(&context,
                                        [](Diagnostic &) { return success(); });
          llvm::SourceMgr sourceMgr;
          sourceMgr.AddNewSourceBuffer(std::move(piece), llvm::SMLoc());
          module = parseSourceFile<ModuleOp>(sourceMgr, &context);
        }
        if (!module) {
          ++result.skipped;
          return success();
        }
        ++result.swept;
        tolvern::SweepSummary summary = tolvern::sweepPasses(
            *module, passes, [&](llvm::StringRef stage, llvm::StringRef fault) {
              llvm::errs() << where << ": " << stage << ": " << fault << "\n";
            });
        result.lowered += summary.lowered;
        result.translated += summary.translated;
        result.faults += summary.faults;
        return success();
      },
      discard);
  return result;
}

} // namespace

int main(int argc, char **argv) {
  llvm::InitLLVM init(argc, argv);
  static llvm::cl::list<std::string> inputs(
      llvm::cl::Positional, llvm::cl::desc("<input .mlir files>"));
  static llvm::cl::list<std::string> only(
      "only", llvm::cl::CommaSeparated,
      llvm::cl::desc("Run only these passes (before the road pipeline and "
                     "the translation, which always run)"));
  static llvm::cl::opt<bool> listPasses(
      "list-passes",
      llvm::cl::desc("Print the passes the sweep runs and exit"));
  static llvm::cl::opt<bool> printPipeline(
      "print-pipeline",
      llvm::cl::desc("Print the default pipeline the sweep runs and exit"));
  llvm::cl::ParseCommandLineOptions(
      argc, argv, "runs every pass of the system on every verified input\n");

  llvm::ArrayRef<std::string> passes = tolvern::systemPassArguments();
  if (only.getNumOccurrences())
    passes = only;
  if (printPipeline) {
    llvm::outs() << tolvern::roadPipeline << "\n";
    return 0;
  }
  if (listPasses) {
    for (const std::string &pass : passes)
      llvm::outs() << pass << "\n";
    return 0;
  }

  DialectRegistry registry;
  tolvern::registerAllDialects(registry);
  FileResult total;
  for (const std::string &input : inputs) {
    FileResult result = sweepFile(input, registry, passes);
    total.swept += result.swept;
    total.skipped += result.skipped;
    total.lowered += result.lowered;
    total.translated += result.translated;
    total.faults += result.faults;
  }
  llvm::outs() << "swept " << total.swept << " modules with " << passes.size()
               << " passes (" << total.skipped
               << " pieces skipped: not parsed or not verified); "
               << total.lowered << " lowered by the road pipeline, "
               << total.translated << " of them translated; " << total.faults
               << " faults\n";
  return total.faults ? 1 : 0;
}
