//===- PrinterFixture.h - single operation printers under test --*- C++ -*-===//
//
// Parses `func.func @t(<arguments>) { <body> return }`, binds the entry
// arguments to "a0", "a1", ... (no counter value is drawn), and prints each
// operation of the body but the return, at indentation level 0 with the
// name counter at 0, until the first failure.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_PRINTERFIXTURE_H
#define TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_PRINTERFIXTURE_H

#include "EmitterTestSupport.h"

#include "llvm/ADT/STLFunctionalExtras.h"

namespace tolvern::test {

/// One printer case: the function's arguments and body, the text written
/// and, for a failing case, the one error.
struct PrinterCase {
  const char *arguments;
  const char *body;
  const char *text;
  const char *error = nullptr;
};

class PrinterTest : public EmitterTest {
protected:
  using Printer = llvm::function_ref<bool(mlir::Operation *)>;

  /// Prints the body of @t through `printer` (the device dispatcher when
  /// null); false after the first failing operation.
  bool run(llvm::StringRef arguments, llvm::StringRef body,
           Printer printer = nullptr, unsigned indentLevel = 0) {
    std::string source = ("func.func @t(" + arguments + ") {\n" + body +
                          "\n  return\n}\n")
                             .str();
    parse(source);
    if (!owned)
      return false;
    mlir::Block &entry = func("t").getBody().front();
    for (mlir::BlockArgument argument : entry.getArguments())
      emitter.valueNames[argument] =
          "a" + std::to_string(argument.getArgNumber());
    emitter.indentLevel = indentLevel;
    for (mlir::Operation &op : entry.without_terminator()) {
      bool ok = printer ? printer(&op) : emitter.emitDeviceOp(&op);
      if (!ok)
        return false;
    }
    return true;
  }

  /// Runs `cases` through `printer`, each in a fresh emitter state.
  void check(llvm::ArrayRef<PrinterCase> cases, Printer printer = nullptr) {
    for (const PrinterCase &c : cases) {
      SCOPED_TRACE(c.body);
      reset();
      bool ok = run(c.arguments, c.body, printer);
      EXPECT_EQ(out(), c.text);
      if (c.error) {
        EXPECT_FALSE(ok);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
      } else {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_FALSE(emitter.failed);
      }
    }
  }

  /// Empties the output, the diagnostics and the emitter's tables.
  void reset() {
    stream.flush();
    text.clear();
    errors.clear();
    emitter.valueNames.clear();
    emitter.foldedConstants.clear();
    emitter.clearInLineDeclarations();
    emitter.reportedUnnamedValues.clear();
    emitter.nameCounter = 0;
    emitter.indentLevel = 0;
    emitter.fbTableCounter = 0;
    emitter.failed = false;
  }
};

} // namespace tolvern::test

#endif // TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_PRINTERFIXTURE_H
