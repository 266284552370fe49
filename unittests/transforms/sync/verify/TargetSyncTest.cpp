//===- TargetSyncTest.cpp - target snapshot and trial diagnostics --------===//

#include "transforms/sync/insert/TrialDiagnostics.h"
#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/TargetSync.h"

#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>
#include <thread>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class TargetSyncTest : public ::testing::Test {
protected:
  TargetSyncTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect>();
  }

  ModuleOp parse(llvm::StringRef text) {
    module = parseSourceString<ModuleOp>(text, &ctx);
    EXPECT_TRUE(module) << text.str();
    return *module;
  }

  /// Collects the messages of the errors emitted while `body` runs.
  template <typename Fn> std::vector<std::string> errorsOf(Fn &&body) {
    return collectErrors(ctx, std::forward<Fn>(body));
  }

  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

constexpr llvm::StringLiteral kUnmarked = R"mlir(
  func.func @k() attributes {velkir.device} {
    orvvec.sync_all {velkir.buffer.target_event = 7 : i64}
    return
  }
  func.func private @d() attributes {velkir.buffer.auto_sync}
)mlir";

TEST_F(TargetSyncTest, UnmarkedModuleCapturesNothing) {
  ModuleOp m = parse(kUnmarked);
  TargetBufferSyncVerification snapshot(m);
  std::vector<std::string> errors =
      errorsOf([&] { EXPECT_TRUE(captureTargetBufferSync(snapshot, m)); });
  EXPECT_TRUE(errors.empty());
  ASSERT_NE(snapshot.getState(), nullptr);
  EXPECT_TRUE(snapshot.getState()->referencePrograms.empty());
  EXPECT_NE(snapshot.getState()->normalizationPatterns, nullptr);

  // Verification without stripping leaves the markers; with it they go.
  EXPECT_TRUE(succeeded(verifyTargetBufferSync(snapshot, m, false)));
  Operation *marked = &m.lookupSymbol<func::FuncOp>("k").front().front();
  EXPECT_TRUE(marked->hasAttr("velkir.buffer.target_event"));
  EXPECT_TRUE(succeeded(verifyTargetBufferSync(snapshot, m, true)));
  EXPECT_FALSE(marked->hasAttr("velkir.buffer.target_event"));
}

