//===- velkir-type-stream.cpp - type streams from and for the tests -------===//
//
// Test tooling for the type streams of tools/type-stream (the fuzz target's
// input of the dialects' type encodings).
//
//   velkir-type-stream --seeds-out=DIR FILE...
//       reads each FILE (text or bytecode) and writes, for every distinct
//       outermost type of the system's dialects it uses, a stream holding
//       that type to DIR (one file per stream, named by its hash); prints
//       how many it wrote.
//   velkir-type-stream FILE...
//       reads each FILE as a stream and checks every type it holds (it
//       reads back from the stream it writes, and from its text); prints
//       each fault and a summary, exits 1 when there was a fault. The
//       diagnostics of entries that do not read are printed.
//
//===----------------------------------------------------------------------===//

#include "tools/registration/RegisterDialects.h"
#include "tools/type-stream/TypeStream.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Support/xxhash.h"

using namespace mlir;

static llvm::cl::list<std::string> inputs(llvm::cl::Positional,
                                          llvm::cl::desc("<files>"),
                                          llvm::cl::OneOrMore);
static llvm::cl::opt<std::string>
    seedsOut("seeds-out",
             llvm::cl::desc("Write the streams of the files' types here"),
             llvm::cl::value_desc("directory"));

static int writeSeeds(MLIRContext &context) {
  if (std::error_code error = llvm::sys::fs::create_directories(seedsOut)) {
    llvm::errs() << "error: cannot create " << seedsOut << ": "
                 << error.message() << "\n";
    return 1;
  }
  unsigned written = 0, files = 0;
  llvm::DenseSet<uint64_t> seen;
  for (const std::string &path : inputs) {
    llvm::SourceMgr sourceMgr;
    std::string error;
    auto buffer = llvm::MemoryBuffer::getFileOrSTDIN(path);
    if (!buffer) {
      llvm::errs() << "error: cannot read " << path << "\n";
      return 1;
    }
    sourceMgr.AddNewSourceBuffer(std::move(*buffer), llvm::SMLoc());
    OwningOpRef<ModuleOp> module =
        parseSourceFile<ModuleOp>(sourceMgr, &context);
    // A file that does not read holds no seed.
    if (!module)
      continue;
    ++files;
    for (Type type : tolvern::collectStreamDialectTypes(*module)) {
      std::string stream = tolvern::writeTypeStream({type});
      uint64_t hash = llvm::xxh3_64bits(llvm::arrayRefFromStringRef(stream));
      if (!seen.insert(hash).second)
        continue;
      llvm::SmallString<256> file(seedsOut);
      llvm::sys::path::append(file, llvm::utohexstr(hash, /*LowerCase=*/true));
      std::error_code writeError;
      llvm::raw_fd_ostream os(file, writeError);
      if (writeError) {
        llvm::errs() << "error: cannot write " << file << "\n";
        return 1;
      }
      os << stream;
      ++written;
    }
  }
  llvm::outs() << "type streams: " << written << " from " << files
               << " files\n";
  return 0;
}

static int checkStreams(MLIRContext &context) {
  unsigned streams = 0, malformed = 0, types = 0, faults = 0;
  for (const std::string &path : inputs) {
    auto buffer = llvm::MemoryBuffer::getFileOrSTDIN(path, /*IsText=*/false);
    if (!buffer) {
      llvm::errs() << "error: cannot read " << path << "\n";
      return 1;
    }
    ++streams;
    std::optional<unsigned> read = tolvern::checkTypeStream(
        &context, (*buffer)->getBuffer(), [&](const std::string &fault) {
          ++faults;
          llvm::outs() << path << ": FAULT: " << fault << "\n";
        });
    if (!read) {
      ++malformed;
      llvm::outs() << path << ": malformed stream\n";
      continue;
    }
    types += *read;
  }
  llvm::outs() << "checked " << streams << " streams (" << malformed
               << " malformed): " << types << " types read, " << faults
               << " faults\n";
  return faults ? 1 : 0;
}

int main(int argc, char **argv) {
  llvm::InitLLVM init(argc, argv);
  llvm::cl::ParseCommandLineOptions(argc, argv, "velkir type streams\n");
  DialectRegistry registry;
  tolvern::registerAllDialects(registry);
  MLIRContext context(registry, MLIRContext::Threading::DISABLED);
  context.loadAllAvailableDialects();
  context.printOpOnDiagnostic(false);
  return seedsOut.empty() ? checkStreams(context) : writeSeeds(context);
}
