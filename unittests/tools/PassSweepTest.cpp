//===- PassSweepTest.cpp - the pass sweep and the system's pass list ------===//

#include "tools/pass-sweep/PassSweep.h"
#include "tools/registration/RegisterDialects.h"
#include "tools/registration/RegisterPasses.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassRegistry.h"
#include "mlir/Transforms/Passes.h"
#include "llvm/ADT/StringSet.h"

#include "gtest/gtest.h"

#include <string>
#include <utility>
#include <vector>

using namespace mlir;

namespace {

/// Succeeds after giving each function one more argument than its entry
/// block has: IR that no longer verifies.
struct BreakSignaturePass
    : PassWrapper<BreakSignaturePass, OperationPass<func::FuncOp>> {
  // MLIR cannot derive a unique type name for a class in an anonymous namespace, so the pass needs
  // an explicit TypeID.
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(BreakSignaturePass)
  StringRef getArgument() const final { return "test-sweep-break-signature"; }
  // Only the function type changes; the entry block keeps its arguments. In the module that
  // `sweep` parses, @f ends with type (i32, i32) over a block with one argument, and @g with type
  // (i32) over a block with none. No failure is signalled, so only a verifier run after the pass
  // can notice the damage.
  void runOnOperation() override {
    func::FuncOp func = getOperation();
    // The types are copied because `getArgumentTypes` gives a read-only view of the uniqued
    // function type, which cannot be appended to.
    SmallVector<Type> inputs(func.getArgumentTypes());
    inputs.push_back(IntegerType::get(&getContext(), 32));
    func.setType(
        FunctionType::get(&getContext(), inputs, func.getResultTypes()));
  }
};

/// Refuses every module with a diagnostic.
struct RefusePass : PassWrapper<RefusePass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(RefusePass)
  StringRef getArgument() const final { return "test-sweep-refuse"; }
  // Emitting an error does not fail a pass by itself; `signalPassFailure` is what makes the run
  // count as a refusal.
  void runOnOperation() override {
    getOperation()->emitError("refused");
    signalPassFailure();
  }
};

struct PassSweepTest : ::testing::Test {
  PassSweepTest() {
    DialectRegistry registry;
    mlir::tolvern::registerAllDialects(registry);
    context.appendDialectRegistry(registry);
    context.loadAllAvailableDialects();
    // Function passes then visit the functions one after another on the calling thread.
    context.disableMultithreading();
    // The pass registry is global to the process, while gtest builds a new fixture for each test.
    // The static initializer runs the registration on the first construction only.
    static bool registered = [] {
      PassRegistration<BreakSignaturePass>();
      PassRegistration<RefusePass>();
      return true;
    }();
    (void)registered;
  }

  /// Sweeps `passes` over a module of two functions; returns the faults.
  std::vector<std::pair<std::string, std::string>>
  sweep(llvm::ArrayRef<std::string> passes) {
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
        "func.func @f(%a: i32) -> i32 { return %a : i32 }\n"
        "func.func @g() { return }\n",
        &context);
    EXPECT_TRUE(module);
    std::string before;
    llvm::raw_string_ostream(before) << *module;
    std::vector<std::pair<std::string, std::string>> faults;
    // The callback gathers the faults as they are reported, and the summary must count the same
    // number. Comparing the printed module before and after shows that the passes' rewrites,
    // including the broken signatures, do not reach the caller's module.
    mlir::tolvern::SweepSummary summary = mlir::tolvern::sweepPasses(
        *module, passes, [&](llvm::StringRef stage, llvm::StringRef fault) {
          faults.emplace_back(stage.str(), fault.str());
        });
    EXPECT_EQ(summary.faults, faults.size());
    std::string after;
    llvm::raw_string_ostream(after) << *module;
    EXPECT_EQ(before, after) << "the swept module changed";
    return faults;
  }

  MLIRContext context;
};

// A pass may turn down an input with a diagnostic, so the refusing pass counts as no fault.
// Succeeding with invalid IR and naming an unregistered pass do count, whatever the input.
TEST_F(PassSweepTest, ReportsOnlyWhatNoInputMayCause) {
  struct Case {
    const char *pass;
    const char *fault; // empty: no fault
  };
  const Case cases[] = {
      {"test-sweep-refuse", ""},
      {"test-sweep-break-signature",
       "succeeded but left IR that does not verify"},
      {"test-sweep-no-such-pass", "is not a registered pass"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pass);
    auto faults = sweep({c.pass});
    if (!*c.fault) {
      EXPECT_TRUE(faults.empty());
      continue;
    }
    // One fault per run, however many functions and checks it broke.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].first, c.pass);
    // The expected text is matched as a substring, since a fault may carry further detail such as
    // the verifier's message.
    EXPECT_NE(faults[0].second.find(c.fault), std::string::npos)
        << faults[0].second;
  }
}

TEST_F(PassSweepTest, FaultCarriesTheVerifierMessage) {
  auto faults = sweep({"test-sweep-break-signature"});
  ASSERT_EQ(faults.size(), 1u);
  // The count of 2 comes from @f, which has one i32 argument and gains another. @g would give 1,
  // so the message kept is the one for @f.
  EXPECT_NE(faults[0].second.find("entry block must have 2 arguments to "
                                  "match function signature"),
            std::string::npos)
      << faults[0].second;
}

TEST_F(PassSweepTest, SystemPassesAreCleanOnPlainFunctions) {
  EXPECT_TRUE(sweep(mlir::tolvern::systemPassArguments()).empty());
}

// This needs no context or module, so it uses no fixture and works on the global pass registry
// alone.
TEST(SystemPassArguments, OwnPassesOnlyEachOnceAndRegistered) {
  // Upstream passes registered first stay out of the list.
  registerTransformsPasses();
  llvm::ArrayRef<std::string> passes = mlir::tolvern::systemPassArguments();
  ASSERT_FALSE(passes.empty());
  llvm::StringSet<> seen;
  for (const std::string &pass : passes) {
    // `insert` returns false in `second` when the name is already in the set, which exposes a
    // duplicate.
    EXPECT_TRUE(seen.insert(pass).second) << pass << " listed twice";
    EXPECT_NE(PassInfo::lookup(pass), nullptr) << pass;
  }
  // These three are in the registry by now, so a list made by dumping the whole registry would
  // contain them.
  for (const char *upstream : {"canonicalize", "cse", "inline"})
    EXPECT_FALSE(seen.contains(upstream)) << upstream;
  EXPECT_TRUE(seen.contains("convert-velkir-to-orv"));
  EXPECT_TRUE(seen.contains("orvvec-legalize-two-address"));
  // Asking again registers nothing twice and lists the same.
  mlir::tolvern::registerSystemPasses();
  // `passes` carries its own length from the first call, so this compares the list size before and
  // after the repeated registration.
  EXPECT_EQ(mlir::tolvern::systemPassArguments().size(), passes.size());
}

} // namespace
