//===- SplitMixKernelTest.cpp - core split and debug synchronization ------===//

#include "transforms/kernel/CoreClassification.h"
#include "transforms/kernel/Passes.h"
#include "transforms/kernel/TargetDescription.h"
#include "transforms/sync/verify/TargetSync.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Transforms/Passes.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Asks for the snapshot analysis, so that it is cached afterwards.
struct CaptureSnapshotPass
    : PassWrapper<CaptureSnapshotPass, OperationPass<ModuleOp>> {
  // Types in an anonymous namespace have no unique name across the program, so MLIR needs an
  // explicit type id for them.
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(CaptureSnapshotPass)
  void runOnOperation() override {
    (void)getAnalysis<TargetBufferSyncVerification>();
    // A pass drops every analysis it does not preserve. Without this call the snapshot would be
    // gone before the pass under test even starts.
    markAllAnalysesPreserved();
  }
};

/// Records whether the snapshot analysis is still cached.
struct ProbeSnapshotPass
    : PassWrapper<ProbeSnapshotPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(ProbeSnapshotPass)
  explicit ProbeSnapshotPass(bool &cached) : cached(cached) {}
  // `getCachedAnalysis` only looks the analysis up and never computes it, so the answer reflects
  // what the preceding pass preserved. `getAnalysis` would build it anew and hide a loss.
  void runOnOperation() override {
    cached = getCachedAnalysis<TargetBufferSyncVerification>().has_value();
  }
  // Refers to a variable of the caller, which has to outlive the pipeline run.
  bool &cached;
};

// One cube operation and one vector operation in a single device function, so that the split has
// work for both halves, k_aic and k_aiv.
constexpr llvm::StringLiteral kMixedKernel = R"mlir(
func.func @k(%ubf: memref<256xf32, 1>, %o: index, %v: !orvvec.vreg<f32>,
             %m: !orvvec.mask, %l0c: memref<256xf32, 5>,
             %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>, %x: i32)
    attributes {velkir.device} {
  orvcube.mmad %l0c[%o], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  return
}
)mlir";

class SplitMixKernelTest : public ::testing::Test {
protected:
  SplitMixKernelTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvcube::OrvCubeDialect, orvscalar::OrvScalarDialect,
                    orvsimt::OrvSimtDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect,
                    memref::MemRefDialect>();
  }

  // gtest's ASSERT macros cannot be used in a function that returns a value, so a parse failure is
  // only recorded here. Callers assert on the result before they dereference it.
  OwningOpRef<ModuleOp> parse(llvm::StringRef text) {
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, &ctx);
    EXPECT_TRUE(module) << text.str();
    return module;
  }

  static std::string print(Operation *op) {
    std::string text;
    llvm::raw_string_ostream os(text);
    op->print(os);
    return text;
  }

  template <typename Fn> std::vector<std::string> errorsOf(Fn &&body) {
    return collectErrors(ctx, std::forward<Fn>(body));
  }

  /// Whether the snapshot captured before `pass` is still cached after it;
  /// with `nested` the pass runs in a function pipeline.
  bool snapshotSurvives(ModuleOp module, std::unique_ptr<Pass> pass,
                        bool &succeeded, bool nested = false) {
    // Stays false if the pipeline fails before the probe runs. That looks the same as a dropped
    // snapshot, which is why the pipeline result is reported separately.
    bool cached = false;
    PassManager pm(&ctx);
    pm.addPass(std::make_unique<CaptureSnapshotPass>());
    if (nested)
      pm.addNestedPass<func::FuncOp>(std::move(pass));
    else
      pm.addPass(std::move(pass));
    pm.addPass(std::make_unique<ProbeSnapshotPass>(cached));
    // The qualifier is needed because the parameter `succeeded` hides the function of that name.
    succeeded = mlir::succeeded(pm.run(module));
    return cached;
  }

  MLIRContext ctx;
};

