//===- velkir-fuzz.cpp - libFuzzer target: parse, verify, print -----------===//
//
// Test tooling, built only in the sanitizer build. Each input is read into a
// fresh context holding every dialect the system registers (text, or MLIR
// bytecode when it starts with the bytecode magic number) and verified; IR
// that verifies is printed in the custom and the generic form and written as
// bytecode, and each of the three must read back and verify again. Every
// diagnostic is swallowed: only a crash, a sanitizer report, a leak, a
// timeout or a printed form that does not read back is a finding.
//
// Verified IR then goes through the pass sweep (tools/pass-sweep): each pass
// of the system on its own clone, the road pipeline, the OrvaneC translation.
// A pass that succeeds but leaves IR that does not verify is a finding too.
//
// VELKIR_FUZZ_MODE in the environment narrows what is read:
//   text      inputs that start with the bytecode magic number are skipped
//             (MLIR's bytecode reader is trusted only with a writer's output,
//             so mutated bytecode finds faults of MLIR's, not ours);
//   prefixes  every prefix of each input is read in turn (the deterministic
//             check over the tests' bytecode), without the pass sweep.
//
//===----------------------------------------------------------------------===//

#include "tools/pass-sweep/PassSweep.h"
#include "tools/registration/RegisterDialects.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace mlir;

namespace {

enum class Mode { all, text, prefixes } mode = Mode::all;

/// Parses `text` (text or bytecode) into `context`; with `mustRead`, a
/// failure to parse or verify is a fault of the form that produced `text`.
OwningOpRef<ModuleOp> readBack(MLIRContext &context, llvm::StringRef text,
                                  llvm::StringRef form, bool mustRead) {
  // The lexer reads up to a terminating NUL: parse a terminated copy.
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBufferCopy(text),
                               llvm::SMLoc());
  ParserConfig config(&context, /*verifyAfterParse=*/false);
  OwningOpRef<ModuleOp> module = parseSourceFile<ModuleOp>(sourceMgr, config);
  bool ok = module && succeeded(verify(*module));
  if (ok || !mustRead)
    return ok ? std::move(module) : nullptr;
  llvm::errs() << "velkir-fuzz: the " << form
               << " form of verified IR does not read back:\n"
               << text << "\n";
  std::abort();
}

std::string print(Operation *op, bool generic) {
  std::string text;
  llvm::raw_string_ostream os(text);
  OpPrintingFlags flags;
  if (generic)
    flags.printGenericOpForm();
  op->print(os, flags);
  return text;
}

void runOne(llvm::StringRef input, bool sweep) {
  DialectRegistry registry;
  tolvern::registerAllDialects(registry);
  MLIRContext context(registry, MLIRContext::Threading::DISABLED);
  // Diagnostics are thrown away: printing their operations (without
  // aliases, so exponential for some shared types) would only cost time.
  context.printOpOnDiagnostic(false);
  ScopedDiagnosticHandler swallow(&context,
                                  [](Diagnostic &) { return success(); });

  OwningOpRef<ModuleOp> module =
      readBack(context, input, "input", /*mustRead=*/false);
  if (!module)
    return;

  readBack(context, print(*module, /*generic=*/false), "custom", true);
  readBack(context, print(*module, /*generic=*/true), "generic", true);
  std::string bytecode;
  llvm::raw_string_ostream os(bytecode);
  if (failed(writeBytecodeToFile(*module, os))) {
    llvm::errs() << "velkir-fuzz: verified IR cannot be written as bytecode\n";
    std::abort();
  }
  readBack(context, bytecode, "bytecode", true);

  if (!sweep)
    return;
  tolvern::SweepSummary summary = tolvern::sweepSystemPasses(
      *module, [](llvm::StringRef stage, llvm::StringRef fault) {
        llvm::errs() << "velkir-fuzz: " << stage << ": " << fault << "\n";
      });
  if (summary.faults)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *value = std::getenv("VELKIR_FUZZ_MODE");
  llvm::StringRef name = value ? value : "";
  if (name == "text") {
    mode = Mode::text;
  } else if (name == "prefixes") {
    mode = Mode::prefixes;
  } else if (!name.empty()) {
    llvm::errs() << "velkir-fuzz: unknown VELKIR_FUZZ_MODE '" << name
                 << "' (text or prefixes)\n";
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  switch (mode) {
  case Mode::all:
    runOne(input, /*sweep=*/true);
    break;
  case Mode::text:
    if (!isBytecode(llvm::MemoryBufferRef(input, "input")))
      runOne(input, /*sweep=*/true);
    break;
  case Mode::prefixes:
    for (size_t length = 0; length <= size; ++length)
      runOne(input.take_front(length), /*sweep=*/false);
    break;
  }
  return 0;
}
