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
//             check over the tests' bytecode), without the pass sweep;
//   types     each input is a type stream (tools/type-stream): the dialects'
//             own type encodings read through their bytecode readers alone,
//             each type read checked to read back from the stream it writes
//             and from its text.
//
// At exit the target prints how many inputs reached each stage, so that a
// run can check that its inputs got as far as it meant them to.
//
//===----------------------------------------------------------------------===//

#include "tools/pass-sweep/PassSweep.h"
#include "tools/registration/RegisterDialects.h"
#include "tools/type-stream/TypeStream.h"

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
#include <memory>
#include <string>

using namespace mlir;

namespace {

enum class Mode { all, text, prefixes, types } mode = Mode::all;

/// How many inputs reached each stage.
struct StageCounts {
  uint64_t inputs = 0;
  uint64_t verified = 0;
  uint64_t swept = 0;
  uint64_t lowered = 0;
  uint64_t translated = 0;
  uint64_t typeStreams = 0;
  uint64_t typesRead = 0;
} counts;

void printStageCounts() {
  llvm::errs() << "velkir-fuzz: stages: " << counts.inputs << " inputs, "
               << counts.verified << " verified, " << counts.swept
               << " through the pass stage, " << counts.lowered
               << " lowered by the pipeline, " << counts.translated
               << " translated, " << counts.typeStreams << " type streams, "
               << counts.typesRead << " types read\n";
}

std::unique_ptr<MLIRContext> makeContext() {
  DialectRegistry registry;
  tolvern::registerAllDialects(registry);
  auto context = std::make_unique<MLIRContext>(
      registry, MLIRContext::Threading::DISABLED);
  // Diagnostics are thrown away: printing their operations (without
  // aliases, so exponential for some shared types) would only cost time.
  context->printOpOnDiagnostic(false);
  return context;
}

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
  std::unique_ptr<MLIRContext> owned = makeContext();
  MLIRContext &context = *owned;
  ScopedDiagnosticHandler swallow(&context,
                                  [](Diagnostic &) { return success(); });

  ++counts.inputs;
  OwningOpRef<ModuleOp> module =
      readBack(context, input, "input", /*mustRead=*/false);
  if (!module)
    return;
  ++counts.verified;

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
  ++counts.swept;
  counts.lowered += summary.lowered;
  counts.translated += summary.translated;
  if (summary.faults)
    std::abort();
}

void runTypeStream(llvm::StringRef input) {
  std::unique_ptr<MLIRContext> owned = makeContext();
  owned->loadAllAvailableDialects();
  ScopedDiagnosticHandler swallow(owned.get(),
                                  [](Diagnostic &) { return success(); });
  ++counts.inputs;
  bool fault = false;
  std::optional<unsigned> read = tolvern::checkTypeStream(
      owned.get(), input, [&](const std::string &what) {
        llvm::errs() << "velkir-fuzz: " << what << "\n";
        fault = true;
      });
  if (fault)
    std::abort();
  if (!read)
    return;
  ++counts.typeStreams;
  counts.typesRead += *read;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *value = std::getenv("VELKIR_FUZZ_MODE");
  llvm::StringRef name = value ? value : "";
  if (name == "text") {
    mode = Mode::text;
  } else if (name == "prefixes") {
    mode = Mode::prefixes;
  } else if (name == "types") {
    mode = Mode::types;
  } else if (!name.empty()) {
    llvm::errs() << "velkir-fuzz: unknown VELKIR_FUZZ_MODE '" << name
                 << "' (text, prefixes or types)\n";
    std::exit(2);
  }
  std::atexit(printStageCounts);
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
  case Mode::types:
    runTypeStream(input);
    break;
  }
  return 0;
}