TEST_F(SplitMixKernelTest, SnapshotSurvivesBothPasses) {
  OwningOpRef<ModuleOp> module = parse(kMixedKernel);
  ASSERT_TRUE(module);
  bool succeeded = false;
  // The module is shared by all four pipelines of this test, so the later passes see the halves
  // produced here. Each run starts with no cached analyses, and the capture pass computes a new
  // snapshot.
  EXPECT_TRUE(snapshotSurvives(*module, createSplitMixKernelPass(), succeeded));
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(module->lookupSymbol("k_aiv") && module->lookupSymbol("k_aic"));
  EXPECT_TRUE(
      snapshotSurvives(*module, createInsertDebugOrvSyncPass(), succeeded));
  EXPECT_TRUE(succeeded);
  // Any other pass drops it, a function pipeline (whose adaptor preserves
  // nothing of the module) as much as a module pass.
  EXPECT_FALSE(snapshotSurvives(*module, createCSEPass(), succeeded,
                                /*nested=*/true));
  EXPECT_TRUE(succeeded);
  EXPECT_FALSE(snapshotSurvives(*module, createCanonicalizerPass(), succeeded));
  EXPECT_TRUE(succeeded);
}

TEST_F(SplitMixKernelTest, TakenHalfNameFailsWithModuleUnchanged) {
  // The host function occupies one of the two names the split needs while k_aiv is still free, so
  // a split that created its halves one by one could leave k_aiv behind.
  std::string text = kMixedKernel.str() +
                     "func.func @k_aic() attributes {velkir.host} {\n"
                     "  return\n}\n";
  OwningOpRef<ModuleOp> module = parse(text);
  ASSERT_TRUE(module);
  std::string before = print(*module);
  std::vector<std::string> errors = errorsOf([&] {
    PassManager pm(&ctx);
    pm.addPass(createSplitMixKernelPass());
    EXPECT_TRUE(failed(pm.run(*module)));
  });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("'k_aic'"), std::string::npos) << errors[0];
  // Comparing the printed text also catches partial changes, such as an added half or a changed
  // attribute, that a symbol lookup would miss.
  EXPECT_EQ(print(*module), before);
}

TEST_F(SplitMixKernelTest, SsbufRejectedWhenTargetLacksIt) {
  // The first buffer is in space 9 and holds 16 * 4 = 64 bytes, matching its storage size
  // attribute. The second is in space 1 and must pass unnoticed.
  OwningOpRef<ModuleOp> module = parse(R"mlir(
func.func @f() {
  %s = memref.alloc() {velkir.byte_offset = 0 : i64, velkir.storage_size_bytes = 64 : i64} : memref<16xi32, 9>
  %u = memref.alloc() : memref<16xi32, 1>
  return
}
)mlir");
  ASSERT_TRUE(module);
  // A local copy of the default target, so switching off the flag affects this test alone.
  TargetDescription target = getDefaultTarget();
  target.ssbufSupported = false;
  // Starts true and is cleared by the check when it finds an error, so one flag can collect the
  // outcome of the whole walk.
  bool ok = true;
  std::vector<std::string> errors = errorsOf([&] {
    module->walk([&](memref::AllocOp alloc) {
      checkSsbufAllocations(alloc, target, target.ssbufMixKernelBytes, true,
                            ok);
    });
  });
  EXPECT_FALSE(ok);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "'memref.alloc' op SSBUF is not supported on target arch_3510");
}

TEST_F(SplitMixKernelTest, IntraBlockOperationsAreSharedByName) {
  // These names are not operations of the loaded dialect; they are
  // recognized by name only, so build them without verification.
  OpBuilder builder(&ctx);
  Location loc = builder.getUnknownLoc();
  auto build = [&](StringRef name, bool marked) {
    // `Operation::create` runs no verifier and inserts the operation into no block, so the caller
    // owns the result.
    OperationState state(loc, name);
    if (marked)
      state.addAttribute("velkir.intrablock", builder.getUnitAttr());
    return Operation::create(state);
  };
  Operation *init = build("velkir.intrablock_init", true);
  Operation *call = build("velkir.intrablock_call", true);
  Operation *bare = build("velkir.intrablock_init", false);
  Operation *cube = build("orvcube.not_an_op", false);
  Operation *simt = build("orvsimt.not_an_op", false);
  EXPECT_EQ(classifyOpCore(init), OpCoreClass::Shared);
  EXPECT_EQ(classifyOpCore(call), OpCoreClass::Shared);
  // `init` and `bare` have the same name and differ only in the velkir.intrablock attribute.
  // Without the marker the operation must be Neutral, so the name alone does not make it Shared.
  EXPECT_EQ(classifyOpCore(bare), OpCoreClass::Neutral);
  // The operation names after the dot are made up, so the dialect prefix alone has to decide:
  // orvcube gives Aic and orvsimt gives Aiv.
  EXPECT_EQ(classifyOpCore(cube), OpCoreClass::Aic);
  EXPECT_EQ(classifyOpCore(simt), OpCoreClass::Aiv);
  // The operations belong to no block, so nothing else frees them.
  for (Operation *op : {init, call, bare, cube, simt})
    op->destroy();
}

