//===- ScalarControlLoweringTest.cpp - scalar and control lowering --------===//
//
// The scalar and control pattern set (its order and form), the coverage of
// the survivor checks over every pattern root of the pass, the exact
// address arithmetic of an element access (the driver folds it in lit
// tests), and the cases the verifiers reject before a pattern could see
// them. Fixtures are small functions parsed without verification.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/Patterns.h"
#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"
#include "conversion/velkir_to_orv/SurvivorChecks.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class ScalarControlLoweringTest : public ::testing::Test {
protected:
  ScalarControlLoweringTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, scf::SCFDialect,
                    orvscalar::OrvScalarDialect, orvvec::OrvVecDialect,
                    orvcube::OrvCubeDialect, orvsimt::OrvSimtDialect>();
    ctx.allowUnregisteredDialects();
  }

  func::FuncOp parse(const std::string &text) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    EXPECT_TRUE(module) << text;
    if (!module)
      return func::FuncOp();
    return *module->getOps<func::FuncOp>().begin();
  }

  /// The first operation named `name`.
  Operation *first(StringRef name) {
    Operation *found = nullptr;
    module->walk([&](Operation *op) {
      if (!found && op->getName().getStringRef() == name)
        found = op;
    });
    return found;
  }

  unsigned count(StringRef name) {
    unsigned n = 0;
    module->walk(
        [&](Operation *op) { n += op->getName().getStringRef() == name; });
    return n;
  }

  /// Runs the scalar and control set over `function` with `state`.
  LogicalResult applyScalarSet(func::FuncOp function,
                               KernelLoweringState &state) {
    RewritePatternSet patterns(&ctx);
    populateScalarControlPatterns(patterns, state);
    FrozenRewritePatternSet frozen(std::move(patterns));
    return applyPatternsAndFoldGreedily(function.getBody(), frozen);
  }

  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

//===----------------------------------------------------------------------===//
// The pattern set
//===----------------------------------------------------------------------===//

TEST_F(ScalarControlLoweringTest, PatternSetOrderAndForm) {
  // Root, and whether the pattern is stateless (then it carries its class
  // name as debug name).
  const std::pair<const char *, const char *> expected[] = {
      {"velkir.tensor_select", nullptr},
      {"velkir.int_select", "LowerIntSelect"},
      {"scf.if", "FoldGeneratedSyncIf"},
      {"scf.if", "SelectPureIntegerIf"},
      {"velkir.extract_dim", nullptr},
      {"velkir.partition_span", nullptr},
      {"velkir.partition_valid", nullptr},
      {"velkir.memref_load", nullptr},
      {"velkir.memref_store", nullptr},
      {"velkir.vec_ssbuf_load", nullptr},
      {"velkir.cube_ssbuf_load", nullptr},
      {"velkir.vec_ssbuf_store", nullptr},
      {"velkir.cube_ssbuf_store", nullptr},
      {"velkir.cube_busy_wait", nullptr},
      {"velkir.vec_busy_wait", nullptr},
      {"velkir.try_wait", nullptr},
      {"velkir.scalar_ptr", nullptr},
      {"velkir.scalar_load_dev", "LowerScalarLoadDev"},
      {"velkir.scalar_store_dev", "LowerScalarStoreDev"},
      {"velkir.scalar_atomic_add", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_sub", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_exch", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_max", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_min", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_and", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_or", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_xor", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_inc", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_dec", "LowerScalarAtomicBinary"},
      {"velkir.scalar_atomic_cas", "LowerScalarAtomicCas"},
      {"velkir.dcci_single", nullptr},
      {"velkir.xcomm_init", nullptr},
      {"velkir.write_nbi", nullptr},
      {"velkir.read_nbi", "LowerReadNbi"},
      {"velkir.xcomm_drain", "LowerXcommDrain"},
      {"velkir.extract_address", "LowerExtractAddress"},
  };
  KernelLoweringState state;
  RewritePatternSet patterns(&ctx);
  populateScalarControlPatterns(patterns, state);
  auto &native = patterns.getNativePatterns();
  ASSERT_EQ(native.size(), std::size(expected));
  for (auto [i, pattern] : llvm::enumerate(native)) {
    SCOPED_TRACE(i);
    std::optional<OperationName> root = pattern->getRootKind();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getStringRef(), expected[i].first);
    EXPECT_EQ(pattern->getBenefit(), PatternBenefit(1));
    if (expected[i].second)
      EXPECT_TRUE(pattern->getDebugName().contains(expected[i].second))
          << pattern->getDebugName().str();
    else
      EXPECT_TRUE(pattern->getDebugName().empty())
          << pattern->getDebugName().str();
  }
}

