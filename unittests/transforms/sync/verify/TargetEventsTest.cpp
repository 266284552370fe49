//===- TargetEventsTest.cpp - effects, markers and normalization ---------===//
//
// What the test pass cannot show: accesses in vector functions the region
// verifiers refuse, the marker stamps, and a normalization that does not
// converge.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/ScalarNormalization.h"
#include "transforms/sync/verify/TargetEffects.h"
#include "transforms/sync/verify/TargetEvents.h"

#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <optional>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class TargetEventsTest : public ::testing::Test {
protected:
  TargetEventsTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvsimt::OrvSimtDialect, arith::ArithDialect,
                    func::FuncDialect, memref::MemRefDialect,
                    scf::SCFDialect>();
  }

  /// Parses `text`, verified unless `verify` is false.
  ModuleOp parse(llvm::StringRef text, bool verify = true) {
    module = parseSourceString<ModuleOp>(
        text, ParserConfig(&ctx, /*verifyAfterParse=*/verify));
    EXPECT_TRUE(module) << text.str();
    return *module;
  }

  std::optional<int64_t> markerOf(Operation *op, llvm::StringRef name) {
    if (auto attr = op->getAttrOfType<IntegerAttr>(name))
      return attr.getInt();
    return std::nullopt;
  }

  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

// The region verifiers keep scalar loads out of vector functions, but the
// effect model answers for any IR: a load in an `orvsimt.vf` at any depth,
// or whose nearest `velkir.vf` says "simt", runs on PIPE v; a nearer
// `velkir.vf` of another mode, or a mode that is not a string, gives PIPE s.
TEST_F(TargetEventsTest, ScalarLoadsInVectorFunctions) {
  ModuleOp m = parse(R"mlir(
    func.func @k(%ub: memref<64xf32, 1>, %i: index) {
      orvsimt.vf(%ub, %i : memref<64xf32, 1>, index) {
      ^bb0(%b: memref<64xf32, 1>, %j: index):
        %x = memref.load %b[%j] {test.id = "simt"} : memref<64xf32, 1>
        velkir.vf(%b, %j : memref<64xf32, 1>, index) {
        ^bb0(%bb: memref<64xf32, 1>, %jj: index):
          %y = memref.load %bb[%jj] {test.id = "simd_in_simt"} : memref<64xf32, 1>
        } {velkir.vf_mode = "simd"}
        orvsimt.vf_yield
      } {threads = 64 : i64}
      velkir.vf(%ub, %i : memref<64xf32, 1>, index) {
      ^bb0(%b: memref<64xf32, 1>, %j: index):
        %x = memref.load %b[%j] {test.id = "velkir_simt"} : memref<64xf32, 1>
        velkir.vf(%b, %j : memref<64xf32, 1>, index) {
        ^bb0(%bb: memref<64xf32, 1>, %jj: index):
          %y = memref.load %bb[%jj] {test.id = "not_a_string"} : memref<64xf32, 1>
        } {velkir.vf_mode = 7 : i64}
      } {velkir.vf_mode = "simt", velkir.vf_threads = 32 : i64}
      velkir.vf(%ub, %i : memref<64xf32, 1>, index) {
      ^bb0(%b: memref<64xf32, 1>, %j: index):
        %x = memref.load %b[%j] {test.id = "simd"} : memref<64xf32, 1>
      } {velkir.vf_mode = "simd"}
      %z = memref.load %ub[%i] {test.id = "outside"} : memref<64xf32, 1>
      return
    }
  )mlir",
                     /*verify=*/false);
  struct Case {
    const char *id;
    uint32_t pipe;
  } cases[] = {{"simt", 2},         {"simd_in_simt", 2}, {"velkir_simt", 2},
               {"not_a_string", 1}, {"simd", 1},         {"outside", 1}};
  for (const Case &c : cases) {
    Operation *load = findOpByTestId(m, c.id);
    ASSERT_NE(load, nullptr) << c.id;
    FailureOr<std::optional<TargetInstructionEffects>> effects =
        getTargetInstructionEffects(load);
    ASSERT_TRUE(succeeded(effects)) << c.id;
    ASSERT_TRUE(effects->has_value()) << c.id;
    EXPECT_EQ((*effects)->core, 0u) << c.id;
    EXPECT_EQ((*effects)->pipe, c.pipe) << c.id;
    ASSERT_EQ((*effects)->accesses.size(), 1u) << c.id;
    EXPECT_TRUE((*effects)->accesses[0].reads) << c.id;
    EXPECT_FALSE((*effects)->accesses[0].writes) << c.id;
  }
}

