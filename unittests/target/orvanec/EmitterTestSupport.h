//===- EmitterTestSupport.h - fixture of the OrvaneC emitter tests -*- C++ -*-===//
//
// A context with every dialect a lowered module holds, a module parsed from
// text, an emitter writing into a string, and the diagnostics the emitter
// reports, collected instead of printed.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_EMITTERTESTSUPPORT_H
#define TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_EMITTERTESTSUPPORT_H

#include "target/orvanec/OrvaneCEmitter.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvern::test {

class EmitterTest : public ::testing::Test {
protected:
  EmitterTest()
      : stream(text), emitter(stream),
        handler(&ctx, [this](mlir::Diagnostic &diag) {
          errors.push_back(diag.str());
          return mlir::success();
        }) {
    ctx.loadDialect<mlir::velkir::VelkirDialect, mlir::orvvec::OrvVecDialect,
                    mlir::orvcube::OrvCubeDialect,
                    mlir::orvscalar::OrvScalarDialect,
                    mlir::orvsimt::OrvSimtDialect, mlir::arith::ArithDialect,
                    mlir::func::FuncDialect, mlir::scf::SCFDialect,
                    mlir::memref::MemRefDialect>();
    ctx.allowUnregisteredDialects();
  }

  /// Parses `source` as the module the emitter translates; verified unless
  /// `verifyAfterParse` is cleared (hand-built IR the verifiers refuse).
  void parse(llvm::StringRef source) {
    mlir::ParserConfig config(&ctx, verifyAfterParse);
    owned = mlir::parseSourceString<mlir::ModuleOp>(source, config);
    ASSERT_TRUE(owned) << "fixture does not parse";
    emitter.module = *owned;
  }

  /// The function `name` of the parsed module.
  mlir::func::FuncOp func(llvm::StringRef name) {
    return owned->lookupSymbol<mlir::func::FuncOp>(name);
  }

  /// The first operation of class `OpT` in the module.
  template <typename OpT>
  OpT first() {
    OpT found;
    owned->walk([&](OpT op) {
      if (!found)
        found = op;
    });
    return found;
  }

  /// Binds the entry arguments of `function` to the given names, so that
  /// operations using them have C names.
  void bindArguments(llvm::StringRef function,
                     std::initializer_list<const char *> names) {
    mlir::Block &entry = func(function).getBody().front();
    unsigned index = 0;
    for (const char *name : names)
      emitter.valueNames[entry.getArgument(index++)] = name;
  }

  /// The text written so far.
  std::string out() {
    stream.flush();
    return text;
  }

  /// The lines of the text written so far.
  std::vector<std::string> lines() {
    std::string written = out();
    llvm::SmallVector<llvm::StringRef> parts;
    llvm::StringRef(written).split(parts, '\n');
    return std::vector<std::string>(parts.begin(), parts.end());
  }

  mlir::MLIRContext ctx;
  std::string text;
  llvm::raw_string_ostream stream;
  mlir::orvanec::OrvaneCEmitter emitter;
  mlir::ScopedDiagnosticHandler handler;
  std::vector<std::string> errors;
  mlir::OwningOpRef<mlir::ModuleOp> owned;
  bool verifyAfterParse = true;
};

} // namespace tolvern::test

#endif // TOLVERNDSL_UNITTESTS_TARGET_ORVANEC_EMITTERTESTSUPPORT_H