TEST_F(ScalarControlLoweringTest, EveryPatternRootIsASurvivorKind) {
  // Every set the pass applies, the module-wide one and the six per-kernel
  // ones, enumerated as they are populated now.
  KernelLoweringState state;
  RewritePatternSet patterns(&ctx);
  populateCoreInfoPatterns(patterns);
  populateVfPatterns(patterns, state);
  populateDmaPatterns(patterns, state);
  populateMultiSrcCopyPatterns(patterns, state);
  populateMultiDstCopyPatterns(patterns, state);
  populateScalarControlPatterns(patterns, state);
  populateCubePatterns(patterns, state);
  unsigned velkirRoots = 0;
  for (const auto &pattern : patterns.getNativePatterns()) {
    std::optional<OperationName> root = pattern->getRootKind();
    if (!root || root->getDialectNamespace() != "velkir")
      continue;
    ++velkirRoots;
    // The emitter prints a kernel argument's dynamic leaf itself.
    if (root->getStringRef() == "velkir.extract_dim")
      continue;
    EXPECT_NE(getSurvivorClass(*root), SurvivorClass::None)
        << root->getStringRef().str() << " may leave the pass unreported";
  }
  EXPECT_GT(velkirRoots, 60u);
  // The classes keep their order: a surviving UB copy is a vector copy
  // although it is a pipe operation too.
  EXPECT_EQ(getSurvivorClass(OperationName("velkir.ub_copy", &ctx)),
            SurvivorClass::VectorCopy);
  EXPECT_EQ(getSurvivorClass(OperationName("velkir.scalar_ptr", &ctx)),
            SurvivorClass::Control);
  EXPECT_EQ(getSurvivorClass(OperationName("test.unknown", &ctx)),
            SurvivorClass::None);
}

TEST_F(ScalarControlLoweringTest, SurvivorTableNamesEveryOperation) {
  // Every operation of the dialect has its row: a class, or a later stage
  // that handles it.
  unsigned operations = 0;
  for (RegisteredOperationName name : ctx.getRegisteredOperations()) {
    if (name.getDialectNamespace() != "velkir")
      continue;
    ++operations;
    EXPECT_TRUE(isListedSurvivorKind(name))
        << name.getStringRef().str() << " has no row in the survivor table";
    EXPECT_NE(getSurvivorClass(name), SurvivorClass::None)
        << name.getStringRef().str();
  }
  EXPECT_EQ(operations, 181u);
  // A name the table does not know is a data survivor, not a free pass.
  OperationName unknown("velkir.not_an_operation", &ctx);
  EXPECT_FALSE(isListedSurvivorKind(unknown));
  EXPECT_EQ(getSurvivorClass(unknown), SurvivorClass::Data);
  // Rows that are easy to get wrong: the emitter folds memref metadata and
  // prints dynamic leaves, but not layout arithmetic, views in kernels or
  // register operations outside a VF.
  auto classOf = [&](StringRef name) {
    return getSurvivorClass(OperationName(name, &ctx));
  };
  EXPECT_EQ(classOf("velkir.make_memref"), SurvivorClass::Later);
  EXPECT_EQ(classOf("velkir.kernel_launch"), SurvivorClass::Later);
  EXPECT_EQ(classOf("velkir.crd2idx"), SurvivorClass::Data);
  EXPECT_EQ(classOf("velkir.make_tile"), SurvivorClass::Data);
  EXPECT_EQ(classOf("velkir.raw_reg.load"), SurvivorClass::Data);
  EXPECT_EQ(classOf("velkir.permute_view"), SurvivorClass::TypedView);
}

