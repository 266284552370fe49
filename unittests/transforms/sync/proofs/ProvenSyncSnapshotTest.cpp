//===- ProvenSyncSnapshotTest.cpp - the table of proven fingerprints ------===//
//
// The table answers for one function and one fingerprint only, keeps the
// last proof of a function, forgets everything past its capacity, and takes
// records and questions from several threads at once.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/SyncFingerprint.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>
#include <thread>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Each test gets its own context and module holding two empty functions, `a` and `b`, whose
// operations serve as the keys for records and questions.
class ProvenSyncSnapshotTest : public ::testing::Test {
protected:
  ProvenSyncSnapshotTest() {
    // The context starts without the func dialect, and parsing `func.func` fails until it is
    // loaded.
    ctx.loadDialect<func::FuncDialect>();
    module = parseSourceString<ModuleOp>(
        "func.func @a() { return }\nfunc.func @b() { return }", &ctx);
  }
  Operation *function(llvm::StringRef name) {
    return module->lookupSymbol<func::FuncOp>(name);
  }

  // Members are destroyed in reverse order, so the module must stay declared after the context
  // that its operations refer to.
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

TEST_F(ProvenSyncSnapshotTest, AnswersForTheProvenFunctionAndFingerprint) {
  Operation *a = function("a"), *b = function("b");
  std::string first(64, 'A'), second(64, 'B');
  EXPECT_FALSE(isProvenSyncSnapshot(a, first));
  recordProvenSyncSnapshot(a, first);
  EXPECT_TRUE(isProvenSyncSnapshot(a, first));
  EXPECT_FALSE(isProvenSyncSnapshot(a, second));
  EXPECT_FALSE(isProvenSyncSnapshot(b, first));
  EXPECT_FALSE(isProvenSyncSnapshot(a, ""));
  EXPECT_FALSE(isProvenSyncSnapshot(nullptr, first));

  // The last proof of a function replaces the earlier one.
  recordProvenSyncSnapshot(a, second);
  EXPECT_TRUE(isProvenSyncSnapshot(a, second));
  EXPECT_FALSE(isProvenSyncSnapshot(a, first));
}

TEST_F(ProvenSyncSnapshotTest, ForgetsPastItsCapacity) {
  Operation *a = function("a");
  std::string snapshot(64, 'C');
  recordProvenSyncSnapshot(a, snapshot);
  // As many other functions fill the table.
  OpBuilder builder(&ctx);
  // The new functions stay in the module until teardown, so no two share an address and none can
  // be taken for `a`. With `a` recorded first, the table is offered one function more than its
  // capacity.
  builder.setInsertionPointToEnd(module->getBody());
  FunctionType type = builder.getFunctionType({}, {});
  for (unsigned i = 0; i < kProvenSyncSnapshotCapacity; ++i)
    recordProvenSyncSnapshot(
        builder.create<func::FuncOp>(builder.getUnknownLoc(),
                                     "f" + std::to_string(i), type),
        snapshot);
  EXPECT_FALSE(isProvenSyncSnapshot(a, snapshot));
  // Having been forgotten does not keep a function from being recorded again.
  recordProvenSyncSnapshot(a, snapshot);
  EXPECT_TRUE(isProvenSyncSnapshot(a, snapshot));
}

TEST_F(ProvenSyncSnapshotTest, RecordsFromSeveralThreads) {
  Operation *a = function("a"), *b = function("b");
  std::string forA(64, 'D'), forB(64, 'E');
  std::vector<std::thread> threads;
  // Threads 1 and 3 record `a`, 0 and 2 record `b`, and each asks about the function it does not
  // record. Those answers depend on timing and are dropped. A function only ever gets one
  // fingerprint here, so the final answers are the same for any interleaving. `i` is captured by
  // value because the loop goes on changing it.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 1000; ++round) {
        recordProvenSyncSnapshot(i % 2 ? a : b, i % 2 ? forA : forB);
        (void)isProvenSyncSnapshot(i % 2 ? b : a, i % 2 ? forB : forA);
      }
    });
  // The threads use this test's locals by reference, so all must finish before the final checks.
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_TRUE(isProvenSyncSnapshot(a, forA));
  EXPECT_TRUE(isProvenSyncSnapshot(b, forB));
}

} // namespace
