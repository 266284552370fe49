//===- velkir-translate.cpp - the TolvernDSL translation tool -------------===//
//
// Reads a module (text or bytecode) and translates it. The one translation,
// --mlir-to-orvanec, prints the OrvaneC text on success; on failure it
// prints the diagnostics and nothing on standard output (exit code 1),
// unless --orvanec-print-partial-output asks for the partial text.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCTranslation.h"
#include "tools/registration/RegisterDialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-translate/MlirTranslateMain.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/Support/CommandLine.h"

using namespace mlir;

int main(int argc, char **argv) {
  static llvm::cl::opt<bool> printPartialOutput(
      "orvanec-print-partial-output",
      llvm::cl::desc("On a failed OrvaneC translation, print the text "
                     "written before the failure (for debugging the emitter)"),
      llvm::cl::init(false));
  static llvm::cl::opt<bool> skipNameCheck(
      "orvanec-skip-name-check",
      llvm::cl::desc("Do not refuse function names that clash with the "
                     "text's own names (for tests that compile such text)"),
      llvm::cl::init(false), llvm::cl::Hidden);

  TranslateFromMLIRRegistration toOrvaneC(
      "mlir-to-orvanec", "Translate a lowered module to OrvaneC source text",
      [](Operation *op, llvm::raw_ostream &output) -> LogicalResult {
        auto module = llvm::dyn_cast<ModuleOp>(op);
        if (!module)
          return op->emitError("OrvaneC translation expects a builtin.module");
        return success(orvanec::translateModuleToOrvaneC(
            module, output, printPartialOutput, !skipNameCheck));
      },
      [](DialectRegistry &registry) { tolvern::registerAllDialects(registry); });

  return failed(mlirTranslateMain(argc, argv, "TolvernDSL translation tool"));
}