//===----------------------------------------------------------------------===//
// The address of one element
//===----------------------------------------------------------------------===//

constexpr const char *kAccessKernel = R"mlir(
!gm = !velkir.tensor<<gm, i32>, <<(4, 8, 16)>, <(128, 16, 1)>>, <<(4, 8, 16)>, <(128, 16, 1)>>, identity>
func.func @k(%g: !gm, %i: i64, %j: i64) -> i32 {
  %c = "velkir.make_coord"(%i, %j) : (i64, i64) -> !velkir.coord<(-1, 2, -1)>
  %z = "velkir.make_coord"() : () -> !velkir.coord<(0, 0, 0)>
  %e = "velkir.memref_load"(%g, %c) : (!gm, !velkir.coord<(-1, 2, -1)>) -> i32
  %f = "velkir.memref_load"(%g, %z) : (!gm, !velkir.coord<(0, 0, 0)>) -> i32
  return %e : i32
}
)mlir";

/// The constant index `value` holds, or -1.
int64_t constantIndex(Value value) {
  auto constant = value ? value.getDefiningOp<arith::ConstantIndexOp>()
                        : arith::ConstantIndexOp();
  return constant ? constant.value() : -1;
}

TEST_F(ScalarControlLoweringTest, AccessOffsetIsAMultiplyAddChain) {
  func::FuncOp function = parse(kAccessKernel);
  ASSERT_TRUE(function);
  auto load = cast<MemRefLoadOp>(first("velkir.memref_load"));
  KernelLoweringState state;
  IRRewriter rewriter(&ctx);
  rewriter.setInsertionPoint(load);
  ScalarAccessAddress address = materializeScalarAccessAddress(
      load.getMemref(), load.getCoord(), load, rewriter, state, "test");
  ASSERT_TRUE(address.valid);
  EXPECT_FALSE(state.failed);
  EXPECT_TRUE(isa<MemRefType>(address.base.getType()));
  EXPECT_EQ(count("arith.muli"), 3u);
  EXPECT_EQ(count("arith.addi"), 3u);
  // offset = ((base + c0 * 128) + 2 * 16) + c2 * 1, in leaf order.
  Value running = address.elementOffset;
  const int64_t strides[] = {1, 16, 128};
  for (int64_t stride : strides) {
    auto add = running.getDefiningOp<arith::AddIOp>();
    ASSERT_TRUE(add);
    auto mul = add.getRhs().getDefiningOp<arith::MulIOp>();
    ASSERT_TRUE(mul);
    EXPECT_EQ(constantIndex(mul.getRhs()), stride);
    running = add.getLhs();
  }
  EXPECT_EQ(constantIndex(running), 0);
  // The dynamic leaves are the coordinate's operands, the static one its
  // value.
  auto last = address.elementOffset.getDefiningOp<arith::AddIOp>()
                  .getRhs()
                  .getDefiningOp<arith::MulIOp>();
  auto cast = last.getLhs().getDefiningOp<arith::IndexCastOp>();
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast.getIn(), function.getArgument(2));
}

TEST_F(ScalarControlLoweringTest, ZeroCoordinateAddsNothing) {
  func::FuncOp function = parse(kAccessKernel);
  ASSERT_TRUE(function);
  Operation *load = nullptr;
  function.walk([&](MemRefLoadOp op) { load = op; });
  auto access = cast<MemRefLoadOp>(load);
  KernelLoweringState state;
  IRRewriter rewriter(&ctx);
  rewriter.setInsertionPoint(access);
  ScalarAccessAddress address = materializeScalarAccessAddress(
      access.getMemref(), access.getCoord(), access, rewriter, state, "test");
  ASSERT_TRUE(address.valid);
  EXPECT_EQ(count("arith.muli"), 0u);
  EXPECT_EQ(count("arith.addi"), 0u);
  EXPECT_EQ(constantIndex(address.elementOffset), 0);
}

//===----------------------------------------------------------------------===//
// What the verifiers reject first
//===----------------------------------------------------------------------===//