TEST_F(SplitMixKernelTest, DeadForeignChainIsErasedInLinearWork) {
  // A chain of n foreign operations, each feeding the next; only the last
  // one is dead at first.
  OpBuilder builder(&ctx);
  Location loc = builder.getUnknownLoc();
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  builder.setInsertionPointToEnd(module->getBody());
  auto func =
      builder.create<func::FuncOp>(loc, "f", builder.getFunctionType({}, {}));
  Block *entry = func.addEntryBlock();
  builder.setInsertionPointToEnd(entry);
  constexpr unsigned n = 2000;
  Value previous;
  // The first link has no operand; each later one uses the result before it. Erasing the last link
  // therefore makes its predecessor dead, and so on back to the start.
  for (unsigned i = 0; i < n; ++i) {
    OperationState state(loc, "orvcube.chain_link");
    if (previous)
      state.addOperands(previous);
    state.addTypes(builder.getI32Type());
    previous = builder.create(state)->getResult(0);
  }
  builder.create<func::ReturnOp>(loc);
  // Counts calls of the predicate as a measure of work that does not depend on timing.
  size_t calls = 0;
  eraseDeadForeignOps(func, [&](Operation *op) {
    ++calls;
    return isAicCoreOp(op);
  });
  // Only the return is left in the block.
  EXPECT_EQ(entry->getOperations().size(), 1u);
  // The bound is 4 * 2000 + 8 = 8008 calls. Rescanning the remaining chain after each erased link
  // would take 2000 + 1999 + ... + 1, about two million.
  EXPECT_LT(calls, 4 * n + 8);
}

TEST_F(SplitMixKernelTest, WriteOnlyBuffersUnlessKept) {
  // %dead is only stored to and freed, %unused has no uses at all, %read is loaded, and %kept is
  // write-only but carries the attribute that protects it.
  OwningOpRef<ModuleOp> module = parse(R"mlir(
func.func @f(%f: f32, %i: index) -> f32 {
  %dead = memref.alloc() : memref<4xf32>
  memref.store %f, %dead[%i] : memref<4xf32>
  memref.dealloc %dead : memref<4xf32>
  %kept = memref.alloc() {velkir.keep_writer_only} : memref<4xf32>
  memref.store %f, %kept[%i] : memref<4xf32>
  %read = memref.alloc() : memref<4xf32>
  memref.store %f, %read[%i] : memref<4xf32>
  %r = memref.load %read[%i] : memref<4xf32>
  %unused = memref.alloc() : memref<4xf32>
  return %r : f32
}
)mlir");
  ASSERT_TRUE(module);
  auto func = cast<func::FuncOp>(module->getBody()->front());
  removeWriteOnlyBuffers(func);
  unsigned allocs = 0, kept = 0;
  func->walk([&](memref::AllocOp alloc) {
    ++allocs;
    kept += alloc->hasAttr("velkir.keep_writer_only");
  });
  // The survivors are %read and %kept; the count below confirms that one of them has the
  // attribute.
  EXPECT_EQ(allocs, 2u);
  EXPECT_EQ(kept, 1u);
  unsigned deallocs = 0;
  func->walk([&](memref::DeallocOp) { ++deallocs; });
  // The dealloc of %dead has to go together with the buffer, since it would otherwise use a value
  // that no longer exists.
  EXPECT_EQ(deallocs, 0u);
}

} // namespace