// Old markers go; allocations get the storage marker, other operations with
// results and memory effects that are no event the observation marker, in
// post-order, counting on from the counter.
TEST_F(TargetEventsTest, StampingReplacesOldMarkers) {
  ModuleOp m = parse(R"mlir(
    func.func @k(%ub: memref<64xf32, 1>, %c: i1) attributes {velkir.buffer.target_event = 3 : i64} {
      %c0 = arith.constant {test.id = "pure", velkir.buffer.target_storage = 1 : i64} 0 : index
      %r = scf.if %c -> f32 {
        %a = memref.alloc() {test.id = "alloc", velkir.buffer.target_observation = 2 : i64} : memref<16xf32, 1>
        %x = memref.load %a[%c0] {test.id = "load_in_if"} : memref<16xf32, 1>
        scf.yield %x : f32
      } else {
        %y = memref.load %ub[%c0] {test.id = "event", velkir.buffer.target_event = 4 : i64} : memref<64xf32, 1>
        scf.yield %y : f32
      } {test.id = "if"}
      %z = memref.load %ub[%c0] {test.id = "load", velkir.buffer.target_storage = 5 : i64, velkir.buffer.target_event = 6 : i64} : memref<64xf32, 1>
      return
    }
  )mlir");
  auto function = m.lookupSymbol<func::FuncOp>("k");
  llvm::DenseSet<Operation *> eventOps = {findOpByTestId(m, "event")};
  uint32_t counter = 10;
  stampTargetMarkers(function, counter, eventOps);
  EXPECT_EQ(counter, 13u);

  struct Expected {
    const char *id;
    std::optional<int64_t> event, storage, observation;
  } expected[] = {
      {"pure", std::nullopt, std::nullopt, std::nullopt},
      {"alloc", std::nullopt, 11, std::nullopt},
      {"load_in_if", std::nullopt, std::nullopt, 12},
      {"event", std::nullopt, std::nullopt, std::nullopt},
      {"if", std::nullopt, std::nullopt, std::nullopt},
      {"load", std::nullopt, std::nullopt, 13},
  };
  for (const Expected &e : expected) {
    Operation *op = findOpByTestId(m, e.id);
    ASSERT_NE(op, nullptr) << e.id;
    EXPECT_EQ(markerOf(op, "velkir.buffer.target_event"), e.event) << e.id;
    EXPECT_EQ(markerOf(op, "velkir.buffer.target_storage"), e.storage) << e.id;
    EXPECT_EQ(markerOf(op, "velkir.buffer.target_observation"), e.observation)
        << e.id;
  }
  EXPECT_FALSE(function->hasAttr("velkir.buffer.target_event"));

  // The event stamp follows; stripping removes every marker.
  Operation *event = findOpByTestId(m, "event");
  stampMarkerId(event, "velkir.buffer.target_event", counter);
  EXPECT_EQ(markerOf(event, "velkir.buffer.target_event"), 14);
  EXPECT_EQ(
      event->getAttrOfType<IntegerAttr>("velkir.buffer.target_event").getType(),
      IntegerType::get(&ctx, 64));
  stripTargetMarkers(function);
  function->walk([&](Operation *op) {
    EXPECT_FALSE(op->hasAttr("velkir.buffer.target_event"));
    EXPECT_FALSE(op->hasAttr("velkir.buffer.target_storage"));
    EXPECT_FALSE(op->hasAttr("velkir.buffer.target_observation"));
  });
}

/// Swaps the operands of every `arith.addi`, for ever.
struct SwapAddOperands : OpRewritePattern<arith::AddIOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(arith::AddIOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.modifyOpInPlace(op, [&] {
      Value lhs = op.getLhs();
      op->setOperands({op.getRhs(), lhs});
    });
    return success();
  }
};

// A pattern set that never settles makes the normalization fail (the
// greedy driver for a list of operations ignores its iteration limit, so
// only a bound on the rewrites stops it); the canonical set converges.
TEST_F(TargetEventsTest, NormalizationThatNeverSettlesFails) {
  ModuleOp m = parse(R"mlir(
    func.func @k(%a: index, %b: index) -> index {
      %x = arith.addi %a, %b : index
      return %x : index
    }
  )mlir");
  auto function = m.lookupSymbol<func::FuncOp>("k");
  RewritePatternSet cycling(&ctx);
  cycling.add<SwapAddOperands>(&ctx);
  FrozenRewritePatternSet frozen(std::move(cycling));
  EXPECT_TRUE(failed(normalizeScalarExpressions(function, frozen)));
  EXPECT_TRUE(succeeded(
      normalizeScalarExpressions(function, buildNormalizationPatterns(&ctx))));
}

// Trip counts of loops with constant bounds, computed without overflow.
TEST_F(TargetEventsTest, ConstantTripCounts) {
  ModuleOp m = parse(R"mlir(
    func.func @k(%n: i64) {
      %min = arith.constant -9223372036854775808 : i64
      %max = arith.constant 9223372036854775807 : i64
      %m1 = arith.constant -1 : i64
      %c0 = arith.constant 0 : i64
      %c1 = arith.constant 1 : i64
      %c7 = arith.constant 7 : i64
      %c3 = arith.constant 3 : i32
      %c3i = arith.extsi %c3 : i32 to i64
      scf.for %i = %c0 to %c7 step %c3i : i64 { } {test.id = "three"}
      scf.for %i = %c7 to %c0 step %c1 : i64 { } {test.id = "backwards"}
      scf.for %i = %min to %max step %max : i64 { } {test.id = "wide"}
      scf.for %i = %m1 to %max step %c1 : i64 { } {test.id = "overflow"}
      scf.for %i = %c0 to %max step %c1 : i64 { } {test.id = "largest"}
      scf.for %i = %c0 to %c7 step %m1 : i64 { } {test.id = "negative"}
      scf.for %i = %c0 to %n step %c1 : i64 { } {test.id = "unknown"}
      return
    }
  )mlir");
  struct Case {
    const char *id;
    std::optional<int64_t> trips;
  } cases[] = {{"three", 3},
               {"backwards", 0},
               {"wide", 3},
               {"overflow", std::nullopt},
               {"largest", INT64_MAX},
               {"negative", std::nullopt},
               {"unknown", std::nullopt}};
  for (const Case &c : cases) {
    auto loop = dyn_cast_or_null<scf::ForOp>(findOpByTestId(m, c.id));
    ASSERT_TRUE(loop) << c.id;
    EXPECT_EQ(getConstantTripCount(loop), c.trips) << c.id;
  }
}

} // namespace