TEST_F(ScalarControlLoweringTest, ScalarPointerOutsideGmOrUbIsRefusedOnce) {
  func::FuncOp function = parse(R"mlir(
!l1 = !velkir.tensor<<l1, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
func.func @k(%t: !l1) -> !velkir.ptr<l1, i32> {
  %c = "velkir.make_coord"() : () -> !velkir.coord<(3)>
  %p = "velkir.scalar_ptr"(%t, %c) : (!l1, !velkir.coord<(3)>) -> !velkir.ptr<l1, i32>
  return %p : !velkir.ptr<l1, i32>
}
)mlir");
  ASSERT_TRUE(function);
  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  KernelLoweringState state;
  EXPECT_TRUE(succeeded(applyScalarSet(function, state)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "'velkir.scalar_ptr' op requires a GM or UB pointer");
  // A refusal leaves the operation to the survivor check; nothing was
  // built for it.
  EXPECT_FALSE(state.failed);
  EXPECT_TRUE(first("velkir.scalar_ptr"));
  EXPECT_FALSE(first("memref.alloc"));
}

TEST_F(ScalarControlLoweringTest, OnlyASignlessI64StandsForAnAddress) {
  // The operand is a pointer to the verifier; an earlier rewrite may have
  // replaced it by an integer of another signedness, which may not replace
  // the i64 result.
  func::FuncOp function = parse(R"mlir(
func.func @k(%s: si64, %u: ui64, %i: i64) -> (i64, i64, i64) {
  %a = "velkir.extract_address"(%s) : (si64) -> i64
  %b = "velkir.extract_address"(%u) : (ui64) -> i64
  %c = "velkir.extract_address"(%i) : (i64) -> i64
  return %a, %b, %c : i64, i64, i64
}
)mlir");
  ASSERT_TRUE(function);
  KernelLoweringState state;
  EXPECT_TRUE(succeeded(applyScalarSet(function, state)));
  EXPECT_EQ(count("velkir.extract_address"), 2u);
  Operation *ret = function.getBody().front().getTerminator();
  EXPECT_EQ(ret->getOperand(2), function.getArgument(2));
  for (Value result : ret->getOperands())
    EXPECT_TRUE(result.getType().isSignlessInteger(64));
}

TEST_F(ScalarControlLoweringTest, UnknownProvenanceHasNoTypedAddress) {
  func::FuncOp function = parse(R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @k(%arg: !ub) {
  %u = "test.make"() : () -> !ub
  return
}
)mlir");
  ASSERT_TRUE(function);
  KernelLoweringState state;
  OpBuilder builder(&ctx);
  builder.setInsertionPointToStart(&function.getBody().front());
  Value opaque = first("test.make")->getResult(0);
  EXPECT_FALSE(
      materializeTypedAddress(opaque, function.getLoc(), builder, state));
  EXPECT_FALSE(state.typedAddressCache.contains(opaque));
  EXPECT_FALSE(first("memref.alloc"));
  // An entry argument is a root: it gets its placeholder.
  EXPECT_TRUE(materializeTypedAddress(function.getArgument(0),
                                      function.getLoc(), builder, state));
  EXPECT_EQ(count("memref.alloc"), 1u);
}

TEST_F(ScalarControlLoweringTest, UsedTensorSelectWaitsForItsReaders) {
  func::FuncOp function = parse(R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @k(%k: i64, %a: !ub, %b: !ub) {
  %s = "velkir.tensor_select"(%k, %a, %b) : (i64, !ub, !ub) -> !ub
  "test.use"(%s) : (!ub) -> ()
  return
}
)mlir");
  ASSERT_TRUE(function);
  KernelLoweringState state;
  assignPhysicalFormat(state, function.getArgument(1), 2);
  assignPhysicalFormat(state, function.getArgument(2), 2);
  EXPECT_TRUE(succeeded(applyScalarSet(function, state)));
  // Nothing built (its reader builds the chain), the common format recorded.
  Operation *select = first("velkir.tensor_select");
  ASSERT_TRUE(select);
  EXPECT_EQ(count("arith.select"), 0u);
  EXPECT_EQ(count("memref.alloc"), 0u);
  EXPECT_EQ(state.physicalFormats.lookup(select->getResult(0)), 2u);
}

} // namespace