TEST_F(TargetSyncTest, KernelWithoutReferenceProgramFails) {
  ModuleOp empty = parse(kUnmarked);
  TargetBufferSyncVerification snapshot(empty);
  ASSERT_TRUE(captureTargetBufferSync(snapshot, empty));

  // A marked kernel with a body that the snapshot does not know, here the
  // two halves of one split kernel: one group left over, reported at the
  // module; nothing is stripped.
  ModuleOp m = parse(R"mlir(
    func.func @a() attributes {velkir.buffer.auto_sync, velkir.core = "aic",
                               velkir.kernel_group = "k"} {
      orvvec.sync_all {velkir.buffer.target_event = 1 : i64}
      return
    }
    func.func @b() attributes {velkir.buffer.auto_sync, velkir.core = "aiv",
                               velkir.kernel_group = "k"} {
      return
    }
  )mlir");
  std::vector<std::string> errors = errorsOf(
      [&] { EXPECT_TRUE(failed(verifyTargetBufferSync(snapshot, m, true))); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "target Buffer verification found a kernel with no "
                       "checked source program");
  Operation *marked = &m.lookupSymbol<func::FuncOp>("a").front().front();
  EXPECT_TRUE(marked->hasAttr("velkir.buffer.target_event"));
}

TEST_F(TargetSyncTest, SecondCaptureReplacesTheFirst) {
  ModuleOp m = parse(kUnmarked);
  TargetBufferSyncVerification snapshot(m);
  // A program left by an earlier capture: the snapshot owns the copy.
  Operation *copy = m.lookupSymbol("k")->clone();
  snapshot.getState()->referencePrograms.insert(
      {StringAttr::get(&ctx, "k"), copy});
  // While it is held, verification looks for a marked kernel @k and finds
  // none.
  std::vector<std::string> errors = errorsOf(
      [&] { EXPECT_TRUE(failed(verifyTargetBufferSync(snapshot, m, false))); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "target Buffer verification lost a checked kernel");

  EXPECT_TRUE(captureTargetBufferSync(snapshot, m));
  EXPECT_TRUE(snapshot.getState()->referencePrograms.empty());
  EXPECT_TRUE(succeeded(verifyTargetBufferSync(snapshot, m, false)));
}

TEST_F(TargetSyncTest, DestroyingTwiceDoesNothing) {
  ModuleOp m = parse(kUnmarked);
  TargetBufferSyncVerification snapshot(m);
  ASSERT_TRUE(captureTargetBufferSync(snapshot, m));
  snapshot.getState()->referencePrograms.insert(
      {StringAttr::get(&ctx, "k"), m.lookupSymbol("k")->clone()});
  snapshot.destroyTargetBufferSync();
  EXPECT_TRUE(snapshot.isConsumed());
  snapshot.destroyTargetBufferSync();
  EXPECT_TRUE(snapshot.isConsumed());

  // A consumed snapshot is no snapshot; a new capture starts a new one.
  std::vector<std::string> errors = errorsOf(
      [&] { EXPECT_TRUE(failed(verifyTargetBufferSync(snapshot, m, true))); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], kMissingTargetSnapshotMessage.str());
  EXPECT_TRUE(captureTargetBufferSync(snapshot, m));
  EXPECT_FALSE(snapshot.isConsumed());
}

TEST_F(TargetSyncTest, KeptOnlyWhilePreservedAndUnconsumed) {
  ModuleOp m = parse(kUnmarked);
  TargetBufferSyncVerification snapshot(m);
  mlir::detail::PreservedAnalyses none, kept, all;
  kept.preserve<TargetBufferSyncVerification>();
  all.preserveAll();
  EXPECT_TRUE(snapshot.isInvalidated(none));
  EXPECT_FALSE(snapshot.isInvalidated(kept));
  EXPECT_FALSE(snapshot.isInvalidated(all));
  snapshot.destroyTargetBufferSync();
  EXPECT_TRUE(snapshot.isInvalidated(kept));
  EXPECT_TRUE(snapshot.isInvalidated(all));
}

TEST_F(TargetSyncTest, MarkedKernelWithBodyIsCaptured) {
  ModuleOp m = parse(R"mlir(
    func.func private @d() attributes {velkir.buffer.auto_sync}
    func.func @k(%a: i64) attributes {velkir.buffer.auto_sync = false} {
      return
    }
  )mlir");
  TargetBufferSyncVerification snapshot(m);
  std::vector<std::string> errors =
      errorsOf([&] { EXPECT_TRUE(captureTargetBufferSync(snapshot, m)); });
  EXPECT_TRUE(errors.empty());
  // Only the presence of the attribute counts; the declaration is skipped.
  ASSERT_EQ(snapshot.getState()->referencePrograms.size(), 1u);
  EXPECT_EQ(snapshot.getState()->referencePrograms.front().first.getValue(),
            "k");

  // The coverage gate proves both: the declaration has nothing to walk and
  // the kernel no Buffer access. The failed resource is reset on entry.
  Value failedResource = m.lookupSymbol<func::FuncOp>("k").getArgument(0);
  errors = errorsOf([&] {
    EXPECT_TRUE(verifyBufferSyncCoverage(m.lookupSymbol("d"), &failedResource));
    EXPECT_FALSE(failedResource);
    failedResource = m.lookupSymbol<func::FuncOp>("k").getArgument(0);
    EXPECT_TRUE(verifyBufferSyncCoverage(m.lookupSymbol("k"), &failedResource));
  });
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(failedResource);
}

TEST_F(TargetSyncTest, TrialHandlerSwallowsOnlyItsOwnThread) {
  ctx.enableMultithreading(true);
  ModuleOp m = parse(kUnmarked);
  std::vector<std::string> outer = errorsOf([&] {
    ScopedTrialDiagnosticHandler trial(&ctx);
    m.emitError("trial failure");
    std::thread sibling([&] { m.emitError("sibling failure"); });
    sibling.join();
    EXPECT_TRUE(trial.hadError());
  });
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0], "sibling failure");

  // Once the trial ends, this thread's errors reach the outer handler again.
  outer = errorsOf([&] {
    { ScopedTrialDiagnosticHandler trial(&ctx); }
    m.emitError("after the trial");
  });
  ASSERT_EQ(outer.size(), 1u);
}

} // namespace
